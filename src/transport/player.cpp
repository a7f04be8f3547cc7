/*
 * Builds a player's buffers from the stream configuration and covers its life outside intake and
 * playback: reset, motion recording and counters. The constructor first bounds the buffering
 * settings, then derives one capacity in frames that the sequencer, both byte rings and the motion
 * buffer share. sizeBuffers and reservePacket allocate up front, so that packets and advances can
 * reuse the room. Rings and motion buffer are addressed by timeline position, which is why reset
 * has to restart them together with the sequencer.
 */
#include "transport/player.h"

#include <algorithm>
#include <cmath>

#include "data/circular_time_series.h"
#include "data/event.h"
#include "data/regular_time_series.h"
#include "logging/log.h"
#include "engine/frame_clock.h"
#include "engine/stream_settings.h"
#include "transport/log_categories.h"
#include "transport/output_samples.h"

namespace pavilion::transport {

namespace {

constexpr double kMinBufferSec = 0.01;
constexpr double kMaxBufferSec = 5.0;
constexpr double kDefaultBufferSec = 0.3;

// Returns a duration between the two bounds whatever the input: not a number, infinity, zero and
// negative values give the default, other values are clamped. The capacity computed from it is
// therefore finite.
double checkedBufferSec(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) {
    PAV_LOG_TO(kPlayerLog, Warning) << "input_buffer_sec " << seconds << " is not a duration; " << kDefaultBufferSec
                     << " s is used.";
    return kDefaultBufferSec;
  }
  if (seconds < kMinBufferSec || seconds > kMaxBufferSec) {
    const double bounded = std::clamp(seconds, kMinBufferSec, kMaxBufferSec);
    PAV_LOG_TO(kPlayerLog, Warning) << "input_buffer_sec " << seconds << " is outside " << kMinBufferSec << " to "
                     << kMaxBufferSec << " s; " << bounded << " s is used.";
    return bounded;
  }
  return seconds;
}

// At most half the input buffer; not a number counts as the default.
double checkedJitter(double jitterMs, double bufferSec) {
  // Half the buffer in milliseconds: 0.3 s × 500 = 150 ms. Playback needs more than the jitter
  // depth to start, so the depth has to stay well below what the buffers hold.
  const double ceiling = bufferSec * 500.0;
  // clamp would pass not a number through unchanged; infinity needs no such test, as it ends at
  // the ceiling.
  if (std::isnan(jitterMs)) jitterMs = PlayerBuffering{}.jitter_buffer_ms;
  return std::clamp(jitterMs, 0.0, ceiling);
}

}  // namespace

// Copies the values as they are; the Player constructor bounds them.
PlayerBuffering PlayerBuffering::fromSettings(const engine::StreamSettings& settings) {
  return {.jitter_buffer_ms = settings.jitter_buffer_ms, .input_buffer_sec = settings.input_buffer_sec};
}

// Members are initialised in the order of their declaration, so input_buffer_sec_ has to stay
// declared before capacityFrames_, and both before sequencer_ and jitter_. The small addend keeps
// rounding from costing a frame: 0.29 × 100 comes out just below 29 and would be floored to 28.
Player::Player(std::string_view configuration, int outputNodeSelection, const PlayerBuffering& buffering)
    : streams_(readPlayerStreams(configuration)),
      selection_(outputNodeSelection),
      input_buffer_sec_(checkedBufferSec(buffering.input_buffer_sec)),
      capacityFrames_(std::max<std::int64_t>(
          1, static_cast<std::int64_t>(std::floor(input_buffer_sec_ * engine::kFramesPerSecond + 1e-6)))),
      sequencer_(capacityFrames_, kRenumberConfirmations, kStreamStoppedMs),
      jitter_(checkedJitter(buffering.jitter_buffer_ms, input_buffer_sec_), kStarvationMs) {
  sizeBuffers();
  reservePacket();
}

// Defined here because the header only forward-declares the two time series, and destroying their
// unique_ptr needs the complete types.
Player::~Player() {
  PAV_LOG(Debug) << "Player destructor start";
  PAV_LOG(Debug) << "Player destructor end";
}

// A stream that is absent gets no ring or motion buffer; take_packet and reset test these pointers
// to skip it.
void Player::sizeBuffers() {
  const auto frames = static_cast<std::size_t>(capacityFrames_);
  // The most frames one advance hands out (kMaxStepMs, plus a carried one).
  const auto stepFrames = static_cast<std::size_t>(kMaxStepMs / engine::kFrameMs) + 1;

  const PlayerAudioStream& audio = streams_.audio;
  output_.audioPresent = streams_.audioPresent();
  if (output_.audioPresent) {
    output_.sample_rate = audio.sample_rate;
    output_.sampleType = audio.sampleType;
    audioRing_ = std::make_unique<ByteRing>(frames * audio.frameBytes, silenceByte(audio.sampleType));
    audioFrame_.resize(audio.frameBytes);
    silenceFrame_.assign(audio.frameBytes, silenceByte(audio.sampleType));
    decoded_.reserve(audio.frameSamples);
    output_.audio.reserve(stepFrames * audio.frameBytes);
  }

  output_.motionPresent = streams_.motionPresent();
  if (output_.motionPresent) {
    const std::vector<std::string>& channels = streams_.motion.channels;
    motion_ = std::make_unique<data::CircularTimeSeries>(channels, static_cast<std::int32_t>(capacityFrames_),
                                                   engine::kFramesPerSecond);
    bindings_ = RigBindings(channels.size());
    motionFrame_.resize(channels.size());
    // decoded_ serves both audio and motion, so it needs room for the larger of the two.
    decoded_.reserve(std::max(decoded_.capacity(), channels.size()));
  }

  output_.userDataPresent = streams_.userData;
  if (output_.userDataPresent) {
    const std::size_t length = streams_.user_data_length;
    output_.user_data_length = length;
    userDataRing_ = std::make_unique<ByteRing>(frames * length, 0);
    // Zeros stand in for the last frame until a payload of the right length has arrived.
    lastUserDataIn_.assign(length, 0);
    lastUserDataOut_.assign(length, 0);
    output_.userData.reserve(stepFrames * length);
  }
}

// One string per list is enough, since intake reads just the first payload of each stream.
void Player::reservePacket() {
  // Payload strings cleared with the message keep their room for the next
  // parse.
  if (output_.audioPresent) packet_.add_audio_data()->reserve(streams_.audio.maxPayload);
  if (output_.motionPresent) packet_.add_motion_data()->reserve(streams_.motion.maxPayload);
  if (output_.userDataPresent) packet_.add_user_data_data()->reserve(streams_.user_data_length);
  packet_.Clear();
}

// Calling it again replaces the recording with an empty one.
void Player::start_recording() {
  if (!motion_) return;
  std::lock_guard lock(motionMutex_);
  recording_ = std::make_unique<data::RegularTimeSeries>(motion_->channelNames(), engine::kFramesPerSecond);
}

// The recording is copied under the lock and added to the event after the lock is released, so
// intake and playback do not wait for the event.
bool Player::write_recording(data::Event& event) const {
  std::unique_ptr<data::RegularTimeSeries> copy;
  {
    std::lock_guard lock(motionMutex_);
    if (recording_) copy = std::make_unique<data::RegularTimeSeries>(*recording_);
  }
  if (!copy) {
    PAV_LOG_TO(kPlayerLog, Error) << "no motion was recorded (no motion stream, or recording was not started)";
    return false;
  }
  copy->path().setFileName("player_motion.rts");
  return event.addSequence(std::move(copy));
}

void Player::reset() {
  std::lock_guard lock(packetMutex_);
  PAV_LOG_TO(kPlayerLog, Debug) << "Reset.";
  // The next packet gets position 0 again, so every buffer addressed by position has to be emptied
  // under the same packet lock; otherwise new packets would be compared with old positions.
  sequencer_.reset();
  pendingMotionGaps_ = 0;
  if (motion_) {
    std::lock_guard lock(motionMutex_);
    motion_->reset();
    // The rig's motion scalars go back to the empty buffer's zeros.
    bindings_.write(*motion_);
    // Starts empty again so that its frame numbers keep matching the timeline positions
    // refillMotion writes to.
    if (recording_) recording_ = std::make_unique<data::RegularTimeSeries>(motion_->channelNames(), engine::kFramesPerSecond);
  }
  if (audioRing_) audioRing_->clear();
  if (userDataRing_) userDataRing_->clear();
  jitter_.reset();
  playbackTimeMs_ = 0.0;
  userDataCarry_ = 0.0;
}

// The lock covers reading the pointer, not the use of the rig afterwards.
const rig::ControlRig* Player::rig() const {
  std::lock_guard lock(motionMutex_);
  return rig_;
}

// Each count is read atomically but not all of them at one instant: during intake a packet's lost
// frames can show before the packet itself. reset leaves the counts alone.
PlayerCounters Player::counters() const {
  const auto at = [this](Count kind) { return counts_[kind].load(std::memory_order_relaxed); };
  return {.packetsTaken = at(PacketsTaken),
          .lostFrames = at(LostFrames),
          .recovered = at(Recovered),
          .duplicates = at(Duplicates),
          .late = at(Late),
          .unconfirmed = at(Unconfirmed),
          .renumbered = at(Renumbered),
          .refused = at(Refused),
          .badAudio = at(BadAudio),
          .badMotion = at(BadMotion),
          .badUserData = at(BadUserData)};
}

}  // namespace pavilion::transport
