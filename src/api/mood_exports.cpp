// The mood and intensity exports: named commands to the character's
// filters, through the transceiver. The host's texts and floats become
// command values here, and answers become texts and floats here; nothing
// inside the library reads or writes a command as text.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "VX_Com.h"
#include "api/bytes_view.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/gaze_text.h"
#include "api/intensity_text.h"
#include "api/log_categories.h"
#include "api/transceiver_handle.h"

using pavilion::api::guarded;
using pavilion::api::outArgument;
using pavilion::api::Transceiver;
using pavilion::engine::CommandValue;

namespace {

// The transceiver; null after an ERROR record for a null handle.
pavilion::transport::Transceiver* checked(TransceiverPtr handle, const char* exportName) {
  pavilion::transport::Transceiver* transceiver = pavilion::api::transceiverOf(handle);
  if (transceiver == nullptr) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << exportName << ": invalid TransceiverPtr.";
  }
  return transceiver;
}

// An answered text, or a list of names joined by ","; "" when nobody
// answered.
std::string answerText(const pavilion::engine::CommandValue& answer) {
  if (const auto* text = std::get_if<std::string>(&answer)) return *text;
  std::string joined;
  if (const auto* names = std::get_if<std::vector<std::string>>(&answer)) {
    for (const std::string& name : *names) {
      if (!joined.empty()) joined += ',';
      joined += name;
    }
  }
  return joined;
}

// Sends the query and copies the answer with its NUL when it fits.
VX_Status answerQuery(TransceiverPtr handle, const char* command, char* text, size_t capacity, const char* exportName,
                      const char* tooShort) {
  pavilion::transport::Transceiver* transceiver = checked(handle, exportName);
  if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
  pavilion::engine::CommandValue query;
  transceiver->SetParameter(command, query);
  const std::string answer = answerText(query);
  if (answer.size() >= capacity) {
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << exportName << ": " << tooShort;
    return VX_ERR_BUFFER_TOO_SHORT;
  }
  char* out = &pavilion::api::outArgument(text, exportName);
  answer.copy(out, answer.size());
  out[answer.size()] = '\0';
  return VX_OK;
}

}  // namespace

extern "C" {

VX_API VX_Status VX_SetMood(TransceiverPtr handle, const char* mood) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_SetMood");
    pavilion::transport::Transceiver* transceiver = checked(handle, "VX_SetMood");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    const std::string_view text = mood != nullptr ? mood : "";
    // "lookat:X,Y,Z" is not a mood but the character's gaze target, for the
    // look-at generator's "lookat" command.
    if (const auto gaze = pavilion::api::gazeTextOf(text)) {
      const auto target = pavilion::api::parseGazeTarget(*gaze);
      if (!target) {
        PAV_LOG_TO(pavilion::api::kLibraryLog, Warning) << "VX_SetMood: Ignoring gaze target \"" << gaze->substr(0, 64)
                         << "\" (three numbers X,Y,Z are needed).";
        return VX_OK;
      }
      pavilion::engine::CommandValue value = *target;
      transceiver->SetParameter("lookat", value);
      return VX_OK;
    }
    pavilion::engine::CommandValue value = std::string(text);
    transceiver->SetParameter("mood", value);
    return VX_OK;
  });
}

VX_API VX_Status VX_SetIntensity(TransceiverPtr handle, float intensity) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_SetIntensity");
    pavilion::transport::Transceiver* transceiver = checked(handle, "VX_SetIntensity");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    pavilion::engine::CommandValue speech = pavilion::api::commandIntensity(intensity);
    pavilion::engine::CommandValue expression = speech;
    transceiver->SetParameter("speech_magnitude", speech);
    transceiver->SetParameter("expression_magnitude", expression);
    return VX_OK;
  });
}

VX_API VX_Status VX_GetCurrentMood(TransceiverPtr handle, char* text, size_t capacity) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetCurrentMood");
    return answerQuery(handle, "get_mood", text, capacity, "VX_GetCurrentMood",
                       "buffer is too short to hold mood name.");
  });
}

VX_API VX_Status VX_GetMoodList(TransceiverPtr handle, char* text, size_t capacity) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetMoodList");
    return answerQuery(handle, "get_moods", text, capacity, "VX_GetMoodList",
                       "buffer is too short to hold mood list.");
  });
}

VX_API VX_Status VX_GetCurrentIntensity(TransceiverPtr handle, float* intensity) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_GetCurrentIntensity");
    pavilion::transport::Transceiver* transceiver = checked(handle, "VX_GetCurrentIntensity");
    if (transceiver == nullptr) return VX_ERR_TRANSCEIVER;
    float& out = pavilion::api::outArgument(intensity, "VX_GetCurrentIntensity");
    pavilion::engine::CommandValue answer;
    transceiver->SetParameter("get_speech_magnitude", answer);
    out = pavilion::api::intensityOfAnswer(answer);
    return VX_OK;
  });
}

}  // extern "C"
