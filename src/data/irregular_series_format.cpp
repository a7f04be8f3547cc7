/*
 * Turns irregular series text into channels and back. parseIrregularSeries feeds numbered lines to
 * one IrregularParser, which picks each line's meaning from its first character and appends to the
 * caller's vector, so a key belongs to the channel opened last. The first hard error ends the
 * parse and leaves the channels read so far in the output. Keys are sorted only once the lines are
 * all read. formatIrregularSeries writes the same syntax.
 */
#include "data/irregular_series_format.h"

#include <algorithm>

#include "data/load_limits.h"
#include "data/number_text.h"
#include "data/text_lines.h"
#include "logging/log.h"

namespace pavilion::data {

namespace {

constexpr int kDecimals = 3;

// Refers to the caller's context and output rather than copying them, so both must outlive the
// parser. The default interpolation and the byte budget carry over from line to line.
class IrregularParser {
 public:
  IrregularParser(std::string_view context, std::vector<IrregularChannelText>& out, std::uint64_t budgetBytes)
      : context_(context), out_(out), budget_(budgetBytes) {}

  bool line(std::string_view text, std::size_t number, std::string& error) {
    if (!text.empty() && text.front() == '>') {
      // The whole rest of the line is the name, so ">linear 3" is an unknown kind and reads as
      // constant.
      defaultInterpolation_ = Interpolation{kindOf(trimBlanks(text.substr(1)), number), 2.0};
      return true;
    }
    if (!text.empty() && text.front() == '"') return channel(text.substr(1), number, error);
    return key(text, number, error);
  }

 private:
  InterpolationKind kindOf(std::string_view name, std::size_t number) {
    bool known = false;
    const InterpolationKind kind = interpolationKind(name, &known);
    if (!known) {
      PAV_LOG(Warning) << context_ << ": line " << number << ": unknown interpolation \"" << name
                       << "\" reads as constant";
    }
    return kind;
  }

  bool channel(std::string_view rest, std::size_t number, std::string& error) {
    const std::size_t close = rest.find('"');
    if (close == std::string_view::npos) {
      error = "line " + std::to_string(number) + ": the channel name has no closing quote";
      return false;
    }
    // Checked before the push, so exactly kMaxSeriesChannels channels still load.
    if (out_.size() == kMaxSeriesChannels) {
      error = "more than " + std::to_string(kMaxSeriesChannels) + " channels";
      return false;
    }
    IrregularChannelText channel;
    channel.name = std::string(rest.substr(0, close));
    channel.interpolation = defaultInterpolation_;
    rest.remove_prefix(close + 1);
    std::string_view word = takeWord(rest);
    if (!word.empty() && word.front() == '>') {
      word.remove_prefix(1);
      // "> linear" as well as ">linear".
      if (word.empty()) word = takeWord(rest);
      // A missing or unreadable number gives 0 here, not the 2 that a default line sets.
      const auto parameter = parseReal(takeWord(rest));
      channel.interpolation = Interpolation{kindOf(word, number), parameter.value_or(0.0)};
    }
    out_.push_back(std::move(channel));
    return true;
  }

  bool key(std::string_view text, std::size_t, std::string& error) {
    if (out_.empty()) return true;
    FieldReader fields(text, ',');
    std::string_view field;
    if (!fields.next(field)) return true;
    const auto time = parseReal(field);
    if (!time || !fields.next(field)) return true;
    const auto value = parseReal(field);
    if (!value) return true;
    double phase = 0.0;
    if (fields.next(field)) phase = parseReal(field).value_or(0.0);
    // Only keys that are kept are charged, at twice their size because the vector grows one key at
    // a time: 48 bytes for a Key of 24.
    if (!budget_.take(LoadBudget::kGrowing, sizeof(Key))) {
      error = "more keys than a series file may hold";
      return false;
    }
    out_.back().keys.push_back({*time, *value, phase});
    return true;
  }

  std::string_view context_;
  std::vector<IrregularChannelText>& out_;
  Interpolation defaultInterpolation_;
  LoadBudget budget_;
};

// Rounds to kDecimals places, so a time of 12.3456 comes back as 12.346.
void appendKey(std::string& text, const Key& key) {
  appendFixed(text, key.time, kDecimals);
  text += ',';
  appendFixed(text, key.value, kDecimals);
  text += ',';
  appendFixed(text, key.phase, kDecimals);
  text += '\n';
}

}  // namespace

bool parseIrregularSeries(std::string_view text, std::string_view context, std::vector<IrregularChannelText>& out,
                          std::string& error, std::uint64_t budgetBytes) {
  out.clear();
  IrregularParser parser(context, out, budgetBytes);
  LineReader lines(text);
  std::string_view line;
  for (std::size_t number = 1; lines.next(line); ++number) {
    if (!parser.line(line, number, error)) return false;
  }
  // Equal times keep their file order: each key goes after those not later.
  for (auto& channel : out) {
    // parseReal gives only finite times, which the comparison needs to be a valid ordering.
    std::stable_sort(channel.keys.begin(), channel.keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
  }
  return true;
}

std::string formatIrregularSeries(const std::vector<IrregularChannelText>& channels) {
  std::string text;
  for (const auto& channel : channels) {
    // The name goes out unescaped, so a caller must first refuse the characters in
    // kIrregularNameBreakers, as IrregularTimeSeries::save does.
    text += '"' + channel.name + "\" >";
    text += interpolationName(channel.interpolation.kind);
    if (hasParameter(channel.interpolation.kind)) {
      text += ' ';
      appendShortest(text, channel.interpolation.parameter);
    }
    text += '\n';
    for (const Key& key : channel.keys) appendKey(text, key);
  }
  return text;
}

}  // namespace pavilion::data
