#pragma once
// Per phone, the model of the muscles it moves ("phone_models" files),
// with the character's phone tree.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/phone_model.h"
#include "data/phone_tree.h"
#include "resources/build_context.h"
#include "resources/component.h"

namespace pavilion::data {

class PhoneModelSet : public resources::Component {
 public:
  // The most models a file may hold.
  static constexpr std::size_t kMaxModels = 65536;

  // Takes the phone tree built within the context for "*.phone_tree"
  // (the default tree when the character has none), then reads the build
  // path when it exists: one model per "phone_model" child of the root. A
  // phone defined twice keeps its later model, in the place of the first
  // (logged). A file that does not load, a model that does not read (see
  // PhoneModel), more than kMaxModels models or more than a loader may
  // allocate leave the set invalid, with the reason logged.
  explicit PhoneModelSet(const resources::BuildContext& context);
  ~PhoneModelSet() override;

  // Writes a "phone_models" document with one "phone_model" per phone, in
  // file order.
  resources::FileStatus save() override;
  int minimumVersion() const override { return 0; }

  // The model of a phone, or null.
  std::shared_ptr<PhoneModel> model(const std::string& phone) const;
  // Adds or replaces the model of its phone (a new phone goes last); true
  // when the phone is new.
  bool setModel(std::shared_ptr<PhoneModel> model);
  const std::vector<std::string>& phones() const { return phones_; }
  // Null only when the resource manager could build no tree.
  const PhoneTree* phoneTree() const { return phoneTree_.get(); }

 private:
  bool read(const tinyxml2::XMLDocument& document);

  std::map<std::string, std::shared_ptr<PhoneModel>> models_;
  std::vector<std::string> phones_;
  std::unique_ptr<PhoneTree> phoneTree_;
};

}  // namespace pavilion::data
