#pragma once
// What the logger does when one of its outputs fails (a log file or its
// folder that cannot be made, opened or written, a full disk): the record is
// dropped for that output only, and the first failure is kept as a report
// that the logger writes as an ERROR record of its own with the next record,
// so that it reaches the outputs that still work. The library never writes
// to the process's standard streams by itself; a log record never ends the
// host process.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace pavilion::logging {

// Boost.Log exception handler: called inside the catch block of the failure.
// Copies share one "already reported" flag.
class OutputFailureReport {
 public:
  // `output` names what failed ("the log file"); it must outlive the handler.
  explicit OutputFailureReport(const char* output);
  void operator()() const noexcept;

 private:
  const char* output_;
  std::shared_ptr<std::atomic<bool>> reported_;
};

// Keeps a report about the logger's own outputs (or its settings file) until
// the logger writes it
// (at most 16 wait; later ones are dropped until those are written).
void keepLogOutputReport(std::string text) noexcept;
// The reports kept so far, taken out (empty when there are none).
std::vector<std::string> takeLogOutputReports();

}  // namespace pavilion::logging
