/*
 * Turns gaze targets into muscle movements that all arrive at the same moment. The constructor
 * collects the driven muscles and tabulates the expressions of the four gaze directions as rows of
 * muscle values. A command only stores the request under the mutex; process_frame takes it over
 * once the current move has ended and lets plan mix one random expression per axis into new muscle
 * targets. Requests made during a move overwrite each other, so the latest one is played next.
 * Each frame then evaluates every muscle with valueAt on the shared clock time_.
 */
#include "filters/lookat_generator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <variant>

#include "data/expression_library.h"
#include "data/interpolation.h"
#include "filters/behaviour/random_seed.h"
#include "logging/log.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"

namespace pavilion::filters {

namespace {

constexpr const char* kLookatGeneratorName = "LookatGenerator";
constexpr const char* kRawNames[3] = {"lookat_x", "lookat_y", "lookat_z"};
constexpr double kFrameMs = 10.0;

}  // namespace

// NaN and infinities are refused as well as large values, because the coordinates become factors
// and direct muscle values in plan.
bool LookatGenerator::acceptable(const engine::GazeTarget& target) {
  const double coordinates[] = {target.x, target.y, target.z};
  return std::all_of(std::begin(coordinates), std::end(coordinates), [](double v) {
    return std::isfinite(v) && std::abs(v) <= kLargestCoordinate;
  });
}

LookatGenerator::LookatGenerator(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  if (context.find("*.exp").exists()) library_ = context.load<data::ExpressionLibrary>("*.exp");
  if (library_ == nullptr || !library_->valid() || library_->root() == nullptr) {
    refuse("Could not load ExpressionLibrary.");
    return;
  }
  // The node lies in the tree of library_, so it can be used only while the library is held.
  const rig::TreeNode* lookat = data::findExpressionNode(*library_->root(), "lookat");
  if (lookat == nullptr) {
    refuse("Lookat controls not found");
    return;
  }
  // tabulate dereferences these four lookups without a test and depends on this check.
  for (const char* name : {"up", "down", "left", "right"}) {
    if (data::findExpressionNode(*lookat, name) == nullptr) {
      PAV_LOG(Error) << kLookatGeneratorName << ": the lookat group has no \"" << name
                     << "\" group; the filter is not built.";
      setValid(false);
      return;
    }
  }

  std::unique_ptr<rig::ControlRig> rig;
  if (context.find("*.ctr").exists()) rig = context.load<rig::ControlRig>("*.ctr");
  if (rig == nullptr || !rig->valid()) {
    refuse("Control rig failed to load");
    return;
  }
  std::set<std::string> wanted;
  for (std::string& name : data::muscleNamesBelow(*lookat)) wanted.insert(std::move(name));
  // The raw channels are driven whenever the rig has them, even if no expression mentions them.
  for (const char* name : kRawNames) wanted.insert(name);
  for (rig::Scalar* scalar : rig->muscles()) {
    const auto* muscle = dynamic_cast<const pavilion::rig::Muscle*>(scalar);
    if (muscle == nullptr || !wanted.count(muscle->name())) continue;
    // A repeated name keeps its first muscle, so each name has one table column and one output
    // channel.
    if (std::any_of(muscles_.begin(), muscles_.end(),
                    [&](const Driven& d) { return d.name == muscle->name(); })) {
      continue;
    }
    Driven driven;
    driven.name = muscle->name();
    // Name, timing and limits are copied because the rig is released when the constructor ends.
    driven.model = static_cast<const rig::MuscleModel&>(*muscle);
    // Ordered limits are required by std::clamp: a muscle given as 1 to -1 is stored as -1 to 1.
    driven.min = std::min(muscle->min(), muscle->max());
    driven.max = std::max(muscle->min(), muscle->max());
    muscles_.push_back(std::move(driven));
  }
  if (muscles_.empty()) {
    refuse("the rig has none of the muscles the lookat group names");
    return;
  }
  for (std::size_t j = 0; j < muscles_.size(); ++j) {
    for (int i = 0; i < 3; ++i) {
      if (muscles_[j].name == kRawNames[i]) raw_[static_cast<std::size_t>(i)] = static_cast<int>(j);
    }
  }
  // The table width is the number of muscles, so the list must be final by now.
  tabulate(lookat);
  sum_.assign(muscles_.size(), 0.0);
  output_.assign(muscles_.size(), 0.0f);
  if (const auto seed = behaviour::readRandomSeed(context, kLookatGeneratorName)) random_.seed(*seed);

  add_input(std::make_shared<engine::FloatPin>("input", engine::Pin::Input));
  add_output(std::make_shared<engine::FloatPin>("motion", engine::Pin::Output, static_cast<int>(muscles_.size()),
                                        muscleNames()));
  add_command_name("lookat");
  add_command_name("get_lookat");
  setTypeWord("rt_lookat");
}

LookatGenerator::~LookatGenerator() = default;

bool LookatGenerator::refuse(const char* reason) {
  PAV_LOG(Error) << kLookatGeneratorName << ": " << reason;
  setValid(false);
  return false;
}

// Each direction is one flat array with a row per expression. With 5 muscles, expression 2 and
// muscle 1 are at index 11. A muscle that an expression does not name stays 0, and names without a
// driven muscle are ignored.
void LookatGenerator::tabulate(const rig::TreeNode* lookat) {
  const std::pair<const char*, Direction*> directions[] = {
      {"up", &up_}, {"down", &down_}, {"left", &left_}, {"right", &right_}};
  for (const auto& [name, direction] : directions) {
    const std::vector<const data::Expression*> expressions =
        data::expressionsBelow(*data::findExpressionNode(*lookat, name));
    direction->count = expressions.size();
    direction->targets.assign(expressions.size() * muscles_.size(), 0.0);
    for (std::size_t e = 0; e < expressions.size(); ++e) {
      const auto& coordinates = expressions[e]->coordinates();
      for (std::size_t j = 0; j < muscles_.size(); ++j) {
        const auto it = coordinates.find(muscles_[j].name);
        if (it != coordinates.end()) direction->targets[e * muscles_.size() + j] = it->second;
      }
    }
    // An empty group is only a warning, as addRandom skips a direction with no rows.
    if (expressions.empty()) {
      PAV_LOG(Warning) << kLookatGeneratorName << ": the lookat group \"" << name << "\" has no expressions.";
    }
  }
}

std::vector<std::string> LookatGenerator::muscleNames() const {
  std::vector<std::string> names;
  for (const Driven& muscle : muscles_) names.push_back(muscle.name);
  return names;
}

void LookatGenerator::command(const std::string& name, engine::CommandValue& value) {
  if (name == "lookat") {
    const auto* target = std::get_if<engine::GazeTarget>(&value);
    if (target == nullptr || !acceptable(*target)) {
      if (target == nullptr) {
        PAV_LOG(Warning) << kLookatGeneratorName << ": Ignoring gaze target that is not a target.";
      } else {
        PAV_LOG(Warning) << kLookatGeneratorName << ": Ignoring gaze target " << target->x << "," << target->y
                         << "," << target->z
                         << " (three finite numbers X,Y,Z of magnitude up to 1e6 are needed).";
      }
      return;
    }
    // The same mutex guards the takeover in process_frame, so a request is never seen half
    // written.
    std::lock_guard lock(mutex_);
    requested_ = {target->x, target->y, target->z};
  } else if (name == "get_lookat") {
    std::lock_guard lock(mutex_);
    // Reports the target being played or held, not a request that is still waiting.
    value = engine::GazeTarget{current_[0], current_[1], current_[2]};
  }
}

double LookatGenerator::valueAt(const Driven& muscle, double timeMs) const {
  // A muscle rests at its start until its own begin time. With the test below, this also covers a
  // move of no length, where beginMs equals moveEnd_ and interpolating would divide an empty span.
  if (timeMs <= muscle.beginMs) return muscle.start;
  if (timeMs >= moveEnd_) return muscle.target;
  const data::Interpolation ease{data::InterpolationKind::SinusoidalEase, 2.0};
  return data::interpolate(ease, data::Key{muscle.beginMs, muscle.start, 0.0},
                     data::Key{moveEnd_, muscle.target, 0.0}, timeMs);
}

void LookatGenerator::addRandom(const Direction& direction, double factor) {
  // Without this return, count - 1 would wrap around to the largest size.
  if (direction.count == 0) return;
  const auto pick = std::uniform_int_distribution<std::size_t>(0, direction.count - 1)(random_);
  const double* targets = direction.targets.data() + pick * muscles_.size();
  for (std::size_t j = 0; j < muscles_.size(); ++j) sum_[j] += factor * targets[j];
}

void LookatGenerator::plan() {
  const auto [x, y, z] = current_;
  std::fill(sum_.begin(), sum_.end(), 0.0);
  // The sign picks the group and the size scales it: x = -0.5 adds half of a random "right"
  // expression. A coordinate of 0 adds nothing but still draws a number if its group has rows.
  addRandom(x > 0.0 ? left_ : right_, std::abs(x));
  addRandom(y > 0.0 ? up_ : down_, std::abs(y));
  for (std::size_t i = 0; i < 3; ++i) {
    // Assigned, not added: a raw channel carries the coordinate itself, whatever the expressions
    // put there. It is the only place where z has an effect.
    if (raw_[i] >= 0) sum_[static_cast<std::size_t>(raw_[i])] = current_[i];
  }
  double longest = 0.0;
  std::vector<double>& durations = sum_;  // reused below as targets are taken out
  for (std::size_t j = 0; j < muscles_.size(); ++j) {
    Driven& muscle = muscles_[j];
    // Reads the old move, so it must run before the target changes and before moveEnd_ and time_
    // are replaced after the loops. This lets the new move start where the muscle stands.
    muscle.start = valueAt(muscle, time_);
    const double target =
        std::isfinite(sum_[j]) ? std::clamp(sum_[j], muscle.min, muscle.max) : 0.0;
    muscle.target = target;
    // Overwrites sum_[j], which is why the target is taken from it first.
    durations[j] = muscle.model.duration(target - muscle.start, false, 1.0, 0.0);
    longest = std::max(longest, durations[j]);
  }
  // Moves longer than a minute are cut to a minute: a target is always
  // reached in bounded time.
  longest = std::min(longest, 60000.0);
  for (std::size_t j = 0; j < muscles_.size(); ++j) {
    // Shorter moves start later so that all end together: durations of 120 and 300 ms begin at 180
    // and 0. The inner minimum keeps the begin time of a shortened move from going below zero.
    muscles_[j].beginMs = longest - std::min(durations[j], longest);
  }
  moveEnd_ = longest;
  time_ = 0.0;
}

void LookatGenerator::process_frame() {
  (void)inputFrame(0);
  // The comparison is strict, so the arrival is output before a new target is taken. For a move of
  // 95 ms the clock runs 0, 10 and so on to 100, and the next frame may plan again. While idle the
  // clock stands still and the targets are held.
  if (time_ > moveEnd_) {
    bool changed = false;
    {
      std::lock_guard lock(mutex_);
      if (requested_ != current_) {
        current_ = requested_;
        changed = true;
      }
    }
    // Runs after the lock is released, so a command does not wait for the planning.
    if (changed) plan();
  } else {
    time_ += kFrameMs;
  }
  for (std::size_t j = 0; j < muscles_.size(); ++j) {
    const double value = valueAt(muscles_[j], time_);
    // A value that is not finite is sent as 0, since clamp would let NaN through.
    output_[j] = std::isfinite(value)
                     ? static_cast<float>(std::clamp(value, muscles_[j].min, muscles_[j].max))
                     : 0.0f;
  }
  writeOutput(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

// Dropped frames do not advance time_, so a move pauses during a gap and then continues.
void LookatGenerator::drop_frame() { writeDroppedFrames(); }

void LookatGenerator::reset() {
  for (Driven& muscle : muscles_) muscle.start = muscle.target = muscle.beginMs = 0.0;
  // With both times at 0, the first frame after a reset only moves the clock to 10 ms, and a
  // waiting target can be planned from the second frame on.
  moveEnd_ = 0.0;
  time_ = 0.0;
  engine::Filter::reset();
}

}  // namespace pavilion::filters
