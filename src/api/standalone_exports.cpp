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
#include "api/host_callback_scope.h"
#include "api/input_traits.h"
#include "api/log_categories.h"
#include "api/transceiver_handle.h"
#include "engine/stream_settings.h"

using pavilion::api::bytesOf;
using pavilion::api::guarded;
using pavilion::api::outArgument;
using pavilion::api::Transceiver;
using pavilion::api::transceiverOf;

namespace pavilion::api {

namespace {

// The transceiver, or null after the record every export but VX_Input
// writes for a null handle.
transport::Transceiver* checkedTransceiver(TransceiverPtr handle, const char* exportName) {
  // The result is borrowed: nothing here keeps the transceiver alive, so the host must not destroy
  // it while an export is using it.
  transport::Transceiver* transceiver = transceiverOf(handle);
  if (transceiver == nullptr) {
    // Only writes the record; the caller still has to test for null and choose its status.
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << exportName << ": invalid Transceiver.";
  }
  return transceiver;
}

// Turns an exception from the constructor into an error record and a null result, so the creating
// export can answer with VX_ERR_TRANSCEIVER and the exception does not travel on to guarded.
std::unique_ptr<transport::Transceiver> buildTransceiver(const char* bufferA, size_t lengthA, const char* bufferB,
                                              size_t lengthB, const engine::StreamSettings& settings,
                                              VX_PacketCallback callback, int threads) {
  try {
    return std::make_unique<transport::Transceiver>(bytesOf(bufferA, lengthA), bytesOf(bufferB, lengthB), settings,
                                         packetSinkOf(callback), threads, nullptr);
  } catch (const std::runtime_error& e) {
    // runtime_error derives from std::exception, so this handler has to stand before the general
    // one. An empty text is replaced, or the record would end without a reason.
    const std::string text = e.what();
    PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Could not create transceiver : " << (text.empty() ? "Unknown exception" : text);
  } catch (const std::exception& e) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Could not create transceiver :" << e.what();
  } catch (...) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Could not create transceiver : unknown exception occured";
  }
  // Reached only after one of the handlers has written its record.
  return nullptr;
}

}  // namespace
}  // namespace pavilion::api

extern "C" {

// Checks the traits, then the out pointer, then builds the transceiver, and registers it only when
// that succeeded. The host therefore gets either a handle to a finished transceiver or an error
// status.
VX_API VX_Status VX_STDLN_CreateTransceiver(const char* bufferA, size_t lengthA, const char* bufferB, size_t lengthB,
                                            const VX_InputTraits* traits, int flags, VX_PacketCallback callback,
                                            int outputNodeSelection, int threadCount, float inputBufferSec,
                                            float jitterBufferMs, TransceiverPtr* out) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_CreateTransceiver");
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_STDLN_CreateTransceiver start.";
    PAV_LOG_TO(pavilion::api::kLibraryLog, Debug) << "input_buffer_sec : " << inputBufferSec;
    PAV_LOG_TO(pavilion::api::kLibraryLog, Debug) << "jitter_buffer_ms : " << jitterBufferMs;
    // Must precede the debug records below, which read fields through the pointer.
    if (traits == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits.";
      return VX_ERR_INPUT_TRAITS;
    }
    PAV_LOG_TO(pavilion::api::kLibraryLog, Debug) << "SR : " << traits->SR;
    PAV_LOG_TO(pavilion::api::kLibraryLog, Debug) << "ST : " << traits->ST;
    PAV_LOG_TO(pavilion::api::kLibraryLog, Debug) << "UDSS : " << traits->UDSS;
    if (const std::string problem = pavilion::api::inputTraitsProblem(*traits); !problem.empty()) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits: " << problem << ".";
      // The out pointer is checked only further down, so it needs its own test here.
      if (out != nullptr) *out = nullptr;
      return VX_ERR_INPUT_TRAITS;
    }
    // Tested directly, which fixes the answer to a null out pointer as VX_ERR_TRANSCEIVER, before
    // any transceiver is built.
    if (out == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Could not create transceiver : null TransceiverPtr out pointer.";
      return VX_ERR_TRANSCEIVER;
    }
    *out = nullptr;
    // What this call records goes into the transceiver it creates.
    pavilion::engine::StreamSettings settings = pavilion::api::creationSettings(*traits, flags, outputNodeSelection);
    // Only a value above 0 replaces what creationSettings chose: 0.5 is stored, while 0, -1 or NaN
    // leaves the setting alone. The jitter buffer in the next line has no such test and is stored
    // as given, 0 included.
    if (inputBufferSec > 0) settings.input_buffer_sec = inputBufferSec;
    settings.jitter_buffer_ms = jitterBufferMs;

    auto transceiver =
        pavilion::api::buildTransceiver(bufferA, lengthA, bufferB, lengthB, settings, callback, threadCount);
    // The cause is already in the log from buildTransceiver, and the host's handle is still the
    // null stored above.
    if (!transceiver) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Could not create transceiver";
      return VX_ERR_TRANSCEIVER;
    }
    *out = pavilion::api::registries().standalone.insert(
        std::make_unique<pavilion::api::StandaloneEntry>(std::move(transceiver)));
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_STDLN_CreateTransceiver completed.";
    return VX_OK;
  });
}

// Removes the entry from the registry first and destroys it second, so no later lookup can find a
// transceiver that is being torn down.
VX_API VX_Status VX_STDLN_DestroyTransceiver(TransceiverPtr handle) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_DestroyTransceiver");
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_STDLN_DestroyTransceiver start.";
    // Stands before take, so a refused call leaves the transceiver registered and usable.
    if (pavilion::api::insideHostCallback()) return pavilion::api::refuseInsideCallback("VX_STDLN_DestroyTransceiver");
    // A null handle is never a key, and a handle already destroyed no longer is one, so both end
    // in the error below.
    auto entry = pavilion::api::registries().standalone.take(handle);
    if (!entry) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_STDLN_DestroyTransceiver: invalid TransceiverPtr.";
      return VX_ERR_TRANSCEIVER;
    }
    // Destroys the transceiver explicitly, so the record that follows is written after its end and
    // not before.
    entry.reset();
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_STDLN_DestroyTransceiver completed.";
    return VX_OK;
  });
}

VX_API VX_Status VX_STDLN_ConnectUser(TransceiverPtr handle, uint64_t userId, const char* configuration,
                                      size_t length) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_ConnectUser");
    pavilion::transport::Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_ConnectUser");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    // A user the transceiver already has counts as success, and the configuration passed this time
    // is ignored. To replace it, the host has to disconnect the user first.
    if (transceiver->player(userId) != nullptr) return VX_OK;
    const std::string bytes(pavilion::api::bytesOf(configuration, length));
    // Every result but Ok becomes VX_ERR_USER, so the status does not tell the causes apart.
    return transceiver->ConnectUser(userId, bytes) == pavilion::transport::Transceiver::Ok ? VX_OK : VX_ERR_USER;
  });
}

VX_API VX_Status VX_STDLN_DisconnectUser(TransceiverPtr handle, uint64_t userId) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_DisconnectUser");
    pavilion::transport::Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_DisconnectUser");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    // As with connecting, whatever is not Ok is reported as VX_ERR_USER.
    return transceiver->DisconnectUser(userId) == pavilion::transport::Transceiver::Ok ? VX_OK : VX_ERR_USER;
  });
}

VX_API VX_Status VX_STDLN_Receive(TransceiverPtr handle, uint64_t userId, const char* packet, size_t length) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_Receive");
    pavilion::transport::Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_Receive");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    // Just two results are errors to the host: Refused maps to the user status, PacketRefused to
    // the packet status. The default turns the rest into VX_OK, so a new failure value in the enum
    // needs a case of its own here.
    switch (transceiver->Receive(userId, pavilion::api::bytesOf(packet, length))) {
      case pavilion::transport::Transceiver::Refused:
        return VX_ERR_USER;
      case pavilion::transport::Transceiver::PacketRefused:
        return VX_ERR_PACKET;
      default:
        return VX_OK;
    }
  });
}

VX_API VX_Status VX_STDLN_GetDecodingConfiguration(TransceiverPtr handle, const char** data, size_t* length) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_GetDecodingConfiguration");
    pavilion::transport::Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_GetDecodingConfiguration");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    // Both out references are obtained before either is written, so a failure on the second leaves
    // the first untouched.
    const char*& outData = pavilion::api::outArgument(data, "VX_STDLN_GetDecodingConfiguration");
    size_t& outLength = pavilion::api::outArgument(length, "VX_STDLN_GetDecodingConfiguration");
    const std::string& configuration = transceiver->decodingConfiguration();
    // The host borrows the string's own buffer: it must not free it, nor use it after the
    // transceiver is destroyed. An empty configuration gives null and length 0.
    outData = configuration.empty() ? nullptr : configuration.data();
    outLength = configuration.size();
    return VX_OK;
  });
}

VX_API VX_Status VX_STDLN_SynchronizeClock(TransceiverPtr handle, const char* clock) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_STDLN_SynchronizeClock");
    pavilion::transport::Transceiver* transceiver = pavilion::api::checkedTransceiver(handle, "VX_STDLN_SynchronizeClock");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    // A null clock is accepted and replaced, so SynchronizeClock never receives a null pointer. It
    // reports nothing back, and the call returns VX_OK once it has run.
    transceiver->SynchronizeClock(clock != nullptr ? clock : "");
    return VX_OK;
  });
}

VX_API VX_Status VX_Input(TransceiverPtr handle, const void* samples, unsigned int count, const void* userData) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_Input");
    pavilion::transport::Transceiver* transceiver = pavilion::api::transceiverOf(handle);
    if (transceiver == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_Input: invalid Tranceiver.";
      return VX_ERR_TRANSCEIVER;
    }
    // Dropped input and a failed engine have their own statuses and write no record here; the
    // results left over share VX_ERR_INPUT and are logged.
    switch (transceiver->Input(samples, count, userData)) {
      case pavilion::transport::Transceiver::Ok:
        return VX_OK;
      case pavilion::transport::Transceiver::InputDropped:
        return VX_ERR_INPUT_DROPPED;
      case pavilion::transport::Transceiver::EngineFailed:
        return VX_ERR_ENGINE_FAILED;
      default:
        PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_Input: input failure.";
        return VX_ERR_INPUT;
    }
  });
}

// Applies new traits to a live transceiver by editing a copy of its settings and handing the whole
// set back.
VX_API VX_Status VX_UpdateInputTraits(const VX_InputTraits* traits, TransceiverPtr handle) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_UpdateInputTraits");
    pavilion::transport::Transceiver* transceiver = pavilion::api::transceiverOf(handle);
    if (transceiver == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_UpdateInputTraits: invalid TransceiverPtr.";
      return VX_ERR_TRANSCEIVER;
    }
    // The restart waits for the engine's worker, which may be this thread.
    if (pavilion::api::insideHostCallback()) return pavilion::api::refuseInsideCallback("VX_UpdateInputTraits");
    // Validated before the settings are touched, so invalid traits leave the transceiver running
    // as it was.
    if (traits != nullptr) {
      if (const std::string problem = pavilion::api::inputTraitsProblem(*traits); !problem.empty()) {
        PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits: " << problem << ".";
        return VX_ERR_INPUT_TRAITS;
      }
    }
    VX_Status status = VX_OK;
    // Starting from the current settings keeps whatever storeInputTraits does not write, such as
    // values chosen at creation.
    pavilion::engine::StreamSettings settings = transceiver->settings();
    // Null traits set the error status but do not return: the update below still runs, with the
    // settings unchanged. Invalid traits, in contrast, have already returned above.
    if (traits == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits.";
      status = VX_ERR_INPUT_TRAITS;
    } else {
      pavilion::api::storeInputTraits(*traits, settings);
    }
    transceiver->UpdateInputTraits(settings);
    return status;
  });
}

VX_API VX_Status VX_GetTransceiver(VX_ConnectionPtr connection, TransceiverPtr* out) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetTransceiver");
    // Searches the server connections only, so a peer-to-peer handle is unknown here and belongs
    // to VX_P2P_GetTransceiver.
    auto* holder = dynamic_cast<pavilion::api::TransceiverHolder*>(
        pavilion::api::registries().connections.find(connection));
    if (holder == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_GetTransceiver: invalid connection.";
      return VX_ERR_TRANSCEIVER;
    }
    TransceiverPtr& result = pavilion::api::outArgument(out, "VX_GetTransceiver");
    // A ServerConnectionEntry reports null, so its host receives the address of a cell that holds
    // null. The status is VX_OK all the same.
    holder->cell = holder->currentTransceiver();
    // The cell is a member of the entry, so the address dies with the connection.
    result = &holder->cell;
    return VX_OK;
  });
}

}  // extern "C"
