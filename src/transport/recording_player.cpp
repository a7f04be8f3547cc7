/*
 * Adapts a Player to the PacketRecorder interface, so that an engine's packets are decoded and
 * recorded instead of played. makeRecordingPlayer splits the decoding configuration and builds the
 * player from the player part alone. Packets then go in through take_packet, and write_recording
 * adds the result to an event.
 */
#include "transport/recording_player.h"

#include "transport/decoding_configuration.h"
#include "transport/log_categories.h"
#include "transport/player.h"

namespace pavilion::transport {

namespace {

// Output node selection that takes no nodes: nothing is played to a rig.
constexpr int kNoOutputNodes = 2;

class RecordingPlayer : public engine::PacketRecorder {
 public:
  explicit RecordingPlayer(const std::string& playerConfiguration)
      : player_(playerConfiguration, kNoOutputNodes) {
    // Started in the constructor, so recording is requested before the first packet can arrive.
    player_.start_recording();
  }
  void take_packet(std::string_view packet) override { player_.take_packet(packet); }
  bool write_recording(data::Event& event) override { return player_.write_recording(event); }

 private:
  Player player_;
};

}  // namespace

std::unique_ptr<engine::PacketRecorder> makeRecordingPlayer(const std::string& decodingConfiguration) {
  const auto parts = splitDecodingConfiguration(decodingConfiguration);
  // Only the size is logged, as the configuration is serialised data and not readable text.
  if (!parts) {
    PAV_LOG_TO(kPlayerLog, Error) << "the decoding configuration of " << decodingConfiguration.size()
                   << " bytes does not split into rig and player configuration; nothing is recorded";
    return nullptr;
  }
  return std::make_unique<RecordingPlayer>(parts->playerConfiguration);
}

}  // namespace pavilion::transport
