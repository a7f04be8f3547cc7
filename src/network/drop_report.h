#pragma once
// Counts one kind of refused input and logs its reason without letting a
// flood fill the log: the first occurrence, then every `every`th (1000
// for what arrives per datagram; 1 logs every refusal).

#include <atomic>
#include <cstdint>
#include <string_view>

namespace pavilion::network {

class DropReport {
 public:
  explicit DropReport(const char* what, std::uint64_t every = 1000) : what_(what), every_(every) {}
  // Counts one drop; logs `reason` at WARNING with the running count when
  // it is the first or an `every`th.
  void drop(std::string_view reason);
  std::uint64_t count() const { return count_.load(); }

 private:
  const char* what_;
  std::uint64_t every_;
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace pavilion::network
