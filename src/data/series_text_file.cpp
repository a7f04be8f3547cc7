/*
 * Moves a whole resource between its path and a string, opening and closing it within one call.
 * Once the open succeeds, both functions go on to the close, whether or not the transfer worked.
 */
#include "data/series_text_file.h"

#include <istream>
#include <ostream>

#include "data/load_limits.h"
#include "logging/log.h"

namespace pavilion::data {

resources::FileStatus readResourceText(resources::ResourcePath& path, std::string& text) {
  if (path.open(resources::kOpenRead) != resources::StatusOk) return resources::StatusReadFailed;
  std::shared_ptr<std::istream> in = path.inputStream();
  resources::FileStatus status = in ? resources::StatusOk : resources::StatusReadFailed;
  text.clear();
  if (in) {
    char chunk[65536];
    // The final short read sets the fail state but still delivers bytes, so gcount() decides:
    // 70000 bytes arrive as 65536 and then 4464.
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
      // Tested before appending, so the text never grows past the limit.
      if (text.size() + static_cast<std::size_t>(in->gcount()) > resources::kMaxArchiveEntrySize) {
        PAV_LOG(Error) << path.fullName() << " is larger than " << resources::kMaxArchiveEntrySize << " bytes";
        status = resources::StatusReadFailed;
        break;
      }
      text.append(chunk, static_cast<std::size_t>(in->gcount()));
    }
    if (in->bad()) status = resources::StatusReadFailed;
  }
  path.close();
  // A failed read must not hand over part of a file.
  if (status != resources::StatusOk) text.clear();
  return status;
}

resources::FileStatus writeResourceText(resources::ResourcePath& path, std::string_view text) {
  if (path.open(resources::kOpenWrite) != resources::StatusOk) return resources::StatusWriteFailed;
  std::shared_ptr<std::ostream> out = path.outputStream();
  // Flushing brings out errors of buffered data while they can still be reported.
  bool written = out && out->write(text.data(), static_cast<std::streamsize>(text.size())) && out->flush();
  const resources::FileStatus closed = path.close();
  return written && closed == resources::StatusOk ? resources::StatusOk : resources::StatusWriteFailed;
}

}  // namespace pavilion::data
