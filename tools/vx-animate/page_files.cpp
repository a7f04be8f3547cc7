/*
 * Finds the viewer's files beside the running program and copies them into the output folder
 * together with a generated data.js. The viewer folder is checked before anything is copied, so a
 * missing page leaves the output untouched.
 */
#include "page_files.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "page_data.h"

namespace vx_animate {

namespace fs = std::filesystem;

fs::path viewerFolder() {
  std::error_code error;
  // On Linux this link names the running executable, so the result does not depend on the working
  // directory.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find where vx-animate runs from: " + error.message());
  const fs::path folder = program.parent_path() / "viewer";
  if (!fs::is_regular_file(folder / "index.html"))
    throw std::runtime_error("the viewer page is not beside vx-animate (" + folder.string() +
                             "/index.html); build the vx-animate target again");
  return folder;
}

// The folder `out` must already exist, as nothing here creates it. Subfolders of the viewer are
// not copied, and a data.js found there is skipped because it is generated below.
void writePage(const fs::path& out, const Animation& animation, const std::string& title) {
  const fs::path folder = viewerFolder();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "data.js") continue;
    std::error_code error;
    fs::copy_file(entry.path(), out / entry.path().filename(), fs::copy_options::overwrite_existing, error);
    if (error) throw std::runtime_error("cannot write " + (out / entry.path().filename()).string() + ": " +
                                        error.message());
  }
  const fs::path data = out / "data.js";
  std::ofstream file(data, std::ios::binary);
  file << pageData(animation, title);
  if (!file) throw std::runtime_error("cannot write " + data.string());
}

}  // namespace vx_animate
