// Playback: the host's clock advances the player, which hands out the
// step's audio and user data and positions the motion.

#include <algorithm>
#include <cmath>

#include "data/circular_time_series.h"
#include "engine/frame_clock.h"
#include "transport/log_categories.h"
#include "transport/player.h"
#include "rig/control_rig.h"

namespace pavilion::transport {

namespace {

// Below this jitter buffer a stream without audio or user data plays its
// motion at the newest data.
constexpr double kNewestMotionJitterMs = 5.0;

double checked_step(double step_ms) {
  if (!(step_ms >= 0.0)) {
    PAV_LOG_TO(kPlayerLog, Debug) << "advance by " << step_ms << " ms is taken as 0.";
    return 0.0;
  }
  if (step_ms > Player::kMaxStepMs) {
    PAV_LOG_TO(kPlayerLog, Warning) << "advance by " << step_ms << " ms is shortened to " << Player::kMaxStepMs << " ms.";
    return Player::kMaxStepMs;
  }
  return step_ms;
}

// The whole units of a step after the fraction carried from earlier steps;
// the new fraction is carried on.
std::size_t whole_units(double units, double& carry) {
  const double total = units + carry;
  const double whole = std::floor(total + 1e-9);
  carry = std::max(total - whole, 0.0);
  return static_cast<std::size_t>(whole);
}

}  // namespace

double Player::advance(double step_ms) {
  const double step = checked_step(step_ms);
  switch (jitter_.advance(step)) {
    case JitterBuffer::Step::Buffering:
      hand_out_audio(step, false);
      hand_out_user_data(step, false);
      return step;
    case JitterBuffer::Step::Starved:
      reset();
      hand_out_audio(step, false);
      hand_out_user_data(step, false);
      return 0.0;
    case JitterBuffer::Step::Playing:
      break;
  }
  hand_out_audio(step, true);
  hand_out_user_data(step, true);
  if (motion_) position_motion();
  return step;
}

// Exactly the step's whole samples (the fractions add up over the steps):
// from the buffer while playing, silence where it runs short or while
// buffering.
void Player::hand_out_audio(double step_ms, bool from_buffer) {
  if (!audio_ring_) return;
  const PlayerAudioStream& audio = streams_.audio;
  const std::size_t samples =
      whole_units(step_ms * static_cast<double>(audio.sample_rate) / 1000.0, audio_carry_);
  const std::size_t bytes = samples * audio.sample_bytes;
  output_.audio.resize(bytes);
  const std::size_t popped = from_buffer ? audio_ring_->pop(output_.audio) : 0;
  if (popped < bytes) {
    if (from_buffer) {
      PAV_LOG_TO(kPlayerLog, Debug) << "audio buffer does not contain enough data for advance, padding with zeroes.";
    }
    std::fill(output_.audio.begin() + static_cast<std::ptrdiff_t>(popped), output_.audio.end(),
              silence_frame_.empty() ? 0 : silence_frame_.front());
  }
  if (from_buffer) audio_handed_out_.fetch_add(static_cast<std::int64_t>(bytes));
}

// The step's whole frames (the fractions add up over the steps): from the
// buffer while playing; where it runs short, and while buffering, copies
// of the last frame handed out.
void Player::hand_out_user_data(double step_ms, bool from_buffer) {
  if (!user_data_ring_) return;
  const std::size_t length = streams_.user_data_length;
  const std::size_t frames = whole_units(step_ms / engine::kFrameMs, user_data_carry_);
  output_.user_data.resize(frames * length);
  if (length == 0) return;
  const std::size_t popped = from_buffer ? user_data_ring_->pop(output_.user_data) : 0;
  if (popped >= length) {
    const auto last = output_.user_data.begin() + static_cast<std::ptrdiff_t>(popped - length);
    std::copy(last, last + static_cast<std::ptrdiff_t>(length), last_user_data_out_.begin());
  }
  if (popped < output_.user_data.size() && from_buffer) {
    PAV_LOG_TO(kPlayerLog, Debug) << "user_data buffer does not contain enough data for advance, duplicating the last frame.";
  }
  for (std::size_t at = popped; at < output_.user_data.size(); at += length)
    std::copy(last_user_data_out_.begin(), last_user_data_out_.end(),
              output_.user_data.begin() + static_cast<std::ptrdiff_t>(at));
}

void Player::position_motion() {
  const bool newest = jitter_.depth_ms() < kNewestMotionJitterMs && !audio_ring_ && !user_data_ring_;
  playback_time_ms_ = newest ? jitter_.received_ms() : jitter_.played_ms();
  std::lock_guard lock(motion_mutex_);
  motion_->setTime(playback_time_ms_);
  if (rig_ == nullptr) return;
  bindings_.write(*motion_);
  rig_->update();
}

}  // namespace pavilion::transport
