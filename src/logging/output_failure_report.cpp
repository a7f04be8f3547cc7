#include "logging/output_failure_report.h"

#include <exception>
#include <iostream>

namespace pavilion {

namespace {

void report(const char* output, const char* reason) noexcept {
  try {
    std::cerr << "Logging: cannot write " << output << " (" << reason
              << "); going on without it until it works again" << std::endl;
  } catch (...) {
  }
}

}  // namespace

OutputFailureReport::OutputFailureReport(const char* output)
    : output_(output), reported_(std::make_shared<std::atomic<bool>>(false)) {}

void OutputFailureReport::operator()() const noexcept {
  if (reported_->exchange(true)) return;
  try {
    throw;
  } catch (const std::exception& e) {
    report(output_, e.what());
  } catch (...) {
    report(output_, "unknown error");
  }
}

}  // namespace pavilion
