/*
 * Writes played audio through libsndfile and animation channels as CSV text. The CSV writer fixes
 * its columns when constructed, then walks the same nodes in the same order for each row, so
 * values line up with the header as long as the nodes keep their channels. Both outputs check the
 * result of closing, because buffered data may fail only then.
 */
#include "play_outputs.h"

#include <sndfile.h>

#include <bit>
#include <charconv>
#include <memory>
#include <stdexcept>

#include "engine/sample_format.h"
#include "rig/nodes/control_node.h"

namespace pavilion::tools {

namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

int wavFormat(int sampleType) {
  switch (sampleType) {
    case engine::kSampleTypeUnsigned8: return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    case engine::kSampleTypeSigned16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case engine::kSampleTypeSigned32: return SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    case engine::kSampleTypeFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case engine::kSampleTypeDouble: return SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    default: throw std::runtime_error("no WAV format for sample type " + std::to_string(sampleType));
  }
}

// The shortest text that reads back as the same value.
template <class Number>
void appendNumber(std::string& line, Number value) {
  char text[32];
  // Float and double keep their own overloads: a float 0.1 is written as 0.1, where widening it to
  // double first would give 0.10000000149011612.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  line.append(text, error == std::errc() ? end : text);
}

// A CSV field, quoted when it holds a separator or a quote.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  // Quotes inside the field are doubled, so a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

void writeWav(const std::filesystem::path& path, int sampleRate, int sampleType,
               const std::vector<std::uint8_t>& samples) {
  // The samples are in native byte order; WAV is little-endian.
  static_assert(std::endian::native == std::endian::little);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  // An unsupported sample type throws here, before sf_open creates or truncates the file.
  info.format = wavFormat(sampleType);
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  const auto size = static_cast<sf_count_t>(samples.size());
  // sf_write_raw counts bytes, not frames, which is why the size of the byte vector is passed
  // unchanged.
  if (sf_write_raw(file.get(), samples.data(), size) != size) throw std::runtime_error("cannot write " + path.string());
  // release() gives up ownership first, so the deleter cannot close the handle a second time while
  // the result of closing is still checked.
  if (sf_close(file.release()) != 0) throw std::runtime_error("cannot write " + path.string());
}

AnimationCsv::AnimationCsv(const std::filesystem::path& path, std::vector<rig::ControlNode*> nodes)
    : path_(path), nodes_(std::move(nodes)), out_(path, std::ios::trunc) {
  if (!out_) throw std::runtime_error("cannot write " + path.string());
  line_ = "time_ms";
  for (rig::ControlNode* node : nodes_) {
    for (const std::string& channel : node->channelNames()) {
      line_ += "," + csvField(node->displayName() + "." + channel);
      ++channels_;
    }
  }
  out_ << line_ << '\n';
}

// Values are read from the nodes at the moment of the call, so the player must be advanced first.
// The nodes are not owned and must outlive the writer.
void AnimationCsv::writeRow(double timeMs) {
  line_.clear();
  appendNumber(line_, timeMs);
  for (rig::ControlNode* node : nodes_) {
    for (const float value : node->channelValues()) {
      line_ += ',';
      appendNumber(line_, value);
    }
  }
  out_ << line_ << '\n';
}

void AnimationCsv::close() {
  out_.close();
  // Stream errors are sticky, so this one test also catches failures from the header and earlier
  // rows.
  if (!out_) throw std::runtime_error("cannot write " + path_.string());
}

}  // namespace pavilion::tools
