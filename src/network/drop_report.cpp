/*
 * Counts drops and thins their warnings: with every_ at 1000, drops 1, 1000 and 2000 are logged.
 */
#include "network/drop_report.h"

#include "transport/log_categories.h"

namespace pavilion::network {

void DropReport::drop(std::string_view reason) {
  // fetch_add returns the old count, so concurrent callers each get their own n.
  const std::uint64_t n = count_.fetch_add(1) + 1;
  if (n == 1 || n % every_ == 0) {
    PAV_LOG_TO(transport::kTransceiverLog, Warning) << what_ << " dropped (" << n << " so far): " << reason;
  }
}

}  // namespace pavilion::network
