#pragma once
// The viewer page: its files (index.html, style.css, the scripts) are built
// into bin/viewer/ beside vx-animate, which copies them into the output
// folder and writes data.js beside them; the page then opens from the
// folder (file://) and fetches nothing.

#include <filesystem>
#include <string>

#include "host_session.h"

namespace vx_animate {

// The page's files beside this program; throws std::runtime_error when they
// are not there.
std::filesystem::path viewerFolder();

// Copies the page's files into `out` and writes out/data.js; throws
// std::runtime_error naming the file that could not be written.
void writePage(const std::filesystem::path& out, const Animation& animation, const std::string& title);

}  // namespace vx_animate
