#pragma once
// What the engine's offline processing of a recorded event needs from the
// receiving end of its packets: something that decodes every packet as a
// receiver would and records the motion it plays, so that the event keeps
// what a listener would have seen. The transport supplies it (a player);
// the engine reaches it through a factory installed at start-up, without
// knowing the transport classes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pavilion::data {
class Event;
}  // namespace pavilion::data

namespace pavilion::engine {

class PacketRecorder {
 public:
  virtual ~PacketRecorder() = default;
  // One serialised packet of the engine's emitter.
  virtual void take_packet(std::string_view packet) = 0;
  // Adds what was recorded to the event; false, logged, when there is
  // nothing to add or the event refuses it.
  virtual bool write_recording(data::Event& event) = 0;
};

// Builds a recorder from the emitter's decoding configuration; null (with
// the reason logged) when it cannot.
using PacketRecorderFactory = std::function<std::unique_ptr<PacketRecorder>(const std::string& decodingConfiguration)>;

// Installs the factory (an empty one removes it).
void setPacketRecorderFactory(PacketRecorderFactory factory);
// A recorder from the installed factory; null when none is installed.
std::unique_ptr<PacketRecorder> makePacketRecorder(const std::string& decodingConfiguration);

}  // namespace pavilion::engine
