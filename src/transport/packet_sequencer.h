#pragma once
// Places the frame index of each incoming packet on a player's timeline:
// position 0 is the first packet taken after construction or reset, and
// every later frame index maps to a position by its distance from the last
// packet taken, so that lost packets leave gaps the player fills.
//
// Packets arrive from the network lost, late, twice or from a sender whose
// engine started again at 0:
// - the index of the last packet taken again: a duplicate, dropped;
// - an index below it, at most `maxGap` behind, whose position was skipped
//   and filled as lost: a refill, which the player plays in its place when
//   that frame has not been played yet (each position is refilled once);
// - any other index below it, at most `maxGap` behind: late, dropped;
// - an index at most `maxGap` + 1 ahead: taken, the indexes skipped are
//   lost frames;
// - an index further away in either direction (a restarted sender, a jump,
//   a corrupted index such as 2^32 − 1, a forged datagram) is not trusted
//   alone: it is dropped, and the timeline follows the new numbering only
//   when at least `confirmations` consecutive indexes from it have arrived
//   with no ordinary packet in between AND the old stream has stopped: no
//   packet of it taken or refilled for `quietMs` on the caller's clock.
//   It then continues right after the last position (the run's packets but
//   the last, at most `maxGap`, count as lost frames). A single stray index
//   or a burst of far indexes slipped between the live stream's packets
//   therefore never disturbs the stream, and a bounded gap is never
//   exceeded.
//
// Not thread-safe: the player calls it under its packet lock.

#include <cstdint>
#include <vector>

namespace pavilion::transport {

class PacketSequencer {
 public:
  enum class Verdict { Take, Duplicate, Late, Unconfirmed, Refill };

  struct Placement {
    Verdict verdict = Verdict::Take;
    // Position of the packet on the timeline (Take and Refill).
    std::int64_t position = 0;
    // Frames skipped right before it (Take only).
    std::int64_t lost = 0;
    // The timeline has just followed a new numbering.
    bool followed = false;
  };

  // maxGap: the most lost frames filled in at once, and how far behind the
  // last packet a refill may land; confirmations: at least 1; quietMs: how
  // long the old stream must have been silent before a new numbering is
  // followed.
  PacketSequencer(std::int64_t maxGap, int confirmations, double quietMs);

  // `nowMs`: the caller's clock (never going back).
  Placement place(std::uint32_t frameIndex, double nowMs);
  // Forgets every packet: the next one is taken at position 0.
  void reset();

  bool anyTaken() const { return taken_; }
  // Frame index and position of the last packet taken (-1 before any).
  std::int64_t lastIndex() const { return taken_ ? lastIndex_ : -1; }
  std::int64_t lastPosition() const { return taken_ ? lastPosition_ : -1; }

 private:
  Placement take(std::int64_t index, std::int64_t lost, double nowMs);
  Placement behind(std::int64_t distance, double nowMs);
  Placement far(std::int64_t index, double nowMs);
  std::vector<bool>::reference arrived(std::int64_t position) {
    return arrived_[static_cast<std::size_t>(position % static_cast<std::int64_t>(arrived_.size()))];
  }

  std::int64_t maxGap_;
  int confirmations_;
  double quietMs_;
  bool taken_ = false;
  std::int64_t lastIndex_ = 0;
  std::int64_t lastPosition_ = 0;
  // When the old stream was last heard (a packet taken or refilled).
  double lastHeardMs_ = 0.0;
  // Whether a packet arrived for each of the last maxGap + 1 positions
  // (false: filled as lost).
  std::vector<bool> arrived_;
  // The run of consecutive far indexes seen since the last packet taken.
  std::int64_t runNext_ = -1;
  std::int64_t runLength_ = 0;
};

}  // namespace pavilion::transport
