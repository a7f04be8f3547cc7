/*
 * Ties type words to the C++ classes built for them, so that components and filters can be created
 * by name. registerBuiltinTypes is the one entry point: it hands the engine its recording player
 * factory, then registers the components, the time series and the filters. Nothing is constructed
 * here; the managers receive builders to run later. Components go to resources::ResourceManager
 * with a builder lambda, while filters go to engine::ResourceManager, which is given only the
 * class and its word.
 */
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

namespace pavilion::catalog {

namespace {

// T is built from the build's context when it looks resources up, else
// with its default constructor.
template <class T>
void registerComponent(const char* type) {
  // The lambda captures nothing, so the registered builder depends only on the context passed at
  // build time. constructConfigured picks the constructor for T, which lets one template serve
  // classes with and without a context constructor.
  resources::ResourceManager::registerType(type, [](const resources::BuildContext& context) -> std::unique_ptr<resources::Component> {
    return engine::constructConfigured<T>(context);
  });
}

// The data series types. The words are short and do not always follow the class name: "seg" builds
// a CategoricalTimeSeries and "txt" a data::String, so look the class up here rather than
// inferring it from the word.
void registerTimeSeries() {
  registerComponent<data::RegularTimeSeries>("rts");
  registerComponent<data::SpectralTimeSeries>("sts");
  registerComponent<data::IrregularTimeSeries>("its");
  registerComponent<data::CategoricalTimeSeries>("seg");
  registerComponent<data::String>("txt");
  registerComponent<data::Audio>("wav");
}

// The control rig registers through a function of its own, so its type word is not in this list;
// the others pass through registerComponent.
void registerComponents() {
  rig::registerControlRigType();
  registerComponent<data::ExpressionLibrary>("exp");
  registerComponent<data::CharacterScaleSettings>("scale");
  registerComponent<data::Event>("event");
  registerComponent<data::Pipeline>("pipe");
  registerComponent<data::PhoneTree>("phone_tree");
  registerComponent<data::PhoneModelSet>("phone_models");
  registerComponent<engine::Engine>("engine");
  // Without a "*.emitter" resource the manager builds this type by default,
  // so every engine gets an emitter with the default codecs.
  registerComponent<transport::Emitter>("emitter");
}

// The using declaration matters: it selects the engine's ResourceManager, not the class of the
// same name in resources that registerComponent uses. Each filter word here starts with "rt_",
// which keeps it distinct from the component words registered in this file.
void registerFilters() {
  using engine::ResourceManager;
  ResourceManager::registerFilter<filters::DebugPassThru>("rt_debugpt");
  ResourceManager::registerFilter<filters::BlinkGenerator>("rt_blink_gen");
  ResourceManager::registerFilter<filters::MicrodartGenerator>("rt_dart_gen");
  ResourceManager::registerFilter<filters::LookatGenerator>("rt_lookat");
  ResourceManager::registerFilter<filters::ExpressionGenerator>("rt_exp_gen");
  ResourceManager::registerFilter<filters::EnergyDetector>("rt_energy");
  ResourceManager::registerFilter<filters::LSTMMotionSynthesizer>("rt_lstm_msynth");
  ResourceManager::registerFilter<filters::LSTMSpeechDetector>("rt_lstm_vad");
  ResourceManager::registerFilter<filters::MFCCExtractor>("rt_mfcc");
  ResourceManager::registerFilter<filters::Muxer>("rt_mux");
  ResourceManager::registerFilter<filters::Normalizer>("rt_norm");
  ResourceManager::registerFilter<filters::PitchDetector>("rt_pitch");
  ResourceManager::registerFilter<filters::Smoother>("rt_smooth");
  ResourceManager::registerFilter<filters::Splitter>("rt_split");
}

}  // namespace

// Runs before components or filters of these types can be built by name. The packet player is
// passed to the engine as a factory function, so the engine gets its player through this call.
void registerBuiltinTypes() {
  // An engine processing a recorded event decodes its packets with a player.
  engine::setPacketRecorderFactory(transport::makeRecordingPlayer);
  registerComponents();
  registerTimeSeries();
  registerFilters();
}

}  // namespace pavilion::catalog
