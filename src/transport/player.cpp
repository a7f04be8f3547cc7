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

double checked_buffer_sec(double seconds) {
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
double checked_jitter(double jitter_ms, double buffer_sec) {
  const double ceiling = buffer_sec * 500.0;
  if (std::isnan(jitter_ms)) jitter_ms = PlayerBuffering{}.jitter_buffer_ms;
  return std::clamp(jitter_ms, 0.0, ceiling);
}

}  // namespace

PlayerBuffering PlayerBuffering::from_settings(const engine::StreamSettings& settings) {
  return {.jitter_buffer_ms = settings.jitter_buffer_ms, .input_buffer_sec = settings.input_buffer_sec};
}

Player::Player(std::string_view configuration, int output_node_selection, const PlayerBuffering& buffering)
    : streams_(read_player_streams(configuration)),
      selection_(output_node_selection),
      input_buffer_sec_(checked_buffer_sec(buffering.input_buffer_sec)),
      capacity_frames_(std::max<std::int64_t>(
          1, static_cast<std::int64_t>(std::floor(input_buffer_sec_ * engine::kFramesPerSecond + 1e-6)))),
      sequencer_(capacity_frames_, kRenumberConfirmations),
      jitter_(checked_jitter(buffering.jitter_buffer_ms, input_buffer_sec_), kStarvationMs) {
  size_buffers();
  reserve_packet();
}

Player::~Player() {
  PAV_LOG(Debug) << "Player destructor start";
  PAV_LOG(Debug) << "Player destructor end";
}

void Player::size_buffers() {
  const auto frames = static_cast<std::size_t>(capacity_frames_);
  // The most frames one advance hands out (kMaxStepMs, plus a carried one).
  const auto step_frames = static_cast<std::size_t>(kMaxStepMs / engine::kFrameMs) + 1;

  const PlayerAudioStream& audio = streams_.audio;
  output_.audio_present = streams_.audio_present();
  if (output_.audio_present) {
    output_.sample_rate = audio.sample_rate;
    output_.sample_type = audio.sample_type;
    audio_ring_ = std::make_unique<ByteRing>(frames * audio.frame_bytes);
    audio_frame_.resize(audio.frame_bytes);
    silence_frame_.assign(audio.frame_bytes, silence_byte(audio.sample_type));
    decoded_.reserve(audio.frame_samples);
    output_.audio.reserve(step_frames * audio.frame_bytes);
  }

  output_.motion_present = streams_.motion_present();
  if (output_.motion_present) {
    const std::vector<std::string>& channels = streams_.motion.channels;
    motion_ = std::make_unique<data::CircularTimeSeries>(channels, static_cast<std::int32_t>(capacity_frames_),
                                                   engine::kFramesPerSecond);
    bindings_ = RigBindings(channels.size());
    motion_frame_.resize(channels.size());
    decoded_.reserve(std::max(decoded_.capacity(), channels.size()));
  }

  output_.user_data_present = streams_.user_data;
  if (output_.user_data_present) {
    const std::size_t length = streams_.user_data_length;
    output_.user_data_length = length;
    user_data_ring_ = std::make_unique<ByteRing>(frames * length);
    last_user_data_in_.assign(length, 0);
    last_user_data_out_.assign(length, 0);
    output_.user_data.reserve(step_frames * length);
  }
}

void Player::reserve_packet() {
  // Payload strings cleared with the message keep their room for the next
  // parse.
  if (output_.audio_present) packet_.add_audio_data()->reserve(streams_.audio.max_payload);
  if (output_.motion_present) packet_.add_motion_data()->reserve(streams_.motion.max_payload);
  if (output_.user_data_present) packet_.add_user_data_data()->reserve(streams_.user_data_length);
  packet_.Clear();
}

void Player::start_recording() {
  if (!motion_) return;
  std::lock_guard lock(motion_mutex_);
  recording_ = std::make_unique<data::RegularTimeSeries>(motion_->channelNames(), engine::kFramesPerSecond);
}

bool Player::write_recording(data::Event& event) const {
  std::unique_ptr<data::RegularTimeSeries> copy;
  {
    std::lock_guard lock(motion_mutex_);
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
  std::lock_guard lock(packet_mutex_);
  PAV_LOG_TO(kPlayerLog, Debug) << "Reset.";
  sequencer_.reset();
  pending_motion_gaps_ = 0;
  if (motion_) {
    std::lock_guard lock(motion_mutex_);
    motion_->reset();
    // The rig's motion scalars go back to the empty buffer's zeros.
    bindings_.write(*motion_);
    if (recording_) recording_ = std::make_unique<data::RegularTimeSeries>(motion_->channelNames(), engine::kFramesPerSecond);
  }
  if (audio_ring_) audio_ring_->clear();
  if (user_data_ring_) user_data_ring_->clear();
  jitter_.reset();
  audio_handed_out_.store(0);
  playback_time_ms_ = 0.0;
  user_data_carry_ = 0.0;
}

const rig::ControlRig* Player::rig() const {
  std::lock_guard lock(motion_mutex_);
  return rig_;
}

PlayerCounters Player::counters() const {
  const auto at = [this](Count kind) { return counts_[kind].load(std::memory_order_relaxed); };
  return {.packets_taken = at(PacketsTaken),
          .lost_frames = at(LostFrames),
          .duplicates = at(Duplicates),
          .late = at(Late),
          .unconfirmed = at(Unconfirmed),
          .renumbered = at(Renumbered),
          .refused = at(Refused),
          .bad_audio = at(BadAudio),
          .bad_motion = at(BadMotion),
          .bad_user_data = at(BadUserData)};
}

}  // namespace pavilion::transport
