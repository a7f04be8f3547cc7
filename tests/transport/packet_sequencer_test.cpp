// Where each frame index lands on the player's timeline.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transport/packet_sequencer.h"

namespace pavilion::transport {
namespace {

using Verdict = PacketSequencer::Verdict;

// One letter per packet: T taken (with its position and lost count), R
// refill (with its position), D duplicate, L late, U unconfirmed. One
// packet arrives every `spacingMs` of the clock; a new numbering needs 30 ms
// of quiet.
std::string run(const std::vector<std::uint32_t>& indexes, std::int64_t maxGap = 30, int confirmations = 3,
                double spacingMs = 10.0) {
  PacketSequencer sequencer(maxGap, confirmations, 30.0);
  std::string out;
  double nowMs = 0.0;
  for (const std::uint32_t index : indexes) {
    const PacketSequencer::Placement placement = sequencer.place(index, nowMs);
    nowMs += spacingMs;
    switch (placement.verdict) {
      case Verdict::Take:
        out += "T" + std::to_string(placement.position);
        if (placement.lost > 0) out += "-" + std::to_string(placement.lost);
        if (placement.followed) out += "!";
        break;
      case Verdict::Duplicate: out += "D"; break;
      case Verdict::Late: out += "L"; break;
      case Verdict::Unconfirmed: out += "U"; break;
      case Verdict::Refill: out += "R" + std::to_string(placement.position); break;
    }
    out += " ";
  }
  return out;
}

TEST(PacketSequencer, PlacesPacketsOnTheTimeline) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> indexes;
    const char* expected;
  };
  const Case cases[] = {
      {"in order from any start", {7, 8, 9}, "T0 T1 T2 "},
      {"lost 0, 1, 4", {0, 1, 4}, "T0 T1 T4-2 "},
      {"late packet refills its gap, once", {0, 2, 1, 2, 1, 3}, "T0 T2-1 R1 D L T3 "},
      {"refills across a longer gap, in any order", {0, 4, 2, 1, 3, 0, 5}, "T0 T4-3 R2 R1 R3 L T5 "},
      {"refills within the last maxGap positions", {0, 31, 1, 30, 31, 1}, "T0 T31-30 R1 R30 D L "},
      {"largest gap filled", {0, 31}, "T0 T31-30 "},
      {"gap beyond the buffer not trusted alone", {0, 32, 1}, "T0 U T1 "},
      {"stray 2^32 - 1", {5, 4294967295u, 6, 7}, "T0 U T1 T2 "},
      {"jump of millions followed once confirmed", {0, 1, 5000000, 5000001, 5000002, 5000003},
       "T0 T1 U U T4-2! T5 "},
      {"restarted sender followed", {40, 41, 0, 1, 2, 3}, "T0 T1 U U T4-2! T5 "},
      {"restart soon after the start plays on once past the old index", {0, 1, 2, 0, 1, 2, 3}, "T0 T1 T2 L L D T3 "},
      {"an ordinary packet breaks the confirmation", {40, 0, 41, 1, 2, 42}, "T0 U T1 U U T2 "},
      {"late far packets do not confirm each other", {100, 50, 52, 101}, "T0 U U T1 "},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.indexes), c.expected) << c.name;
}

TEST(PacketSequencer, OneConfirmationFollowsAtOnce) {
  EXPECT_EQ(run({0, 1, 1000, 1001}, 30, 1, 40.0), "T0 T1 T2! T3 ");
}

// Far indexes slipped between the packets of a live stream never move it,
// however many arrive; once the old stream has been quiet for the quiet
// time, the run that continues is followed, its packets before the
// confirming one (at most maxGap) counted as lost.
TEST(PacketSequencer, FollowsANewNumberingOnlyOnceTheOldStreamStopped) {
  PacketSequencer sequencer(30, 3, 30.0);
  std::string out;
  std::uint32_t forged = 900000;
  double nowMs = 0.0;
  for (std::uint32_t live = 0; live < 50; ++live, nowMs += 10.0) {
    ASSERT_EQ(sequencer.place(live, nowMs).verdict, Verdict::Take) << live;
    for (int k = 0; k < 5; ++k) ASSERT_EQ(sequencer.place(forged++, nowMs + 5.0).verdict, Verdict::Unconfirmed);
  }
  // The live stream stops at 49 (heard at 490 ms); a burst of the new
  // numbering at 500 ms waits for the quiet time, then follows.
  for (std::uint32_t n = 0; n < 40; ++n)
    EXPECT_EQ(sequencer.place(n, 500.0).verdict, Verdict::Unconfirmed) << n;
  const PacketSequencer::Placement placement = sequencer.place(40, 520.0);
  EXPECT_EQ(placement.verdict, Verdict::Take);
  EXPECT_TRUE(placement.followed);
  EXPECT_EQ(placement.lost, 30);
  EXPECT_EQ(placement.position, 49 + 31);
  EXPECT_EQ(sequencer.place(41, 530.0).position, 49 + 32);
}

TEST(PacketSequencer, ResetStartsTheTimelineAgain) {
  PacketSequencer sequencer(30, 3, 30.0);
  sequencer.place(10, 0.0);
  sequencer.place(11, 10.0);
  EXPECT_EQ(sequencer.lastIndex(), 11);
  EXPECT_EQ(sequencer.lastPosition(), 1);
  sequencer.reset();
  EXPECT_FALSE(sequencer.anyTaken());
  EXPECT_EQ(sequencer.lastIndex(), -1);
  const PacketSequencer::Placement placement = sequencer.place(3, 20.0);
  EXPECT_EQ(placement.verdict, Verdict::Take);
  EXPECT_EQ(placement.position, 0);
}

}  // namespace
}  // namespace pavilion::transport
