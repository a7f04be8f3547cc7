#include "data/series_text_file.h"

#include <istream>
#include <ostream>

#include "data/load_limits.h"
#include "logging/log.h"

namespace pavilion {

FileStatus readResourceText(ResourcePath& path, std::string& text) {
  if (path.open(kOpenRead) != StatusOk) return StatusReadFailed;
  std::shared_ptr<std::istream> in = path.inputStream();
  FileStatus status = in ? StatusOk : StatusReadFailed;
  text.clear();
  if (in) {
    char chunk[65536];
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
      if (text.size() + static_cast<std::size_t>(in->gcount()) > kMaxArchiveEntrySize) {
        PAV_LOG(Error) << path.fullName() << " is larger than " << kMaxArchiveEntrySize << " bytes";
        status = StatusReadFailed;
        break;
      }
      text.append(chunk, static_cast<std::size_t>(in->gcount()));
    }
    if (in->bad()) status = StatusReadFailed;
  }
  path.close();
  if (status != StatusOk) text.clear();
  return status;
}

FileStatus writeResourceText(ResourcePath& path, std::string_view text) {
  if (path.open(kOpenWrite) != StatusOk) return StatusWriteFailed;
  std::shared_ptr<std::ostream> out = path.outputStream();
  bool written = out && out->write(text.data(), static_cast<std::streamsize>(text.size())) && out->flush();
  const FileStatus closed = path.close();
  return written && closed == StatusOk ? StatusOk : StatusWriteFailed;
}

}  // namespace pavilion
