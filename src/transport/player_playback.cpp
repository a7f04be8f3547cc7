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

double checkedStep(double stepMs) {
  if (!(stepMs >= 0.0)) {
    PAV_LOG_TO(kPlayerLog, Debug) << "advance by " << stepMs << " ms is taken as 0.";
    return 0.0;
  }
  if (stepMs > Player::kMaxStepMs) {
    PAV_LOG_TO(kPlayerLog, Warning) << "advance by " << stepMs << " ms is shortened to " << Player::kMaxStepMs << " ms.";
    return Player::kMaxStepMs;
  }
  return stepMs;
}

// The whole units of a step after the fraction carried from earlier steps;
// the new fraction is carried on.
std::size_t wholeUnits(double units, double& carry) {
  const double total = units + carry;
  const double whole = std::floor(total + 1e-9);
  carry = std::max(total - whole, 0.0);
  return static_cast<std::size_t>(whole);
}

}  // namespace

double Player::advance(double stepMs) {
  const double step = checkedStep(stepMs);
  hostClockMs_.store(hostClockMs_.load() + step);
  switch (jitter_.advance(step)) {
    case JitterBuffer::Step::Buffering:
      handOutAudio(step, false);
      handOutUserData(step, false);
      return step;
    case JitterBuffer::Step::Starved:
      reset();
      handOutAudio(step, false);
      handOutUserData(step, false);
      return 0.0;
    case JitterBuffer::Step::Playing:
      break;
  }
  handOutAudio(step, true);
  handOutUserData(step, true);
  if (motion_) positionMotion();
  return step;
}

// Exactly the step's whole samples (the fractions add up over the steps):
// from the buffer while playing, silence where it runs short or while
// buffering.
void Player::handOutAudio(double stepMs, bool fromBuffer) {
  if (!audioRing_) return;
  const PlayerAudioStream& audio = streams_.audio;
  const std::size_t samples =
      wholeUnits(stepMs * static_cast<double>(audio.sample_rate) / 1000.0, audioCarry_);
  const std::size_t bytes = samples * audio.sampleBytes;
  output_.audio.resize(bytes);
  // While playing, the step's time passes whether or not its audio arrived.
  const std::size_t popped = fromBuffer ? audioRing_->consume(output_.audio) : 0;
  if (popped < bytes) {
    if (fromBuffer) {
      PAV_LOG_TO(kPlayerLog, Debug) << "audio buffer does not contain enough data for advance, padding with zeroes.";
    }
    std::fill(output_.audio.begin() + static_cast<std::ptrdiff_t>(popped), output_.audio.end(),
              silenceFrame_.empty() ? 0 : silenceFrame_.front());
  }
}

// The step's whole frames (the fractions add up over the steps): from the
// buffer while playing; where it runs short, and while buffering, copies
// of the last frame handed out.
void Player::handOutUserData(double stepMs, bool fromBuffer) {
  if (!userDataRing_) return;
  const std::size_t length = streams_.user_data_length;
  const std::size_t frames = wholeUnits(stepMs / engine::kFrameMs, userDataCarry_);
  output_.userData.resize(frames * length);
  if (length == 0) return;
  const std::size_t popped = fromBuffer ? userDataRing_->pop(output_.userData) : 0;
  if (popped >= length) {
    const auto last = output_.userData.begin() + static_cast<std::ptrdiff_t>(popped - length);
    std::copy(last, last + static_cast<std::ptrdiff_t>(length), lastUserDataOut_.begin());
  }
  if (popped < output_.userData.size() && fromBuffer) {
    PAV_LOG_TO(kPlayerLog, Debug) << "user_data buffer does not contain enough data for advance, duplicating the last frame.";
  }
  for (std::size_t at = popped; at < output_.userData.size(); at += length)
    std::copy(lastUserDataOut_.begin(), lastUserDataOut_.end(),
              output_.userData.begin() + static_cast<std::ptrdiff_t>(at));
}

void Player::positionMotion() {
  const bool newest = jitter_.depthMs() < kNewestMotionJitterMs && !audioRing_ && !userDataRing_;
  playbackTimeMs_ = newest ? jitter_.receivedMs() : jitter_.playedMs();
  std::lock_guard lock(motionMutex_);
  motion_->setTime(playbackTimeMs_);
  if (rig_ == nullptr) return;
  bindings_.write(*motion_);
  rig_->update();
}

}  // namespace pavilion::transport
