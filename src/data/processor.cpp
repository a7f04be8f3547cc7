/*
 * Fallback event handling that logs the processor's type and path, then reports failure.
 */
#include "data/processor.h"

#include "logging/log.h"

namespace pavilion::data {

bool Processor::process_event(Event&) {
  PAV_LOG(Error) << typeName() << ": " << path().fullName() << " cannot process a recorded event";
  return false;
}

}  // namespace pavilion::data
