#pragma once
// The control rig component ("*.ctr"): a rig tree loaded from its XML file,
// evaluated once per output frame.
//
//   auto rig = context.load<ControlRig>("*.ctr");   // a BuildContext
//   rig->findMuscle("jaw_open")->set(0.4);
//   rig->update();
//   node->channelValues();

#include <memory>
#include <string_view>
#include <vector>

#include "resources/component.h"

namespace pavilion::rig {

class BaseRig;
class ControlNodeFactory;
class ControlRigRoot;
class Muscle;
class MuscleRig;
class Scalar;

class ControlRig : public resources::Component {
 public:
  // Loads the rig from the resource manager's build path when it exists;
  // a file that does not load (version below 33, not a "control_rig"
  // document) makes the component invalid. Without a file the rig is empty
  // (no root).
  ControlRig();
  // A rig around a tree built elsewhere (a copy, a test).
  explicit ControlRig(std::unique_ptr<ControlRigRoot> root);
  // Tells the registered listeners (players, events) to forget the rig,
  // then destroys the tree.
  ~ControlRig() override;

  resources::FileStatus save() override;
  int minimumVersion() const override;
  // A constant class code of the rig component.
  virtual int classCode() const;
  // One evaluation of the whole rig.
  virtual void update();
  // Every muscle and free control of the muscle rig back to rest.
  virtual void resetMuscles();

  // The muscles and free controls that generators and time series drive.
  std::vector<Scalar*> muscles() const;
  // A muscle by name, "/path" or "node/path"; null when there is none.
  Muscle* findMuscle(std::string_view name) const;

  ControlRigRoot* root() const { return root_.get(); }
  BaseRig* baseRig() const;
  MuscleRig* muscleRig() const;
  const std::shared_ptr<const ControlNodeFactory>& factory() const { return factory_; }

  // The lowest file format version a rig file may have.
  static constexpr int kMinimumVersion = 33;

 private:
  std::unique_ptr<ControlRigRoot> root_;
  std::shared_ptr<const ControlNodeFactory> factory_;
};

// Makes the resource manager build ControlRig for the type word "ctr".
void registerControlRigType();

}  // namespace pavilion::rig
