#include "transport/recording_player.h"

#include "logging/log.h"
#include "transport/decoding_configuration.h"
#include "transport/player.h"

namespace pavilion::realtime {

namespace {

// Output node selection that takes no nodes: nothing is played to a rig.
constexpr int kNoOutputNodes = 2;

class RecordingPlayer : public PacketRecorder {
 public:
  explicit RecordingPlayer(const std::string& player_configuration)
      : player_(player_configuration, kNoOutputNodes) {
    player_.start_recording();
  }
  void take_packet(std::string_view packet) override { player_.take_packet(packet); }
  bool write_recording(Event& event) override { return player_.write_recording(event); }

 private:
  Player player_;
};

}  // namespace

std::unique_ptr<PacketRecorder> make_recording_player(const std::string& decoding_configuration) {
  const auto parts = split_decoding_configuration(decoding_configuration);
  if (!parts) {
    PAV_LOG(Error) << "[DERIR::Player] : the decoding configuration of " << decoding_configuration.size()
                   << " bytes does not split into rig and player configuration; nothing is recorded";
    return nullptr;
  }
  return std::make_unique<RecordingPlayer>(parts->player_configuration);
}

}  // namespace pavilion::realtime
