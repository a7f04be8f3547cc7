/*
 * Connects derived classes to the whole-text reader and writer, and turns read failures into a log
 * entry and an invalid state. A missing resource and an unreadable one both return false, so the
 * valid flag tells them apart.
 */
#include "data/sequence.h"

#include "data/series_text_file.h"
#include "logging/log.h"

namespace pavilion::data {

void Sequence::touch() {
  // The owner's touch may forward further, so a chain of owners must not lead back here or the
  // calls would never end.
  if (owner_ != nullptr) owner_->touch();
  resources::Component::touch();
}

bool Sequence::readFileText(std::string& text) {
  if (!path().exists()) return false;
  if (readResourceText(path(), text) == resources::StatusOk) return true;
  rejectFile("the file cannot be read");
  return false;
}

void Sequence::rejectFile(const std::string& reason) {
  PAV_LOG(Error) << typeName() << ": " << path().fullName() << ": " << reason;
  setValid(false);
}

bool Sequence::refuseUnwritable(const std::vector<std::string>& names, std::string_view breakers, const char* what) {
  for (const std::string& name : names) {
    if (name.find_first_of(breakers) == std::string::npos) continue;
    PAV_LOG(Error) << typeName() << ": " << path().fullName() << ": the " << what << " \"" << name
                   << "\" cannot be written in this format";
    return true;
  }
  return false;
}

resources::FileStatus Sequence::writeFileText(std::string_view text) { return writeResourceText(path(), text); }

}  // namespace pavilion::data
