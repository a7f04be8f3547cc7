/*
 * Turns the frames on four input pins into one serialised packet per time step, and describes the
 * streams to a receiver. The constructor sets up streams, pins, rig and codec configurations;
 * propagate_dimensions then builds codecs for the actual pin widths and reserves the buffers that
 * process_frame reuses. The float streams share one encoding path through streams_, whose index is
 * also the pin index, while user data is copied as it is. describe reads the same configurations,
 * so the widths of connected streams are in them only after propagate_dimensions.
 */
#include "transport/emitter.h"

#include <algorithm>
#include <vector>

#include <tinyxml2.h>

#include "logging/log.h"
#include "codecs/codec_info.h"
#include "engine/frame_clock.h"
#include "transport/decoding_configuration.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "transport/log_categories.h"

namespace pavilion::transport {

namespace {

// Room for the field tags and lengths around each payload of a packet.
constexpr std::size_t kFieldOverhead = 8;

// A negative dimension counts as 0; cast directly, it would become a huge unsigned width.
std::uint32_t widthOf(const engine::Pin& pin) { return static_cast<std::uint32_t>(std::max(pin.dimension(), 0)); }

// The pin's channel names, one per value of its frame (unnamed channels
// get an empty name, so that the list always tells the receiver the width).
void channel_names_into(const engine::Pin& pin, google::protobuf::RepeatedPtrField<std::string>& names) {
  // The padding loop below counts the whole list, so names must be empty on entry; describe clears
  // its message first. A pin of width 3 with two names gets one empty name added.
  for (const std::string& name : pin.channel_names()) *names.Add() = name;
  while (static_cast<std::uint32_t>(names.size()) < widthOf(pin)) names.Add();
}

}  // namespace

Emitter::Emitter(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  streams_[Motion].name = "motion";
  // Each field points to a generated accessor, so (packet_.*stream.field)() yields the payload
  // list of whichever stream is being handled.
  streams_[Motion].field = &Serializer::Packet::mutable_motion_data;
  streams_[Audio].name = "audio";
  streams_[Audio].sizing = EmitterStream::Sizing::SampleRate;
  streams_[Audio].field = &Serializer::Packet::mutable_audio_data;
  streams_[Analytics].name = "analytics";
  streams_[Analytics].field = &Serializer::Packet::mutable_analytics_data;

  // Returning here leaves the emitter without pins, which is why propagate_dimensions and describe
  // check the pin count before indexing.
  if (!valid()) {
    PAV_LOG_TO(kEmitterLog, Error) << "the configuration " << path().fullName()
                   << " could not be read; the emitter is not built.";
    return;
  }
  // The pins must be added in the order of InputIndex, because streams and pins are looked up by
  // the same number.
  add_input(std::make_shared<engine::FloatPin>("motion", engine::Pin::Input));
  add_input(std::make_shared<engine::FloatPin>("audio", engine::Pin::Input));
  add_input(std::make_shared<engine::FloatPin>("analytics", engine::Pin::Input));
  add_input(std::make_shared<engine::BytePin>("user_data", engine::Pin::Input));
  loadRig(context);
  chooseCodecs(context.settings().packetCallbackPresent);
  setTypeWord("emitter");
}

Emitter::~Emitter() = default;

void Emitter::loadRig(const resources::BuildContext& context) {
  const resources::ResourcePath found = context.find("*.ctr");
  if (!found.exists()) {
    PAV_LOG_TO(kEmitterLog, Warning) << "no control rig (*.ctr) among the resources; the decoding configuration carries none.";
    return;
  }
  rig_ = context.load<rig::ControlRig>(found);
  if (!rig_) {
    PAV_LOG_TO(kEmitterLog, Error) << "the control rig " << found.fullName()
                   << " did not load; the decoding configuration carries none.";
  }
}

void Emitter::chooseCodecs(bool packetCallbackPresent) {
  // Listed in the order of streams_, since the loop below uses one index for both.
  const char* defaults[] = {"quantization", "opus", "quantization"};
  if (!packetCallbackPresent) {
    // The packets stay inside this process: nothing is gained by coding.
    PAV_LOG(Debug) << "Emitter : No compression";
    for (auto& stream : streams_) stream.config = codecs::defaultCodecConfig("no_compression");
    return;
  }
  const tinyxml2::XMLElement* root = configuration();
  if (root == nullptr) {
    PAV_LOG_TO(kEmitterLog, Debug) << "emitter configuration file not found, default configuration used for Codec";
  }
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const std::string elementName = std::string(streams_[i].name) + "_codec";
    const tinyxml2::XMLElement* element = root ? root->FirstChildElement(elementName.c_str()) : nullptr;
    streams_[i].config = element ? codecs::codecConfigFromElement(*element) : codecs::defaultCodecConfig(defaults[i]);
  }
}

// at throws for an absent pin, so an emitter built without pins must not get this far.
bool Emitter::connected(std::size_t pin) const { return inputs().at(pin)->hasLivePeer(); }

bool Emitter::is_ready() {
  const bool any = std::any_of(inputs().begin(), inputs().end(), [](const engine::PinPtr& pin) { return pin->hasLivePeer(); });
  return any && engine::Filter::is_ready();
}

void Emitter::propagate_dimensions() {
  if (inputs().size() <= UserData) return;
  // Only the three float streams have a codec; user data, the fourth pin, is handled separately
  // below.
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (connected(i)) streams_[i].rebuildCodec(inputs()[i]->dimension());
  }
  // User data of no bytes per frame never arrives (the host has none to
  // send): waiting for it would hold back every packet, so the input only
  // follows what comes and each packet carries empty user data.
  if (connected(UserData) && widthOf(*inputs()[UserData]) == 0) inputs()[UserData]->reader()->setSynchronised(false);
  reservePacketBuffers();
}

// Adds one payload of the largest size to each list, then clears the packet. For 60 quantised
// motion values (120 bytes), 480 Opus samples (960 bytes), no analytics codec and no user data,
// total is 8 + 128 + 968 + 8 = 1112 bytes. It depends on each maxPayload, so it has to follow the
// codec rebuilds.
void Emitter::reservePacketBuffers() {
  packet_.Clear();
  std::size_t total = kFieldOverhead;
  for (auto& stream : streams_) {
    if (!stream.codec) continue;
    (packet_.*stream.field)()->Add()->reserve(stream.maxPayload);
    total += stream.maxPayload + kFieldOverhead;
  }
  const std::size_t userData = widthOf(*inputs()[UserData]);
  packet_.add_user_data_data()->reserve(userData);
  total += userData + kFieldOverhead;
  // Clearing keeps the payload strings, with their room, for the next adds.
  packet_.Clear();
  serialised_.reserve(total);
}

void Emitter::reset() {
  engine::Filter::reset();
  frameCounter_ = 0;
}

// Both tests are needed: a connected stream may have had its codec refused, and a stream that lost
// its connection keeps its old codec.
void Emitter::encodeStream(EmitterStream& stream, std::size_t pin) {
  if (!stream.codec || !connected(pin)) return;
  google::protobuf::RepeatedPtrField<std::string>& list = *(packet_.*stream.field)();
  // The codec writes straight into the packet's own string, which avoids a copy; the entry is
  // taken out again if nothing usable came of it.
  std::string& payload = *list.Add();
  const bool encoded = stream.codec->encode(inputFrame(pin).values, payload);
  if (encoded && !payload.empty()) return;
  // An empty payload is dropped as well, but only a failed encode is logged.
  list.RemoveLast();
  if (!encoded && !stream.reportedFailure) {
    stream.reportedFailure = true;
    PAV_LOG_TO(kEmitterLog, Error) << "a " << stream.name << " frame of " << inputFrame(pin).values.size()
                   << " values could not be encoded; such frames are left out of the packets.";
  }
}

void Emitter::process_frame() {
  for (std::size_t i = 0; i < streams_.size(); ++i) encodeStream(streams_[i], i);
  if (connected(UserData)) {
    const std::span<const std::uint8_t> bytes = frameBytes(inputFrame(UserData));
    if (!bytes.empty()) packet_.add_user_data_data()->assign(bytes.begin(), bytes.end());
  }
  // The index is set before the counter moves, so the first packet after a reset carries 0. If a
  // step is dropped after packet 4, the next packet carries 6.
  packet_.set_frame_index(frameCounter_);
  packet_.SerializeToString(&serialised_);
  // The lists must be empty before the next step, because encodeStream appends to them.
  packet_.Clear();
  // Without a callback the packet is discarded, yet the counter still advances. The next step
  // overwrites serialised_.
  if (output_) output_(serialised_);
  ++frameCounter_;
}

void Emitter::drop_frame() { ++frameCounter_; }

void Emitter::set_output_callback(OutputCallback callback) { output_ = std::move(callback); }

// Needs a loaded rig, which describe checks. The rig's path is pointed at a fresh archive in
// memory, the rig is saved, and the archive's bytes are read back; an empty string means the save
// failed.
std::string Emitter::rigArchiveBytes() {
  auto archive = std::make_shared<resources::ResourceArchive>();
  rig_->path().setArchive(archive);
  if (rig_->saveAndMarkClean() != resources::StatusOk) {
    PAV_LOG_TO(kEmitterLog, Error) << "the control rig " << rig_->path().fullName()
                   << " could not be saved; the decoding configuration carries none.";
    return {};
  }
  std::vector<std::uint8_t> bytes;
  archive->bufferTo(bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::string Emitter::describe(const engine::StreamSettings& settings) {
  if (inputs().size() <= UserData) return {};  // invalid: built without pins
  Serializer::PlayerConfiguration& config = playerConfiguration_;
  config.Clear();
  config.set_motion_output(connected(Motion));
  config.set_audio_output(connected(Audio));
  config.set_analytics_output(connected(Analytics));
  config.set_user_data_output(connected(UserData));
  codecs::fillCodecInfo(streams_[Motion].config, *config.mutable_motion_codec_descriptor());
  codecs::fillCodecInfo(streams_[Audio].config, *config.mutable_audio_codec_descriptor());
  codecs::fillCodecInfo(streams_[Analytics].config, *config.mutable_analytics_codec_descriptor());
  channel_names_into(*inputs()[Motion], *config.mutable_motion_channels());
  channel_names_into(*inputs()[Analytics], *config.mutable_analytics_channels());
  // One audio frame lasts 10 ms, so a pin 480 wide gives 48000.
  config.set_audio_sample_rate(widthOf(*inputs()[Audio]) * engine::kFramesPerSecond);
  config.set_audio_sample_type(static_cast<std::uint32_t>(settings.inputSampleType));
  config.set_user_data_length(widthOf(*inputs()[UserData]));
  const std::string playerBytes = config.SerializeAsString();

  rigMessage_.Clear();
  // With no rig or a failed save the message stays empty, and the description starts with a length
  // of 0.
  if (rig_) {
    std::string archive = rigArchiveBytes();
    if (!archive.empty()) rigMessage_.add_data(std::move(archive));
  }
  const std::string description = joinDecodingConfiguration(rigMessage_.SerializeAsString(), playerBytes);
  rigMessage_.Clear();
  PAV_LOG(Debug) << "Emitter: player_configuration packet emitter, size (bytes) = " << description.size();
  return description;
}

}  // namespace pavilion::transport
