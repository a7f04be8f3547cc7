#pragma once
// One float stream of the emitter (motion, audio or analytics): its codec
// configuration, the codec built from it, and the packet list its payloads
// go into.

#include <cstddef>
#include <memory>
#include <string>

#include "Serializer.pb.h"
#include "codecs/codec.h"
#include "codecs/codec_config.h"

namespace pavilion::transport {

struct EmitterStream {
  enum class Sizing { SampleRate, Length };
  using PacketField = google::protobuf::RepeatedPtrField<std::string>* (Serializer::Packet::*)();

  // "motion", "audio" or "analytics".
  const char* name = "";
  // How the pin width reaches the codec: as "sample_rate" (width × 100, an
  // audio frame being 10 ms) or as "length" (values per frame).
  Sizing sizing = Sizing::Length;
  PacketField field = nullptr;
  codecs::CodecConfig config;
  std::unique_ptr<codecs::Codec> codec;
  // The most bytes one encoded frame can take with the current codec.
  std::size_t maxPayload = 0;
  // A failed encode is logged once per codec.
  bool reportedFailure = false;

  // Writes the pin width into the configuration and builds a new codec
  // from it (none, logged, when the configuration is refused).
  void rebuildCodec(int width);
};

}  // namespace pavilion::transport
