#pragma once
// The input of the packet target: records of one step byte (the host step
// in ms that follows the packet, 0 for none), a 16-bit little-endian length
// and that many packet bytes; and the sender whose configuration the
// fuzzed player is built from (the seed generator writes its packets).

#include <cstdint>
#include <string>
#include <string_view>

#include "Serializer.pb.h"
#include "transport/decoding_configuration.h"
#include "support/archive_builder.h"
#include "support/face_rig.h"
#include "support/stream_sender.h"

namespace pavilion::fuzz {

// Opus audio at 16 kHz, 8-bit quantised motion of the speaking character's
// muscles m0 … m3, four bytes of user data per frame.
inline test::SenderSpec fuzzSenderSpec() {
  test::SenderSpec spec;
  spec.audioCodec = "opus";
  spec.motionCodec = "quantization";
  spec.channels = {"m0", "m1", "m2", "m3"};
  spec.userData = true;
  spec.user_data_length = 4;
  return spec;
}

// The whole decoding configuration a receiver gets from that sender: its
// streams and a rig archive of the muscles m0 … m3.
inline std::string fuzzSenderDecodingConfiguration() {
  Serializer::ControlRig rig;
  const std::vector<std::uint8_t> archive =
      test::buildArchive({{"face.ctr", test::faceRigXml(test::numberedNames("m", 4), 1)}});
  rig.add_data(std::string(archive.begin(), archive.end()));
  return transport::joinDecodingConfiguration(rig.SerializeAsString(),
                                               test::TestSender(fuzzSenderSpec()).configuration());
}

inline void appendFramedPacket(std::string& out, std::uint8_t stepMs, std::string_view packet) {
  const std::size_t length = std::min<std::size_t>(packet.size(), 0xffff);
  out.push_back(static_cast<char>(stepMs));
  out.push_back(static_cast<char>(length & 0xff));
  out.push_back(static_cast<char>(length >> 8));
  out.append(packet.substr(0, length));
}

}  // namespace pavilion::fuzz
