// The player's byte ring: bytes laid at their offset on the timeline, a
// late write replacing what the consumer has not reached, the part it has
// passed skipped, and nothing beyond the capacity stored.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transport/byte_ring.h"

namespace pavilion::transport {
namespace {

using Write = ByteRing::Write;

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string popText(ByteRing& ring, std::size_t count, bool consume = false) {
  std::vector<std::uint8_t> out(count, '?');
  const std::size_t got = consume ? ring.consume(out) : ring.pop(out);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
}

TEST(ByteRing, ALateWriteReplacesWhatHasNotBeenRead) {
  ByteRing ring(8, '.');
  EXPECT_EQ(ring.write(0, bytes("ab")), Write::Stored);
  EXPECT_EQ(ring.write(2, bytes("__")), Write::Stored);
  EXPECT_EQ(ring.write(4, bytes("ef")), Write::Stored);
  EXPECT_EQ(popText(ring, 1), "a");
  // Offsets 2 and 3 were filled in; their real bytes arrive late.
  EXPECT_EQ(ring.write(2, bytes("cd")), Write::Stored);
  // Offset 0 has been read: only the unread part of a write lands.
  EXPECT_EQ(ring.write(0, bytes("AB")), Write::Stored);
  EXPECT_EQ(popText(ring, 10), "Bcdef");
  EXPECT_EQ(ring.write(0, bytes("xy")), Write::Passed);
  EXPECT_EQ(ring.readOffset(), 6u);
}

TEST(ByteRing, WritesAcrossTheEndOfTheCircle) {
  ByteRing ring(4, '.');
  for (const char* piece : {"abc", "def", "ghi"}) {
    const std::uint64_t at = ring.readOffset();
    ASSERT_EQ(ring.write(at, bytes(piece)), Write::Stored) << piece;
    EXPECT_EQ(popText(ring, 3), piece);
  }
}

TEST(ByteRing, RefusesWhatDoesNotFitBeyondTheReadOffset) {
  ByteRing ring(4, '.');
  EXPECT_EQ(ring.write(0, bytes("abc")), Write::Stored);
  EXPECT_EQ(ring.write(3, bytes("de")), Write::Full);
  EXPECT_EQ(ring.write(0, bytes("abcde")), Write::Full);
  EXPECT_EQ(popText(ring, 2), "ab");
  EXPECT_EQ(ring.write(3, bytes("de")), Write::Stored);
  EXPECT_EQ(popText(ring, 10), "cde");
}

TEST(ByteRing, ConsumingPassesTimeWithoutDataAndAHoleIsFilled) {
  ByteRing ring(8, '.');
  EXPECT_EQ(ring.write(0, bytes("ab")), Write::Stored);
  // Four bytes of time pass with two written.
  EXPECT_EQ(popText(ring, 4, true), "ab");
  EXPECT_EQ(ring.readOffset(), 4u);
  // A write that started in the past keeps only its future part.
  EXPECT_EQ(ring.write(2, bytes("cdef")), Write::Stored);
  // One that starts beyond the end leaves the fill byte between.
  EXPECT_EQ(ring.write(8, bytes("i")), Write::Stored);
  EXPECT_EQ(popText(ring, 10), "ef..i");
  ring.clear();
  EXPECT_EQ(ring.readOffset(), 0u);
  EXPECT_EQ(popText(ring, 4), "");
}

}  // namespace
}  // namespace pavilion::transport
