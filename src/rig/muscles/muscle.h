#pragma once
// A muscle: a free activation (0 at rest; 0..1, or -1..1 when bidirectional)
// that behaviour generators and bound time series set every frame. When the
// rig evaluates, the muscle pushes its activation into the base rig through
// its components. It also carries the timing model generators plan with,
// and optional poses that couple it to other muscles.

#include <map>
#include <string>

#include "rig/muscles/muscle_model.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

class MuscleComponent;

class Muscle : public Scalar, public MuscleModel {
 public:
  using Pose = std::map<std::string, double>;

  Muscle();

  const std::vector<MuscleComponent*>& positiveComponents() const { return positiveComponents_.get(); }
  const std::vector<MuscleComponent*>& negativeComponents() const { return negativeComponents_.get(); }
  const Pose& framePose() const { return framePose_; }
  const Pose& initPose() const { return initPose_; }
  // The driven muscles that the frame pose moves (computed when the muscle
  // rig is linked).
  const Pose& frameCoupling() const { return frameCoupling_; }
  void setFrameCoupling(Pose coupling) { frameCoupling_ = std::move(coupling); }
  bool bidirectional() const { return bidirectional_; }
  bool speech() const { return speech_; }
  double plateauDuration() const { return plateauDuration_; }
  const std::string& description() const { return description_; }

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;

 protected:
  Muscle(const Muscle& other) = default;

  // The scalar's own value, then the components: the negative ones with
  // -value when the value is below 0 and there are any, else the positive
  // ones with the value.
  void evaluate() override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  // "name_list"/"coordinate_list" into a pose; logs and leaves it empty when
  // the lengths differ.
  Pose readPose(const tinyxml2::XMLElement* element, const char* names, const char* coordinates,
                const char* what) const;

  NodeRefs<MuscleComponent> positiveComponents_;
  NodeRefs<MuscleComponent> negativeComponents_;
  Pose framePose_;
  Pose frameCoupling_;
  Pose initPose_;
  bool bidirectional_ = false;
  bool speech_ = false;
  double plateauDuration_ = 0.0;
  std::string description_;
};

}  // namespace pavilion::rig
