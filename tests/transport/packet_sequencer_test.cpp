// Where each frame index lands on the player's timeline.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transport/packet_sequencer.h"

namespace pavilion::transport {
namespace {

using Verdict = PacketSequencer::Verdict;

// One letter per packet: T taken (with its position and lost count), D
// duplicate, L late, U unconfirmed.
std::string run(const std::vector<std::uint32_t>& indexes, std::int64_t maxGap = 30, int confirmations = 3) {
  PacketSequencer sequencer(maxGap, confirmations);
  std::string out;
  for (const std::uint32_t index : indexes) {
    const PacketSequencer::Placement placement = sequencer.place(index);
    switch (placement.verdict) {
      case Verdict::Take:
        out += "T" + std::to_string(placement.position);
        if (placement.lost > 0) out += "-" + std::to_string(placement.lost);
        if (placement.followed) out += "!";
        break;
      case Verdict::Duplicate: out += "D"; break;
      case Verdict::Late: out += "L"; break;
      case Verdict::Unconfirmed: out += "U"; break;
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
      {"late and duplicate", {0, 2, 1, 2, 3}, "T0 T2-1 L D T3 "},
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
  EXPECT_EQ(run({0, 1, 1000, 1001}, 30, 1), "T0 T1 T2! T3 ");
}

TEST(PacketSequencer, ResetStartsTheTimelineAgain) {
  PacketSequencer sequencer(30, 3);
  sequencer.place(10);
  sequencer.place(11);
  EXPECT_EQ(sequencer.lastIndex(), 11);
  EXPECT_EQ(sequencer.lastPosition(), 1);
  sequencer.reset();
  EXPECT_FALSE(sequencer.anyTaken());
  EXPECT_EQ(sequencer.lastIndex(), -1);
  const PacketSequencer::Placement placement = sequencer.place(3);
  EXPECT_EQ(placement.verdict, Verdict::Take);
  EXPECT_EQ(placement.position, 0);
}

}  // namespace
}  // namespace pavilion::transport
