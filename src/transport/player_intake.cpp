// Packet intake: placing each packet on the timeline, filling what was lost
// and decoding the streams into the buffers.

#include <algorithm>
#include <cmath>

#include "data/circular_time_series.h"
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
  return list.empty() ? std::string_view() : std::string_view(list.Get(0));
}

}  // namespace

bool Player::take_packet(std::string_view bytes) {
  std::lock_guard lock(packetMutex_);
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
  const PacketSequencer::Placement placement = sequencer_.place(index);
  switch (placement.verdict) {
    case PacketSequencer::Verdict::Duplicate:
      count(Duplicates);
      PAV_LOG_TO(kPlayerLog, Debug) << "duplicate packet " << index << " received, discarding it.";
      return true;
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
  jitter_.addReceived(engine::kFrameMs * static_cast<double>(placement.lost + 1));
  if (audioRing_) takeAudio(placement);
  if (userDataRing_) takeUserData(placement.lost);
  if (motion_) takeMotion(placement.lost);
  return true;
}

void Player::takeAudio(const PacketSequencer::Placement& placement) {
  const std::int64_t firstLost = placement.position - placement.lost;
  for (std::int64_t position = firstLost; position < placement.position; ++position)
    push_audio(silenceFrame_, position);
  push_audio(decodeAudio() ? std::span<const std::uint8_t>(audioFrame_) : silenceFrame_, placement.position);
}

bool Player::decodeAudio() {
  const PlayerAudioStream& audio = streams_.audio;
  const std::string_view payload = firstPayload(packet_.audio_data());
  const char* problem = nullptr;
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
  writeOutputSamples(audio.sampleType, decoded_, audioFrame_.data());
  return true;
}

// Pushes the part of a frame whose time has not been played yet: the
// audio due up to the end of this frame minus the audio already handed out.
void Player::push_audio(std::span<const std::uint8_t> frame, std::int64_t position) {
  const auto frameBytes = static_cast<std::int64_t>(frame.size());
  const std::int64_t due = frameBytes * (position + 1) - audioHandedOut_.load();
  if (due <= 0) return;
  const std::size_t count = static_cast<std::size_t>(std::min(due, frameBytes));
  if (audioRing_->push(frame.last(count))) {
    audioOverflowReported_ = false;
  } else if (!audioOverflowReported_) {
    audioOverflowReported_ = true;
    PAV_LOG_TO(kPlayerLog, Error) << "unable to push audio to the RingBuffer";
  }
}

void Player::takeUserData(std::int64_t lost) {
  const std::size_t length = streams_.user_data_length;
  if (length == 0) return;
  for (std::int64_t k = 0; k < lost; ++k) userDataRing_->push(lastUserDataIn_);
  const std::string_view payload = firstPayload(packet_.user_data_data());
  if (payload.size() == length) {
    std::copy(payload.begin(), payload.end(), lastUserDataIn_.begin());
  } else {
    count(BadUserData);
    PAV_LOG_TO(kPlayerLog, Debug) << "user data of " << payload.size() << " bytes instead of " << length
                   << " in packet " << packet_.frame_index() << "; the last frame is repeated.";
  }
  userDataRing_->push(lastUserDataIn_);
}

void Player::takeMotion(std::int64_t lost) {
  pendingMotionGaps_ += lost;
  if (!decodeMotion()) {
    // Filled in between its neighbours, as if lost.
    pendingMotionGaps_ += 1;
    return;
  }
  const auto gap = static_cast<std::int32_t>(std::min<std::int64_t>(pendingMotionGaps_, INT32_MAX));
  pendingMotionGaps_ = 0;
  std::lock_guard lock(motionMutex_);
  motion_->appendFrame(motionFrame_, gap);
  if (recording_) recording_->appendFrame(motionFrame_, gap);
}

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
    problem = "does not decode to one value per channel";
  } else if (!std::all_of(decoded_.begin(), decoded_.end(), [](float v) { return std::isfinite(v); })) {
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
