/*
 * Reads the phone models of a character into a map keyed by phone and writes them back. The
 * constructor builds the phone tree, then passes the XML to read, which feeds each element through
 * setModel. The map serves lookups, while a separate list of phones keeps the file order for save.
 * Both containers must hold the same phones, so they are filled and emptied together.
 */
#include "data/phone_model_set.h"

#include <tinyxml2.h>

#include <stdexcept>

#include "data/load_limits.h"
#include "logging/log.h"
#include "resources/resource_manager.h"

namespace pavilion::data {

PhoneModelSet::PhoneModelSet(const resources::BuildContext& context) {
  // A nested build; this set's path was taken before it.
  phoneTree_ = context.load<PhoneTree>("*.phone_tree");
  tinyxml2::XMLDocument document;
  if (loadXmlIfPresent(document, 0) && !read(document)) {
    // A failed read can stop with earlier models already stored, so both containers are emptied
    // before the set is marked invalid.
    models_.clear();
    phones_.clear();
    setValid(false);
  }
  if (!valid()) return;
  path().addExtension("phone_models");
}

PhoneModelSet::~PhoneModelSet() = default;

bool PhoneModelSet::read(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* top = document.RootElement();
  if (top == nullptr) {
    PAV_LOG(Error) << "PhoneModelSet: " << path().fullName() << " has no root element.";
    return false;
  }
  // One budget spans the whole file, so the targets of all its models count against the same
  // total.
  LoadBudget budget;
  std::size_t count = 0;
  for (const tinyxml2::XMLElement* element = top->FirstChildElement("phone_model"); element != nullptr;
       element = element->NextSiblingElement("phone_model")) {
    if (++count > kMaxModels) {
      PAV_LOG(Error) << "PhoneModelSet: " << path().fullName() << " holds more than " << kMaxModels << " models.";
      return false;
    }
    try {
      auto model = std::make_shared<PhoneModel>(*element, &budget);
      // Copied because the model is moved away before the warning needs its phone.
      const std::string phone = model->phone();
      if (!setModel(std::move(model))) {
        PAV_LOG(Warning) << "PhoneModelSet: " << path().fullName() << ": phone [" << phone
                         << "] is defined again; the later model replaces the earlier one.";
      }
    } catch (const std::invalid_argument& e) {
      PAV_LOG(Error) << "PhoneModelSet: " << path().fullName() << ": " << e.what();
      return false;
    }
  }
  return true;
}

bool PhoneModelSet::setModel(std::shared_ptr<PhoneModel> model) {
  const std::string phone = model->phone();
  // A replacement reports false, so phones a, b, a leave the list as a, b while the map holds the
  // second model of a.
  const bool added = models_.insert_or_assign(phone, std::move(model)).second;
  if (added) phones_.push_back(phone);
  return added;
}

std::shared_ptr<PhoneModel> PhoneModelSet::model(const std::string& phone) const {
  auto found = models_.find(phone);
  return found != models_.end() ? found->second : nullptr;
}

resources::FileStatus PhoneModelSet::save() {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("phone_models");
  document.InsertEndChild(root);
  for (const std::string& phone : phones_) {
    tinyxml2::XMLElement* element = root->InsertNewChildElement("phone_model");
    // Relies on each listed phone having a map entry; at would throw otherwise.
    models_.at(phone)->toXml(*element);
  }
  return path().saveXml(document);
}

}  // namespace pavilion::data
