/*
 * Supplies a line layout and a severity filter as Boost.Log expressions, evaluated for each record
 * from its attributes.
 */
#pragma once
// How the file and standard-error sinks print a record:
//   "2026-01-31 12:00:00.123456: INFO      : [<thread>]<text>"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/support/date_time.hpp>

#include "logging/severity.h"

namespace pavilion::logging {

inline auto lineFormat() {
  namespace expr = boost::log::expressions;
  return expr::stream << expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%d %H:%M:%S.%f")
                      << ": " << expr::attr<LogSeverityLevel>("Severity") << " : " << expr::smessage;
}

// Lower numbers are more severe: a limit of 4 lets 0 to 4 through and stops 5 to 7.
inline auto severityAtMost(LogSeverityLevel level) {
  return boost::log::expressions::attr<LogSeverityLevel>("Severity") <= level;
}

}  // namespace pavilion::logging
