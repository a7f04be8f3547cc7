#pragma once

#include <boost/lockfree/spsc_queue.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/filter.h"
#include "engine/input_result.h"
#include "engine/stream_settings.h"
#include "engine/resampler.h"
#include "engine/sample_format.h"

namespace pavilion::engine {

// The head of every engine graph. It stores the host's audio as it arrives
// (in the host's sample format and rate) and, on each step, turns one 10 ms
// input frame into float frames: the audio resampled to 16000 Hz on
// "resampled_audio" (160 values), the audio at the input rate on
// "original_audio". User data that comes with an input call goes out
// unchanged on the byte pin "user_data". Samples that are not finite (NaN or
// infinite floats, or doubles beyond the float range) become 0, with one
// warning per stream (from one reset to the next).
//
// The input format comes from the stream settings it is given at
// construction and by reconfigure() (the engine passes its own). The audio store holds the integer part
// of (input rate x input_buffer_sec) samples, computed in single precision;
// it must hold at least one 10 ms input frame and at most kMaxInputBufferSec
// seconds. A buffer outside those bounds (or not finite) is refused with a
// logged reason: the source is invalid, its store empty and every push fails,
// until a reconfiguration with a good buffer.
//
// Threads: push_input runs on the host's threads; the steps on an engine
// worker; reset and reconfigure on the thread that starts and restarts the
// engine. A producer lock serialises the pushes against reset and
// reconfigure (which rewrite the format and replace or empty the store), so a
// push never waits for a step; the source mutex serialises the steps against
// them. The format accessors belong to the thread that reconfigures.
class Source : public Filter {
 public:
  static constexpr int kInternalRate = 16000;
  static constexpr std::size_t kResampledFrame = 160;
  static constexpr std::size_t kResampledStoreSize = 512;
  static constexpr std::size_t kScratchSize = 4096;
  static constexpr float kMaxInputBufferSec = 60.0f;

  enum OutputIndex : std::size_t { ResampledAudio = 0, OriginalAudio = 1, UserData = 2 };

  explicit Source(const StreamSettings& settings);
  ~Source() override;

  // Stores `sample_count` samples of the input sample type and, when given,
  // sends the first user-data-size bytes of `user_data` on "user_data"; then
  // wakes the engine. Runs on the host's threads. Stored; Empty for 0
  // samples; Dropped (reason logged) when the samples are null, the input
  // format has no sample size, or the store had no room for all of them
  // (what fit stays stored; the user data is not sent).
  InputResult push_input(const void* samples, unsigned int sampleCount, const void* userData);

  // Ready when a whole input frame is stored (whether busy or not); not
  // while a step, reset or reconfigure holds the source.
  bool is_ready() override;
  // Both convert one input frame, if stored, and write every complete
  // resampled frame; the source never drops audio.
  void process_frame() override;
  void drop_frame() override;
  // Empties both stores, starts a fresh resampler and a new stream.
  void reset() override;
  // Takes new input settings, resizes "original_audio" and "user_data",
  // and replaces the audio store when the new format needs another capacity
  // (what it held is dropped, as the next start's reset would). The resampler
  // for a new rate is built by the next reset.
  void reconfigure(const StreamSettings& settings);

  int inputRate() const { return inputRate_; }
  int inputSampleType() const { return inputSampleType_; }
  std::size_t userDataSize() const { return userDataSize_; }
  std::size_t inputFrame() const { return inputFrame_; }
  std::size_t inputFrameBytes() const { return inputFrameBytes_; }
  std::size_t inputCapacityBytes() const;
  // Bytes waiting in the audio store.
  std::size_t storedBytes() const;

 private:
  using ByteStore = boost::lockfree::spsc_queue<std::uint8_t>;

  // Takes the settings and sizes the scratch buffers and the audio store;
  // callers hold both locks (or construct).
  void readSettings(const StreamSettings& settings);
  // Sets input_capacity_bytes_ from the settings, or refuses the buffer.
  void readCapacity(float inputBufferSec);
  // Converts one stored input frame; false when none was taken.
  bool takeInputFrame();
  // Replaces samples that are not finite by 0, warning once per stream.
  void silenceNonFinite();
  // Resamples the converted frame and stores every complete 160-value block.
  void resampleInputFrame();
  void writeResampledFrames();
  void stepAudio();

  int inputRate_ = kInternalRate;
  int inputSampleType_ = kSampleTypeFloat;
  std::size_t bytesPerSample_ = 4;
  std::size_t userDataSize_ = 0;
  // The user data of a call that gives none: userDataSize_ zero bytes.
  std::vector<std::uint8_t> noUserData_;
  std::size_t inputFrame_ = 0;
  std::size_t inputFrameBytes_ = 0;
  std::size_t inputCapacityBytes_ = 0;
  bool warnedNonFinite_ = false;

  std::shared_ptr<FloatPin> resampledPin_;
  std::shared_ptr<FloatPin> originalPin_;
  std::shared_ptr<BytePin> userDataPin_;

  std::unique_ptr<ByteStore> audioStore_;
  boost::lockfree::spsc_queue<float> resampledStore_{kResampledStoreSize};
  std::unique_ptr<Resampler> resampler_;
  std::int64_t produced_ = 0;
  std::int64_t consumed_ = 0;

  std::vector<std::uint8_t> byteScratch_;
  std::vector<float> floatScratch_;
  std::vector<double> doubleScratch_;
  // Taken before mutex_ wherever both are held.
  mutable std::mutex inputMutex_;
  std::mutex mutex_;
};

}  // namespace pavilion::engine
