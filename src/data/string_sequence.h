#pragma once
// Plain text as a component ("txt"): the whole file is the text.

#include <string>

#include "data/sequence.h"

namespace pavilion::data {

class String : public Sequence {
 public:
  // Loads the resource manager's build path when it exists; a file that
  // cannot be read (or is larger than the archive entry limit) leaves the
  // string invalid, with the reason logged.
  String();
  explicit String(std::string text);
  String(const String& other) = default;
  ~String() override = default;

  const std::string& text() const { return text_; }
  // Replaces the text and touches the string.
  void setText(std::string text);

  // Writes the text unchanged.
  resources::FileStatus save() override;
  // Adds "#length" and the length of the text.
  void print(std::ostream& out) const override;

 private:
  std::string text_;
};

}  // namespace pavilion::data
