#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/lockfree/spsc_queue.hpp>

#include "realtime/filter.h"
#include "realtime/resampler.h"
#include "realtime/sample_format.h"

namespace pavilion::realtime {

// The head of every engine graph. It stores the host's audio as it arrives
// (in the host's sample format and rate) and, on each step, turns one 10 ms
// input frame into float frames: the audio resampled to 16000 Hz on
// "resampled_audio" (160 values), the audio at the input rate on
// "original_audio". User data that comes with an input call goes out
// unchanged on the byte pin "user_data".
//
// The input format comes from the process-wide stream settings, read at
// construction and by reconfigure().
class Source : public Filter {
 public:
  static constexpr int kInternalRate = 16000;
  static constexpr std::size_t kResampledFrame = 160;
  static constexpr std::size_t kResampledStoreSize = 512;
  static constexpr std::size_t kScratchSize = 4096;

  enum OutputIndex : std::size_t { ResampledAudio = 0, OriginalAudio = 1, UserData = 2 };

  Source();
  ~Source() override;

  // Stores `sample_count` samples of the input sample type and, when given,
  // sends the first user-data-size bytes of `user_data` on "user_data"; then
  // wakes the engine. Runs on the host's thread; the only producer.
  void push_input(const void* samples, unsigned int sample_count, const void* user_data);

  // Ready when a whole input frame is stored (whether busy or not).
  bool is_ready() override;
  // Both convert one input frame, if stored, and write every complete
  // resampled frame; the source never drops audio.
  void process_frame() override;
  void drop_frame() override;
  // Empties both stores and starts a fresh resampler.
  void reset() override;
  // Re-reads the input settings and resizes "original_audio" and
  // "user_data". The audio store keeps its capacity; the resampler for a new
  // rate is built by the next reset.
  void reconfigure();

  int input_rate() const { return input_rate_; }
  int input_sample_type() const { return input_sample_type_; }
  std::size_t user_data_size() const { return user_data_size_; }
  std::size_t input_frame() const { return input_frame_; }
  std::size_t input_frame_bytes() const { return input_frame_bytes_; }
  std::size_t input_capacity_bytes() const { return input_capacity_bytes_; }
  // Bytes waiting in the audio store.
  std::size_t stored_bytes() const { return audio_store_.read_available(); }

 private:
  void read_settings();
  // Converts one stored input frame; false when none was taken.
  bool take_input_frame();
  // Resamples the converted frame and stores every complete 160-value block.
  void resample_input_frame();
  void write_resampled_frames();
  void step_audio();

  int input_rate_ = kInternalRate;
  int input_sample_type_ = kSampleTypeFloat;
  std::size_t bytes_per_sample_ = 4;
  std::size_t user_data_size_ = 0;
  std::size_t input_frame_ = 0;
  std::size_t input_frame_bytes_ = 0;
  std::size_t input_capacity_bytes_ = 0;

  std::shared_ptr<FloatPin> resampled_pin_;
  std::shared_ptr<FloatPin> original_pin_;
  std::shared_ptr<BytePin> user_data_pin_;

  boost::lockfree::spsc_queue<std::uint8_t> audio_store_;
  boost::lockfree::spsc_queue<float> resampled_store_{kResampledStoreSize};
  std::unique_ptr<Resampler> resampler_;
  std::int64_t produced_ = 0;
  std::int64_t consumed_ = 0;

  std::vector<std::uint8_t> byte_scratch_;
  std::vector<float> float_scratch_;
  std::vector<double> double_scratch_;
  std::mutex mutex_;
};

}  // namespace pavilion::realtime
