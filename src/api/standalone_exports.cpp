// The standalone transceiver exports: creation and destruction, users,
// packets, input and input traits.

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "VX_Com.h"
#include "api/bytes_view.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/transceiver_handle.h"
#include "logging/log.h"
#include "engine/stream_settings.h"

using pavilion::api::bytesOf;
using pavilion::api::guarded;
using pavilion::api::outArgument;
using pavilion::api::Transceiver;
using pavilion::api::transceiverOf;

namespace pavilion::api {

void storeInputTraits(const VX_InputTraits& traits, StreamSettings& settings) {
  settings.input_sample_type = static_cast<int>(traits.ST);
  settings.user_data_sample_size = static_cast<int>(traits.UDSS);
  settings.input_sample_rate = sample_rate_from_code(traits.SR);
}

StreamSettings creationSettings(const VX_InputTraits& traits, int flags, int outputNodeSelection) {
  StreamSettings settings;
  storeInputTraits(traits, settings);
  settings.stream_letters = stream_letters_from_flags(flags);
  settings.output_node_selection = outputNodeSelection;
  return settings;
}

namespace {

// The transceiver, or null after the record every export but VX_Input
// writes for a null handle.
Transceiver* checkedTransceiver(TransceiverPtr handle, const char* exportName) {
  Transceiver* transceiver = transceiverOf(handle);
  if (transceiver == nullptr) {
    PAV_LOG(Info) << "[DERIR] : " << exportName << ": invalid Transceiver.";
  }
  return transceiver;
}

std::unique_ptr<Transceiver> buildTransceiver(const char* bufferA, size_t lengthA, const char* bufferB,
                                              size_t lengthB, const StreamSettings& settings,
                                              VX_PacketCallback callback, int threads) {
  Transceiver::PacketSink sink;
  if (callback != nullptr) sink = [callback](const char* data, std::size_t length) { callback(data, length); };
  try {
    return std::make_unique<Transceiver>(bytesOf(bufferA, lengthA), bytesOf(bufferB, lengthB), settings,
                                         std::move(sink), threads, nullptr);
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    PAV_LOG(Error) << "[DERIR] : Could not create transceiver : " << (text.empty() ? "Unknown exception" : text);
  } catch (const std::exception& e) {
    PAV_LOG(Error) << "[DERIR] : Could not create transceiver :" << e.what();
  } catch (...) {
    PAV_LOG(Error) << "[DERIR] : Could not create transceiver : unknown exception occured";
  }
  return nullptr;
}

}  // namespace
}  // namespace pavilion::api

extern "C" {

VX_API VX_Status VX_STDLN_CreateTransceiver(const char* bufferA, size_t lengthA, const char* bufferB, size_t lengthB,
                                            const VX_InputTraits* traits, int flags, VX_PacketCallback callback,
                                            int outputNodeSelection, int threadCount, float inputBufferSec,
                                            float jitterBufferMs, TransceiverPtr* out) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_CreateTransceiver");
    PAV_LOG(Info) << "[DERIR] : VX_STDLN_CreateTransceiver start.";
    PAV_LOG(Debug) << "[DERIR] : input_buffer_sec : " << inputBufferSec;
    PAV_LOG(Debug) << "[DERIR] : jitter_buffer_ms : " << jitterBufferMs;
    if (traits == nullptr) {
      PAV_LOG(Error) << "[DERIR] : Invalid input traits.";
      return VX_ERR_INPUT_TRAITS;
    }
    PAV_LOG(Debug) << "[DERIR] : SR : " << traits->SR;
    PAV_LOG(Debug) << "[DERIR] : ST : " << traits->ST;
    PAV_LOG(Debug) << "[DERIR] : UDSS : " << traits->UDSS;
    if (out == nullptr) {
      PAV_LOG(Error) << "[DERIR] : Could not create transceiver : null TransceiverPtr out pointer.";
      return VX_ERR_TRANSCEIVER;
    }
    *out = nullptr;
    // What this call records goes into the transceiver it creates.
    pavilion::StreamSettings settings = pavilion::api::creationSettings(*traits, flags, outputNodeSelection);
    if (inputBufferSec > 0) settings.input_buffer_sec = inputBufferSec;
    settings.jitter_buffer_ms = jitterBufferMs;

    auto transceiver =
        pavilion::api::buildTransceiver(bufferA, lengthA, bufferB, lengthB, settings, callback, threadCount);
    if (!transceiver) {
      PAV_LOG(Error) << "[DERIR] : Could not create transceiver";
      return VX_ERR_TRANSCEIVER;
    }
    *out = pavilion::api::registries().standalone.insert(
        std::make_unique<pavilion::api::StandaloneEntry>(std::move(transceiver)));
    PAV_LOG(Info) << "[DERIR] : VX_STDLN_CreateTransceiver completed.";
    return VX_OK;
  });
}

VX_API VX_Status VX_STDLN_DestroyTransceiver(TransceiverPtr handle) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_DestroyTransceiver");
    PAV_LOG(Info) << "[DERIR] : VX_STDLN_DestroyTransceiver start.";
    auto entry = pavilion::api::registries().standalone.take(handle);
    if (!entry) {
      PAV_LOG(Error) << "[DERIR] : VX_STDLN_DestroyTransceiver: invalid TransceiverPtr.";
      return VX_ERR_TRANSCEIVER;
    }
    entry.reset();
    PAV_LOG(Info) << "[DERIR] : VX_STDLN_DestroyTransceiver completed.";
    return VX_OK;
  });
}

VX_API VX_Status VX_STDLN_ConnectUser(TransceiverPtr handle, uint64_t userId, const char* configuration,
                                      size_t length) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_ConnectUser");
    Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_ConnectUser");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    if (transceiver->player(userId) != nullptr) return VX_OK;
    const std::string bytes(bytesOf(configuration, length));
    return transceiver->ConnectUser(userId, bytes) == Transceiver::Ok ? VX_OK : VX_ERR_USER;
  });
}

VX_API VX_Status VX_STDLN_DisconnectUser(TransceiverPtr handle, uint64_t userId) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_DisconnectUser");
    Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_DisconnectUser");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    return transceiver->DisconnectUser(userId) == Transceiver::Ok ? VX_OK : VX_ERR_USER;
  });
}

VX_API VX_Status VX_STDLN_Receive(TransceiverPtr handle, uint64_t userId, const char* packet, size_t length) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_Receive");
    Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_Receive");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    switch (transceiver->Receive(userId, bytesOf(packet, length))) {
      case Transceiver::Refused:
        return VX_ERR_USER;
      case Transceiver::PacketRefused:
        return VX_ERR_PACKET;
      default:
        return VX_OK;
    }
  });
}

VX_API VX_Status VX_STDLN_GetDecodingConfiguration(TransceiverPtr handle, const char** data, size_t* length) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_GetDecodingConfiguration");
    Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_GetDecodingConfiguration");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    const char*& outData = outArgument(data, "VX_STDLN_GetDecodingConfiguration");
    size_t& outLength = outArgument(length, "VX_STDLN_GetDecodingConfiguration");
    const std::string& configuration = transceiver->decoding_configuration();
    outData = configuration.empty() ? nullptr : configuration.data();
    outLength = configuration.size();
    return VX_OK;
  });
}

VX_API VX_Status VX_STDLN_SynchronizeClock(TransceiverPtr handle, const char* clock) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_SynchronizeClock");
    Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_SynchronizeClock");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    transceiver->SynchronizeClock(clock != nullptr ? clock : "");
    return VX_OK;
  });
}

VX_API VX_Status VX_Input(TransceiverPtr handle, const void* samples, unsigned int count, const void* userData) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_Input");
    Transceiver* transceiver = transceiverOf(handle);
    if (transceiver == nullptr) {
      PAV_LOG(Info) << "[DERIR] : VX_Input: invalid Tranceiver.";
      return VX_ERR_TRANSCEIVER;
    }
    switch (transceiver->Input(samples, count, userData)) {
      case Transceiver::Ok:
        return VX_OK;
      case Transceiver::InputDropped:
        return VX_ERR_INPUT_DROPPED;
      case Transceiver::EngineFailed:
        return VX_ERR_ENGINE_FAILED;
      default:
        PAV_LOG(Info) << "[DERIR] : VX_Input: input failure.";
        return VX_ERR_INPUT;
    }
  });
}

VX_API VX_Status VX_UpdateInputTraits(const VX_InputTraits* traits, TransceiverPtr handle) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_UpdateInputTraits");
    Transceiver* transceiver = transceiverOf(handle);
    if (transceiver == nullptr) {
      PAV_LOG(Error) << "[DERIR] : VX_UpdateInputTraits: invalid TransceiverPtr.";
      return VX_ERR_TRANSCEIVER;
    }
    VX_Status status = VX_OK;
    pavilion::StreamSettings settings = transceiver->settings();
    if (traits == nullptr) {
      PAV_LOG(Error) << "[DERIR] : Invalid input traits.";
      status = VX_ERR_INPUT_TRAITS;
    } else {
      pavilion::api::storeInputTraits(*traits, settings);
    }
    transceiver->UpdateInputTraits(settings);
    return status;
  });
}

VX_API VX_Status VX_GetTransceiver(VX_ConnectionPtr connection, TransceiverPtr* out) {
  return guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetTransceiver");
    auto* holder = dynamic_cast<pavilion::api::TransceiverHolder*>(
        pavilion::api::registries().connections.find(connection));
    if (holder == nullptr) {
      PAV_LOG(Error) << "[DERIR] : VX_GetTransceiver: invalid connection.";
      return VX_ERR_TRANSCEIVER;
    }
    TransceiverPtr& result = outArgument(out, "VX_GetTransceiver");
    holder->cell = holder->currentTransceiver();
    result = &holder->cell;
    return VX_OK;
  });
}

}  // extern "C"
