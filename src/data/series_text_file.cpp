#include "data/series_text_file.h"

#include <istream>
#include <ostream>

#include "data/load_limits.h"
#include "logging/log.h"

namespace pavilion {

FileStatus readResourceText(ResourcePath& path, std::string& text) {
  if (path.open(kOpenRead) != kStatusOk) return kStatusReadFailed;
  std::shared_ptr<std::istream> in = path.inputStream();
  FileStatus status = in ? kStatusOk : kStatusReadFailed;
  text.clear();
  if (in) {
    char chunk[65536];
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
      if (text.size() + static_cast<std::size_t>(in->gcount()) > kMaxArchiveEntrySize) {
        PAV_LOG(Error) << path.fullName() << " is larger than " << kMaxArchiveEntrySize << " bytes";
        status = kStatusReadFailed;
        break;
      }
      text.append(chunk, static_cast<std::size_t>(in->gcount()));
    }
    if (in->bad()) status = kStatusReadFailed;
  }
  path.close();
  if (status != kStatusOk) text.clear();
  return status;
}

FileStatus writeResourceText(ResourcePath& path, std::string_view text) {
  if (path.open(kOpenWrite) != kStatusOk) return kStatusWriteFailed;
  std::shared_ptr<std::ostream> out = path.outputStream();
  bool written = out && out->write(text.data(), static_cast<std::streamsize>(text.size())) && out->flush();
  const FileStatus closed = path.close();
  return written && closed == kStatusOk ? kStatusOk : kStatusWriteFailed;
}

}  // namespace pavilion
