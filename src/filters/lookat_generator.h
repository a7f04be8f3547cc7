#pragma once
// The filter that turns a gaze target set by the host into eye and head
// motion ("rt_lookat"). The character's expression library holds a group
// "lookat" with the direction groups "up", "down", "left" and "right"; a
// target (x, y, z) picks a random expression of "left" (x > 0) or "right"
// and one of "up" (y > 0) or "down", scales them by |x| and |y| and adds
// them, and moves every driven muscle there with a sinusoidal ease, each
// taking its own time for its distance but all arriving in the same frame.
// Muscles named "lookat_x", "lookat_y" and "lookat_z" receive the target's
// coordinates themselves. A new target is taken up once the current move
// has finished.
//
// Resources: "*.exp" (required, with the "lookat" group and its four
// direction groups), "*.ctr" (required), "random_seed.uint" (optional).
// Pins: input "input" (flexible; read and not used), output "motion", one
// channel per driven muscle (rig order), named after it.
// Commands (CommandValue): "lookat" with a GazeTarget requests it; a target
// whose coordinates are not finite or exceed 1e6 in magnitude changes
// nothing (logged). "get_lookat" answers the current target (a GazeTarget).
//
// Every value written is finite and within its muscle's limits. After
// construction a step allocates nothing.

#include <array>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/filter.h"
#include "rig/muscles/muscle_model.h"

namespace pavilion::data {
class ExpressionLibrary;
}  // namespace pavilion::data

namespace pavilion::rig {
class TreeNode;
}  // namespace pavilion::rig

namespace pavilion::filters {

class LookatGenerator : public engine::Filter {
 public:
  using Target = std::array<double, 3>;

  // The largest magnitude of a target coordinate.
  static constexpr double kLargestCoordinate = 1e6;

  explicit LookatGenerator(const engine::EngineContext& context, engine::FilterConfiguration document = {});
  ~LookatGenerator() override;

  void drop_frame() override;
  void process_frame() override;
  void reset() override;
  void command(const std::string& name, engine::CommandValue& value) override;

  // Whether a gaze target can be taken: three finite coordinates within
  // kLargestCoordinate.
  static bool acceptable(const engine::GazeTarget& target);

  std::vector<std::string> muscleNames() const;
  // The time the current move ends (ms from its start) and where it is now.
  double moveEndMs() const { return moveEnd_; }
  double timeMs() const { return time_; }

 private:
  struct Driven {
    std::string name;
    rig::MuscleModel model;
    double min = 0.0;
    double max = 1.0;
    double start = 0.0;
    double target = 0.0;
    double beginMs = 0.0;  // the move runs from begin_ms to the move's end
  };
  // The expressions of one direction as targets of the driven muscles.
  struct Direction {
    std::vector<double> targets;  // expressions x muscles
    std::size_t count = 0;
  };

  bool refuse(const char* reason);
  void tabulate(const rig::TreeNode* lookat);
  double valueAt(const Driven& muscle, double timeMs) const;
  // Adds factor x a random expression of the direction to sum_.
  void addRandom(const Direction& direction, double factor);
  void plan();

  std::unique_ptr<data::ExpressionLibrary> library_;
  std::vector<Driven> muscles_;
  // Indices of the raw coordinate channels, -1 when not driven.
  std::array<int, 3> raw_{-1, -1, -1};
  Direction up_, down_, left_, right_;
  std::vector<double> sum_;
  std::vector<float> output_;
  double moveEnd_ = 0.0;
  double time_ = 0.0;

  std::mutex mutex_;  // guards requested_ and current_
  Target requested_{0.0, 0.0, 0.0};
  Target current_{0.0, 0.0, 0.0};
  std::mt19937 random_{5489u};
};

}  // namespace pavilion::filters
