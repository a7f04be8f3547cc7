// The player's timing: the jitter buffer, lost, late and duplicate packets,
// starvation, restarted senders, and the amounts each advance hands out.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "data/circular_time_series.h"
#include "transport/player.h"
#include "support/player_checks.h"
#include "support/log_capture.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

using transport::Player;
using transport::PlayerBuffering;

// Feeds packets with chosen frame indices into a player, advances it by host time and compares the
// audio, user data, motion and counters that come out. take_packet places frames by index and
// fills the gaps between them, while advance hands out the span asked for, padded where nothing is
// buffered. How much has been received decides when playback starts, and how far the requests
// outrun what was played decides when it starts over. The audio of a frame has one constant level
// taken from its content number, so a misplaced frame shows in a plain comparison.
std::vector<float> level(std::int64_t n, std::size_t samples = 160) {
  return std::vector<float>(samples, TestSender::audioLevel(n));
}
// One 10 ms frame at 16 kHz is 160 samples; silence in float audio is zero.
const std::vector<float> kSilentFrame(160, 0.0f);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The threshold is strict: ten packets make exactly 100 ms and playback still waits, the eleventh
// makes 110 ms and it starts with frame 0. Steps taken while waiting use up no audio, which is why
// playedMs is 10 and not 110 at the end.
TEST(Player, StartsPlayingOnceMoreThanTheJitterBufferHasArrived) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 100, .input_buffer_sec = 0.3});
  for (std::uint32_t n = 0; n < 10; ++n) {
    player.take_packet(sender.packet(n));
    // The full step is returned even while buffering; a return of 0 is kept for the advance that
    // starts over after starvation.
    EXPECT_EQ(player.advance(10.0), 10.0);
    EXPECT_FALSE(player.started()) << "after packet " << n;
    // While buffering, the step's audio is silence.
    EXPECT_EQ(floatAudio(player), kSilentFrame);
  }
  player.take_packet(sender.packet(10));
  EXPECT_EQ(player.advance(10.0), 10.0);
  EXPECT_TRUE(player.started());
  EXPECT_EQ(floatAudio(player), level(0));
  EXPECT_DOUBLE_EQ(player.playedMs(), 10.0);
  EXPECT_DOUBLE_EQ(player.receivedMs(), 110.0);
}

TEST(Player, JitterBufferIsAtMostHalfTheInputBuffer) {
  struct Case {
    double jitterMs, bufferSec, expectedJitterMs, expectedBufferSec;
  };
  // The buffer length is settled first: zero, negative or NaN gives 0.3 s, and 1e9 is cut to 5 s.
  // The jitter then falls back to 100 ms for NaN, rises to 0 when negative, and is capped at half
  // the buffer: 0.1 s allows 50 ms and 0.3 s allows 150 ms.
  const Case cases[] = {
      {100, 0.3, 100, 0.3},  {100, 0.1, 50, 0.1},    {-5, 0.3, 0, 0.3},
      {kNaN, 0.3, 100, 0.3},  {100, 0.0, 100, 0.3},   {100, -1, 100, 0.3},
      {100, 1e9, 100, 5.0},  {1e9, 0.3, 150, 0.3},   {100, kNaN, 100, 0.3},
  };
  TestSender sender;
  for (const Case& c : cases) {
    transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = c.jitterMs, .input_buffer_sec = c.bufferSec});
    EXPECT_DOUBLE_EQ(player.jitter_buffer_ms(), c.expectedJitterMs) << c.jitterMs << " ms, " << c.bufferSec << " s";
    EXPECT_DOUBLE_EQ(player.input_buffer_sec(), c.expectedBufferSec) << c.jitterMs << " ms, " << c.bufferSec << " s";
  }
}

TEST(Player, FillsLostPacketsWithSilenceAndInterpolatedMotion) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 20, .input_buffer_sec = 0.3});
  CapturedLog log;
  // The gap is noticed when packet 4 arrives: frames 2 and 3 are filled in at once, so three
  // packets make five frames, or 50 ms received.
  for (std::uint32_t n : {0u, 1u, 4u}) player.take_packet(sender.packet(n));
  EXPECT_NE(log.finish().find("[DERIR::Player] : lost packets detected: 2"), std::string::npos) << log.finish();
  EXPECT_DOUBLE_EQ(player.receivedMs(), 50.0);
  EXPECT_EQ(player.counters().lostFrames, 2u);

  const std::vector<std::vector<float>> expectedAudio{level(0), level(1), kSilentFrame, kSilentFrame, level(4)};
  const float v1 = TestSender::motionValue(1, 1), v4 = TestSender::motionValue(4, 1);
  // The motion runs one frame ahead of the audio of the same step. Steps 0 to 3 end on frames 1 to
  // 4, with frames 2 and 3 at one and two thirds of the way from v1 to v4; step 4 ends past the
  // last frame and holds v4.
  const std::vector<double> expectedMotion{v1, v1 + (v4 - v1) / 3.0, v1 + 2.0 * (v4 - v1) / 3.0, v4, v4};
  for (std::size_t step = 0; step < expectedAudio.size(); ++step) {
    player.advance(10.0);
    EXPECT_EQ(floatAudio(player), expectedAudio[step]) << "step " << step;
    // The motion is positioned at the end of the step: frame step + 1.
    EXPECT_NEAR(motionAt(player, 1), expectedMotion[step], 1e-6) << "step " << step;
  }
}

TEST(Player, DropsLateAndDuplicatePackets) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  CapturedLog log;
  std::vector<std::vector<float>> played;
  for (std::uint32_t n : {0u, 2u}) player.take_packet(sender.packet(n));
  // Frames 0 and 1 (filled in) play before 1 arrives: it is late.
  for (int step = 0; step < 2; ++step) {
    player.advance(10.0);
    played.push_back(floatAudio(player));
  }
  // Packet 1 is late because its filler has already played, packet 2 is a duplicate of a frame
  // still buffered, and only packet 3 is new. That makes three packets taken: 0, 2 and 3.
  for (std::uint32_t n : {1u, 2u, 3u}) player.take_packet(sender.packet(n));
  EXPECT_NE(log.finish().find("[DERIR::Player] : out-of-order packet received, discarding it."), std::string::npos);
  const transport::PlayerCounters counters = player.counters();
  EXPECT_EQ(counters.late, 1u);
  EXPECT_EQ(counters.recovered, 0u);
  EXPECT_EQ(counters.duplicates, 1u);
  EXPECT_EQ(counters.packetsTaken, 3u);
  EXPECT_DOUBLE_EQ(player.receivedMs(), 40.0);
  {
    // The motion series is read under the player's lock, and the inner block gives the lock back
    // before the next advance.
    std::lock_guard lock(player.motionLock());
    // Frames 0 to 3, the filler for frame 1 included; the two dropped packets append nothing.
    EXPECT_EQ(player.motion()->appended(), 4);
  }
  for (int step = 0; step < 2; ++step) {
    player.advance(10.0);
    played.push_back(floatAudio(player));
  }
  const std::vector<std::vector<float>> expected{level(0), kSilentFrame, level(2), level(3)};
  EXPECT_EQ(played, expected);
}

TEST(Player, StarvedPlayerStartsOverAndBuffersAgain) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 20, .input_buffer_sec = 0.3});
  for (std::uint32_t n = 0; n < 5; ++n) player.take_packet(sender.packet(n));
  int advances = 0;
  double returned = 10.0;
  // The limit of 100 ends the loop should the player never report starving.
  while (returned != 0.0 && advances < 100) {
    returned = player.advance(10.0);
    ++advances;
    // Every advance hands out the step's audio, starved or not.
    EXPECT_EQ(player.output().audio.size(), 160 * sizeof(float));
  }
  // 50 ms played; the advance after requested − played passed 200 ms starts over.
  EXPECT_EQ(advances, 27);
  EXPECT_FALSE(player.started());
  EXPECT_DOUBLE_EQ(player.receivedMs(), 0.0);

  // The stream goes on; playback resumes once the jitter buffer is full again.
  for (std::uint32_t n = 5; n < 7; ++n) {
    // Packets 5 and 6 make 20 ms, which does not exceed the jitter buffer; packet 7 makes 30 ms
    // and playback resumes.
    player.take_packet(sender.packet(n));
    player.advance(10.0);
    EXPECT_FALSE(player.started());
    EXPECT_EQ(floatAudio(player), kSilentFrame);
  }
  player.take_packet(sender.packet(7));
  player.advance(10.0);
  EXPECT_TRUE(player.started());
  // Playback resumes with the first packet taken since starting over, with no filler for the
  // frames before it.
  EXPECT_EQ(floatAudio(player), level(5));
}

TEST(Player, HandsOutUserDataByWholeFramesCarryingTheFraction) {
  TestSender sender({.userData = true, .user_data_length = 4});
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  for (std::uint32_t n = 0; n < 10; ++n) player.take_packet(sender.packet(n));
  // 25 ms is two and a half frames: two are handed out and the half is carried. The next 25 ms
  // brings the total to five whole frames, so three come out.
  player.advance(25.0);
  EXPECT_EQ(player.output().userDataFrames(), 2u);
  EXPECT_EQ(std::string(player.output().userData.begin(), player.output().userData.end()),
            sender.userDataFrame(0) + sender.userDataFrame(1));
  player.advance(25.0);
  EXPECT_EQ(player.output().userDataFrames(), 3u);
  EXPECT_EQ(std::string(player.output().userData.begin(), player.output().userData.end()),
            sender.userDataFrame(2) + sender.userDataFrame(3) + sender.userDataFrame(4));
}

TEST(Player, RepeatsTheLastUserDataFrameWhenItRunsShort) {
  TestSender sender({.userData = true, .user_data_length = 3});
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  // Before anything arrives the frames are zeros.
  player.advance(20.0);
  // Two frames of three bytes each.
  EXPECT_EQ(std::string(player.output().userData.begin(), player.output().userData.end()), std::string(6, '\0'));
  player.take_packet(sender.packet(0));
  player.take_packet(sender.packet(2));  // frame 1 lost: frame 0 repeated in its place
  // Four frames are due but only three are buffered: frame 0, its repeat for the lost frame 1, and
  // frame 2. The fourth repeats frame 2. The 20 ms asked for earlier do not count against them, as
  // playback had not started.
  player.advance(40.0);
  EXPECT_EQ(std::string(player.output().userData.begin(), player.output().userData.end()),
            sender.userDataFrame(0) + sender.userDataFrame(0) + sender.userDataFrame(2) + sender.userDataFrame(2));
}

TEST(Player, UnsignedEightBitAudioIsPaddedWithSilence127) {
  TestSender sender({.sampleType = 0});
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 10, .input_buffer_sec = 0.3});
  player.advance(10.0);
  EXPECT_EQ(player.output().audio, std::vector<std::uint8_t>(160, 127));  // buffering
  player.take_packet(sender.packet(0));
  player.take_packet(sender.packet(2));
  // Maps −1 to 1 onto 0 to 255 and cuts off the fraction. A level of 0 gives 127.5, hence 127,
  // which is why silence here is 127 and not 0.
  const std::uint8_t frame0 = static_cast<std::uint8_t>((TestSender::audioLevel(0) + 1.0) * 0.5 * 255.0);
  player.advance(10.0);
  EXPECT_EQ(player.output().audio, std::vector<std::uint8_t>(160, frame0));
  player.advance(10.0);
  EXPECT_EQ(player.output().audio, std::vector<std::uint8_t>(160, 127));  // lost frame 1
  // Frame 2 is all that is left, 10 ms for a 20 ms step, so the second 160 bytes are padding.
  player.advance(20.0);
  std::vector<std::uint8_t> shortOfData(320, 127);  // frame 2, then nothing buffered
  std::fill(shortOfData.begin(), shortOfData.begin() + 160,
            static_cast<std::uint8_t>((TestSender::audioLevel(2) + 1.0) * 0.5 * 255.0));
  EXPECT_EQ(player.output().audio, shortOfData);
}

// Audio that arrives after its time was covered by silence is cut rather than played late, so the
// stream stays in step with the host's clock.
TEST(Player, TrimsAudioWhoseTimeHasBeenPlayed) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  player.take_packet(sender.packet(0));
  player.advance(10.0);
  EXPECT_EQ(floatAudio(player), level(0));
  player.advance(15.0);  // nothing buffered: 240 samples of silence
  EXPECT_EQ(floatAudio(player), std::vector<float>(240, 0.0f));
  // 400 samples are out: frame 1 is wholly past, frame 2's last 80 are due.
  player.take_packet(sender.packet(1));
  player.take_packet(sender.packet(2));
  player.take_packet(sender.packet(3));
  player.advance(15.0);
  // Frame 2 covers samples 320 to 479, so 80 remain after sample 400. With the 160 of frame 3 they
  // make the 240 samples of a 15 ms step.
  std::vector<float> expected = level(2, 80);
  const std::vector<float> frame3 = level(3, 160);
  expected.insert(expected.end(), frame3.begin(), frame3.end());
  EXPECT_EQ(floatAudio(player), expected);
}

TEST(Player, HandsOutExactlyTheHostsAudioOverManySteps) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 50, .input_buffer_sec = 0.3});
  // At 16 kHz a step is 266.672 samples, so steps must alternate between 266 and 267 and carry the
  // fraction. Dropping it each time would lose 2016 samples over the 3000 steps.
  constexpr double kStep = 16.667;
  std::size_t samples = 0;
  std::uint32_t sent = 0;
  for (int step = 1; step <= 3000; ++step) {
    while (sent * 10.0 < step * kStep + 60.0) player.take_packet(sender.packet(sent++));
    // Packets are kept at least 60 ms ahead of the end of the step, more than the 50 ms jitter
    // buffer. Eight packets, 80 ms, are in before the first advance, so playback starts there and
    // no step is padded.
    player.advance(kStep);
    const std::size_t now = floatAudio(player).size();
    EXPECT_TRUE(now == 266 || now == 267) << now;
    samples += now;
  }
  EXPECT_EQ(samples, 800016u);  // 3000 × 16.667 ms at 16 kHz
  EXPECT_TRUE(player.started());
  EXPECT_EQ(player.counters().lostFrames, 0u);
}

TEST(Player, FollowsASenderWhoseEngineRestarted) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 50, .input_buffer_sec = 0.3});
  std::int64_t content = 0;
  {
    CapturedLog log;
    // 100 packets, then the sender's engine starts again at 0: the content
    // goes on, the numbering starts over.
    for (std::uint32_t round = 0; round < 2; ++round) {
      for (std::uint32_t n = 0; n < 100; ++n) {
        // The index restarts with each round while the content number runs on to 199, so the audio
        // tells which round a frame came from.
        player.take_packet(sender.packet(n, content++));
        // The buffered 50 ms have to carry playback over the packets held back until the new
        // numbering is confirmed.
        ASSERT_NE(player.advance(10.0), 0.0) << "starved at " << n << " of round " << round;
      }
    }
    EXPECT_NE(log.finish().find("Player: Engine reset detected"), std::string::npos) << log.finish();
  }
  EXPECT_EQ(player.counters().renumbered, 1u);
  // The two packets that confirmed the new numbering are played as lost.
  EXPECT_EQ(player.counters().lostFrames, 2u);
  // All 200 frames count as received, the two filled in as lost included.
  EXPECT_DOUBLE_EQ(player.receivedMs(), 2000.0);
  // Playing on reaches the restarted stream's content.
  std::vector<float> last;
  // 150 steps run well past the buffered audio into silence, so only frames that are not silent
  // are remembered; the last of them must be the last packet sent.
  for (int k = 0; k < 150; ++k) {
    player.advance(10.0);
    if (floatAudio(player) != kSilentFrame) last = floatAudio(player);
  }
  EXPECT_EQ(last, level(199));
}

TEST(Player, IgnoresAStrayFrameIndex) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  for (std::uint32_t n = 0; n < 5; ++n) player.take_packet(sender.packet(n));
  // The strays carry content 99, which none of the ten expected frames has, so playing either
  // would show. The jump to the largest 32-bit index must not open a gap, as the zero lostFrames
  // below confirms.
  player.take_packet(sender.packet(0xffffffffu, 99));
  player.take_packet(sender.packet(0, 99));
  for (std::uint32_t n = 5; n < 10; ++n) player.take_packet(sender.packet(n));
  EXPECT_EQ(player.counters().packetsTaken, 10u);
  EXPECT_EQ(player.counters().unconfirmed, 1u);
  EXPECT_EQ(player.counters().late, 1u);
  EXPECT_EQ(player.counters().lostFrames, 0u);
  for (std::int64_t n = 0; n < 10; ++n) {
    player.advance(10.0);
    EXPECT_EQ(floatAudio(player), level(n));
  }
}

TEST(Player, ResetEmptiesTheBuffersAndKeepsTheOutput) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  for (std::uint32_t n = 0; n < 5; ++n) player.take_packet(sender.packet(n));
  player.advance(10.0);
  player.reset();
  // The reset clears the buffers and the timeline, but the last step's audio stays readable until
  // the next advance.
  EXPECT_EQ(floatAudio(player), level(0));
  EXPECT_FALSE(player.started());
  EXPECT_DOUBLE_EQ(player.receivedMs(), 0.0);
  // The first packet after a reset sets a new start: frame 40 plays at once, with no filler for
  // the skipped 5 to 39.
  player.take_packet(sender.packet(40));
  player.advance(10.0);
  EXPECT_EQ(floatAudio(player), level(40));
}

TEST(Player, MotionOnlyStreamWithoutJitterBufferPlaysTheNewestFrame) {
  TestSender sender({.audio = false});
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  for (std::uint32_t n = 0; n < 6; ++n) player.take_packet(sender.packet(n));
  player.advance(10.0);
  // With no audio to keep continuous, one 10 ms advance goes to the end of all that arrived, 6 ×
  // 10 ms. Frame 5 lies at 50 ms and is the newest, so its value holds at 60 ms.
  EXPECT_DOUBLE_EQ(player.playbackTimeMs(), 60.0);
  EXPECT_NEAR(motionAt(player, 0), TestSender::motionValue(5, 0), 1e-6);
  EXPECT_TRUE(player.output().audio.empty());
}

}  // namespace
}  // namespace pavilion::test
