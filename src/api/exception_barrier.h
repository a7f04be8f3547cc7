#pragma once
// Every status-returning export runs its body through guarded(): no exception
// ever crosses into the host.

#include <exception>
#include <string>

#include "VX_Com.h"

namespace pavilion::api {

// Replaces the text that VX_GetExceptionText() returns.
void setLastExceptionText(std::string text);
const char* lastExceptionText();

// Runs body and returns its status; an escaping standard exception stores its
// text, anything else "Unkown exception type", and both give
// VX_ERR_EXCEPTION.
template <class Body>
VX_Status guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    try {
      setLastExceptionText(e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      setLastExceptionText("Unkown exception type");
    } catch (...) {
    }
  }
  return VX_ERR_EXCEPTION;
}

}  // namespace pavilion::api
