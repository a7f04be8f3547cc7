#pragma once
// A character's speech-feature engine for tests and benchmarks: source ->
// MFCC -> pass-through -> CMVN -> pass-through, built by the resource manager
// from an in-memory archive ("voice.m.engine", "voice.rt_norm",
// "voice.cmvn_stats"). The two pass-through filters record the MFCC and the
// normalised frames when the engine runs offline.

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/cmvn_stats_writer.h"
#include "filters/debug_pass_thru.h"
#include "filters/mfcc_extractor.h"
#include "filters/normalizer.h"
#include "engine/resource_manager.h"

namespace pavilion::test {

inline constexpr const char* kSpeechFeaturesEngine = R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_mfcc"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,input</connection>
    <connection>2,output,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,input</connection>
  </connections>
</engine>)";

// The global statistics offered: 13 dimensions, mean -1 - j / 2, variance 4.
inline double speechPriorMean(int j) { return -1.0 - j / 2.0; }
inline constexpr double kSpeechPriorVariance = 4.0;

// Registers the filter and engine types, installs a realtime resource manager
// with the archive, and undoes both when destroyed. Another engine text over
// the same configurations may replace the one above (its further filter
// types registered by the caller).
class SpeechFeaturesResources {
 public:
  SpeechFeaturesResources(int minWindow, int maxWindow, const std::string& engine = kSpeechFeaturesEngine) {
    using engine::ResourceManager;
    engine::ResourceManager::registerFilter<filters::MFCCExtractor>("rt_mfcc");
    engine::ResourceManager::registerFilter<filters::Normalizer>("rt_norm");
    engine::ResourceManager::registerFilter<filters::DebugPassThru>("rt_debugpt");
    pavilion::resources::ResourceManager::registerType("engine", [](const resources::BuildContext& context) {
      return std::unique_ptr<resources::Component>(engine::constructConfigured<engine::Engine>(context));
    });
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);

    std::vector<double> mean(13);
    for (int j = 0; j < 13; ++j) mean[j] = speechPriorMean(j);
    offerEntries(*manager_,
                  {{"voice.m.engine", engine},
                   {"voice.rt_norm", "<rt_norm min_window=\"" + std::to_string(minWindow) +
                                         "\" max_window=\"" + std::to_string(maxWindow) +
                                         "\" normalize_variance=\"true\"/>"},
                   {"voice.cmvn_stats",
                    cmvnStatsFor(mean, std::vector<double>(13, kSpeechPriorVariance), 50)}});
  }
  ~SpeechFeaturesResources() {
    pavilion::resources::ResourceManager::setInstance(nullptr);
    pavilion::resources::ResourceManager::unregisterType("engine");
  }
  SpeechFeaturesResources(const SpeechFeaturesResources&) = delete;
  SpeechFeaturesResources& operator=(const SpeechFeaturesResources&) = delete;

  std::unique_ptr<engine::Engine> buildEngine() {
    return manager_->load<engine::Engine>("*.m.engine");
  }

 private:
  std::shared_ptr<engine::ResourceManager> manager_;
};

}  // namespace pavilion::test
