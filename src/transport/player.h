#pragma once
// The receiving end of one remote user's stream. Built from the sender's
// player configuration, it takes the sender's packets as they arrive, from
// any thread, decodes them into three buffers (audio, user data, motion),
// and is advanced by the host's clock: each advance hands out the step's
// audio and user data and positions the motion at the matching time, where
// it drives the user's control rig.
//
//   Player player(configuration_bytes, 0);   // output node selection 0
//   player.attach_rig(&rig);
//   player.take_packet(packet);              // network thread
//   player.advance(16.667);                  // host's render thread
//   player.output().audio;                   // the step's audio
//
// Playback starts once more than the jitter buffer has arrived. Lost
// packets are filled in (silence, repeated user data, motion interpolated
// across the gap); audio whose time has already been played is trimmed; a
// packet that arrives out of order while its frame has not been played yet
// replaces what filled its place in every buffer; duplicates and packets
// whose frame has already played are dropped; a sender whose numbering
// starts again (an engine restart) or jumps is followed once the new
// numbering is confirmed and the old stream has stopped for
// kStreamStoppedMs of the host's clock (see packet_sequencer.h), so that
// datagrams far from a live stream never move it; a player starved for
// more than 200 ms starts over. Packets are network input: one that is too large, does not
// parse or carries a payload of the wrong size for its codec is dropped or
// filled in like a lost one, with the reason logged, and playback goes on.
//
// Every buffer is sized at construction; take_packet and advance allocate
// nothing (unless logging at DEBUG is on).
//
// Threads: take_packet on one thread, advance, reset, attach_rig and the
// output on another (the host's); the audio and user-data buffers between
// them are single-producer single-consumer rings (byte_ring.h), the motion
// buffer and the rig binding are guarded by the motion lock, and intake and
// reset by the packet lock (taken before the motion lock).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "Serializer.pb.h"
#include "engine/stream_settings.h"
#include "transport/byte_ring.h"
#include "transport/jitter_buffer.h"
#include "transport/packet_sequencer.h"
#include "transport/player_output.h"
#include "transport/player_streams.h"
#include "transport/rig_bindings.h"

namespace pavilion::data {
class Event;
class RegularTimeSeries;
class CircularTimeSeries;
}  // namespace pavilion::data

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion::transport {

// How much a player buffers.
struct PlayerBuffering {
  // Playback starts once more than this has arrived (at most half the input
  // buffer).
  double jitter_buffer_ms = 100.0;
  // What every buffer holds, in seconds (0.01 to 5).
  double input_buffer_sec = 0.3;

  // What a transceiver's creation recorded.
  static PlayerBuffering fromSettings(const engine::StreamSettings& settings);
};

// What a player has seen since construction.
struct PlayerCounters {
  // Packets placed at the head of the timeline.
  std::uint64_t packetsTaken = 0;
  // Frames skipped by the packets taken and filled in.
  std::uint64_t lostFrames = 0;
  // Of those, the frames whose packet arrived late but before the frame
  // played and replaced the fill-in: lostFrames − recovered frames played
  // filled in.
  std::uint64_t recovered = 0;
  std::uint64_t duplicates = 0;
  // Packets behind the timeline that were dropped: their frame had played
  // or had already arrived, or they lie beyond the buffers.
  std::uint64_t late = 0;
  // Far from the stream and not (yet) confirmed.
  std::uint64_t unconfirmed = 0;
  // Renumberings followed.
  std::uint64_t renumbered = 0;
  // Too large or not a packet.
  std::uint64_t refused = 0;
  // Payloads that did not decode to one frame.
  std::uint64_t badAudio = 0;
  std::uint64_t badMotion = 0;
  std::uint64_t badUserData = 0;
};

class Player {
 public:
  // A player starved for longer than this starts over.
  static constexpr double kStarvationMs = 200.0;
  // Longer steps are shortened to this.
  static constexpr double kMaxStepMs = 1000.0;
  // Longer packets are refused unparsed.
  static constexpr std::size_t kMaxPacketBytes = 256 * 1024;
  // Consecutive packets that confirm a new numbering.
  static constexpr int kRenumberConfirmations = 3;
  // A new numbering is followed only once no packet of the old one has been
  // taken for this long on the host's clock (the advances).
  static constexpr double kStreamStoppedMs = 30.0;

  // `configuration`: a serialised Serializer.PlayerConfiguration (one that
  // does not parse gives a player without streams); `outputNodeSelection`:
  // 0 transform objects and weight arrays, 1 muscles and free controls,
  // anything else no nodes (rig/output_nodes.h).
  Player(std::string_view configuration, int outputNodeSelection, const PlayerBuffering& buffering = {});
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Packet intake: one serialised Serializer.Packet. False when it is
  // refused as unreadable (larger than any packet, or it does not parse);
  // duplicates and late packets are dropped as the network's normal
  // behaviour and answer true.
  bool take_packet(std::string_view bytes);
  // Advances playback by `stepMs` (0 to kMaxStepMs; not a number or
  // negative counts as 0) and fills the output: always the step's audio
  // (silence while buffering) and user data; the motion only while
  // playing. Returns the step, or 0 when starvation made the player start
  // over.
  double advance(double stepMs);
  // Drives this rig from the motion and takes its output nodes (only with
  // a motion stream; null detaches). The rig must outlive its attachment:
  // detach it (or destroy the player) before destroying it, as the
  // transceiver does by keeping each user's rig for as long as the player.
  void attach_rig(rig::ControlRig* rig);
  // Empties every buffer and starts buffering again; on the advancing
  // thread. The output is kept.
  void reset();

  // Offline processing of a recorded take: from now on every motion frame
  // taken in (gaps filled as in the motion buffer) is also kept in a motion
  // recording at 100 frames per second, which grows without bound and is
  // emptied by reset. Call before the first packet; nothing happens
  // without a motion stream.
  void start_recording();
  bool recording() const { return recording_ != nullptr; }
  // Adds a copy of the motion recording (named "player_motion") to the
  // event; false, logged, when nothing was recorded or the event refuses
  // it.
  bool write_recording(data::Event& event) const;

  const PlayerOutput& output() const { return output_; }
  // The streams its configuration gave (none when it did not parse).
  const PlayerStreams& streams() const { return streams_; }

  // State of playback, on the advancing thread.
  bool started() const { return jitter_.started(); }
  double jitter_buffer_ms() const { return jitter_.depthMs(); }
  double input_buffer_sec() const { return input_buffer_sec_; }
  double receivedMs() const { return jitter_.receivedMs(); }
  double playedMs() const { return jitter_.playedMs(); }
  double requestedMs() const { return jitter_.requestedMs(); }
  // The time the motion was last positioned at.
  double playbackTimeMs() const { return playbackTimeMs_; }
  // Frames the motion buffer holds.
  std::int64_t capacityFrames() const { return capacityFrames_; }
  // The current rig (null when none).
  const rig::ControlRig* rig() const;
  // The motion buffer (null without motion stream); lock motionLock()
  // while another thread may take packets.
  const data::CircularTimeSeries* motion() const { return motion_.get(); }
  std::mutex& motionLock() const { return motionMutex_; }
  PlayerCounters counters() const;

 private:
  enum Count : std::size_t {
    PacketsTaken,
    LostFrames,
    Recovered,
    Duplicates,
    Late,
    Unconfirmed,
    Renumbered,
    Refused,
    BadAudio,
    BadMotion,
    BadUserData,
    CountKinds
  };
  void count(Count kind, std::uint64_t n = 1) { counts_[kind].fetch_add(n, std::memory_order_relaxed); }

  void sizeBuffers();
  void reservePacket();
  // Intake.
  void takeAudio(const PacketSequencer::Placement& placement);
  bool decodeAudio();
  void push_audio(std::span<const std::uint8_t> frame, std::int64_t position);
  void takeUserData(const PacketSequencer::Placement& placement);
  void takeMotion(std::int64_t lost);
  bool decodeMotion();
  // A late packet in the place its frame was filled in; false when every
  // frame of it has played.
  bool refill(std::int64_t position);
  bool refillMotion(std::int64_t position);
  // Playback.
  void handOutAudio(double stepMs, bool fromBuffer);
  void handOutUserData(double stepMs, bool fromBuffer);
  void positionMotion();

  PlayerStreams streams_;
  int selection_;
  double input_buffer_sec_;
  std::int64_t capacityFrames_;

  mutable std::mutex packetMutex_;
  mutable std::mutex motionMutex_;

  // Intake state (under the packet lock).
  PacketSequencer sequencer_;
  Serializer::Packet packet_;
  std::vector<float> decoded_;
  std::vector<std::uint8_t> audioFrame_;
  std::vector<std::uint8_t> silenceFrame_;
  std::vector<double> motionFrame_;
  std::vector<std::uint8_t> lastUserDataIn_;
  std::int64_t pendingMotionGaps_ = 0;
  bool audioOverflowReported_ = false;

  // Between intake and playback.
  std::unique_ptr<ByteRing> audioRing_;
  std::unique_ptr<ByteRing> userDataRing_;
  // Received time (intake) against played time (playback).
  JitterBuffer jitter_;
  // Every advance's step added up: the clock the sequencer hears the
  // sender by.
  std::atomic<double> hostClockMs_{0.0};

  // Motion (under the motion lock).
  std::unique_ptr<data::CircularTimeSeries> motion_;
  std::unique_ptr<data::RegularTimeSeries> recording_;
  rig::ControlRig* rig_ = nullptr;
  // The rig scalars each motion channel drives.
  RigBindings bindings_;

  // Playback state (the advancing thread).
  double playbackTimeMs_ = 0.0;
  double audioCarry_ = 0.0;
  double userDataCarry_ = 0.0;
  std::vector<std::uint8_t> lastUserDataOut_;
  PlayerOutput output_;

  std::array<std::atomic<std::uint64_t>, CountKinds> counts_{};
};

}  // namespace pavilion::transport
