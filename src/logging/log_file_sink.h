#pragma once
// The log file output: a synchronous sink writing records into a file of
// the folder, rotating at 5 MiB and every day at 12:00 into the folder's
// "rotated" subfolder. A failure to open or write the file is reported once
// (output_failure_report.h) and never ends the host.

#include <boost/log/sinks/sink.hpp>
#include <boost/smart_ptr/shared_ptr.hpp>
#include <filesystem>
#include <string>

#include "logging/severity.h"

namespace pavilion::logging {

// `fileName` may hold the file sink's %-fields (date and time of opening,
// %N the file counter).
boost::shared_ptr<boost::log::sinks::sink> makeLogFileSink(const std::filesystem::path& folder,
                                                           const std::string& fileName,
                                                           LogSeverityLevel filter);

}  // namespace pavilion::logging
