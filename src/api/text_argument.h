#pragma once
// Text arguments of the exports that must be given: a null pointer or a
// text longer than the limit is refused before the export does any work.

#include <cstddef>
#include <string>

namespace pavilion::api {

// The longest text argument (names, passwords, tokens) in bytes.
inline constexpr std::size_t kMaxTextArgument = 4096;
// The longest user message in bytes.
inline constexpr std::size_t kMaxMessageBytes = 1 << 20;

// The NUL-terminated text, read at most kMaxTextArgument + 1 bytes far.
// Null or longer: an ERROR record "<export>: <argument> is null" (or "is
// longer than 4096 bytes") and std::invalid_argument with the same text, so
// the export answers VX_ERR_EXCEPTION. The text itself is never logged.
std::string requiredText(const char* text, const char* exportName, const char* argument);

// length bytes at data (null with length 0 is empty). Null with a length,
// or more than kMaxMessageBytes: refused as requiredText refuses.
std::string requiredBytes(const char* data, std::size_t length, const char* exportName, const char* argument);

}  // namespace pavilion::api
