#pragma once
// Reading and writing the whole text of a data file, on disk or inside an
// archive.

#include <string>
#include <string_view>

#include "resources/file_status.h"
#include "resources/resource_path.h"

namespace pavilion::data {

// The text of the resource; StatusReadFailed when it cannot be opened or
// holds more than the archive entry limit.
resources::FileStatus readResourceText(resources::ResourcePath& path, std::string& text);
// Replaces the resource by the text; StatusWriteFailed when it cannot be
// written.
resources::FileStatus writeResourceText(resources::ResourcePath& path, std::string_view text);

}  // namespace pavilion::data
