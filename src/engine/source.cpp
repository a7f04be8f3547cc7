#include "engine/source.h"

#include <algorithm>
#include <span>

#include "engine/log_categories.h"
#include "engine/stream_settings.h"

namespace pavilion::engine {

namespace {


// The input rates the host can choose; anything else is treated as 16000.
int supported_rate(int rate) { return is_supported_sample_rate(rate) ? rate : kDefaultSampleRate; }

std::unique_ptr<Resampler> make_resampler(int input_rate) {
  return std::make_unique<Resampler>(input_rate, Source::kInternalRate,
                                     std::min(Source::kInternalRate, input_rate) * 0.5, 1);
}

}  // namespace

Source::Source(const StreamSettings& settings) {
  read_settings(settings);
  resampled_pin_ = std::make_shared<FloatPin>("resampled_audio", Pin::Output, static_cast<int>(kResampledFrame),
                                              std::vector<std::string>{});
  original_pin_ = std::make_shared<FloatPin>("original_audio", Pin::Output, static_cast<int>(input_frame_),
                                             std::vector<std::string>{});
  user_data_pin_ = std::make_shared<BytePin>("user_data", Pin::Output, static_cast<int>(user_data_size_),
                                             std::vector<std::string>{});
  add_output(resampled_pin_);
  add_output(original_pin_);
  add_output(user_data_pin_);
  reset();
  set_type_word("source");
}

Source::~Source() = default;

void Source::read_settings(const StreamSettings& settings) {
  input_rate_ = supported_rate(settings.input_sample_rate);
  if (input_rate_ != settings.input_sample_rate) {
    PAV_LOG_TO(kSourceLog, Warning) << "Unsupported input sample rate " << settings.input_sample_rate
                     << ", using 16000 Hz.";
  }
  input_sample_type_ = settings.input_sample_type;
  bytes_per_sample_ = bytes_per_sample(input_sample_type_);
  user_data_size_ = static_cast<std::size_t>(std::max(settings.user_data_sample_size, 0));
  input_frame_ = static_cast<std::size_t>(input_rate_ / 100);
  input_frame_bytes_ = bytes_per_sample_ * input_frame_;
  const std::size_t scratch = std::max(kScratchSize, input_frame_bytes_);
  byte_scratch_.resize(scratch);
  float_scratch_.resize(scratch);
  double_scratch_.resize(scratch);

  const std::size_t previous_capacity = input_capacity_bytes_;
  read_capacity(settings.input_buffer_sec);
  if (!audio_store_ || input_capacity_bytes_ != previous_capacity)
    audio_store_ = std::make_unique<ByteStore>(input_capacity_bytes_);
}

void Source::read_capacity(float input_buffer_sec) {
  // Single precision, as the host gives the buffer: 48000 x 0.01f is 480.
  const float samples = static_cast<float>(input_rate_) * input_buffer_sec;
  const float most = static_cast<float>(input_rate_) * kMaxInputBufferSec;
  if (!(samples >= static_cast<float>(input_frame_) && samples <= most)) {
    PAV_LOG_TO(kSourceLog, Error) << "Input buffer of " << input_buffer_sec << " s refused: at " << input_rate_
                   << " Hz it must hold at least one 10 ms frame and at most " << kMaxInputBufferSec
                   << " s. No audio is stored.";
    input_capacity_bytes_ = 0;
    setValid(false);
    return;
  }
  input_capacity_bytes_ = static_cast<std::size_t>(samples) * bytes_per_sample_;
  setValid(true);
}

std::size_t Source::input_capacity_bytes() const {
  std::lock_guard lock(input_mutex_);
  return input_capacity_bytes_;
}

std::size_t Source::stored_bytes() const {
  std::lock_guard lock(input_mutex_);
  return audio_store_->read_available();
}

InputResult Source::push_input(const void* samples, unsigned int sample_count,
                               const void* user_data) {
  if (sample_count == 0) {
    PAV_LOG_TO(kSourceLog, Warning) << "Empty audio input: nothing received.";
    return InputResult::Empty;
  }
  {
    std::lock_guard lock(input_mutex_);
    if (samples == nullptr || bytes_per_sample_ == 0) {
      PAV_LOG_TO(kSourceLog, Error) << "Audio input of unknown sample type " << input_sample_type_
                     << " or without samples: nothing stored.";
      return InputResult::Dropped;
    }
    const std::size_t bytes = std::size_t{sample_count} * bytes_per_sample_;
    const std::size_t pushed = audio_store_->push(static_cast<const std::uint8_t*>(samples), bytes);
    if (pushed != bytes) {
      PAV_LOG_TO(kSourceLog, Error) << "Audio store push failure.  audio_bytes_pushed = " << pushed
                     << " audio_bytes = " << bytes;
      return InputResult::Dropped;
    }
    if (user_data != nullptr && user_data_size_ != 0 && user_data_pin_->has_live_peer()) {
      auto* bytes_in = static_cast<const std::uint8_t*>(user_data);
      user_data_pin_->write(user_data_pin_->make_byte_frame(std::span(bytes_in, user_data_size_)));
    }
  }
  if (engine() != nullptr) engine()->wake();
  return InputResult::Stored;
}

bool Source::is_ready() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  return input_frame_bytes_ > 0 && audio_store_->read_available() >= input_frame_bytes_;
}

void Source::process_frame() { step_audio(); }

void Source::drop_frame() { step_audio(); }

void Source::step_audio() {
  std::lock_guard lock(mutex_);
  if (take_input_frame()) {
    if (original_pin_->has_live_peer()) {
      original_pin_->write(original_pin_->make_frame(std::span<const float>(float_scratch_.data(), input_frame_)));
    }
    resample_input_frame();
  }
  write_resampled_frames();
}

bool Source::take_input_frame() {
  if (input_frame_bytes_ == 0 || audio_store_->read_available() < input_frame_bytes_) return false;
  const std::size_t popped = audio_store_->pop(byte_scratch_.data(), input_frame_bytes_);
  if (popped < input_frame_bytes_) {
    PAV_LOG_TO(kSourceLog, Error) << "Audio store pop failure.";
    std::fill(byte_scratch_.begin() + static_cast<std::ptrdiff_t>(popped),
              byte_scratch_.begin() + static_cast<std::ptrdiff_t>(input_frame_bytes_), 0);
  }
  if (!convert_samples(input_sample_type_, byte_scratch_.data(), input_frame_, float_scratch_.data())) return false;
  if (may_be_non_finite(input_sample_type_)) silence_non_finite();
  return true;
}

void Source::silence_non_finite() {
  const std::size_t replaced = replace_non_finite(std::span<float>(float_scratch_.data(), input_frame_));
  if (replaced == 0 || warned_non_finite_) return;
  warned_non_finite_ = true;
  PAV_LOG_TO(kSourceLog, Warning) << "Non-finite audio samples replaced with 0 (" << replaced
                   << " in this frame; no further warning until the engine restarts).";
}

void Source::resample_input_frame() {
  if (input_rate_ == kInternalRate) {
    resampled_store_.push(float_scratch_.data(), input_frame_);
    return;
  }
  std::copy_n(float_scratch_.begin(), input_frame_, double_scratch_.begin());
  const std::int64_t total = resampler_->process(std::span<const double>(double_scratch_.data(), input_frame_));
  const std::int64_t added = total - produced_;
  produced_ = total;
  if (added < static_cast<std::int64_t>(kResampledFrame)) return;
  const auto outputs = resampler_->output_at(consumed_);
  const std::size_t count = std::min({outputs.size(), static_cast<std::size_t>(added), float_scratch_.size()});
  std::transform(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(count), float_scratch_.begin(),
                 [](double v) { return static_cast<float>(v); });
  consumed_ += added;
  if (count >= kResampledFrame) resampled_store_.push(float_scratch_.data(), count);
}

void Source::write_resampled_frames() {
  if (!resampled_pin_->has_live_peer()) return;
  while (resampled_store_.read_available() >= kResampledFrame) {
    FramePtr frame = resampled_pin_->frame_pool().acquire();
    frame->values.resize(kResampledFrame);
    resampled_store_.pop(frame->values.data(), kResampledFrame);
    resampled_pin_->write(std::move(frame));
  }
}

void Source::reset() {
  {
    std::scoped_lock lock(input_mutex_, mutex_);
    produced_ = 0;
    consumed_ = 0;
    audio_store_->reset();
    resampled_store_.reset();
    resampler_ = make_resampler(input_rate_);
    warned_non_finite_ = false;
  }
  Filter::reset();
}

void Source::reconfigure(const StreamSettings& settings) {
  std::scoped_lock lock(input_mutex_, mutex_);
  read_settings(settings);
  original_pin_->set_shape(static_cast<int>(input_frame_), {});
  user_data_pin_->set_shape(static_cast<int>(user_data_size_), {});
}

}  // namespace pavilion::engine
