// The output exports: advancing playback and reading each user's animation
// nodes, audio and user data.

#include <cstring>
#include <string>
#include <utility>

#include "VX_Com.h"
#include "api/bytes_view.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/log_categories.h"
#include "api/text_copy.h"
#include "api/transceiver_handle.h"
#include "transport/player_output.h"
#include "rig/nodes/control_node.h"

using pavilion::api::guarded;
using pavilion::api::outArgument;
using pavilion::api::Transceiver;
using pavilion::api::transceiverOf;
using pavilion::transport::PlayerOutput;

namespace {

// The user's output record after the checks every query shares: a null
// handle (ERROR, VX_ERR_TRANSCEIVER) and an unknown user (INFO,
// VX_ERR_USER). Null with `status` set on failure.
const pavilion::transport::PlayerOutput* findOutput(TransceiverPtr handle, uint64_t userId, const char* exportName, VX_Status& status) {
  pavilion::transport::Transceiver* transceiver = pavilion::api::transceiverOf(handle);
  if (transceiver == nullptr) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << exportName << ": invalid TransceiverPtr.";
    // Written only on failure, so callers start status at VX_OK and return it only after a null
    // result.
    status = VX_ERR_TRANSCEIVER;
    return nullptr;
  }
  const pavilion::transport::PlayerOutput* output = transceiver->FindOutput(userId);
  if (output == nullptr) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << exportName << ": invalid user_ID.";
    status = VX_ERR_USER;
  }
  return output;
}

// The node of that name; null after the INFO record for an unknown (or
// null) name.
pavilion::rig::ControlNode* findNode(const pavilion::transport::PlayerOutput& output, const char* name, const char* exportName) {
  // A null name is screened out before the lookup and so ends like an unknown one; callers turn
  // the null result into VX_ERR_NODE.
  pavilion::rig::ControlNode* node = name != nullptr ? output.node(name) : nullptr;
  if (node == nullptr) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << exportName << ": invalid animation node name.";
  }
  return node;
}

// An empty vector's data() need not be null, so emptiness is mapped to null explicitly. Otherwise
// the result borrows the vector's storage and dies with it or with its next reallocation.
template <class T>
const T* firstOrNull(const std::vector<T>& values) {
  return values.empty() ? nullptr : values.data();
}

// The audio or user data of the last advance: `read` gives the first byte
// and the count.
template <class Read>
VX_Status readStep(TransceiverPtr handle, uint64_t userId, const void** data, int* count, const char* exportName,
                   Read read) {
  // Both out pointers are checked before anything is written or looked up. A null one throws into
  // the export's guarded() and leaves the other argument untouched.
  const void*& outData = pavilion::api::outArgument(data, exportName);
  int& outCount = pavilion::api::outArgument(count, exportName);
  // Cleared before the lookup, so a bad handle or user leaves a null data pointer. The count is
  // written only on success.
  outData = nullptr;
  VX_Status status = VX_OK;
  const pavilion::transport::PlayerOutput* output = findOutput(handle, userId, exportName, status);
  if (output == nullptr) return status;
  // Each export supplies its own reader, which runs only once the record is known to exist.
  const auto [first, size] = read(*output);
  outData = first;
  outCount = static_cast<int>(size);
  return VX_OK;
}

}  // namespace

extern "C" {

// Playback moves for the transceiver as a whole, with no user named. The step is passed on as
// given, zero and negative values included.
VX_API VX_Status VX_AdvanceOutput(TransceiverPtr handle, float stepMs) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_AdvanceOutput");
    pavilion::transport::Transceiver* transceiver = pavilion::api::transceiverOf(handle);
    if (transceiver == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_AdvanceOutput: invalid TransceiverPtr.";
      return VX_ERR_TRANSCEIVER;
    }
    transceiver->AdvanceOutput(stepMs);
    return VX_OK;
  });
}

VX_API VX_Status VX_GetOutputTraits(TransceiverPtr handle, uint64_t userId, VX_OutputTraits* traits) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetOutputTraits");
    // Tested ahead of the struct, so a bad handle wins when both are wrong. findOutput repeats the
    // test later, but by then only the user can normally fail.
    if (pavilion::api::transceiverOf(handle) == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_GetOutputTraits: invalid TransceiverPtr.";
      return VX_ERR_TRANSCEIVER;
    }
    // A null struct gets its own status here instead of the exception that outArgument would
    // throw.
    if (traits == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_GetOutputTraits: invalid VX_OutputTraits struct.";
      return VX_ERR_OUTPUT_TRAITS;
    }
    VX_Status status = VX_OK;
    const pavilion::transport::PlayerOutput* output = findOutput(handle, userId, "VX_GetOutputTraits", status);
    if (output == nullptr) return status;
    // One bit per stream present: audio and user data without motion give VX_STREAM_AUDIO |
    // VX_STREAM_USER_DATA, and no stream gives 0.
    uint32_t streams = 0;
    if (output->audioPresent) streams |= VX_STREAM_AUDIO;
    if (output->motionPresent) streams |= VX_STREAM_MOTION;
    if (output->userDataPresent) streams |= VX_STREAM_USER_DATA;
    // The struct is filled only after every check has passed, so a failed call leaves the host's
    // values alone.
    traits->streams = streams;
    traits->node_count = static_cast<uint32_t>(output->nodes.size());
    traits->sample_type = output->sampleType;
    traits->sample_rate = output->sample_rate;
    traits->user_data_size = static_cast<int32_t>(output->user_data_length);
    // A constant, not taken from the record, so it is the same for every user.
    traits->frame_rate = 100;
    return VX_OK;
  });
}

VX_API VX_Status VX_GetOutputAnimation(TransceiverPtr handle, uint64_t userId, const char* nodeName,
                                       const float** values) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetOutputAnimation");
    const float*& out = pavilion::api::outArgument(values, "VX_GetOutputAnimation");
    // A bad user or node then leaves null rather than a pointer from an earlier call.
    out = nullptr;
    VX_Status status = VX_OK;
    const pavilion::transport::PlayerOutput* output = findOutput(handle, userId, "VX_GetOutputAnimation", status);
    if (output == nullptr) return status;
    pavilion::rig::ControlNode* node = findNode(*output, nodeName, "VX_GetOutputAnimation");
    if (node == nullptr) return VX_ERR_NODE;
    // A node without values gives VX_OK with a null pointer, so the host must test the pointer as
    // well as the status. No length is returned; VX_GetAnimationNodeInfo reports the channel
    // count.
    out = firstOrNull(node->channelValues());
    return VX_OK;
  });
}

VX_API VX_Status VX_GetOutputAudio(TransceiverPtr handle, uint64_t userId, const void** data, int* count) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetOutputAudio");
    return readStep(handle, userId, data, count, "VX_GetOutputAudio", [](const pavilion::transport::PlayerOutput& output) {
      // The pointer goes out untyped and the count comes from audioSamples(), not from the
      // vector's size; VX_GetOutputTraits reports the sample type needed to read it.
      return std::pair(firstOrNull(output.audio), output.audioSamples());
    });
  });
}

VX_API VX_Status VX_GetOutputUserData(TransceiverPtr handle, uint64_t userId, const void** data, int* count) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetOutputUserData");
    return readStep(handle, userId, data, count, "VX_GetOutputUserData", [](const pavilion::transport::PlayerOutput& output) {
      // The count comes from userDataFrames(), not from the vector's size.
      return std::pair(firstOrNull(output.userData), output.userDataFrames());
    });
  });
}

VX_API VX_Status VX_GetAnimationNodeInfo(TransceiverPtr handle, uint64_t userId, int nodeIndex,
                                         VX_AnimationNodeInfo* info) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetAnimationNodeInfo");
    // Checked first, so a null info answers VX_ERR_EXCEPTION even when the handle is bad too.
    VX_AnimationNodeInfo& out = pavilion::api::outArgument(info, "VX_GetAnimationNodeInfo");
    VX_Status status = VX_OK;
    const pavilion::transport::PlayerOutput* output = findOutput(handle, userId, "VX_GetAnimationNodeInfo", status);
    if (output == nullptr) return status;
    // The cast folds the negative case into one comparison: -1 becomes 4294967295 with a 32-bit
    // int and fails the size test.
    const auto index = static_cast<unsigned int>(nodeIndex);
    if (index >= output->nodes.size()) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_GetAnimationNodeInfo: invalid animation node index.";
      return VX_ERR_NODE;
    }
    const pavilion::rig::ControlNode& node = *output->nodes[index];
    pavilion::api::copyText(node.displayName(), out.name, sizeof out.name);
    // A node with a non-empty channels() list is reported as kind 2 whatever its channelKind();
    // only the others report their own kind.
    out.kind = node.channels().empty() ? static_cast<int32_t>(node.channelKind()) : 2;
    out.channel_count = static_cast<int32_t>(node.channelCount());
    return VX_OK;
  });
}

VX_API VX_Status VX_GetAnimationChannelName(TransceiverPtr handle, uint64_t userId, const char* nodeName,
                                            int channelIndex, char* text, size_t capacity) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetAnimationChannelName");
    VX_Status status = VX_OK;
    const pavilion::transport::PlayerOutput* output = findOutput(handle, userId, "VX_GetAnimationChannelName", status);
    if (output == nullptr) return status;
    pavilion::rig::ControlNode* node = findNode(*output, nodeName, "VX_GetAnimationChannelName");
    if (node == nullptr) return VX_ERR_NODE;
    // This list is local to the call, so the chosen name has to be copied into the host's buffer
    // and cannot be returned as a pointer.
    const std::vector<std::string> names = node->channelNames();
    // A negative index wraps to a large value here too, and ends in VX_ERR_CHANNEL.
    const auto index = static_cast<unsigned int>(channelIndex);
    if (index >= names.size()) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_GetAnimationChannelName: invalid animation channel index.";
      return VX_ERR_CHANNEL;
    }
    // Tested before the text pointer: null text with capacity 0 gives VX_ERR_BUFFER_TOO_SHORT,
    // while null text with a capacity above 0 throws and gives VX_ERR_EXCEPTION.
    if (capacity == 0) return VX_ERR_BUFFER_TOO_SHORT;
    pavilion::api::copyText(names[index], &pavilion::api::outArgument(text, "VX_GetAnimationChannelName"), capacity);
    return VX_OK;
  });
}

}  // extern "C"
