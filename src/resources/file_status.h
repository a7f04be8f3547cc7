#pragma once
// Status codes of the resource file operations and the XML format version.

#include <cstdint>

namespace pavilion::resources {

// Results of opening, closing, loading and saving resources. An unscoped
// enumeration over a 32-bit unsigned type so that statuses compare and
// convert like the plain numbers callers and stored logs use.
enum FileStatus : std::uint32_t {
  StatusOk = 0,
  StatusWriteFailed = 1,  // also: saving is not supported
  StatusReadFailed = 2,   // read or XML parse failed
  StatusNotOpen = 3,      // nothing open, or an invalid mode
  StatusTooOld = 4,       // the file's format version is below the minimum
};

// The format version written as "pavilion_version" into every saved XML
// document.
inline constexpr int kFileFormatVersion = 51;

// Modes of ResourcePath::open and ResourceArchive::open.
inline constexpr int kOpenRead = 0;
inline constexpr int kOpenWrite = 1;

}  // namespace pavilion::resources
