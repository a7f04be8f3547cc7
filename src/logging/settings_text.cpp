/*
 * Loads a small text file in three steps: open, check, read. The checks run on the open descriptor
 * and not on the path, so the file that was checked is the one that gets read. The caller's text
 * is assigned in the last step alone; a failed call leaves it as it was and fills in the reason
 * instead.
 */
#include "logging/settings_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace pavilion::logging {

namespace {

// Closes the descriptor on every way out of the reader; the -1 of a failed open is held but not
// closed. Copies are deleted because two owners would close the same number twice.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

bool readSettingsText(const std::filesystem::path& file, std::string& text, std::string& reason) {
  // Non-blocking: opening a FIFO without a writer returns at once.
  const OpenFile in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (in.get() < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(in.get(), &status) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  const std::string tooLarge = "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
  // The bound is inclusive: 65536 bytes pass, 65537 are refused before any buffer is allocated.
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxSettingsFileBytes) {
    reason = tooLarge;
    return false;
  }
  // One byte more than the bound tells a file that grew since fstat.
  std::string bytes(kMaxSettingsFileBytes + 1, '\0');
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so reading goes on until end of file or a full
  // buffer.
  while (got < bytes.size()) {
    const ssize_t n = ::read(in.get(), bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      // A signal arrived before any byte was read; got is unchanged, so the same read is repeated.
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxSettingsFileBytes) {
    reason = tooLarge;
    return false;
  }
  bytes.resize(got);
  text = std::move(bytes);
  return true;
}

}  // namespace pavilion::logging
