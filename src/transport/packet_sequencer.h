#pragma once
// Places the frame index of each incoming packet on a player's timeline:
// position 0 is the first packet taken after construction or reset, and
// every later frame index maps to a position by its distance from the last
// packet taken, so that lost packets leave gaps the player fills.
//
// Packets arrive from the network lost, late, twice or from a sender whose
// engine started again at 0:
// - the index of the last packet taken again: a duplicate, dropped;
// - an index below it, at most `maxGap` behind: late, dropped;
// - an index at most `maxGap` + 1 ahead: taken, the indexes skipped are
//   lost frames;
// - an index further away in either direction (a restarted sender, a jump,
//   a corrupted index such as 2^32 − 1) is not trusted alone: it is dropped,
//   and only when `confirmations` consecutive indexes from it have arrived
//   with no ordinary packet in between does the timeline follow the new
//   numbering, continuing right after the last position (the packets of
//   the confirmation but the last count as lost frames). A single stray
//   index therefore never disturbs the stream, and a bounded gap is never
//   exceeded.
//
// Not thread-safe: the player calls it under its packet lock.

#include <cstdint>

namespace pavilion::transport {

class PacketSequencer {
 public:
  enum class Verdict { Take, Duplicate, Late, Unconfirmed };

  struct Placement {
    Verdict verdict = Verdict::Take;
    // Position of the packet on the timeline (Take only).
    std::int64_t position = 0;
    // Frames skipped right before it (Take only).
    std::int64_t lost = 0;
    // The timeline has just followed a new numbering.
    bool followed = false;
  };

  // max_gap: the most lost frames filled in at once; confirmations: at
  // least 1.
  PacketSequencer(std::int64_t maxGap, int confirmations);

  Placement place(std::uint32_t frameIndex);
  // Forgets every packet: the next one is taken at position 0.
  void reset();

  bool anyTaken() const { return taken_; }
  // Frame index and position of the last packet taken (-1 before any).
  std::int64_t lastIndex() const { return taken_ ? lastIndex_ : -1; }
  std::int64_t lastPosition() const { return taken_ ? lastPosition_ : -1; }

 private:
  Placement take(std::int64_t index, std::int64_t lost);

  std::int64_t maxGap_;
  int confirmations_;
  bool taken_ = false;
  std::int64_t lastIndex_ = 0;
  std::int64_t lastPosition_ = 0;
  // The run of consecutive far indexes seen since the last packet taken.
  std::int64_t runNext_ = -1;
  int runLength_ = 0;
};

}  // namespace pavilion::transport
