#pragma once
// The operating-system facts the library needs, in one place so that a port
// to another system only replaces platform.cpp.

#include <cstdint>
#include <filesystem>
#include <string>

namespace pavilion::platform {

// The per-user local data folder of the system (XDG data home on Linux),
// without the application's own subfolders. Empty when it cannot be found.
std::filesystem::path localDataFolder();

// The application's folder inside localDataFolder(): "Orrery/Pavilion".
// "." when the local data folder is unknown.
std::filesystem::path applicationFolder();

// The file name of the running executable, "unknown" when it cannot be read.
std::string processImageName();

// The process identifier.
std::uint64_t processId();

// The identifier of the calling thread as the system numbers it.
std::uint64_t currentThreadId();

// One line naming the operating system and its version, for the log.
std::string osVersionLine();

}  // namespace pavilion::platform
