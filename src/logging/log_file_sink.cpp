#include "logging/log_file_sink.h"

#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <ostream>
#include <system_error>

#include "logging/log_line_format.h"
#include "logging/output_failure_report.h"

namespace pavilion::logging {

namespace sinks = boost::log::sinks;
namespace keywords = boost::log::keywords;

namespace {

constexpr std::uintmax_t kRotationSize = 5u * 1024u * 1024u;

// The rotating text file backend, checked after every record. A write that
// fails (a full disk) throws, for the sink's exception handler to report,
// and the stream's error is cleared: left failed, the backend would close
// the file and open it again, truncated, for every record. The file stays
// open; writes succeed again once there is room.
class CheckedFileBackend
    : public sinks::basic_formatted_sink_backend<
          char, sinks::combine_requirements<sinks::synchronized_feeding, sinks::flushing>::type> {
 public:
  explicit CheckedFileBackend(boost::shared_ptr<sinks::text_file_backend> file) : file_(std::move(file)) {
    file_->set_open_handler([this](std::ostream& stream) { stream_ = &stream; });
    file_->set_close_handler([this](std::ostream&) { stream_ = nullptr; });
  }

  void consume(const boost::log::record_view& record, const string_type& line) {
    errno = 0;
    file_->consume(record, line);  // throws when the file cannot be opened
    if (stream_ != nullptr && !stream_->good()) {
      const int error = errno != 0 ? errno : EIO;
      stream_->clear();
      throw std::system_error(error, std::generic_category(), "writing failed");
    }
  }

  void flush() { file_->flush(); }

 private:
  boost::shared_ptr<sinks::text_file_backend> file_;
  std::ostream* stream_ = nullptr;  // the open file, while there is one
};

}  // namespace

boost::shared_ptr<sinks::sink> makeLogFileSink(const std::filesystem::path& folder, const std::string& fileName,
                                               LogSeverityLevel filter) {
  // Appending: opening never truncates what a file holds.
  auto file = boost::make_shared<sinks::text_file_backend>(
      keywords::file_name = (folder / fileName).string(), keywords::rotation_size = kRotationSize,
      keywords::time_based_rotation = sinks::file::rotation_at_time_point(12, 0, 0),
      keywords::open_mode = std::ios::out | std::ios::app);
  file->set_file_collector(sinks::file::make_collector(keywords::target = (folder / "rotated").string()));
  file->auto_flush(true);
  auto backend = boost::make_shared<CheckedFileBackend>(std::move(file));
  auto sink = boost::make_shared<sinks::synchronous_sink<CheckedFileBackend>>(backend);
  sink->set_formatter(lineFormat());
  sink->set_filter(severityAtMost(filter));
  sink->set_exception_handler(OutputFailureReport("the log file"));
  return sink;
}

}  // namespace pavilion::logging
