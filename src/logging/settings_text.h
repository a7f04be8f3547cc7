#pragma once
// Reading the logger's settings file, which anyone who can write the user's
// data folder controls: only a regular file (a symbolic link to one is
// followed) of at most kMaxSettingsFileBytes is read. A FIFO, a device or a
// folder at that path is refused without waiting on it.

#include <cstddef>
#include <filesystem>
#include <string>

namespace pavilion::logging {

inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

// The whole text of the file, or false with the reason in `reason` (a
// missing file is a reason too).
bool readSettingsText(const std::filesystem::path& file, std::string& text, std::string& reason);

}  // namespace pavilion::logging
