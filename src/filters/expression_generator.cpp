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

bool is_mood_name(const std::string& name) {
  return !name.empty() && name != "high" && name != "low" && name != "lookat";
}

// Whether `node` lies at or below `ancestor`.
bool lies_below(const rig::TreeNode* node, const rig::TreeNode* ancestor) {
  for (; node != nullptr; node = node->parent()) {
    if (node == ancestor) return true;
  }
  return false;
}

}  // namespace

ExpressionGenerator::ExpressionGenerator(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  if (!valid()) return;
  if (!read_settings()) return;

  if (context.find("*.exp").exists()) library_ = context.load<data::ExpressionLibrary>("*.exp");
  if (library_ == nullptr || !library_->valid() || library_->root() == nullptr) {
    PAV_LOG(Error) << "ExpressionGenerator: Could not load ExpressionLibrary.";
    setValid(false);
    return;
  }
  scale_ = context.load<data::CharacterScaleSettings>("*.scale");
  if (scale_ == nullptr) scale_ = std::make_unique<data::CharacterScaleSettings>();

  std::set<std::string> wanted;
  const data::ExpressionGroup& root = *library_->root();
  for (const data::ExpressionGroup* group : root.subgroups()) {
    if (group->name() == "lookat") continue;
    for (std::string& name : data::muscleNamesBelow(*group)) wanted.insert(std::move(name));
  }
  if (!load_muscles(context, {wanted.begin(), wanted.end()})) return;
  tabulate_expressions();
  if (!select_group("default")) {
    PAV_LOG(Warning) << "ExpressionGenerator: the library has no default group; the face stays neutral until a mood "
                        "is set.";
  }
  read_seed(context);

  const int size = settings_.max_buffer_size;
  rows_.assign(muscles_.size() * static_cast<std::size_t>(size), 0.0);
  targets_.assign(muscles_.size(), 0.0);
  output_.assign(muscles_.size(), 0.0f);
  energy_history_ = engine::RingBuffer<double>(settings_.long_window + 1, 1);
  pitch_history_ = engine::RingBuffer<double>(settings_.long_window + 1, 1);
  requested_group_.reserve(64);
  applying_group_.reserve(64);
  current_group_.reserve(64);

  std::vector<std::string> channels;
  for (const auto& muscle : muscles_) channels.push_back(muscle->name());
  add_input(std::make_shared<engine::FloatPin>("speech_pause", engine::Pin::Input, 1, std::vector<std::string>{}));
  add_input(std::make_shared<engine::FloatPin>("energy", engine::Pin::Input, 1, std::vector<std::string>{"energy"}));
  add_input(std::make_shared<engine::FloatPin>("pitch", engine::Pin::Input, 1, std::vector<std::string>{"pitch"}));
  add_output(std::make_shared<engine::FloatPin>("motion", engine::Pin::Output, static_cast<int>(channels.size()), channels));
  for (const char* name : {"expression_group", "mood", "expression_magnitude", "get_expression_group", "get_mood",
                           "get_expression_groups", "get_moods", "get_expression_magnitude", "get_phrase_stress"}) {
    add_command_name(name);
  }
  set_type_word("rt_exp_gen");
}

ExpressionGenerator::~ExpressionGenerator() = default;

bool ExpressionGenerator::read_settings() {
  Settings& s = settings_;
  s.long_window = int_setting("long_window_frames", s.long_window);
  s.short_window = int_setting("short_window_frames", s.short_window);
  s.min_plateau = int_setting("min_plateau_frames", s.min_plateau);
  s.max_plateau = int_setting("max_plateau_frames", s.max_plateau);
  s.max_buffer_size = int_setting("max_buffer_size", s.max_buffer_size);
  const char* problem = nullptr;
  if (s.short_window < 1 || s.long_window < s.short_window || s.long_window > kLargestBuffer) {
    problem = "the windows need 1 <= short_window_frames <= long_window_frames <= 100000";
  } else if (s.min_plateau < 1 || s.max_plateau < s.min_plateau) {
    problem = "the plateaus need 1 <= min_plateau_frames <= max_plateau_frames";
  } else if (s.max_buffer_size > kLargestBuffer || s.max_buffer_size < s.max_plateau + 4) {
    problem = "max_buffer_size must leave room for 4 transition frames after the longest plateau and be at most 100000";
  }
  if (problem == nullptr) return true;
  PAV_LOG(Error) << "ExpressionGenerator: " << problem << "; the filter is not built.";
  setValid(false);
  return false;
}

bool ExpressionGenerator::load_muscles(const resources::BuildContext& context, const std::vector<std::string>& wanted) {
  std::unique_ptr<rig::ControlRig> rig;
  if (context.find("*.ctr").exists()) rig = context.load<rig::ControlRig>("*.ctr");
  if (rig == nullptr || !rig->valid()) {
    PAV_LOG(Error) << "ExpressionGenerator: Control rig failed to load";
    setValid(false);
    return false;
  }
  tables_ = std::make_shared<const behaviour::PowerTables>(settings_.max_buffer_size);
  // A muscle must be able to cross its whole range within one expression.
  const int longest_move = settings_.max_buffer_size - settings_.max_plateau;
  std::set<std::string> found;
  for (rig::Scalar* scalar : rig->muscles()) {
    const auto* muscle = dynamic_cast<const pavilion::rig::Muscle*>(scalar);
    if (muscle == nullptr || !std::binary_search(wanted.begin(), wanted.end(), muscle->name())) continue;
    if (!found.insert(muscle->name()).second) continue;
    auto driven = std::make_unique<Muscle>(*muscle, tables_);
    const double range = driven->max() - driven->min();
    if (!(range >= 0.0) || driven->frames_for(range, false) > longest_move ||
        driven->frames_for(-range, false) > longest_move) {
      PAV_LOG(Error) << "ExpressionGenerator: muscle " << muscle->name() << " cannot cross its range within "
                     << longest_move << " frames; it is not driven.";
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

void ExpressionGenerator::tabulate_expressions() {
  std::vector<const data::Expression*> all;
  data::collectExpressions(*library_->root(), all);
  expression_nodes_.assign(all.begin(), all.end());
  expression_targets_.assign(all.size() * muscles_.size(), 0.0);
  for (std::size_t e = 0; e < all.size(); ++e) {
    const auto& coordinates = all[e]->coordinates();
    for (std::size_t j = 0; j < muscles_.size(); ++j) {
      auto it = coordinates.find(muscles_[j]->name());
      if (it != coordinates.end()) expression_targets_[e * muscles_.size() + j] = it->second;
    }
  }
  high_.reserve(all.size());
  low_.reserve(all.size());
}

void ExpressionGenerator::read_seed(const resources::BuildContext& context) {
  if (const auto seed = behaviour::read_random_seed(context, kExpressionGeneratorName)) random_.seed(*seed);
}

std::vector<std::string> ExpressionGenerator::expression_names() const {
  std::vector<std::string> names;
  for (const rig::TreeNode* node : expression_nodes_) names.push_back(node->name());
  return names;
}

bool ExpressionGenerator::select_group(const std::string& name) {
  const data::ExpressionGroup& root = *library_->root();
  const rig::TreeNode* node = name == "default" ? library_->defaultNode() : data::findExpressionNode(root, name);
  if (node == nullptr) return false;
  high_.clear();
  low_.clear();
  const rig::TreeNode* high = data::findExpressionNode(*node, "high");
  const rig::TreeNode* low = data::findExpressionNode(*node, "low");
  if (high == nullptr || low == nullptr) high = low = node;
  for (std::size_t e = 0; e < expression_nodes_.size(); ++e) {
    if (lies_below(expression_nodes_[e], high)) high_.push_back(static_cast<int>(e));
    if (lies_below(expression_nodes_[e], low)) low_.push_back(static_cast<int>(e));
  }
  reported_empty_ = false;
  return true;
}

void ExpressionGenerator::command(const std::string& name, engine::CommandValue& value) {
  std::lock_guard lock(mutex_);
  if (name == "expression_group" || name == "mood") {
    const auto* group = std::get_if<std::string>(&value);
    if (group == nullptr) return;
    requested_group_ = *group;
    group_requested_ = true;
  } else if (name == "expression_magnitude") {
    const double* magnitude = std::get_if<double>(&value);
    if (magnitude == nullptr || !std::isfinite(*magnitude) || *magnitude < 0.0) {
      PAV_LOG(Warning) << "ExpressionGenerator: Ignoring expression magnitude "
                       << (magnitude != nullptr ? std::to_string(*magnitude)
                                                : std::string("that is not a number"))
                       << " (a finite number of at least 0 is needed).";
      return;
    }
    expression_magnitude_ = *magnitude;
  } else if (name == "get_expression_group" || name == "get_mood") {
    value = current_group_;
  } else if (name == "get_expression_groups" || name == "get_moods") {
    answer_groups(value);
  } else if (name == "get_expression_magnitude") {
    value = expression_magnitude_;
  } else if (name == "get_phrase_stress") {
    value = published_stress_.load();
  }
}

void ExpressionGenerator::answer_groups(engine::CommandValue& value) const {
  std::vector<std::string> names;
  for (const data::ExpressionGroup* group : library_->root()->subgroups()) {
    if (is_mood_name(group->name())) names.push_back(group->name());
  }
  if (!names.empty()) value = std::move(names);
}

void ExpressionGenerator::drop_frame() { write_dropped_frames(); }

void ExpressionGenerator::process_frame() {
  const engine::Frame& pause = input_frame(0);
  const bool pause_connected = inputs()[0]->has_live_peer();
  const bool speech = !pause_connected || pause.values.empty() || pause.values[0] >= 0.5f;
  if (speech) update_statistics(input_frame(1).values[0], input_frame(2).values[0]);
  if (frame_counter_ >= segment_length_) plan();

  const auto size = static_cast<std::size_t>(settings_.max_buffer_size);
  for (std::size_t j = 0; j < muscles_.size(); ++j) {
    const double value = rows_[j * size + static_cast<std::size_t>(frame_counter_)];
    const Muscle& muscle = *muscles_[j];
    output_[j] = std::isfinite(value) ? static_cast<float>(std::clamp(value, muscle.min(), muscle.max())) : 0.0f;
  }
  ++frame_counter_;
  write_output(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

void ExpressionGenerator::update_statistics(double e, double p) {
  if (!std::isfinite(e) || !std::isfinite(p) || std::abs(e) > kLargestInput || std::abs(p) > kLargestInput) {
    if (!reported_input_) {
      PAV_LOG(Warning) << "ExpressionGenerator: energy or pitch out of range; such frames are left out.";
      reported_input_ = true;
    }
    return;
  }
  energy_history_.insert(&e, 1, 1);
  pitch_history_.insert(&p, 1, 1);
  const auto k = static_cast<double>(frames_seen_);
  if (frames_seen_ == 0) {
    pitch_long_mean_ = pitch_short_mean_ = p;
    energy_short_mean_ = energy_mean_ = e;
    energy_square_mean_ = e * e;
  } else {
    const int l = settings_.long_window;
    const int s = settings_.short_window;
    pitch_long_mean_ += (p - *pitch_history_.at(l)) / l;
    pitch_short_mean_ += (p - *pitch_history_.at(s)) / s;
    energy_short_mean_ += (e - *energy_history_.at(s)) / s;
    energy_mean_ = e / (k + 1.0) + k / (k + 1.0) * energy_mean_;
    energy_square_mean_ = e * e / (k + 1.0) + k / (k + 1.0) * energy_square_mean_;
  }
  ++frames_seen_;
}

void ExpressionGenerator::plan() {
  const double variance = energy_square_mean_ - energy_mean_ * energy_mean_;
  double stress = variance > 0.0 ? energy_short_mean_ / (energy_mean_ + 1e-16) : 0.0;
  if (!std::isfinite(stress)) stress = 0.0;
  phrase_stress_ = stress;
  const double level = std::max(std::min(scale_->expression_magnitude_max, scale_->expression_magnitude * stress),
                                scale_->expression_magnitude_min);

  double magnitude = 0.0;
  bool requested = false;
  {
    std::lock_guard lock(mutex_);
    magnitude = expression_magnitude_;
    if (group_requested_) {
      std::swap(requested_group_, applying_group_);
      group_requested_ = false;
      requested = true;
    }
  }
  if (requested) {
    select_group(applying_group_);
    std::lock_guard lock(mutex_);
    std::swap(current_group_, applying_group_);
  }

  if (pitch_short_mean_ == pitch_long_mean_) {
    above_pitch_ = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
  } else {
    above_pitch_ = pitch_short_mean_ > pitch_long_mean_;
  }
  published_stress_.store((above_pitch_ ? 1.0 : -1.0) * phrase_stress_);

  const std::vector<int>& list = above_pitch_ ? high_ : low_;
  current_expression_ = -1;
  if (!list.empty()) {
    const auto pick = std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random_);
    current_expression_ = list[pick];
  } else if (!reported_empty_) {
    PAV_LOG(Warning) << "ExpressionGenerator: the current mood has no expressions; the face relaxes.";
    reported_empty_ = true;
  }
  const double factor = level * magnitude;
  const std::size_t count = muscles_.size();
  for (std::size_t j = 0; j < count; ++j) {
    const double coordinate =
        current_expression_ < 0 ? 0.0 : expression_targets_[static_cast<std::size_t>(current_expression_) * count + j];
    const double target = coordinate * factor;
    targets_[j] = std::isfinite(target) ? std::clamp(target, muscles_[j]->min(), muscles_[j]->max()) : 0.0;
  }

  const int n_plateau = std::uniform_int_distribution<int>(settings_.min_plateau, settings_.max_plateau)(random_);
  int n_transition = 4;
  for (std::size_t j = 0; j < count; ++j) {
    n_transition = std::max(n_transition, muscles_[j]->frames_for(targets_[j] - muscles_[j]->current_value(), false));
  }
  n_transition = std::min(n_transition, settings_.max_buffer_size - n_plateau);
  segment_length_ = n_transition + n_plateau;
  for (std::size_t j = 0; j < count; ++j) plan_muscle(j, targets_[j], n_transition, n_plateau);
  frame_counter_ = 0;
}

void ExpressionGenerator::plan_muscle(std::size_t j, double target, int n_transition, int n_plateau) {
  Muscle& muscle = *muscles_[j];
  const auto size = static_cast<std::size_t>(settings_.max_buffer_size);
  std::span<double> row(rows_.data() + j * size, size);
  const auto frames = static_cast<std::size_t>(n_transition + n_plateau);
  try {
    muscle.plan_transition(target, n_transition, n_plateau, row);
    const bool finite = std::all_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(frames),
                                    [](double v) { return std::isfinite(v); });
    if (finite && std::isfinite(muscle.current_value()) && std::isfinite(muscle.current_gradient())) return;
    PAV_LOG(Warning) << "ExpressionGenerator: the plan for muscle " << muscle.name()
                     << " is not finite; it eases to its target instead.";
  } catch (const std::exception& e) {
    PAV_LOG(Warning) << "ExpressionGenerator: planning muscle " << muscle.name() << " failed (" << e.what()
                     << "); it eases to its target instead.";
  }
  // A plain ease from the current state to the target, then a hold.
  double start = muscle.current_value();
  double slope = muscle.current_gradient();
  if (!std::isfinite(start)) start = 0.0;
  if (!std::isfinite(slope)) slope = 0.0;
  const behaviour::CubicSegment ease = behaviour::cubic_coefficients(start, target, slope, 0.0, n_transition);
  for (int t = 0; t < n_transition; ++t) row[static_cast<std::size_t>(t)] = ease.at(t);
  std::fill(row.begin() + n_transition, row.begin() + static_cast<std::ptrdiff_t>(frames), target);
  muscle.set_state(target, 0.0);
}

void ExpressionGenerator::reset() {
  energy_history_.reset();
  pitch_history_.reset();
  frames_seen_ = 0;
  pitch_long_mean_ = pitch_short_mean_ = energy_short_mean_ = energy_mean_ = energy_square_mean_ = 0.0;
  segment_length_ = 0;
  frame_counter_ = 0;
  engine::Filter::reset();
}

}  // namespace pavilion::filters
