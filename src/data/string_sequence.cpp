/*
 * Carries text between a resource and one string through the base class, without interpreting it.
 */
#include "data/string_sequence.h"

#include <ostream>

namespace pavilion::data {

String::String() {
  // The result can be ignored: a failed read leaves the text empty and has already marked the
  // string invalid.
  readFileText(text_);
  path().addExtension("txt");
}

String::String(std::string text) : text_(std::move(text)) {
  path() = resources::ResourcePath();
  path().addExtension("txt");
}

void String::setText(std::string text) {
  text_ = std::move(text);
  touch();
}

resources::FileStatus String::save() { return writeFileText(text_); }

void String::print(std::ostream& out) const {
  Sequence::print(out);
  out << "#length\n" + std::to_string(text_.size()) + "\n";
}

}  // namespace pavilion::data
