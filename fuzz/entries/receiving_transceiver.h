#pragma once
// The transceivers the configuration and peer targets connect their users
// to: no engine, packets to nowhere. Each target keeps its own for the
// whole process and never destroys it, so that the fuzzer's many runs share
// it and exit does not tear down users a run left connected.
//
//   static transport::Transceiver* const receiver = newReceivingTransceiver();

#include "engine/stream_settings.h"
#include "transport/transceiver.h"

namespace pavilion::fuzz {

inline transport::Transceiver* newReceivingTransceiver() {
  return new transport::Transceiver({}, {}, engine::StreamSettings{}, [](const char*, std::size_t) {}, 1, nullptr);
}

}  // namespace pavilion::fuzz
