// Packet intake: placing each packet on the timeline, filling what was lost
// and decoding the streams into the buffers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "data/circular_time_series.h"
#include "data/regular_time_series.h"
#include "logging/log.h"
#include "codecs/message_parsing.h"
#include "engine/frame_clock.h"
#include "transport/log_categories.h"
#include "transport/output_samples.h"
#include "transport/player.h"

namespace pavilion::transport {

namespace {


// The payload of a stream: the first element of its list, empty when none.
std::string_view firstPayload(const google::protobuf::RepeatedPtrField<std::string>& list) {
  // The view points into the list's own string, so it is valid until packet_ is parsed into or
  // cleared.
  return list.empty() ? std::string_view() : std::string_view(list.Get(0));
}

}  // namespace

// Checks size and format, lets the sequencer place the packet, then feeds each stream that is
// present. Everything runs under the packet lock because packet_, decoded_ and the frame buffers
// are reused from one packet to the next.
bool Player::take_packet(std::string_view bytes) {
  std::lock_guard lock(packetMutex_);
  // Tested before parsing, so an oversized packet costs no parsing work.
  if (bytes.size() > kMaxPacketBytes) {
    count(Refused);
    PAV_LOG(Error) << "Player: input packet of " << bytes.size() << " bytes is larger than " << kMaxPacketBytes
                   << "; it is dropped.";
    return false;
  }
  if (!codecs::parseCompleteMessage(packet_, bytes)) {
    count(Refused);
    PAV_LOG(Error) << "Player: unable to parse input packet; it is dropped.";
    return false;
  }
  const std::uint32_t index = packet_.frame_index();
  // place changes the sequencer's state, so it is called once per packet; a second call with the
  // same index would answer Duplicate. Time here is the sum of the advances, so without advances
  // the old stream does not count as stopped.
  const PacketSequencer::Placement placement = sequencer_.place(index, hostClockMs_.load());
  switch (placement.verdict) {
    case PacketSequencer::Verdict::Duplicate:
      count(Duplicates);
      PAV_LOG_TO(kPlayerLog, Debug) << "duplicate packet " << index << " received, discarding it.";
      return true;
    case PacketSequencer::Verdict::Refill:
      // When no stream could use the packet, because its frame has played or no payload decoded,
      // it falls through and is counted as late.
      if (refill(placement.position)) {
        count(Recovered);
        PAV_LOG_TO(kPlayerLog, Debug) << "out-of-order packet " << index << " received in time; it is played in its place.";
        return true;
      }
      [[fallthrough]];
    case PacketSequencer::Verdict::Late:
      count(Late);
      PAV_LOG_TO(kPlayerLog, Debug) << "out-of-order packet received, discarding it.";
      return true;
    case PacketSequencer::Verdict::Unconfirmed:
      count(Unconfirmed);
      PAV_LOG_TO(kPlayerLog, Debug) << "packet " << index << " is far from the stream; discarding it until "
                     << kRenumberConfirmations << " consecutive packets confirm the new numbering.";
      return true;
    case PacketSequencer::Verdict::Take:
      break;
  }
  if (placement.followed) {
    count(Renumbered);
    // With 3 confirmations, a new numbering followed at index 2 means the run was 0, 1, 2: the
    // sender began again at 0. A restart confirmed later, say at index 5 because the old stream
    // had not yet been quiet long enough, gives just the warning below.
    if (index + 1 == static_cast<std::uint32_t>(kRenumberConfirmations)) {
      PAV_LOG(Error) << "Player: Engine reset detected";
    }
    PAV_LOG_TO(kPlayerLog, Warning) << "the sender's frame numbering changed; playback follows it from packet " << index
                     << ".";
  }
  if (placement.lost > 0) {
    count(LostFrames, static_cast<std::uint64_t>(placement.lost));
    PAV_LOG_TO(kPlayerLog, Debug) << "lost packets detected: " << placement.lost;
  }
  count(PacketsTaken);
  // Lost frames count as received time because they are filled in: 2 lost add three frames. A
  // refill adds nothing, since its frame was counted when it was skipped.
  jitter_.addReceived(engine::kFrameMs * static_cast<double>(placement.lost + 1));
  if (audioRing_) takeAudio(placement);
  if (userDataRing_) takeUserData(placement);
  if (motion_) takeMotion(placement.lost);
  return true;
}

// Writes lost + 1 frames in rising order: for position 7 with 2 lost, silence at 5 and 6, then the
// packet at 7. A refill may later overwrite the silence.
void Player::takeAudio(const PacketSequencer::Placement& placement) {
  const std::int64_t firstLost = placement.position - placement.lost;
  for (std::int64_t position = firstLost; position < placement.position; ++position)
    push_audio(silenceFrame_, position);
  // A payload that fails to decode still fills its position, with silence.
  push_audio(decodeAudio() ? std::span<const std::uint8_t>(audioFrame_) : silenceFrame_, placement.position);
}

// On success the frame is in audioFrame_, in the host's sample type; on failure audioFrame_ keeps
// its former content and must not be used.
bool Player::decodeAudio() {
  const PlayerAudioStream& audio = streams_.audio;
  const std::string_view payload = firstPayload(packet_.audio_data());
  const char* problem = nullptr;
  // decoded_ is shared with decodeMotion, so old values are dropped first; clear keeps the
  // capacity.
  decoded_.clear();
  if (payload.size() > audio.maxPayload) {
    problem = "is larger than any audio frame";
  } else if (!audio.codec->decode(payload, decoded_)) {
    problem = "does not decode";
  } else if (decoded_.size() != audio.frameSamples) {
    problem = "does not decode to one frame";
  }
  if (problem != nullptr) {
    count(BadAudio);
    PAV_LOG_TO(kPlayerLog, Debug) << "unable to decode audio: the payload of " << payload.size() << " bytes of packet "
                   << packet_.frame_index() << " " << problem << "; silence is played instead.";
    return false;
  }
  // Writes as many samples as decoded_ holds, so the test for exactly one frame above is what
  // keeps it within audioFrame_.
  writeOutputSamples(audio.sampleType, decoded_, audioFrame_.data());
  return true;
}

// Writes the frame in its place on the audio timeline; the part whose time
// has already been played is skipped.
void Player::push_audio(std::span<const std::uint8_t> frame, std::int64_t position) {
  // Offsets count bytes from position 0 of the timeline, not within the ring: position 3 with
  // frames of 960 bytes starts at 2880. Decoded and silent frames have the same size, so positions
  // do not overlap.
  const auto at = static_cast<std::uint64_t>(position) * frame.size();
  // A full ring is logged once; the next write that fits arms the message again, so a long
  // overflow does not flood the log.
  if (audioRing_->write(at, frame) != ByteRing::Write::Full) {
    audioOverflowReported_ = false;
  } else if (!audioOverflowReported_) {
    audioOverflowReported_ = true;
    PAV_LOG_TO(kPlayerLog, Error) << "unable to push audio to the RingBuffer";
  }
}

void Player::takeUserData(const PacketSequencer::Placement& placement) {
  const std::size_t length = streams_.user_data_length;
  if (length == 0) return;
  const auto at = [length](std::int64_t position) { return static_cast<std::uint64_t>(position) * length; };
  // Gaps repeat the last good frame, so they have to be written before lastUserDataIn_ takes the
  // new payload.
  for (std::int64_t position = placement.position - placement.lost; position < placement.position; ++position)
    userDataRing_->write(at(position), lastUserDataIn_);
  const std::string_view payload = firstPayload(packet_.user_data_data());
  if (payload.size() == length) {
    std::copy(payload.begin(), payload.end(), lastUserDataIn_.begin());
  } else {
    count(BadUserData);
    PAV_LOG_TO(kPlayerLog, Debug) << "user data of " << payload.size() << " bytes instead of " << length
                   << " in packet " << packet_.frame_index() << "; the last frame is repeated.";
  }
  // Written in either case: after a payload of the wrong length, lastUserDataIn_ still holds the
  // previous frame.
  userDataRing_->write(at(placement.position), lastUserDataIn_);
}

// Each stream is tried on its own, and one that lands is enough for true. A payload that fails to
// decode leaves the fill-in where it is.
bool Player::refill(std::int64_t position) {
  bool landed = false;
  if (audioRing_ && decodeAudio()) {
    const auto at = static_cast<std::uint64_t>(position) * audioFrame_.size();
    landed = audioRing_->write(at, audioFrame_) == ByteRing::Write::Stored;
  }
  const std::size_t length = streams_.user_data_length;
  const std::string_view payload = firstPayload(packet_.user_data_data());
  // Written straight from the packet: lastUserDataIn_ belongs to a newer packet, and changing it
  // here would make later gaps repeat older data.
  if (userDataRing_ && length > 0 && payload.size() == length) {
    const std::span<const std::uint8_t> frame(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    // The write stands before `|| landed` so that it runs even when the audio has already landed;
    // the motion line below keeps the same order.
    landed = (userDataRing_->write(static_cast<std::uint64_t>(position) * length, frame) == ByteRing::Write::Stored) ||
             landed;
  }
  if (motion_ && decodeMotion()) landed = refillMotion(position) || landed;
  return landed;
}

// The motion frame of a position is the frame appended for it since the
// last reset; it is replaced while it is held and ahead of the read
// position.
bool Player::refillMotion(std::int64_t position) {
  std::lock_guard lock(motionMutex_);
  // With 40 frames appended, a capacity of 30 and the read position at 20, positions 21 to 39 can
  // be replaced. A position at or past appended() belongs to a gap still pending in takeMotion,
  // which has no frame to overwrite yet.
  if (position <= motion_->readFrame() || position >= motion_->appended() ||
      position < motion_->appended() - motion_->capacity())
    return false;
  const auto frame = static_cast<std::int32_t>(position);
  for (std::size_t channel = 0; channel < motionFrame_.size(); ++channel) {
    motion_->setValue(channel, frame, motionFrame_[channel]);
    // The length test keeps the write inside the recording, which is shorter than the motion
    // buffer's count when it was started after the first packet.
    if (recording_ && frame < recording_->length()) recording_->setValue(channel, frame, motionFrame_[channel]);
  }
  return true;
}

// Gaps are held back until a good frame arrives, since filling them needs a neighbour on both
// sides. With 2 lost and a bad payload 3 are pending; a good packet right after is appended with a
// gap of 3, so frame numbers keep matching positions.
void Player::takeMotion(std::int64_t lost) {
  pendingMotionGaps_ += lost;
  if (!decodeMotion()) {
    // Filled in between its neighbours, as if lost.
    pendingMotionGaps_ += 1;
    return;
  }
  const auto gap = static_cast<std::int32_t>(std::min<std::int64_t>(pendingMotionGaps_, INT32_MAX));
  pendingMotionGaps_ = 0;
  // Taken after decoding, so playback waits for the append alone; pendingMotionGaps_ is covered by
  // the packet lock.
  std::lock_guard lock(motionMutex_);
  motion_->appendFrame(motionFrame_, gap);
  // The same gap goes to both, which lets refillMotion use one frame number for buffer and
  // recording.
  if (recording_) recording_->appendFrame(motionFrame_, gap);
}

// Leaves one value per channel in motionFrame_, or returns false and leaves it unchanged. It
// reuses decoded_, so the audio samples must have been converted before it runs, as in take_packet
// and refill.
bool Player::decodeMotion() {
  const PlayerMotionStream& motion = streams_.motion;
  const std::string_view payload = firstPayload(packet_.motion_data());
  const char* problem = nullptr;
  decoded_.clear();
  if (payload.empty()) {
    problem = "is missing";
  } else if (payload.size() > motion.maxPayload) {
    problem = "is larger than any motion frame";
  } else if (!motion.codec->decode(payload, decoded_) || decoded_.size() != motion.channels.size()) {
    // The count has to match because the copy at the end writes every decoded value into
    // motionFrame_, which has one slot per channel.
    problem = "does not decode to one value per channel";
  } else if (!std::all_of(decoded_.begin(), decoded_.end(), [](float v) { return std::isfinite(v); })) {
    // One such value rejects the whole frame: gaps are interpolated from the frames around them,
    // so it would spread into its neighbours.
    problem = "holds values that are not finite";
  }
  if (problem != nullptr) {
    count(BadMotion);
    PAV_LOG_TO(kPlayerLog, Debug) << "the motion payload of " << payload.size() << " bytes of packet "
                   << packet_.frame_index() << " " << problem << "; the frame is filled in.";
    return false;
  }
  std::copy(decoded_.begin(), decoded_.end(), motionFrame_.begin());
  return true;
}

}  // namespace pavilion::transport
