#include "catalog/catalog.h"

#include <memory>

#include "data/audio.h"
#include "data/categorical_time_series.h"
#include "data/character_scale_settings.h"
#include "data/expression_library.h"
#include "data/event.h"
#include "data/irregular_time_series.h"
#include "data/phone_model_set.h"
#include "data/phone_tree.h"
#include "data/pipeline.h"
#include "data/regular_time_series.h"
#include "data/spectral_time_series.h"
#include "data/string_sequence.h"
#include "filters/blink_generator.h"
#include "filters/expression_generator.h"
#include "filters/lookat_generator.h"
#include "filters/microdart_generator.h"
#include "filters/lstm_motion_synthesizer.h"
#include "filters/lstm_speech_detector.h"
#include "engine/engine.h"
#include "filters/debug_pass_thru.h"
#include "filters/energy_detector.h"
#include "filters/mfcc_extractor.h"
#include "filters/muxer.h"
#include "filters/normalizer.h"
#include "filters/pitch_detector.h"
#include "filters/smoother.h"
#include "filters/splitter.h"
#include "engine/resource_manager.h"
#include "transport/emitter.h"
#include "transport/recording_player.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"

namespace pavilion {

namespace {

// T is built from the build's context when it looks resources up, else
// with its default constructor.
template <class T>
void registerComponent(const char* type) {
  ResourceManager::registerType(type, [](const BuildContext& context) -> std::unique_ptr<Component> {
    return realtime::construct_within<T>(context);
  });
}

void registerTimeSeries() {
  registerComponent<RegularTimeSeries>("rts");
  registerComponent<SpectralTimeSeries>("sts");
  registerComponent<IrregularTimeSeries>("its");
  registerComponent<CategoricalTimeSeries>("seg");
  registerComponent<String>("txt");
  registerComponent<Audio>("wav");
}

void registerComponents() {
  registerControlRigType();
  registerComponent<ExpressionLibrary>("exp");
  registerComponent<CharacterScaleSettings>("scale");
  registerComponent<Event>("event");
  registerComponent<Pipeline>("pipe");
  registerComponent<PhoneTree>("phone_tree");
  registerComponent<PhoneModelSet>("phone_models");
  registerComponent<realtime::Engine>("engine");
  // Without a "*.emitter" resource the manager builds this type by default,
  // so every engine gets an emitter with the default codecs.
  registerComponent<realtime::Emitter>("emitter");
}

void registerFilters() {
  using realtime::ResourceManager;
  ResourceManager::registerFilter<realtime::DebugPassThru>("rt_debugpt");
  ResourceManager::registerFilter<realtime::BlinkGenerator>("rt_blink_gen");
  ResourceManager::registerFilter<realtime::MicrodartGenerator>("rt_dart_gen");
  ResourceManager::registerFilter<realtime::LookatGenerator>("rt_lookat");
  ResourceManager::registerFilter<realtime::ExpressionGenerator>("rt_exp_gen");
  ResourceManager::registerFilter<realtime::EnergyDetector>("rt_energy");
  ResourceManager::registerFilter<realtime::LSTMMotionSynthesizer>("rt_lstm_msynth");
  ResourceManager::registerFilter<realtime::LSTMSpeechDetector>("rt_lstm_vad");
  ResourceManager::registerFilter<realtime::MFCCExtractor>("rt_mfcc");
  ResourceManager::registerFilter<realtime::Muxer>("rt_mux");
  ResourceManager::registerFilter<realtime::Normalizer>("rt_norm");
  ResourceManager::registerFilter<realtime::PitchDetector>("rt_pitch");
  ResourceManager::registerFilter<realtime::Smoother>("rt_smooth");
  ResourceManager::registerFilter<realtime::Splitter>("rt_split");
}

}  // namespace

void registerBuiltinTypes() {
  // An engine processing a recorded event decodes its packets with a player.
  realtime::set_packet_recorder_factory(realtime::make_recording_player);
  registerComponents();
  registerTimeSeries();
  registerFilters();
}

}  // namespace pavilion
