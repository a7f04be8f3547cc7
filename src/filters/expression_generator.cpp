/*
 * Turns energy and pitch into muscle positions, one planned segment at a time. The constructor
 * loads the library, then the muscles it names, then tabulates expressions against those muscles
 * and selects a group; this order matters because the later stages read what the earlier ones
 * built. process_frame updates the speech statistics, calls plan when the segment has run out, and
 * sends the next column of rows_. plan picks an expression and sets targets, and planMuscle fills
 * one row per muscle. Host commands reach the engine side through fields under mutex_, and the
 * stress goes back through an atomic.
 */
#include "filters/expression_generator.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <variant>

#include "data/character_scale_settings.h"
#include "data/expression_library.h"
#include "filters/expression_muscle.h"
#include "filters/behaviour/random_seed.h"
#include "logging/log.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"

namespace pavilion::filters {

namespace {

constexpr const char* kExpressionGeneratorName = "ExpressionGenerator";
// Inputs beyond this magnitude are not energies or pitches; such frames are
// left out of the statistics.
constexpr double kLargestInput = 1e12;
// The longest expression a configuration may ask for (frames), which bounds
// what the rows take.
constexpr int kLargestBuffer = 100000;

// These three names mark the structure of the library, not moods a host can choose, so they are
// kept out of the answer to the mood queries.
bool isMoodName(const std::string& name) {
  return !name.empty() && name != "high" && name != "low" && name != "lookat";
}

// Whether `node` lies at or below `ancestor`.
bool liesBelow(const rig::TreeNode* node, const rig::TreeNode* ancestor) {
  for (; node != nullptr; node = node->parent()) {
    if (node == ancestor) return true;
  }
  return false;
}

}  // namespace

ExpressionGenerator::ExpressionGenerator(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  if (!valid()) return;
  if (!readSettings()) return;

  if (context.find("*.exp").exists()) library_ = context.load<data::ExpressionLibrary>("*.exp");
  if (library_ == nullptr || !library_->valid() || library_->root() == nullptr) {
    PAV_LOG(Error) << "ExpressionGenerator: Could not load ExpressionLibrary.";
    setValid(false);
    return;
  }
  scale_ = context.load<data::CharacterScaleSettings>("*.scale");
  // The scale file is optional, but plan reads scale_ without a check, so a default object stands
  // in.
  if (scale_ == nullptr) scale_ = std::make_unique<data::CharacterScaleSettings>();

  std::set<std::string> wanted;
  const data::ExpressionGroup& root = *library_->root();
  for (const data::ExpressionGroup* group : root.subgroups()) {
    // Muscles named only under this group are not driven by this filter.
    if (group->name() == "lookat") continue;
    for (std::string& name : data::muscleNamesBelow(*group)) wanted.insert(std::move(name));
  }
  // The set hands over its names sorted and without duplicates, which the binary search in
  // loadMuscles relies on.
  if (!loadMuscles(context, {wanted.begin(), wanted.end()})) return;
  tabulateExpressions();
  if (!selectGroup("default")) {
    PAV_LOG(Warning) << "ExpressionGenerator: the library has no default group; the face stays neutral until a mood "
                        "is set.";
  }
  readSeed(context);

  const int size = settings_.maxBufferSize;
  // One row of maxBufferSize doubles per muscle, so with the default 1000 frames a muscle takes
  // 8000 bytes. The rows are sized once here and overwritten by later plans.
  rows_.assign(muscles_.size() * static_cast<std::size_t>(size), 0.0);
  targets_.assign(muscles_.size(), 0.0);
  output_.assign(muscles_.size(), 0.0f);
  energyHistory_ = engine::RingBuffer<double>(settings_.longWindow + 1, 1);
  pitchHistory_ = engine::RingBuffer<double>(settings_.longWindow + 1, 1);
  // The three strings trade buffers through the swaps in plan, so any of them can end up as
  // requestedGroup_. Reserving them alike lets usual names be stored without a new allocation.
  requestedGroup_.reserve(64);
  applyingGroup_.reserve(64);
  currentGroup_.reserve(64);

  std::vector<std::string> channels;
  // Channel j of the motion pin is muscle j, the same order that rows_, targets_ and output_ use.
  for (const auto& muscle : muscles_) channels.push_back(muscle->name());
  add_input(std::make_shared<engine::FloatPin>("speech_pause", engine::Pin::Input, 1, std::vector<std::string>{}));
  add_input(std::make_shared<engine::FloatPin>("energy", engine::Pin::Input, 1, std::vector<std::string>{"energy"}));
  add_input(std::make_shared<engine::FloatPin>("pitch", engine::Pin::Input, 1, std::vector<std::string>{"pitch"}));
  add_output(std::make_shared<engine::FloatPin>("motion", engine::Pin::Output, static_cast<int>(channels.size()), channels));
  for (const char* name : {"expression_group", "mood", "expression_magnitude", "get_expression_group", "get_mood",
                           "get_expression_groups", "get_moods", "get_expression_magnitude", "get_phrase_stress"}) {
    add_command_name(name);
  }
  setTypeWord("rt_exp_gen");
}

// Defined here because the header only forward-declares the types held by its unique_ptr members,
// and deleting them needs the full types.
ExpressionGenerator::~ExpressionGenerator() = default;

bool ExpressionGenerator::readSettings() {
  Settings& s = settings_;
  s.longWindow = intSetting("long_window_frames", s.longWindow);
  s.shortWindow = intSetting("short_window_frames", s.shortWindow);
  s.minPlateau = intSetting("min_plateau_frames", s.minPlateau);
  s.maxPlateau = intSetting("max_plateau_frames", s.maxPlateau);
  s.maxBufferSize = intSetting("max_buffer_size", s.maxBufferSize);
  const char* problem = nullptr;
  if (s.shortWindow < 1 || s.longWindow < s.shortWindow || s.longWindow > kLargestBuffer) {
    problem = "the windows need 1 <= short_window_frames <= long_window_frames <= 100000";
  } else if (s.minPlateau < 1 || s.maxPlateau < s.minPlateau) {
    // Plateaus of at least one frame, together with the transition minimum of 4, mean that a
    // planned segment is never empty.
    problem = "the plateaus need 1 <= min_plateau_frames <= max_plateau_frames";
  } else if (s.maxBufferSize > kLargestBuffer || s.maxBufferSize < s.maxPlateau + 4) {
    // With the default longest plateau of 200 frames, the buffer must hold at least 204.
    problem = "max_buffer_size must leave room for 4 transition frames after the longest plateau and be at most 100000";
  }
  if (problem == nullptr) return true;
  PAV_LOG(Error) << "ExpressionGenerator: " << problem << "; the filter is not built.";
  setValid(false);
  return false;
}

bool ExpressionGenerator::loadMuscles(const resources::BuildContext& context, const std::vector<std::string>& wanted) {
  std::unique_ptr<rig::ControlRig> rig;
  if (context.find("*.ctr").exists()) rig = context.load<rig::ControlRig>("*.ctr");
  if (rig == nullptr || !rig->valid()) {
    PAV_LOG(Error) << "ExpressionGenerator: Control rig failed to load";
    setValid(false);
    return false;
  }
  tables_ = std::make_shared<const behaviour::PowerTables>(settings_.maxBufferSize);
  // A muscle must be able to cross its whole range within one expression.
  const int longestMove = settings_.maxBufferSize - settings_.maxPlateau;
  std::set<std::string> found;
  for (rig::Scalar* scalar : rig->muscles()) {
    const auto* muscle = dynamic_cast<const pavilion::rig::Muscle*>(scalar);
    if (muscle == nullptr || !std::binary_search(wanted.begin(), wanted.end(), muscle->name())) continue;
    // The name is recorded before the speed check, so a muscle that is too slow gets its own
    // message and is not also reported as lacking in the rig. Of several muscles with one name,
    // the first is used.
    if (!found.insert(muscle->name()).second) continue;
    auto driven = std::make_unique<Muscle>(*muscle, tables_);
    const double range = driven->max() - driven->min();
    // Written as a negation so that NaN limits are refused along with reversed ones. Both
    // directions are tested because a muscle may need a different number of frames to rise than to
    // fall.
    if (!(range >= 0.0) || driven->framesFor(range, false) > longestMove ||
        driven->framesFor(-range, false) > longestMove) {
      PAV_LOG(Error) << "ExpressionGenerator: muscle " << muscle->name() << " cannot cross its range within "
                     << longestMove << " frames; it is not driven.";
      continue;
    }
    muscles_.push_back(std::move(driven));
  }
  for (const std::string& name : wanted) {
    if (!found.count(name)) {
      PAV_LOG(Warning) << "ExpressionGenerator: the expression library names muscle " << name
                       << ", which the rig does not have; it is not driven.";
    }
  }
  if (muscles_.empty()) {
    PAV_LOG(Warning) << "ExpressionGenerator: no muscle of the rig is driven.";
  }
  return true;
}

void ExpressionGenerator::tabulateExpressions() {
  std::vector<const data::Expression*> all;
  data::collectExpressions(*library_->root(), all);
  // These pointers lead into the tree owned by library_, which therefore has to live as long as
  // they are used.
  expressionNodes_.assign(all.begin(), all.end());
  expressionTargets_.assign(all.size() * muscles_.size(), 0.0);
  for (std::size_t e = 0; e < all.size(); ++e) {
    const auto& coordinates = all[e]->coordinates();
    for (std::size_t j = 0; j < muscles_.size(); ++j) {
      auto it = coordinates.find(muscles_[j]->name());
      // Row e starts at e times the muscle count: with 3 muscles, expression 2 and muscle 1 use
      // index 7. A muscle the expression does not mention keeps the target 0.
      if (it != coordinates.end()) expressionTargets_[e * muscles_.size() + j] = it->second;
    }
  }
  // An expression enters each list at most once, so this capacity lets selectGroup refill them
  // without growing.
  high_.reserve(all.size());
  low_.reserve(all.size());
}

void ExpressionGenerator::readSeed(const resources::BuildContext& context) {
  // Without a seed, random_ keeps the fixed start value given in the header.
  if (const auto seed = behaviour::readRandomSeed(context, kExpressionGeneratorName)) random_.seed(*seed);
}

std::vector<std::string> ExpressionGenerator::expressionNames() const {
  std::vector<std::string> names;
  for (const rig::TreeNode* node : expressionNodes_) names.push_back(node->name());
  return names;
}

bool ExpressionGenerator::selectGroup(const std::string& name) {
  const data::ExpressionGroup& root = *library_->root();
  const rig::TreeNode* node = name == "default" ? library_->defaultNode() : data::findExpressionNode(root, name);
  // Returns before the lists are cleared, so an unknown name leaves the present mood playing.
  if (node == nullptr) return false;
  high_.clear();
  low_.clear();
  const rig::TreeNode* high = data::findExpressionNode(*node, "high");
  const rig::TreeNode* low = data::findExpressionNode(*node, "low");
  // A group lacking either half uses its whole subtree for both, so pitch then makes no difference
  // to the choice. As a node counts as lying below itself, a single expression also works.
  if (high == nullptr || low == nullptr) high = low = node;
  for (std::size_t e = 0; e < expressionNodes_.size(); ++e) {
    if (liesBelow(expressionNodes_[e], high)) high_.push_back(static_cast<int>(e));
    if (liesBelow(expressionNodes_[e], low)) low_.push_back(static_cast<int>(e));
  }
  reportedEmpty_ = false;
  return true;
}

void ExpressionGenerator::command(const std::string& name, engine::CommandValue& value) {
  // Commands may come from another thread than the one running process_frame, and plan takes the
  // same lock to fetch them.
  std::lock_guard lock(mutex_);
  if (name == "expression_group" || name == "mood") {
    const auto* group = std::get_if<std::string>(&value);
    if (group == nullptr) return;
    requestedGroup_ = *group;
    groupRequested_ = true;
  } else if (name == "expression_magnitude") {
    const double* magnitude = std::get_if<double>(&value);
    if (magnitude == nullptr || !std::isfinite(*magnitude) || *magnitude < 0.0) {
      PAV_LOG(Warning) << "ExpressionGenerator: Ignoring expression magnitude "
                       << (magnitude != nullptr ? std::to_string(*magnitude)
                                                : std::string("that is not a number"))
                       << " (a finite number of at least 0 is needed).";
      return;
    }
    // Read at the next plan, so the expression now playing keeps its size. Zero is accepted and
    // sends the targets to 0.
    expressionMagnitude_ = *magnitude;
  } else if (name == "get_expression_group" || name == "get_mood") {
    value = currentGroup_;
  } else if (name == "get_expression_groups" || name == "get_moods") {
    answerGroups(value);
  } else if (name == "get_expression_magnitude") {
    value = expressionMagnitude_;
  } else if (name == "get_phrase_stress") {
    // Atomic because plan stores it outside the lock.
    value = publishedStress_.load();
  }
}

void ExpressionGenerator::answerGroups(engine::CommandValue& value) const {
  std::vector<std::string> names;
  for (const data::ExpressionGroup* group : library_->root()->subgroups()) {
    if (isMoodName(group->name())) names.push_back(group->name());
  }
  if (!names.empty()) value = std::move(names);
}

void ExpressionGenerator::drop_frame() { writeDroppedFrames(); }

void ExpressionGenerator::process_frame() {
  const engine::Frame& pause = inputFrame(0);
  const bool pauseConnected = inputs()[0]->hasLivePeer();
  // By this test a value of 0.5 or more means speech. A pin without a live peer, or an empty
  // frame, also counts as speech.
  const bool speech = !pauseConnected || pause.values.empty() || pause.values[0] >= 0.5f;
  // Pauses freeze the statistics, while the planned motion goes on playing.
  if (speech) update_statistics(inputFrame(1).values[0], inputFrame(2).values[0]);
  // Both counters are 0 after construction and after reset, so the first step always plans.
  // Afterwards frameCounter_ stays below segmentLength_, which keeps the row index in range.
  if (frameCounter_ >= segmentLength_) plan();

  const auto size = static_cast<std::size_t>(settings_.maxBufferSize);
  for (std::size_t j = 0; j < muscles_.size(); ++j) {
    const double value = rows_[j * size + static_cast<std::size_t>(frameCounter_)];
    const Muscle& muscle = *muscles_[j];
    // A planned curve may overshoot between its end points, so the limits are applied to the final
    // value as well as to the target.
    output_[j] = std::isfinite(value) ? static_cast<float>(std::clamp(value, muscle.min(), muscle.max())) : 0.0f;
  }
  ++frameCounter_;
  writeOutput(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

void ExpressionGenerator::update_statistics(double e, double p) {
  // The means are updated from their own previous values, so a single NaN or infinity would stay
  // in them until reset. The bound also keeps the square of the energy finite.
  if (!std::isfinite(e) || !std::isfinite(p) || std::abs(e) > kLargestInput || std::abs(p) > kLargestInput) {
    if (!reportedInput_) {
      PAV_LOG(Warning) << "ExpressionGenerator: energy or pitch out of range; such frames are left out.";
      reportedInput_ = true;
    }
    return;
  }
  // Inserted before the reads below; the buffers hold longWindow + 1 values so that offset l is
  // still available.
  energyHistory_.insert(&e, 1, 1);
  pitchHistory_.insert(&p, 1, 1);
  const auto k = static_cast<double>(framesSeen_);
  if (framesSeen_ == 0) {
    pitchLongMean_ = pitchShortMean_ = p;
    energyShortMean_ = energyMean_ = e;
    energySquareMean_ = e * e;
  } else {
    const int l = settings_.longWindow;
    const int s = settings_.shortWindow;
    // Moves the mean by the difference between the newest value and the one at offset l, divided
    // by l, instead of summing the window again: a value of 210 replacing 150 with l = 600 raises
    // the mean by 0.1.
    pitchLongMean_ += (p - *pitchHistory_.at(l)) / l;
    pitchShortMean_ += (p - *pitchHistory_.at(s)) / s;
    energyShortMean_ += (e - *energyHistory_.at(s)) / s;
    // Exact mean over the accepted speech frames since reset: with one earlier frame of 2 and a
    // new one of 4, it is 4/2 + 1/2 * 2 = 3.
    energyMean_ = e / (k + 1.0) + k / (k + 1.0) * energyMean_;
    energySquareMean_ = e * e / (k + 1.0) + k / (k + 1.0) * energySquareMean_;
  }
  ++framesSeen_;
}

void ExpressionGenerator::plan() {
  const double variance = energySquareMean_ - energyMean_ * energyMean_;
  // Recent energy relative to the overall mean, so 3 against 2 gives 1.5. With no speech yet or
  // constant energy the variance is not positive and the stress is 0. The small addend prevents
  // division by zero.
  double stress = variance > 0.0 ? energyShortMean_ / (energyMean_ + 1e-16) : 0.0;
  if (!std::isfinite(stress)) stress = 0.0;
  phraseStress_ = stress;
  // The minimum is applied last and wins, so even a stress of 0 gives at least
  // expression_magnitude_min.
  const double level = std::max(std::min(scale_->expression_magnitude_max, scale_->expression_magnitude * stress),
                                scale_->expression_magnitude_min);

  double magnitude = 0.0;
  bool requested = false;
  {
    std::lock_guard lock(mutex_);
    magnitude = expressionMagnitude_;
    if (groupRequested_) {
      // Swapping under the lock takes the name without copying text. The search through the
      // library then runs unlocked, so a host command does not wait for it.
      std::swap(requestedGroup_, applyingGroup_);
      groupRequested_ = false;
      requested = true;
    }
  }
  if (requested) {
    selectGroup(applyingGroup_);
    std::lock_guard lock(mutex_);
    std::swap(currentGroup_, applyingGroup_);
  }

  // Equal means, as before the first speech frame, say nothing about pitch, so a coin decides.
  if (pitchShortMean_ == pitchLongMean_) {
    abovePitch_ = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
  } else {
    abovePitch_ = pitchShortMean_ > pitchLongMean_;
  }
  // The sign carries the pitch side: stress 1.5 with the voice at or below its longer mean is
  // published as -1.5, unless the coin chose the high side.
  publishedStress_.store((abovePitch_ ? 1.0 : -1.0) * phraseStress_);

  const std::vector<int>& list = abovePitch_ ? high_ : low_;
  currentExpression_ = -1;
  if (!list.empty()) {
    const auto pick = std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random_);
    currentExpression_ = list[pick];
  } else if (!reportedEmpty_) {
    PAV_LOG(Warning) << "ExpressionGenerator: the current mood has no expressions; the face relaxes.";
    reportedEmpty_ = true;
  }
  const double factor = level * magnitude;
  const std::size_t count = muscles_.size();
  for (std::size_t j = 0; j < count; ++j) {
    const double coordinate =
        currentExpression_ < 0 ? 0.0 : expressionTargets_[static_cast<std::size_t>(currentExpression_) * count + j];
    const double target = coordinate * factor;
    targets_[j] = std::isfinite(target) ? std::clamp(target, muscles_[j]->min(), muscles_[j]->max()) : 0.0;
  }

  // Drawn after the expression; changing the number or order of the draws would change what a
  // given seed plays.
  const int nPlateau = std::uniform_int_distribution<int>(settings_.minPlateau, settings_.maxPlateau)(random_);
  int nTransition = 4;
  for (std::size_t j = 0; j < count; ++j) {
    // The slowest muscle sets a common transition, so they arrive together: moves of 10, 35 and 20
    // frames give 35, and with a plateau of 100 the segment lasts 135.
    nTransition = std::max(nTransition, muscles_[j]->framesFor(targets_[j] - muscles_[j]->currentValue(), false));
  }
  // readSettings left room for at least 4 frames beside the longest plateau, so this cap cannot
  // push the transition below its minimum.
  nTransition = std::min(nTransition, settings_.maxBufferSize - nPlateau);
  segmentLength_ = nTransition + nPlateau;
  for (std::size_t j = 0; j < count; ++j) planMuscle(j, targets_[j], nTransition, nPlateau);
  frameCounter_ = 0;
}

void ExpressionGenerator::planMuscle(std::size_t j, double target, int nTransition, int nPlateau) {
  Muscle& muscle = *muscles_[j];
  const auto size = static_cast<std::size_t>(settings_.maxBufferSize);
  std::span<double> row(rows_.data() + j * size, size);
  const auto frames = static_cast<std::size_t>(nTransition + nPlateau);
  try {
    muscle.plan_transition(target, nTransition, nPlateau, row);
    // Only the frames of this segment are checked; the rest of the row may hold values from an
    // earlier, longer plan. The muscle's end state is checked too, since the next plan starts from
    // it.
    const bool finite = std::all_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(frames),
                                    [](double v) { return std::isfinite(v); });
    if (finite && std::isfinite(muscle.currentValue()) && std::isfinite(muscle.currentGradient())) return;
    PAV_LOG(Warning) << "ExpressionGenerator: the plan for muscle " << muscle.name()
                     << " is not finite; it eases to its target instead.";
  } catch (const std::exception& e) {
    PAV_LOG(Warning) << "ExpressionGenerator: planning muscle " << muscle.name() << " failed (" << e.what()
                     << "); it eases to its target instead.";
  }
  // A plain ease from the current state to the target, then a hold.
  double start = muscle.currentValue();
  double slope = muscle.currentGradient();
  // The failed plan may have left NaN in the state, which would spoil the ease as well.
  if (!std::isfinite(start)) start = 0.0;
  if (!std::isfinite(slope)) slope = 0.0;
  const behaviour::CubicSegment ease = behaviour::cubic_coefficients(start, target, slope, 0.0, nTransition);
  // With 4 transition frames the curve fills indices 0 to 3, and the hold begins at 4.
  for (int t = 0; t < nTransition; ++t) row[static_cast<std::size_t>(t)] = ease.at(t);
  std::fill(row.begin() + nTransition, row.begin() + static_cast<std::ptrdiff_t>(frames), target);
  // Leaves the muscle at rest on its target, matching the end of the row, so the next segment
  // joins without a jump.
  muscle.setState(target, 0.0);
}

void ExpressionGenerator::reset() {
  energyHistory_.reset();
  pitchHistory_.reset();
  framesSeen_ = 0;
  pitchLongMean_ = pitchShortMean_ = energyShortMean_ = energyMean_ = energySquareMean_ = 0.0;
  // Equal counters make the next step plan at once instead of finishing the old segment. The
  // muscles' positions, the selected mood and the random sequence are not touched here.
  segmentLength_ = 0;
  frameCounter_ = 0;
  engine::Filter::reset();
}

}  // namespace pavilion::filters
