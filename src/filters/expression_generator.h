#pragma once
// The filter that gives a speaking character facial expressions that follow
// its speech ("rt_exp_gen"). From per-frame energy and pitch it tracks how
// stressed the current phrase is and whether the voice is above or below its
// longer-term pitch; whenever the current expression has played out it picks
// a random expression of the current mood (its "high" or "low" subgroup by
// pitch), scales it by the phrase stress, the character's scale settings and
// the host's expression magnitude, and plans every driven muscle's move and
// plateau (expression_muscle.h).
//
// Resources: "*.exp" (the library; required), "*.ctr" (the rig whose
// muscles are driven; required), "*.scale" (optional), "random_seed.uint"
// (optional; a seeded run repeats exactly).
// Pins: inputs "speech_pause" (1), "energy" (1), "pitch" (1); output
// "motion", one channel per driven muscle, named after it.
// Commands (CommandValue): "expression_group"/"mood" request a group by
// name (a text; applied at the next expression), "expression_magnitude"
// sets the magnitude (a number, finite and at least 0); the queries
// "get_expression_group"/"get_mood" answer the group name (a text),
// "get_expression_groups"/"get_moods" the mood names (a list; nothing when
// the library has none), "get_expression_magnitude" and "get_phrase_stress"
// a number.
// Configuration (root attributes): long_window_frames (600),
// short_window_frames (200), min_plateau_frames (25), max_plateau_frames
// (200), max_buffer_size (1000, the longest expression in frames).
//
// Every value written is finite and within its muscle's limits. Muscles the
// library names but the rig lacks, and muscles too slow to move across their
// range within one expression, are not driven (logged). A planning failure
// falls back to a plain ease to the target (logged), never stopping the
// engine. After construction a step allocates nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/filter.h"
#include "engine/ring_buffer.h"

namespace pavilion::data {
class CharacterScaleSettings;
class ExpressionLibrary;
}  // namespace pavilion::data

namespace pavilion::filters::behaviour {
class PowerTables;
}  // namespace pavilion::filters::behaviour

namespace pavilion::rig {
class TreeNode;
}  // namespace pavilion::rig

namespace pavilion::filters {

class ExpressionGenerator : public engine::Filter {
 public:
  class Muscle;

  explicit ExpressionGenerator(const engine::EngineContext& context, engine::FilterConfiguration document = {});
  ~ExpressionGenerator() override;

  void drop_frame() override;
  void process_frame() override;
  void reset() override;
  void command(const std::string& name, engine::CommandValue& value) override;

  const std::vector<std::unique_ptr<Muscle>>& muscles() const { return muscles_; }
  double phraseStress() const { return phraseStress_; }
  bool abovePitch() const { return abovePitch_; }
  int segmentLength() const { return segmentLength_; }
  // The index of the expression played now (into the library's expressions
  // in tree order), -1 for the neutral face.
  int currentExpression() const { return currentExpression_; }
  // The names of the library's expressions in tree order.
  std::vector<std::string> expressionNames() const;

 private:
  struct Settings {
    int longWindow = 600;
    int shortWindow = 200;
    int minPlateau = 25;
    int maxPlateau = 200;
    int maxBufferSize = 1000;
  };

  bool readSettings();
  bool loadMuscles(const resources::BuildContext& context, const std::vector<std::string>& wanted);
  void tabulateExpressions();
  void readSeed(const resources::BuildContext& context);
  // Fills the high and low lists for a group name; false when no node has
  // that name (nothing changes then).
  bool selectGroup(const std::string& name);
  void update_statistics(double energy, double pitch);
  void plan();
  void planMuscle(std::size_t j, double target, int nTransition, int nPlateau);
  void answerGroups(engine::CommandValue& value) const;

  Settings settings_;
  std::unique_ptr<data::ExpressionLibrary> library_;
  std::unique_ptr<data::CharacterScaleSettings> scale_;
  std::shared_ptr<const behaviour::PowerTables> tables_;
  std::vector<std::unique_ptr<Muscle>> muscles_;
  std::vector<double> rows_;  // muscles x max_buffer_size
  std::vector<double> targets_;
  // Every expression of the library (tree order) as targets of the driven
  // muscles, muscles_.size() values each.
  std::vector<const rig::TreeNode*> expressionNodes_;
  std::vector<double> expressionTargets_;
  std::vector<int> high_;
  std::vector<int> low_;

  std::mutex mutex_;  // guards the four fields below
  std::string requestedGroup_;
  bool groupRequested_ = false;
  std::string currentGroup_ = "default";
  double expressionMagnitude_ = 1.0;
  std::string applyingGroup_;  // engine side: the request being applied

  double phraseStress_ = 0.0;
  // (abovePitch ? 1 : -1) * phrase stress, for the host's query.
  std::atomic<double> publishedStress_{0.0};
  bool abovePitch_ = true;
  engine::RingBuffer<double> energyHistory_{1, 1};
  engine::RingBuffer<double> pitchHistory_{1, 1};
  std::int64_t framesSeen_ = 0;
  double pitchLongMean_ = 0.0;
  double pitchShortMean_ = 0.0;
  double energyShortMean_ = 0.0;
  double energyMean_ = 0.0;
  double energySquareMean_ = 0.0;
  int segmentLength_ = 0;
  int frameCounter_ = 0;
  int currentExpression_ = -1;
  bool reportedInput_ = false;
  bool reportedEmpty_ = false;
  std::mt19937 random_{5489u};
  std::vector<float> output_;
};

}  // namespace pavilion::filters
