#pragma once
// A single animated number: free (set from outside every frame), set (a
// constant) or driven (copied from a source scalar, or written by the
// function it is a port of).

#include <cstdint>
#include <string>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

enum class ScalarMode : std::int32_t { Free = 0, Set = 1, Driven = 2 };

class Scalar : public ControlNode {
 public:
  Scalar();

  // ---- value
  double value() const { return value_; }
  // The ordinary write: ignored for a set scalar, otherwise the value with
  // the limits applied.
  void set(double value);
  // Writes the value whatever the mode, limits applied.
  void force(double value);
  double applyLimits(double value) const;

  ScalarMode mode() const { return mode_; }
  void setMode(ScalarMode mode) { mode_ = initialMode_ = mode; }
  ScalarMode initialMode() const { return initialMode_; }
  double rest() const { return rest_; }
  void setRestValue(double rest) { rest_ = rest; }
  double valueAttribute() const { return valueAttribute_; }
  double neutralValue() const { return neutralValue_; }
  double defaultValue() const { return defaultValue_; }
  bool hasMin() const { return hasMin_; }
  bool hasMax() const { return hasMax_; }
  double min() const { return min_; }
  double max() const { return max_; }
  void setMin(double min) {
    min_ = min;
    hasMin_ = true;
  }
  void setMax(double max) {
    max_ = max;
    hasMax_ = true;
  }
  bool isSource() const { return isSource_; }
  Scalar* source() const { return source_; }
  const std::string& sourcePath() const { return sourcePath_; }
  void setSourcePath(std::string path) { sourcePath_ = std::move(path); }

  // ---- node operations
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void link() override;
  void unlinkInput(ControlNode* node) override;
  void replaceInput(ControlNode* oldInput, ControlNode* newInput) override;
  void collectScalars(std::vector<Scalar*>& list, const ScalarSelection& selection) override;
  void setRest(bool keepNeutral) override;
  void restoreRest(bool fromFile) override;
  bool isParentDriven() const override;
  double channelValue() const override { return value_; }
  // value = rest, whatever the mode.
  void reset() override;

 protected:
  explicit Scalar(std::string tag);
  Scalar(const Scalar& other);

  void evaluate() override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;
  bool varyingByItself() const override { return mode_ == ScalarMode::Free; }
  bool prunable() const override { return mode_ != ScalarMode::Free; }

 private:
  ScalarMode mode_ = ScalarMode::Set;
  ScalarMode initialMode_ = ScalarMode::Set;
  double value_ = 0.0;
  double rest_ = 0.0;
  double valueAttribute_ = 0.0;
  double neutralValue_ = 0.0;
  double min_ = 0.0;
  double max_ = 1.0;
  double defaultValue_ = 0.0;
  bool hasMin_ = false;
  bool hasMax_ = false;
  bool isSource_ = false;
  NodeRef<Scalar> source_;
  std::string sourcePath_;
};

}  // namespace pavilion::rig
