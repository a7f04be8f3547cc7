// Cost of encoding and decoding one 10 ms frame with each codec, and the size
// of a typical packet (60 motion channels plus 10 ms of audio).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "codecs/create_codec.h"
#include "codecs/opus_codec.h"
// The speech-like test signal of the codec tests (tests/ is on the path).
#include "support/speech_signal.h"

namespace {

using pavilion::codecs::Codec;
using pavilion::codecs::CodecConfig;
using pavilion::codecs::createCodec;

// Sets up codecs, frames and payloads before the timing loop, then steps through them with an
// index that wraps at the end. One shared loop times encoding and another times decoding; the
// Opus, quantization and no-compression cases only choose the codec and the signal handed to them.
// Decoding cases first encode the whole signal, so they work on real payloads. The packet case
// pairs audio and motion payloads of the same frame index, adds up their sizes in an untimed pass,
// and then times only the filling and serialising of the protobuf message.
constexpr int kMotionChannels = 60;
constexpr double kSignalSeconds = 2.0;

std::unique_ptr<pavilion::codecs::Codec> opusCodec(int sampleRate) {
  return pavilion::codecs::createCodec({{{"sample_rate", std::to_string(sampleRate)}}, "opus", "1"});
}

std::unique_ptr<pavilion::codecs::Codec> quantizationCodec(const std::string& version) {
  // Only version "1" gets the lower bound -1; any other version string gets 0. The upper bound is
  // 1 in both cases.
  const std::string vmin = version == "1" ? "-1" : "0";
  return pavilion::codecs::createCodec({{{"length", std::to_string(kMotionChannels)}, {"nbit", "8"}, {"vmax", "1"},
                       {"vmin", vmin}},
                      "quantization",
                      version});
}

std::unique_ptr<pavilion::codecs::Codec> rawCodec() { return pavilion::codecs::createCodec({{}, "no_compression", "1"}); }

// Consecutive 10 ms frames of a test signal, one vector each.
using Frames = std::vector<std::vector<float>>;

Frames audioFrames(int sampleRate) {
  const std::vector<float> signal = pavilion::test::speechLikeSignal(sampleRate, kSignalSeconds);
  // Samples in 10 ms: 16000 / 100 = 160, or 48000 / 100 = 480.
  const auto frame = static_cast<std::size_t>(sampleRate / 100);
  Frames frames;
  // Takes whole frames only. A tail shorter than one frame is dropped, so every vector has the
  // same length.
  for (std::size_t at = 0; at + frame <= signal.size(); at += frame) {
    frames.emplace_back(signal.begin() + static_cast<std::ptrdiff_t>(at),
                        signal.begin() + static_cast<std::ptrdiff_t>(at + frame));
  }
  return frames;
}

// Smoothly moving channels in [-1, 1], as the motion synthesiser produces.
Frames motionFrames() {
  // One entry per 10 ms: 2.0 s * 100 = 200 frames.
  Frames frames(static_cast<std::size_t>(kSignalSeconds * 100));
  for (std::size_t f = 0; f < frames.size(); ++f) {
    for (int c = 0; c < kMotionChannels; ++c) {
      // Each frame advances the phase by 0.05 rad and neighbouring channels lie 1 rad apart, so
      // the channels differ within a frame. The factor 0.9 keeps the values inside -1 to 1.
      frames[f].push_back(0.9f * static_cast<float>(std::sin(0.05 * static_cast<double>(f) + c)));
    }
  }
  return frames;
}

std::vector<std::string> encodeAll(pavilion::codecs::Codec& codec, const Frames& frames) {
  std::vector<std::string> payloads(frames.size());
  // One codec encodes the frames in order, so an encoder with memory, such as Opus, sees a
  // continuous signal. Payload i belongs to frame i, which packetBytes relies on for pairing.
  for (std::size_t i = 0; i < frames.size(); ++i) codec.encode(frames[i], payloads[i]);
  return payloads;
}

void runEncode(benchmark::State& state, pavilion::codecs::Codec& codec, const Frames& frames) {
  std::string bytes;
  std::size_t i = 0;
  for (auto _ : state) {
    if (!codec.encode(frames[i], bytes)) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(bytes.data());
    // Starts again at frame 0 after the last one. The list must not be empty, because of both this
    // modulo and the access above.
    i = (i + 1) % frames.size();
  }
}

void runDecode(benchmark::State& state, pavilion::codecs::Codec& codec, const std::vector<std::string>& payloads) {
  std::vector<float> values;
  std::size_t i = 0;
  for (auto _ : state) {
    // Each decode starts from an empty vector, while the capacity gained in earlier iterations
    // stays available.
    values.clear();
    if (!codec.decode(payloads[i], values)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(values.data());
    i = (i + 1) % payloads.size();
  }
}

void bmOpusEncode(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  auto codec = opusCodec(rate);
  runEncode(state, *codec, audioFrames(rate));
}
BENCHMARK(bmOpusEncode)->Arg(16000)->Arg(48000);

void bmOpusDecode(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  auto encoder = opusCodec(rate);
  const auto payloads = encodeAll(*encoder, audioFrames(rate));
  // A second codec instance decodes, so it starts without any state left by encoding the payloads.
  auto codec = opusCodec(rate);
  runDecode(state, *codec, payloads);
}
BENCHMARK(bmOpusDecode)->Arg(16000)->Arg(48000);

void bmQuantizationEncode(benchmark::State& state, const std::string& version) {
  auto codec = quantizationCodec(version);
  runEncode(state, *codec, motionFrames());
}
BENCHMARK_CAPTURE(bmQuantizationEncode, v1, std::string("1"));
BENCHMARK_CAPTURE(bmQuantizationEncode, v2, std::string("2"));

void bmQuantizationDecode(benchmark::State& state, const std::string& version) {
  auto codec = quantizationCodec(version);
  // The payloads are an argument of runDecode, so encoding has finished before its timing loop
  // starts.
  runDecode(state, *codec, encodeAll(*codec, motionFrames()));
}
BENCHMARK_CAPTURE(bmQuantizationDecode, v1, std::string("1"));
BENCHMARK_CAPTURE(bmQuantizationDecode, v2, std::string("2"));

void bmNoCompressionEncode(benchmark::State& state) {
  auto codec = rawCodec();
  // The argument is a sample rate and serves only to set the frame length, 160 or 480 values; the
  // codec itself takes no settings.
  runEncode(state, *codec, audioFrames(static_cast<int>(state.range(0))));
}
BENCHMARK(bmNoCompressionEncode)->Arg(16000)->Arg(48000);

void bmNoCompressionDecode(benchmark::State& state) {
  auto codec = rawCodec();
  runDecode(state, *codec, encodeAll(*codec, audioFrames(static_cast<int>(state.range(0)))));
}
BENCHMARK(bmNoCompressionDecode)->Arg(16000)->Arg(48000);

// Encodes every frame of the test signals into packets as the emitter does
// and reports the mean sizes; the time is that of building and serialising
// one packet from already encoded payloads.
void packetBytes(benchmark::State& state, pavilion::codecs::Codec& audio, pavilion::codecs::Codec& motion) {
  const auto audioPayloads = encodeAll(audio, audioFrames(16000));
  const auto motionPayloads = encodeAll(motion, motionFrames());
  // The shorter list sets the limit, so index i is valid for both payload lists here and in the
  // timed loop.
  const std::size_t count = std::min(audioPayloads.size(), motionPayloads.size());
  Serializer::Packet packet;
  double packetTotal = 0.0, audioTotal = 0.0, motionTotal = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // The add calls below append to repeated fields. Without clearing, each packet would also
    // carry the payloads of the frames before it.
    packet.Clear();
    packet.add_audio_data(audioPayloads[i]);
    packet.add_motion_data(motionPayloads[i]);
    packet.set_frame_index(static_cast<std::uint32_t>(i));
    packetTotal += static_cast<double>(packet.ByteSizeLong());
    audioTotal += static_cast<double>(audioPayloads[i].size());
    motionTotal += static_cast<double>(motionPayloads[i].size());
  }
  std::string bytes;
  std::size_t i = 0;
  for (auto _ : state) {
    packet.Clear();
    packet.add_audio_data(audioPayloads[i]);
    packet.add_motion_data(motionPayloads[i]);
    packet.set_frame_index(static_cast<std::uint32_t>(i));
    packet.SerializeToString(&bytes);
    benchmark::DoNotOptimize(bytes.data());
    i = (i + 1) % count;
  }
  const auto n = static_cast<double>(count);
  state.counters["packet_bytes"] = packetTotal / n;
  state.counters["audio_bytes"] = audioTotal / n;
  state.counters["motion_bytes"] = motionTotal / n;
  // Mean bytes * 8 bits * 100 packets per second / 1000. A mean of 100 bytes gives 80 kbit/s.
  state.counters["kbit_per_s"] = packetTotal / n * 8.0 * 100.0 / 1000.0;
}

void bmPacketOpusQuantized(benchmark::State& state) {
  auto audio = opusCodec(16000);
  auto motion = quantizationCodec("1");
  packetBytes(state, *audio, *motion);
}
BENCHMARK(bmPacketOpusQuantized);

void bmPacketRawFloats(benchmark::State& state) {
  auto audio = rawCodec();
  auto motion = rawCodec();
  packetBytes(state, *audio, *motion);
}
BENCHMARK(bmPacketRawFloats);

}  // namespace
