/*
 * Answers questions about the host from environment variables, /proc and system calls. Where a
 * fact cannot be read, the caller gets an empty path, "." or the word "unknown" instead of an
 * error.
 */
#include "platform/platform.h"

#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace pavilion::platform {

std::filesystem::path localDataFolder() {
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME decides
  // instead.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return {};
}

std::filesystem::path applicationFolder() {
  auto base = localDataFolder();
  if (base.empty()) return std::filesystem::path(".");
  return base / "Orrery" / "Pavilion";
}

std::string processImageName() {
  // With the error_code overload a missing /proc gives "unknown" and not an exception.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.filename().empty()) return "unknown";
  return exe.filename().string();
}

std::uint64_t processId() { return static_cast<std::uint64_t>(::getpid()); }

std::uint64_t currentThreadId() {
  // This is the kernel's thread number, not a pthread_t; on the main thread it equals processId().
  return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

std::string osVersionLine() {
  struct utsname info {};
  if (::uname(&info) != 0) return "Linux version: unknown.";
  // The kernel release starts with major.minor.patch; the rest of the line
  // carries what uname reports beyond that, separated like the other fields.
  std::string release = info.release;
  // "6.8.0-45-generic" gives 6, 8 and 0; reading stops at the dash. Parts that are absent keep
  // their zero.
  int major = 0, minor = 0, patch = 0;
  std::istringstream in(release);
  char dot = 0;
  in >> major >> dot >> minor >> dot >> patch;
  std::ostringstream line;
  line << info.sysname << " version: " << major << "." << minor << "." << patch
       << " - " << release << " - " << info.version << " - " << info.machine;
  return line.str();
}

}  // namespace pavilion::platform
