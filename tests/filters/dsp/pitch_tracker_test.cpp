// The pitch tracker on synthetic voiced signals of known f0, its derived
// sizes, and its Viterbi search against an exhaustive one.
#include "filters/dsp/pitch_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/voiced_signal.h"

namespace pavilion::filters::dsp {
namespace {

TEST(PitchSettings, DerivesTheDefaultSizes) {
  const PitchSettings s;
  EXPECT_TRUE(s.problem().empty()) << s.problem();
  EXPECT_EQ(s.frameLength(), 100);
  EXPECT_EQ(s.hopLength(), 40);
  EXPECT_EQ(s.hopRemainderMillionths(), 0);
  EXPECT_EQ(s.firstLag(), 8);
  EXPECT_EQ(s.lastLag(), 82);
  // The expected value is about 2.5e-6, so the 1e-18 tolerance is far below it and still demands
  // agreement to about twelve digits.
  EXPECT_NEAR(s.jumpFactor(), std::log(1.005) * std::log(1.005) * 0.1, 1e-18);
  const PitchTracker tracker(s);
  ASSERT_EQ(tracker.grid().size(), 417);
  EXPECT_NEAR(tracker.grid().pitch(0), 400.0, 1e-9);
  // Over 416 steps of ratio 1.005 down from 400 Hz the pitch reaches 400 / 1.005^416, about 50.2
  // Hz, which is why the grid has 417 entries.
  EXPECT_NEAR(tracker.grid().pitch(416), 50.2, 0.1);
}

// Each analysis frame's pitch, decided `max_latency` frames later.
struct Track {
  std::vector<std::int64_t> frames;
  std::vector<double> pitches;
};

// Feeds the audio in blocks of 160 samples; a shorter remainder at the end is left out. A push
// that returns false has no decision to read yet, so it adds nothing, and frames[i] and pitches[i]
// stay in step. The frame number comes from the tracker, not from the block count, because
// decisions lag behind the input.
Track track(const std::vector<double>& audio, const PitchSettings& settings = {}) {
  PitchTracker tracker(settings);
  Track out;
  for (std::size_t at = 0; at + 160 <= audio.size(); at += 160) {
    if (!tracker.push(std::span<const double>(audio.data() + at, 160))) continue;
    out.frames.push_back(tracker.decidedFrame());
    out.pitches.push_back(tracker.pitch());
  }
  return out;
}

struct Accuracy {
  double gross = 0;   // share of frames more than 20 % off
  double median = 0;  // median relative error
  std::size_t frames = 0;
};

// Frame t correlates downsampled samples t S … t S + L + lag: its pitch is
// that of the middle of that span.
Accuracy accuracy(const Track& result, const test::F0Contour& contour, double seconds) {
  // These are default settings, so the result must come from track() run with the defaults as
  // well; otherwise frame numbers would turn into the wrong times.
  const PitchSettings s;
  const double rate = s.operatingSampleFrequency;
  std::vector<double> errors;
  std::size_t gross = 0;
  for (std::size_t i = 0; i < result.frames.size(); ++i) {
    const auto t = static_cast<double>(result.frames[i]);
    if (t < 5) continue;  // the signal's mean square (the ballast) is still settling
    const double start = t * s.hopLength() / rate;
    // The middle of the span depends on the lag, which itself depends on the pitch being looked
    // up. The contour is therefore read first at the middle of the frame without a lag, and that
    // guess supplies the lag for the final position. For frame 10, with a hop of 40 and a length
    // of 100, a lag of 40 samples puts the middle at 400 + (100 + 40) / 2 = 470.
    const double guess = contour.at(start + s.frameLength() / rate / 2);
    const double middle = start + (s.frameLength() + rate / guess) / rate / 2;
    // Leaves out frames whose span at the longest lag would run past the end of the signal: 100 +
    // 82 = 182 samples from the start of the frame.
    if (start + (s.frameLength() + s.lastLag()) / rate > seconds) continue;
    const double expected = contour.at(middle);
    const double error = std::abs(result.pitches[i] - expected) / expected;
    errors.push_back(error);
    if (error > 0.2) ++gross;
  }
  Accuracy a;
  a.frames = errors.size();
  // With no errors collected, both rates stay 0 and would pass an upper limit, so callers must
  // check the frame count too.
  if (errors.empty()) return a;
  // Puts just the middle element in its sorted place, which is all the median needs. For an even
  // count this is the upper of the two middle values: of 4 errors, the third smallest.
  std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
  a.median = errors[errors.size() / 2];
  a.gross = static_cast<double>(gross) / static_cast<double>(errors.size());
  return a;
}

// The exhaustive search: every state against every predecessor, the
// smallest predecessor on ties.
struct ExhaustiveViterbi {
  // Zero starting costs favour no state in the first frame. There must be at least one state,
  // since add() reads previous[0] unconditionally.
  ExhaustiveViterbi(int states, double jump) : previous(states, 0.0), back(states), jump(jump) {}
  void add(const std::vector<double>& local) {
    const int k = static_cast<int>(previous.size());
    std::vector<double> current(k);
    for (int j = 0; j < k; ++j) {
      // State 0 is the first candidate, at distance j; the strict comparison below then lets a
      // later predecessor win only if it is cheaper. With previous costs {0, 0.5} and a jump of
      // 0.001, state 1 is reached from state 0 for 0.001 and not from itself for 0.5, so back[1]
      // is 0.
      double best = previous[0] + jump * j * j;
      back[j] = 0;
      for (int i = 1; i < k; ++i) {
        const double cost = previous[i] + jump * double(j - i) * double(j - i);
        if (cost < best) {
          best = cost;
          back[j] = i;
        }
      }
      current[j] = best + local[j];
    }
    // Subtracting the lowest cost keeps the totals from growing with the number of frames. It
    // shifts all states alike, so later choices are unaffected, and the costs can be compared
    // directly with those of the fast search.
    const double lowest = *std::min_element(current.begin(), current.end());
    for (double& c : current) c -= lowest;
    previous = current;
    // back is overwritten by the next add(), so a copy is kept. history[f][j] is the state in
    // frame f - 1 from which state j in frame f was reached.
    history.push_back(back);
  }
  std::vector<double> previous;
  std::vector<std::int32_t> back;
  std::vector<std::vector<std::int32_t>> history;
  double jump;
};

TEST(PitchViterbi, MatchesTheExhaustiveSearchAndDecidesLatencyFramesLate) {
  constexpr int kStates = 417;
  constexpr int kLatency = 4;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // Costs as the tracker makes them, strong jumps (so predecessors spread),
  // and flat frames (all costs equal: ties everywhere).
  for (const double jump : {PitchSettings{}.jumpFactor(), 1e-3}) {
    PitchViterbi fast(kStates, jump, kLatency);
    ExhaustiveViterbi slow(kStates, jump);
    for (int frame = 0; frame < 40; ++frame) {
      std::vector<double> local(kStates, 1.0);
      if (frame % 7 != 3)
        for (double& c : local) c = 0.2 + uniform(random);
      const bool decided = fast.add(local.data());
      slow.add(local);
      // Back pointers must match exactly, ties included, while the costs may differ by rounding.
      ASSERT_EQ(fast.backPointers(), slow.back) << "frame " << frame;
      for (int j = 0; j < kStates; ++j) ASSERT_NEAR(fast.costs()[j], slow.previous[j], 1e-12);
      ASSERT_EQ(decided, frame >= kLatency);
      if (!decided) continue;
      // min_element returns the first minimum, so a tie between final states also goes to the
      // smallest index.
      int state = static_cast<int>(std::min_element(slow.previous.begin(), slow.previous.end()) -
                                   slow.previous.begin());
      // Each step moves one frame back, starting with the newest back pointers. At frame 4, four
      // steps lead to the state of frame 0, which is the first decision.
      for (int back = 0; back < kLatency; ++back)
        state = slow.history[slow.history.size() - 1 - back][state];
      EXPECT_EQ(fast.decision(), state) << "frame " << frame;
    }
  }
}

TEST(PitchViterbi, WithoutLatencyDecidesEachFrameFromItsOwnBestState) {
  PitchViterbi viterbi(5, 0.01, 0);
  const double local[] = {0.9, 0.5, 0.1, 0.7, 0.9};
  // With a latency of 0 the very first frame is already decided. Its local costs alone settle the
  // result, and the smallest, 0.1, is at index 2.
  ASSERT_TRUE(viterbi.add(local));
  EXPECT_EQ(viterbi.decision(), 2);
}

struct VoicedCase {
  const char* name;
  test::F0Contour contour;
  double snrDb;
};

TEST(PitchTracker, FollowsTheF0OfVoicedSignals) {
  constexpr double kSeconds = 2.0;
  const VoicedCase cases[] = {
      {"steady 100 Hz", {{{0.0, 100.0}}}, test::kNoNoise},
      {"steady 220 Hz in noise", {{{0.0, 220.0}}}, 10.0},
      {"low glide 60 to 150 Hz", {{{0.0, 60.0}, {2.0, 150.0}}}, test::kNoNoise},
      {"low glide 60 to 150 Hz in noise", {{{0.0, 60.0}, {2.0, 150.0}}}, 10.0},
      {"high glide 380 to 180 Hz", {{{0.0, 380.0}, {2.0, 180.0}}}, test::kNoNoise},
      {"high glide 380 to 180 Hz in noise", {{{0.0, 380.0}, {2.0, 180.0}}}, 10.0},
      {"rise and fall 90-300-90 Hz", {{{0.0, 90.0}, {1.0, 300.0}, {2.0, 90.0}}}, test::kNoNoise},
      {"rise and fall 90-300-90 Hz in noise", {{{0.0, 90.0}, {1.0, 300.0}, {2.0, 90.0}}}, 10.0},
      {"whole range 60 to 380 Hz in noise", {{{0.0, 60.0}, {2.0, 380.0}}}, 10.0},
  };
  unsigned seed = 11;
  for (const auto& c : cases) {
    // Each case gets its own fixed seed, so the noise differs between cases but repeats from run
    // to run.
    const auto audio = test::voicedSignal(c.contour, kSeconds, 16000, c.snrDb, seed++);
    const Accuracy a = accuracy(track(audio), c.contour, kSeconds);
    // Two seconds give 32000 / 160 = 200 blocks, less the frames skipped at the start, the
    // decision delay and the tail. The lower limit also stops an empty result, whose error rates
    // are 0, from passing.
    EXPECT_GT(a.frames, 150u) << c.name;
    EXPECT_LT(a.gross, 0.02) << c.name;
    EXPECT_LT(a.median, 0.01) << c.name;
    std::printf("%-40s gross %.2f %%  median %.3f %%  (%zu frames)\n", c.name, 100 * a.gross,
                100 * a.median, a.frames);
  }
}

}  // namespace
}  // namespace pavilion::filters::dsp
