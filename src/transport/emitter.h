#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "Serializer.pb.h"
#include "engine/engine_context.h"
#include "engine/filter.h"
#include "engine/output_stage.h"
#include "transport/emitter_stream.h"

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion::transport {

// The last filter of an engine graph: each time step it encodes one frame of
// every connected stream with that stream's codec, packs them into one
// Serializer.Packet numbered from 0 since the engine started, and hands the
// serialised packet to the output callback. It also writes the decoding
// configuration a receiver needs (see decoding_configuration.h): its
// streams, their codecs, their channel names and the character's rig.
//
// Inputs, all flexible: "motion", "audio" (one 10 ms frame, so the pin width
// × 100 is the audio rate), "analytics" (float pins) and "user_data" (a byte
// pin whose bytes travel unchanged). A stream is present when its pin is
// connected.
//
// The engine builds it from "*.emitter"; without such a resource the
// resource manager builds a default one. Codecs:
// - when the host plays its own packets back (no packet callback in the
//   engine context's StreamSettings), every stream goes uncompressed as raw
//   floats;
// - otherwise the configuration file, when there is one, chooses them:
//     <emitter>
//       <audio_codec type="opus" bitrate="24000" complexity="5"/>
//       <motion_codec type="quantization" version="1" nbit="8" vmin="-1" vmax="1"/>
//       <analytics_codec type="no_compression"/>
//     </emitter>
//   (a missing element takes the default of its stream);
// - by default Opus for audio and 8-bit quantisation over [-1, 1] for
//   motion and analytics.
// A configuration file that does not parse makes the emitter invalid.
//
// The rig comes from "*.ctr" among the context's resources. A character without one (or whose rig does
// not load) still emits packets, but its decoding configuration carries a
// rig message without any archive, which a receiver refuses.
//
// After construction a step allocates nothing: the packet, its payload
// strings and the serialised bytes are reused.
class Emitter : public engine::Filter, public engine::OutputStage {
 public:
  enum InputIndex : std::size_t { Motion = 0, Audio = 1, Analytics = 2, UserData = 3 };

  explicit Emitter(const engine::EngineContext& context, engine::FilterConfiguration document = {});
  ~Emitter() override;

  // Never ready while no input is connected (there is nothing to send);
  // otherwise as every filter.
  bool is_ready() override;
  // Encodes, packs and sends one packet.
  void process_frame() override;
  // A skipped time step sends nothing but still counts, so that a receiver
  // sees a lost packet.
  void drop_frame() override;
  // Clears the inputs and restarts the frame index at 0.
  void reset() override;
  // Rebuilds the codec of every connected float stream for its pin's width;
  // a stream whose pin is not connected keeps its codec. A connected
  // user-data input of width 0 stops gating the steps (nothing ever arrives
  // on it).
  void propagate_dimensions() override;

  void set_output_callback(OutputCallback callback) override;
  std::string describe(const engine::StreamSettings& settings) override;

  // The codec configuration and codec (null when refused or not yet built)
  // of a float stream (Motion, Audio or Analytics).
  const codecs::CodecConfig& codecConfig(InputIndex stream) const { return streams_.at(stream).config; }
  const codecs::Codec* codec(InputIndex stream) const { return streams_.at(stream).codec.get(); }
  // The frame index the next packet gets.
  std::uint32_t frameCounter() const { return frameCounter_; }
  const rig::ControlRig* rig() const { return rig_.get(); }

 private:
  void chooseCodecs(bool packetCallbackPresent);
  void loadRig(const resources::BuildContext& context);
  // Reserves every buffer a packet can need, so that steps do not allocate.
  void reservePacketBuffers();
  void encodeStream(EmitterStream& stream, std::size_t pin);
  bool connected(std::size_t pin) const;
  std::string rigArchiveBytes();

  std::array<EmitterStream, 3> streams_;
  OutputCallback output_;
  std::uint32_t frameCounter_ = 0;
  Serializer::PlayerConfiguration playerConfiguration_;
  Serializer::Packet packet_;
  Serializer::ControlRig rigMessage_;
  std::string serialised_;
  std::unique_ptr<rig::ControlRig> rig_;
};

}  // namespace pavilion::transport
