/*
 * Holds the muscle settings of one phone and reads and writes them as XML. Dependent muscles take
 * their values from a list of targets, each a map from name to value; an independent muscle has a
 * single value and a limit. A name is on one side only, and isDependent decides which storage
 * setMuscleValue and muscleValue use. independentValues_, limits_ and independentMuscles_ hold the
 * same names and must change together.
 */
#include "data/phone_model.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "data/load_limits.h"
#include "data/number_text.h"
#include "logging/log.h"
#include "resources/number_text.h"
#include "resources/xml_attributes.h"
#include "rig/nodes/list_attribute.h"

namespace pavilion::data {

namespace {

// The first child with this name, else the one with the older name.
const tinyxml2::XMLElement* childOrOlder(const tinyxml2::XMLElement& element, const char* name, const char* older) {
  const tinyxml2::XMLElement* child = element.FirstChildElement(name);
  return child != nullptr ? child : element.FirstChildElement(older);
}

// The attribute's text, else the older attribute's, else "".
std::string attributeOrOlder(const tinyxml2::XMLElement& element, const char* name, const char* older) {
  const char* text = element.Attribute(name);
  if (text == nullptr) text = element.Attribute(older);
  return text != nullptr ? text : "";
}

}  // namespace

PhoneModel::PhoneModel(const tinyxml2::XMLElement& element, LoadBudget* budget)
    : phone_(resources::readStringAttribute(&element, "phone", "")),
      segmentBuffer_(resources::readRealAttribute(&element, "segment_buffer", 0.0)) {
  // The dependent group is read first, because readIndependent skips the names it declares.
  if (const tinyxml2::XMLElement* group = childOrOlder(element, "dependent_muscles", "covariant_muscles")) {
    readDependent(*group, budget);
  }
  if (const tinyxml2::XMLElement* group = childOrOlder(element, "independent_muscles", "free_muscles")) {
    readIndependent(*group);
  }
}

void PhoneModel::readDependent(const tinyxml2::XMLElement& group, LoadBudget* budget) {
  hasDependent_ = true;
  const std::vector<std::string> names = rig::splitListAttribute(attributeOrOlder(group, "names", "muscles"));
  dependentMuscles_.insert(names.begin(), names.end());
  // What one target costs: a map entry per muscle.
  std::uint64_t targetBytes = 0;
  // Two muscles with three-letter names make 2 * (3 + 64) = 134 bytes, and the kGrowing charge
  // below then takes 268 per target.
  for (const std::string& name : dependentMuscles_) targetBytes += name.size() + 64;
  for (const tinyxml2::XMLElement* child = group.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::vector<std::string> items = rig::splitListAttribute(resources::readStringAttribute(child, "coordinates", ""));
    std::vector<double> coordinates;
    for (const std::string& item : items) {
      const std::optional<double> value = parseReal(item);
      if (!value) {
        // A bad number ends the whole load with an exception, while a wrong count of coordinates
        // only drops that target.
        throw std::invalid_argument("Phone model [" + phone_ + "] error: coordinate \"" + item.substr(0, 64) +
                                    "\" is not a number");
      }
      coordinates.push_back(*value);
    }
    if (coordinates.size() != dependentMuscles_.size()) {
      PAV_LOG(Warning) << "Phone model [" << phone_ << "] error: target dimension is wrong";
      continue;
    }
    // Without a budget the targets are not limited. The charge comes after the count check, so a
    // dropped target costs nothing.
    if (budget != nullptr && !budget->take(LoadBudget::kGrowing, targetBytes)) {
      throw std::invalid_argument("Phone model [" + phone_ +
                                  "] error: its targets need more memory than a loader may allocate");
    }
    std::size_t index = 0;
    addTarget(index);
    // Coordinates follow the order in which the attribute lists the names, not the sorted order of
    // the set: names b, a with 1, 2 give b the 1 and a the 2.
    for (std::size_t i = 0; i < coordinates.size(); ++i) setMuscleValue(names[i], index, coordinates[i]);
  }
}

void PhoneModel::readIndependent(const tinyxml2::XMLElement& group) {
  for (const tinyxml2::XMLElement* child = group.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string name = attributeOrOlder(*child, "name", "muscle");
    // A muscle named in both groups stays dependent.
    if (isDependent(name)) continue;
    setMuscleValue(name, resources::readRealAttribute(child, "target", 0.0));
    // Comes last, because setMuscleLimit holds the limit at or above the value already stored.
    setMuscleLimit(name, resources::readRealAttribute(child, "limit", 1.0));
  }
}

void PhoneModel::toXml(tinyxml2::XMLElement& element) const {
  resources::writeStringAttribute(&element, "phone", phone_);
  // Written as a whole number; a value beyond an int or not a number has
  // no such form and is left out.
  if (segmentBuffer_ != 0.0 && std::isfinite(segmentBuffer_)) {
    // Truncates toward zero, so 12.7 is written as 12. The clamp must come before the cast, which
    // is undefined outside the int range; 1e12 is written as INT_MAX.
    const double whole = std::clamp(std::trunc(segmentBuffer_), double{INT_MIN}, double{INT_MAX});
    resources::writeIntAttribute(&element, "segment_buffer", static_cast<int>(whole));
  }
  tinyxml2::XMLDocument& document = *element.GetDocument();
  // The group is written even without names, so that reading it back sets hasDependent_ again.
  if (hasDependent_) {
    tinyxml2::XMLElement* group = element.InsertNewChildElement("dependent_muscles");
    if (!dependentMuscles_.empty()) {
      const std::vector<std::string> names(dependentMuscles_.begin(), dependentMuscles_.end());
      resources::writeStringAttribute(group, "names", rig::joinList(names));
      for (std::size_t t = 0; t < targets_.size(); ++t) {
        std::vector<double> values;
        // Values go out in the same sorted order as the names above; a muscle without an entry in
        // this target gives 0.
        for (const std::string& name : names) values.push_back(muscleValue(name, t));
        tinyxml2::XMLElement* target = document.NewElement("target");
        resources::writeStringAttribute(target, "coordinates", rig::joinRealList(values));
        group->InsertEndChild(target);
      }
    }
  }
  if (!independentMuscles_.empty()) {
    tinyxml2::XMLElement* group = element.InsertNewChildElement("independent_muscles");
    for (const std::string& name : independentMuscles_) {
      tinyxml2::XMLElement* muscle = group->InsertNewChildElement("muscle");
      resources::writeStringAttribute(muscle, "name", name);
      // Every value that differs from its default, so nothing is lost.
      const double value = muscleValue(name);
      const double limit = muscleLimit(name);
      if (value != 0.0) resources::writeRealAttribute(muscle, "target", value);
      if (limit != 1.0) resources::writeRealAttribute(muscle, "limit", limit);
    }
  }
}

bool PhoneModel::setDependentMuscles(const std::set<std::string>& names) {
  clearDependentMuscles();
  // The new names must leave the independent side before dependentMuscles_ is set, since
  // removeIndependentMuscle ignores dependent names. The old targets are already gone, as their
  // values belonged to the old names.
  for (const std::string& name : names) removeIndependentMuscle(name);
  dependentMuscles_ = names;
  hasDependent_ = true;
  return true;
}

bool PhoneModel::addTarget(std::size_t& index) {
  if (dependentMuscles_.empty()) return false;
  // An empty map is enough, because muscleValue gives 0 for a muscle it does not hold.
  targets_.emplace_back();
  index = targets_.size() - 1;
  return true;
}

bool PhoneModel::removeTarget(std::size_t index) {
  if (index >= targets_.size()) return false;
  // Later targets move down one index.
  targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool PhoneModel::moveTargetToFront(std::size_t index) {
  if (index >= targets_.size()) return false;
  // Brings one target forward and keeps the order of the rest: index 2 of a, b, c, d gives c, a,
  // b, d.
  std::rotate(targets_.begin(), targets_.begin() + static_cast<std::ptrdiff_t>(index),
              targets_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  return true;
}

bool PhoneModel::duplicateTarget(std::size_t index, std::size_t& newIndex) {
  if (index >= targets_.size()) return false;
  // push_back may take an element of the same vector, even when it has to reallocate.
  targets_.push_back(targets_[index]);
  newIndex = targets_.size() - 1;
  return true;
}

bool PhoneModel::setMuscleValue(const std::string& name, std::size_t target, double value) {
  if (!isDependent(name)) {
    if (value == muscleValue(name)) return false;
    independentValues_[name] = value;
    // A muscle without a stored limit starts here from 0, so a first value of 0.5 gives a limit of
    // 0.5. After that 0.3 leaves the limit alone and 0.8 raises it to 0.8.
    double& limit = limits_.try_emplace(name, 0.0).first->second;
    if (value > limit) limit = value;
    independentMuscles_.insert(name);
    return true;
  }
  if (target >= targets_.size()) return false;
  double& entry = targets_[target].try_emplace(name, 0.0).first->second;
  if (entry == value) return false;
  entry = value;
  return true;
}

bool PhoneModel::setMuscleLimit(const std::string& name, double value) {
  if (isDependent(name) || value == muscleLimit(name)) return false;
  // A muscle known only by its limit gets the value 0, so the three containers keep the same
  // names. The limit never goes below the value: asking for 0.4 with the value at 0.7 stores 0.7.
  const double current = independentValues_.try_emplace(name, 0.0).first->second;
  limits_[name] = std::max(value, current);
  independentMuscles_.insert(name);
  return true;
}

bool PhoneModel::setSegmentBuffer(double value) {
  // Zero is ignored like the present value; false means the buffer was left as it was.
  if (value == 0.0 || value == segmentBuffer_) return false;
  segmentBuffer_ = value;
  return true;
}

void PhoneModel::clearDependentMuscles() {
  dependentMuscles_.clear();
  targets_.clear();
  hasDependent_ = false;
}

void PhoneModel::removeIndependentMuscle(const std::string& name) {
  if (isDependent(name)) return;
  independentValues_.erase(name);
  limits_.erase(name);
  independentMuscles_.erase(name);
}

double PhoneModel::muscleValue(const std::string& name, std::size_t target) const {
  if (isDependent(name)) {
    // The target index matters only for dependent muscles, and one past the end gives 0 rather
    // than an error.
    if (target >= targets_.size()) return 0.0;
    auto found = targets_[target].find(name);
    return found != targets_[target].end() ? found->second : 0.0;
  }
  auto found = independentValues_.find(name);
  return found != independentValues_.end() ? found->second : 0.0;
}

double PhoneModel::muscleLimit(const std::string& name) const {
  auto found = limits_.find(name);
  // The default of 1 must agree with the one readIndependent assumes and toXml leaves out.
  return found != limits_.end() ? found->second : 1.0;
}

}  // namespace pavilion::data
