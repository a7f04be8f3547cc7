/*
 * Holds one number with optional limits and decides who may write it. Scalar::load reads the
 * attributes and picks the mode, link then resolves the source path and makes a scalar with a
 * source or a driving parent a driven one, and evaluate copies the source's value under this
 * scalar's own limits. The current value is kept apart from the rest value that reset returns to,
 * and both are kept apart from the values that are saved.
 */
#include "rig/nodes/scalar.h"

#include <algorithm>
#include <cmath>

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/number_text.h"
#include "resources/xml_attributes.h"
#include "rig/nodes/source_chain.h"

namespace pavilion::rig {

namespace {
// How far a value must lie from the default to be saved: with a default of 1, 1.000001 is left out
// and 1.001 is written.
constexpr double kSaveTolerance = 1e-5;

// Two reals that save as the same text.
bool printSame(double a, double b) { return resources::formatReal(a) == resources::formatReal(b); }
}  // namespace

Scalar::Scalar() : ControlNode("scalar") {}

Scalar::Scalar(std::string tag) : ControlNode(std::move(tag)) {}

// source_ is not in the list and starts null. Its path is taken from the linked node as it stands
// now, so a rename since loading is followed.
Scalar::Scalar(const Scalar& other)
    : ControlNode(other),
      mode_(other.mode_),
      initialMode_(other.initialMode_),
      value_(other.value_),
      rest_(other.rest_),
      valueAttribute_(other.valueAttribute_),
      neutralValue_(other.neutralValue_),
      min_(other.min_),
      max_(other.max_),
      defaultValue_(other.defaultValue_),
      hasMin_(other.hasMin_),
      hasMax_(other.hasMax_),
      isSource_(false),
      // The copy re-resolves its source inside its own tree.
      sourcePath_(other.source_ != nullptr ? other.source_->rootedPath() : other.sourcePath_) {}

std::unique_ptr<ControlNode> Scalar::cloneSelf() const { return std::unique_ptr<ControlNode>(new Scalar(*this)); }

double Scalar::applyLimits(double value) const {
  // Lower limit first, then the upper one; no std::clamp, whose bounds must
  // be ordered (a file may give min above max).
  if (hasMin_ && value < min_) value = min_;
  // The upper limit wins when the two cross: with min 5 and max 2, a value of 3 is raised to 5 and
  // then lowered to 2.
  if (hasMax_ && value > max_) value = max_;
  return value;
}

void Scalar::set(double value) {
  if (mode_ == ScalarMode::Set) return;
  value_ = applyLimits(value);
}

void Scalar::force(double value) { value_ = applyLimits(value); }

void Scalar::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  defaultValue_ = context.scalarDefault;
  if (element == nullptr) {
    valueAttribute_ = neutralValue_ = value_ = rest_ = defaultValue_;
    return;
  }
  valueAttribute_ = resources::readRealAttribute(element, "value", defaultValue_);
  // The fallbacks chain: without "nvalue" the neutral value equals "value", and without either it
  // is the context's default.
  neutralValue_ = resources::readRealAttribute(element, "nvalue", valueAttribute_);
  hasMin_ = element->Attribute("min") != nullptr;
  hasMax_ = element->Attribute("max") != nullptr;
  min_ = resources::readRealAttribute(element, "min", 0.0);
  max_ = resources::readRealAttribute(element, "max", 1.0);
  setMode(resources::readBoolAttribute(element, "free", false) ? ScalarMode::Free : ScalarMode::Set);
  sourcePath_ = resources::readStringAttribute(element, "source", "");
  value_ = rest_ = neutralValue_;
}

void Scalar::writeAttributes(tinyxml2::XMLElement* element) const {
  if (std::abs(valueAttribute_ - defaultValue_) > kSaveTolerance) resources::writeRealAttribute(element, "value", valueAttribute_);
  // Compared as printed text, because a difference too small to show would only write the same
  // digits twice.
  if (!printSame(neutralValue_, valueAttribute_)) resources::writeRealAttribute(element, "nvalue", neutralValue_);
  if (hasMin_) resources::writeRealAttribute(element, "min", min_);
  if (hasMax_) resources::writeRealAttribute(element, "max", max_);
  const bool free = mode_ == ScalarMode::Free;
  if (!free) {
    const std::string path = source_ != nullptr ? source_->rootedPath() : sourcePath_;
    if (!path.empty()) resources::writeStringAttribute(element, "source", path);
  }
  if (free) resources::writeBoolAttribute(element, "free", true);
}

void Scalar::link() {
  ControlNode::link();
  // Once source_ is set, a second link skips the lookup and does not add the input again.
  if (!sourcePath_.empty() && source_ == nullptr) {
    auto* target = resolveAs<Scalar>(sourcePath_);
    if (target == nullptr) {
      PAV_LOG(Info) << "Source not found: " << sourcePath_;
    } else if (sourceChainReaches<Scalar>(target, this)) {
      // Following the chain back to this scalar would evaluate it from
      // itself; the scalar keeps its own value instead.
      PAV_LOG(Error) << "Source forms a cycle: " << path() << " -> " << sourcePath_;
    } else {
      source_ = target;
      addInput(target);
      target->isSource_ = true;
    }
  }
  // setMode also overwrites initialMode_, so a scalar marked free in the file counts as driven
  // from here on if it has a source or a driving parent.
  if (source_ != nullptr || isParentDriven() || parentDriven()) setMode(ScalarMode::Driven);
}

void Scalar::unlinkInput(ControlNode* node) {
  ControlNode::unlinkInput(node);
  if (node == source_) source_ = nullptr;
}

void Scalar::replaceInput(ControlNode* oldInput, ControlNode* newInput) {
  // Tested before the base call, because unlinkInput clears source_ and the comparison would fail
  // if that ran first.
  const bool wasSource = oldInput == source_;
  ControlNode::replaceInput(oldInput, newInput);
  if (wasSource) {
    auto* scalar = dynamic_cast<Scalar*>(newInput);
    // A replacement that is not a scalar leaves source_ null, and evaluate then leaves the value
    // alone.
    source_ = scalar;
    if (scalar != nullptr) scalar->isSource_ = true;
  }
}

void Scalar::evaluate() {
  // Copies whatever the source holds at this moment, so the source has to be evaluated first.
  if (source_ != nullptr && mode_ == ScalarMode::Driven) value_ = applyLimits(source_->value_);
}

void Scalar::collectScalars(std::vector<Scalar*>& list, const ScalarSelection& selection) {
  const bool selected = (mode_ == ScalarMode::Free && selection.free) || (mode_ == ScalarMode::Set && selection.set) ||
                        (mode_ == ScalarMode::Driven && selection.driven);
  if (selected) list.push_back(this);
  ControlNode::collectScalars(list, selection);
}

// Only a free scalar takes its current value as the new rest. With keepNeutral the neutral value
// is spared, so restoreRest(false) can still return to it.
void Scalar::setRest(bool keepNeutral) {
  if (mode_ == ScalarMode::Free) {
    rest_ = value_;
    if (!keepNeutral) neutralValue_ = value_;
  }
  ControlNode::setRest(keepNeutral);
}

void Scalar::restoreRest(bool fromFile) {
  // Changes the rest value only; the current value follows at the next reset.
  rest_ = fromFile ? valueAttribute_ : neutralValue_;
  ControlNode::restoreRest(fromFile);
}

// A linked source outranks the parent: the value then comes from the source, even on a port its
// parent would write.
bool Scalar::isParentDriven() const { return parentDriven() && source_ == nullptr; }

void Scalar::reset() { value_ = rest_; }

}  // namespace pavilion::rig
