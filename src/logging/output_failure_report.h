#pragma once
// What the logger does when one of its outputs fails (a log file that cannot
// be opened or written, a full disk): the record is dropped for that output
// only and the first failure is reported on standard error. A log record never
// ends the host process.

#include <atomic>
#include <memory>

namespace pavilion {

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

}  // namespace pavilion
