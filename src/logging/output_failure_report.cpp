/*
 * Turns failures of log outputs into short texts that wait in one process-wide list. A handler
 * builds a text from the exception in flight, keepLogOutputReport stores it under the mutex, and
 * takeLogOutputReports empties the list for its caller.
 */
#include "logging/output_failure_report.h"

#include <exception>
#include <mutex>
#include <utility>

namespace pavilion::logging {

namespace {

// Reports beyond this many, while none can be written, are dropped.
constexpr std::size_t kMostKeptReports = 16;

struct KeptReports {
  std::atomic<bool> any{false};
  std::mutex mutex;
  std::vector<std::string> texts;
};

// Never destroyed: outputs may fail while the process exits.
KeptReports& keptReports() {
  static KeptReports* reports = new KeptReports();
  return *reports;
}

void report(const char* output, const char* reason) noexcept {
  try {
    keepLogOutputReport(std::string("Logging: cannot write ") + output + " (" + reason +
                        "); going on without it until it works again");
  } catch (...) {
  }
}

}  // namespace

void keepLogOutputReport(std::string text) noexcept {
  try {
    KeptReports& reports = keptReports();
    std::lock_guard lock(reports.mutex);
    if (reports.texts.size() >= kMostKeptReports) return;
    reports.texts.push_back(std::move(text));
    reports.any.store(true);
  } catch (...) {
  }
}

std::vector<std::string> takeLogOutputReports() {
  KeptReports& reports = keptReports();
  // The flag spares callers the mutex while nothing is waiting.
  if (!reports.any.load()) return {};
  std::lock_guard lock(reports.mutex);
  // Cleared under the mutex, so a report added afterwards sets it again and is not overlooked.
  reports.any.store(false);
  return std::exchange(reports.texts, {});
}

OutputFailureReport::OutputFailureReport(const char* output)
    : output_(output), reported_(std::make_shared<std::atomic<bool>>(false)) {}

void OutputFailureReport::operator()() const noexcept {
  // exchange returns the old value, so only the first failure among all copies gets past this
  // line.
  if (reported_->exchange(true)) return;
  try {
    // Rethrows the current exception to learn its type; outside a catch block this would end the
    // process.
    throw;
  } catch (const std::exception& e) {
    report(output_, e.what());
  } catch (...) {
    report(output_, "unknown error");
  }
}

}  // namespace pavilion::logging
