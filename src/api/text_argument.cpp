/*
 * Checks text and byte arguments from the host for null and length, then copies them into strings
 * the library owns. A refused argument is logged with the names of export and argument and raised
 * as std::invalid_argument, so callers need no error branch but must run inside guarded.
 */
#include "api/text_argument.h"

#include <cstring>
#include <stdexcept>

#include "api/log_categories.h"

namespace pavilion::api {

namespace {

[[noreturn]] void refuse(const char* exportName, const char* argument, const std::string& reason) {
  const std::string text = std::string(exportName) + ": " + argument + " " + reason;
  PAV_LOG_TO(kLibraryLog, Error) << text;
  throw std::invalid_argument(text);
}

}  // namespace

std::string requiredText(const char* text, const char* exportName, const char* argument) {
  if (text == nullptr) refuse(exportName, argument, "is null.");
  // Looks at no more than one byte past the limit, so a text without terminator is not scanned on;
  // kMaxTextArgument + 1 means too long.
  const std::size_t length = ::strnlen(text, kMaxTextArgument + 1);
  if (length > kMaxTextArgument) {
    refuse(exportName, argument, "is longer than " + std::to_string(kMaxTextArgument) + " bytes.");
  }
  return std::string(text, length);
}

std::string requiredBytes(const char* data, std::size_t length, const char* exportName, const char* argument) {
  if (data == nullptr && length != 0) refuse(exportName, argument, "is null.");
  if (length > kMaxMessageBytes) {
    refuse(exportName, argument, "is longer than " + std::to_string(kMaxMessageBytes) + " bytes.");
  }
  return data != nullptr ? std::string(data, length) : std::string();
}

}  // namespace pavilion::api
