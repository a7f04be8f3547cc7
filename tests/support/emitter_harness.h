#pragma once
// Drives an emitter without an engine: pins of the test feed its inputs,
// step() runs one time step as the engine would, and every packet it sends
// is kept, parsed.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Serializer.pb.h"
#include "engine/pin.h"
#include "transport/emitter.h"

namespace pavilion::test {

class EmitterHarness {
 public:
  explicit EmitterHarness(transport::Emitter& emitter) : emitter_(emitter) {
    emitter_.set_output_callback([this](std::string_view bytes) {
      Serializer::Packet packet;
      if (!packet.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw std::runtime_error("the emitter sent a packet that does not parse");
      packets_.push_back(packet);
    });
  }

  // Feeds input `index` from a float pin of this width and these channel
  // names (synchronised, as the engine connects), then settles the shapes.
  void connect(transport::Emitter::InputIndex index, int width, std::vector<std::string> names = {}) {
    feeds_.push_back(std::make_shared<engine::FloatPin>("feed", engine::Pin::Output, width, std::move(names)));
    attach(index, feeds_.back());
  }
  // Feeds the user-data input from a byte pin of `width` bytes.
  void connectUserData(int width) {
    feeds_.push_back(std::make_shared<engine::BytePin>("feed", engine::Pin::Output, width,
                                                         std::vector<std::string>{}));
    attach(transport::Emitter::UserData, feeds_.back());
  }

  // Queues one frame on an input connected before.
  void feed(transport::Emitter::InputIndex index, std::vector<float> values) {
    feedPin(index).write(std::make_unique<engine::Frame>(std::move(values)));
  }
  void feedBytes(std::vector<std::uint8_t> bytes) {
    feedPin(transport::Emitter::UserData).write(std::make_unique<engine::ByteFrame>(std::move(bytes)));
  }

  void step() { emitter_.step(); }

  const std::vector<Serializer::Packet>& packets() const { return packets_; }

 private:
  void attach(transport::Emitter::InputIndex index, const std::shared_ptr<engine::Pin>& feed) {
    const auto input = emitter_.inputs().at(index);
    input->reader()->setSynchronised(true);
    if (!feed->connect(*input)) throw std::runtime_error("cannot feed " + input->name());
    fed_[index] = feed.get();
    emitter_.pull_input_shapes();
    emitter_.propagate_dimensions();
  }
  engine::Pin& feedPin(transport::Emitter::InputIndex index) {
    if (fed_[index] == nullptr) throw std::runtime_error("input not connected");
    return *fed_[index];
  }

  transport::Emitter& emitter_;
  std::vector<std::shared_ptr<engine::Pin>> feeds_;
  engine::Pin* fed_[4] = {};
  std::vector<Serializer::Packet> packets_;
};

}  // namespace pavilion::test
