/*
 * Buffers host audio as raw bytes and turns it into float frames in 10 ms steps. push_input fills
 * audioStore_ and wakes the engine; a step then pops one input frame, converts it in
 * floatScratch_, sends it at the input rate, resamples it into resampledStore_ and writes out
 * whole 160-value blocks. The pushing side works under inputMutex_ and the stepping side under
 * mutex_, which gives each lock-free store one producer and one consumer at a time. Code that
 * changes the format or empties the stores takes both locks.
 */
#include "engine/source.h"

#include <algorithm>
#include <span>

#include "engine/log_categories.h"
#include "engine/stream_settings.h"

namespace pavilion::engine {

namespace {


// The input rates the host can choose; anything else is treated as 16000.
int supportedRate(int rate) { return isSupportedSampleRate(rate) ? rate : kDefaultSampleRate; }

// The cutoff is half the lower of the two rates, the highest frequency both can carry: 8000 Hz for
// 48000 Hz input, 4000 Hz for 8000 Hz input.
std::unique_ptr<Resampler> makeResampler(int inputRate) {
  return std::make_unique<Resampler>(inputRate, Source::kInternalRate,
                                     std::min(Source::kInternalRate, inputRate) * 0.5, 1);
}

}  // namespace

Source::Source(const StreamSettings& settings) {
  // This must come first: the pins below are sized from inputFrame_ and userDataSize_, and reset()
  // uses the audio store created here and the input rate.
  readSettings(settings);
  resampledPin_ = std::make_shared<FloatPin>("resampled_audio", Pin::Output, static_cast<int>(kResampledFrame),
                                              std::vector<std::string>{});
  originalPin_ = std::make_shared<FloatPin>("original_audio", Pin::Output, static_cast<int>(inputFrame_),
                                             std::vector<std::string>{});
  userDataPin_ = std::make_shared<BytePin>("user_data", Pin::Output, static_cast<int>(userDataSize_),
                                             std::vector<std::string>{});
  add_output(resampledPin_);
  add_output(originalPin_);
  add_output(userDataPin_);
  reset();
  setTypeWord("source");
}

Source::~Source() = default;

void Source::readSettings(const StreamSettings& settings) {
  inputRate_ = supportedRate(settings.inputSampleRate);
  if (inputRate_ != settings.inputSampleRate) {
    PAV_LOG_TO(kSourceLog, Warning) << "Unsupported input sample rate " << settings.inputSampleRate
                     << ", using 16000 Hz.";
  }
  inputSampleType_ = settings.inputSampleType;
  bytesPerSample_ = bytesPerSample(inputSampleType_);
  userDataSize_ = static_cast<std::size_t>(std::max(settings.userDataSampleSize, 0));
  noUserData_.assign(userDataSize_, 0);
  // One frame is a hundredth of a second, so 48000 Hz gives 480 samples and 8000 Hz gives 80.
  inputFrame_ = static_cast<std::size_t>(inputRate_ / 100);
  inputFrameBytes_ = bytesPerSample_ * inputFrame_;
  const std::size_t scratch = std::max(kScratchSize, inputFrameBytes_);
  byteScratch_.resize(scratch);
  floatScratch_.resize(scratch);
  doubleScratch_.resize(scratch);

  const std::size_t previousCapacity = inputCapacityBytes_;
  readCapacity(settings.input_buffer_sec);
  // With an unchanged capacity the existing store is kept, along with any bytes still queued in
  // it.
  if (!audioStore_ || inputCapacityBytes_ != previousCapacity)
    audioStore_ = std::make_unique<ByteStore>(inputCapacityBytes_);
}

void Source::readCapacity(float inputBufferSec) {
  // Single precision, as the host gives the buffer: 48000 x 0.01f is 480.
  const float samples = static_cast<float>(inputRate_) * inputBufferSec;
  const float most = static_cast<float>(inputRate_) * kMaxInputBufferSec;
  // The condition is written as a negated range check so that a NaN buffer length, for which every
  // comparison is false, is refused too.
  if (!(samples >= static_cast<float>(inputFrame_) && samples <= most)) {
    PAV_LOG_TO(kSourceLog, Error) << "Input buffer of " << inputBufferSec << " s refused: at " << inputRate_
                   << " Hz it must hold at least one 10 ms frame and at most " << kMaxInputBufferSec
                   << " s. No audio is stored.";
    inputCapacityBytes_ = 0;
    setValid(false);
    return;
  }
  // The fraction of a sample is cut off before the multiplication, so the capacity is a whole
  // number of samples: 480 samples of signed 16-bit audio make 960 bytes.
  inputCapacityBytes_ = static_cast<std::size_t>(samples) * bytesPerSample_;
  setValid(true);
}

std::size_t Source::inputCapacityBytes() const {
  std::lock_guard lock(inputMutex_);
  return inputCapacityBytes_;
}

std::size_t Source::storedBytes() const {
  std::lock_guard lock(inputMutex_);
  // The lock is needed because reconfigure may replace the store object itself.
  return audioStore_->read_available();
}

InputResult Source::push_input(const void* samples, unsigned int sampleCount,
                               const void* userData) {
  if (sampleCount == 0) {
    PAV_LOG_TO(kSourceLog, Warning) << "Empty audio input: nothing received.";
    return InputResult::Empty;
  }
  {
    std::lock_guard lock(inputMutex_);
    if (samples == nullptr || bytesPerSample_ == 0) {
      PAV_LOG_TO(kSourceLog, Error) << "Audio input of unknown sample type " << inputSampleType_
                     << " or without samples: nothing stored.";
      return InputResult::Dropped;
    }
    const std::size_t bytes = std::size_t{sampleCount} * bytesPerSample_;
    // The queue takes as many bytes as fit and returns that number, so a smaller result than
    // requested means the store is full.
    const std::size_t pushed = audioStore_->push(static_cast<const std::uint8_t*>(samples), bytes);
    if (pushed != bytes) {
      PAV_LOG_TO(kSourceLog, Error) << "Audio store push failure.  audio_bytes_pushed = " << pushed
                     << " audio_bytes = " << bytes;
      return InputResult::Dropped;
    }
    // User data is sent only after all the audio of the call is stored, and still under the
    // producer lock, so concurrent calls write it in the order of their audio.
    if (userDataSize_ != 0 && userDataPin_->hasLivePeer()) {
      // A call without user data sends zeros: every call's audio keeps a
      // user-data frame beside it, or the packets would wait for one.
      const auto* bytesIn = userData != nullptr ? static_cast<const std::uint8_t*>(userData) : noUserData_.data();
      userDataPin_->write(userDataPin_->makeByteFrame(std::span(bytesIn, userDataSize_)));
    }
  }
  // The wake comes after the producer lock is released, so other pushes are not held up by it.
  if (engine() != nullptr) engine()->wake();
  return InputResult::Stored;
}

bool Source::is_ready() {
  // Only an attempt is made to lock, so the caller never blocks behind a running step, reset or
  // reconfigure.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  // Without the test for zero, a format with no sample size would look ready all the time, since
  // zero stored bytes would be enough.
  return inputFrameBytes_ > 0 && audioStore_->read_available() >= inputFrameBytes_;
}

void Source::process_frame() { stepAudio(); }

void Source::drop_frame() { stepAudio(); }

void Source::stepAudio() {
  std::lock_guard lock(mutex_);
  if (takeInputFrame()) {
    // The original audio must go out before resampling, which reuses floatScratch_ for its output.
    if (originalPin_->hasLivePeer()) {
      originalPin_->write(originalPin_->make_frame(std::span<const float>(floatScratch_.data(), inputFrame_)));
    }
    resampleInputFrame();
  }
  // This runs even when no input frame was taken, so complete blocks left in the store still go
  // out.
  writeResampledFrames();
}

bool Source::takeInputFrame() {
  if (inputFrameBytes_ == 0 || audioStore_->read_available() < inputFrameBytes_) return false;
  const std::size_t popped = audioStore_->pop(byteScratch_.data(), inputFrameBytes_);
  if (popped < inputFrameBytes_) {
    PAV_LOG_TO(kSourceLog, Error) << "Audio store pop failure.";
    // A short pop is padded with zero bytes so that old scratch content is not converted as audio.
    std::fill(byteScratch_.begin() + static_cast<std::ptrdiff_t>(popped),
              byteScratch_.begin() + static_cast<std::ptrdiff_t>(inputFrameBytes_), 0);
  }
  if (!convertSamples(inputSampleType_, byteScratch_.data(), inputFrame_, floatScratch_.data())) return false;
  if (mayBeNonFinite(inputSampleType_)) silenceNonFinite();
  return true;
}

void Source::silenceNonFinite() {
  const std::size_t replaced = replaceNonFinite(std::span<float>(floatScratch_.data(), inputFrame_));
  // The replacement happens in every frame; only the warning is limited, by a flag that reset()
  // clears.
  if (replaced == 0 || warnedNonFinite_) return;
  warnedNonFinite_ = true;
  PAV_LOG_TO(kSourceLog, Warning) << "Non-finite audio samples replaced with 0 (" << replaced
                   << " in this frame; no further warning until the engine restarts).";
}

void Source::resampleInputFrame() {
  // Input already at 16000 Hz skips the resampler, and produced_ and consumed_ stay at 0.
  if (inputRate_ == kInternalRate) {
    resampledStore_.push(floatScratch_.data(), inputFrame_);
    return;
  }
  std::copy_n(floatScratch_.begin(), inputFrame_, doubleScratch_.begin());
  const std::int64_t total = resampler_->process(std::span<const double>(doubleScratch_.data(), inputFrame_));
  // process() returns a running total, so the outputs of this frame are the difference from the
  // total remembered last time.
  const std::int64_t added = total - produced_;
  produced_ = total;
  // Returning here leaves consumed_ in place, so later reads start at the outputs passed over now.
  // If a first frame gave 150 outputs and the second 160, the second step would read outputs 0 to
  // 159 and 150 would remain pending, a steady lag.
  if (added < static_cast<std::int64_t>(kResampledFrame)) return;
  const auto outputs = resampler_->output_at(consumed_);
  const std::size_t count = std::min({outputs.size(), static_cast<std::size_t>(added), floatScratch_.size()});
  std::transform(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(count), floatScratch_.begin(),
                 [](double v) { return static_cast<float>(v); });
  // Advancing by the number of new outputs keeps the distance between consumed_ and produced_
  // unchanged.
  consumed_ += added;
  if (count >= kResampledFrame) resampledStore_.push(floatScratch_.data(), count);
}

void Source::writeResampledFrames() {
  // With no live reader nothing is popped, so the blocks wait in resampledStore_, which holds at
  // most 512 values.
  if (!resampledPin_->hasLivePeer()) return;
  while (resampledStore_.read_available() >= kResampledFrame) {
    FramePtr frame = resampledPin_->framePool().acquire();
    frame->values.resize(kResampledFrame);
    resampledStore_.pop(frame->values.data(), kResampledFrame);
    resampledPin_->write(std::move(frame));
  }
}

void Source::reset() {
  {
    // Emptying a lock-free queue is not safe beside a push or pop, so both sides are shut out.
    // Taking the two mutexes in one scoped_lock also avoids deadlock.
    std::scoped_lock lock(inputMutex_, mutex_);
    produced_ = 0;
    consumed_ = 0;
    audioStore_->reset();
    resampledStore_.reset();
    // The counters cleared above are absolute indexes into the resampler's output and must restart
    // together with it. A rate changed by reconfigure() also takes effect here.
    resampler_ = makeResampler(inputRate_);
    warnedNonFinite_ = false;
  }
  Filter::reset();
}

void Source::reconfigure(const StreamSettings& settings) {
  std::scoped_lock lock(inputMutex_, mutex_);
  readSettings(settings);
  // The pins are reshaped rather than recreated, so the pin objects added to the filter at
  // construction stay the same.
  originalPin_->set_shape(static_cast<int>(inputFrame_), {});
  userDataPin_->set_shape(static_cast<int>(userDataSize_), {});
}

}  // namespace pavilion::engine
