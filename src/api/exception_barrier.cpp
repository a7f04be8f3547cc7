/*
 * Keeps one exception text for the whole process; a pointer handed out may dangle after the next
 * store.
 */
#include "api/exception_barrier.h"

namespace pavilion::api {

namespace {
std::string& lastText() {
  static std::string text;
  return text;
}
}  // namespace

void setLastExceptionText(std::string text) { lastText() = std::move(text); }

const char* lastExceptionText() { return lastText().c_str(); }

}  // namespace pavilion::api
