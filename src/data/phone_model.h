#pragma once
// The muscles one phone moves and their targets: a group of dependent
// muscles with one or more alternative target vectors, and independent
// muscles each with a target and a limit.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion::data {

class LoadBudget;

class PhoneModel {
 public:
  PhoneModel() = default;
  // Reads a "phone_model" element: "phone", "segment_buffer", the child
  // "dependent_muscles" (or "covariant_muscles") with "names" (or
  // "muscles") and one "coordinates" list per child element, the child
  // "independent_muscles" (or "free_muscles") with one element per muscle:
  // "name" (or "muscle"), "target" (default 0), "limit" (default 1). A
  // target whose coordinate count differs from the names is dropped with a
  // warning. Throws std::invalid_argument for a coordinate that is not a
  // finite number or, with a budget, targets that need more memory than it
  // has left.
  explicit PhoneModel(const tinyxml2::XMLElement& element, LoadBudget* budget = nullptr);
  virtual ~PhoneModel() = default;

  // Writes the model into a "phone_model" element.
  virtual void toXml(tinyxml2::XMLElement& element) const;
  // Replaces the dependent group (its targets are dropped); the names leave
  // the independent muscles. Always true.
  virtual bool setDependentMuscles(const std::set<std::string>& names);
  // Appends an empty target; false when there are no dependent muscles.
  virtual bool addTarget(std::size_t& index);
  virtual bool removeTarget(std::size_t index);
  virtual bool moveTargetToFront(std::size_t index);
  virtual bool duplicateTarget(std::size_t index, std::size_t& newIndex);
  // A dependent muscle's entry of a target, or (without a target index) an
  // independent muscle's target, which raises its limit when greater. False
  // when nothing changed.
  virtual bool setMuscleValue(const std::string& name, std::size_t target, double value);
  bool setMuscleValue(const std::string& name, double value) { return setMuscleValue(name, kNoTarget, value); }
  // An independent muscle's limit, never below its target. False when
  // nothing changed or the muscle is dependent.
  virtual bool setMuscleLimit(const std::string& name, double value);
  // False for 0 or the current value.
  virtual bool setSegmentBuffer(double value);
  virtual void clearDependentMuscles();
  // Forgets an independent muscle (a dependent one stays).
  virtual void removeIndependentMuscle(const std::string& name);
  virtual void clearSegmentBuffer() { segmentBuffer_ = 0.0; }
  virtual bool hasDependentMuscles() const { return hasDependent_; }
  virtual bool isIndependent(const std::string& name) const { return independentMuscles_.count(name) != 0; }
  // Not 0 (a NaN counts as set).
  virtual bool hasSegmentBuffer() const { return segmentBuffer_ != 0.0; }

  bool isDependent(const std::string& name) const { return dependentMuscles_.count(name) != 0; }
  // A dependent muscle's entry of the target (0 when the index is out of
  // range or the entry is missing), else the independent target (0 when
  // absent).
  double muscleValue(const std::string& name, std::size_t target = kNoTarget) const;
  // An independent muscle's limit; 1 when absent.
  double muscleLimit(const std::string& name) const;

  const std::string& phone() const { return phone_; }
  double segmentBuffer() const { return segmentBuffer_; }
  const std::set<std::string>& dependentMuscles() const { return dependentMuscles_; }
  const std::set<std::string>& independentMuscles() const { return independentMuscles_; }
  const std::vector<std::map<std::string, double>>& targets() const { return targets_; }

  static constexpr std::size_t kNoTarget = static_cast<std::size_t>(-1);

 private:
  void readDependent(const tinyxml2::XMLElement& group, LoadBudget* budget);
  void readIndependent(const tinyxml2::XMLElement& group);

  std::string phone_;
  bool hasDependent_ = false;
  double segmentBuffer_ = 0.0;
  std::set<std::string> dependentMuscles_;
  std::set<std::string> independentMuscles_;
  std::vector<std::map<std::string, double>> targets_;
  std::map<std::string, double> independentValues_;
  std::map<std::string, double> limits_;
};

}  // namespace pavilion::data
