#pragma once
// The base of the data that runs over time or along text: time series and
// strings. A sequence may belong to another component (an event), which is
// told first whenever the sequence changes.

#include <string>
#include <string_view>
#include <vector>

#include "resources/component.h"

namespace pavilion::data {

class Sequence : public resources::Component {
 public:
  Sequence() = default;
  // A copy belongs to nobody.
  Sequence(const Sequence& other) : resources::Component(other) {}
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() override = default;

  // Forwards to the owner first, then records a revision of its own.
  void touch() override;

  resources::Component* owner() const { return owner_; }
  void setOwner(resources::Component* owner) { owner_ = owner; }

 protected:
  // For constructors of classes with a text format: when the path exists,
  // reads its text and returns true; a resource that cannot be read makes the
  // sequence invalid (logged). A missing resource returns false and leaves
  // the sequence valid.
  bool readFileText(std::string& text);
  // Logs "<type>: <file>: <reason>" at error severity and marks the sequence
  // invalid.
  void rejectFile(const std::string& reason);
  // Replaces the resource by the text; StatusWriteFailed when that fails.
  resources::FileStatus writeFileText(std::string_view text);
  // For savers: the first of the names that holds one of `breakers` (the
  // characters the format cannot hold in a name) is logged as unwritable
  // and true returned; false when every name can be written.
  bool refuseUnwritable(const std::vector<std::string>& names, std::string_view breakers, const char* what);

 private:
  resources::Component* owner_ = nullptr;
};

}  // namespace pavilion::data
