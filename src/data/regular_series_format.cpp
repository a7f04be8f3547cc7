/*
 * Converts between comma-separated text and sampled columns: a line of header numbers, a line of
 * channel names, then one line per sample. Parsing goes over the sample lines twice, first to
 * count them so that memory is checked against the budget before it is allocated, then to fill the
 * columns. Both passes must share one test for a sample line, or the index could run past the
 * columns.
 */
#include "data/regular_series_format.h"

#include "data/load_limits.h"
#include "data/number_text.h"
#include "data/text_lines.h"

namespace pavilion::data {

namespace {

constexpr int kValueDigits = 16;

// Only the first field decides, so a line led by text is skipped and takes no sample index.
bool isSampleLine(std::string_view line) {
  std::string_view first;
  return FieldReader(line, ',').next(first) && parseReal(first).has_value();
}

void readSample(std::string_view line, std::vector<std::vector<double>>& columns, std::size_t index) {
  FieldReader fields(line, ',');
  std::string_view field;
  // Stops at the first missing or unreadable field and leaves the zeros already in the remaining
  // columns: with three channels, "1,x,3" stores 1, 0, 0. Fields beyond the last channel are
  // ignored.
  for (auto& column : columns) {
    if (!fields.next(field)) return;
    const auto value = parseReal(field);
    if (!value) return;
    column[index] = *value;
  }
}

}  // namespace

bool parseRegularSeries(std::string_view text, RegularSeriesText& out, std::string& error,
                        std::uint64_t budgetBytes) {
  // Reset first, so no earlier result survives; after a failure it may still hold the header and
  // names read so far.
  out = {};
  LineReader lines(text);
  std::string_view line;
  if (lines.next(line)) {
    FieldReader fields(line, ',');
    std::string_view field;
    while (fields.next(field)) {
      const auto number = parseReal(field);
      // Ends the header without an error: "100,2,x,5" keeps 100 and 2.
      if (!number) break;
      out.header.push_back(*number);
    }
  }
  if (out.header.empty()) {
    error = "the first line holds no sample rate";
    return false;
  }
  if (lines.next(line) && !line.empty()) {
    FieldReader fields(line, ',');
    std::string_view field;
    while (fields.next(field)) {
      if (out.names.size() == kMaxSeriesChannels) {
        error = "more than " + std::to_string(kMaxSeriesChannels) + " channels";
        return false;
      }
      out.names.emplace_back(field);
    }
  }
  // Copied for each pass, so both start at the line after the names.
  const LineReader samples = lines;
  for (LineReader counter = samples; counter.next(line);) {
    if (isSampleLine(line)) ++out.length;
  }
  LoadBudget budget(budgetBytes);
  // Widened before multiplying, so the product is formed in 64 bits even where size_t is narrower.
  if (!budget.take(static_cast<std::uint64_t>(out.length) * out.names.size(), sizeof(double))) {
    error = std::to_string(out.length) + " samples of " + std::to_string(out.names.size()) +
            " channels are more than a series file may hold";
    return false;
  }
  out.columns.assign(out.names.size(), std::vector<double>(out.length, 0.0));
  std::size_t index = 0;
  for (LineReader reader = samples; reader.next(line);) {
    if (isSampleLine(line)) readSample(line, out.columns, index++);
  }
  return true;
}

std::string formatRegularSeries(const std::vector<double>& header, const std::vector<std::string>& names,
                                const std::vector<std::vector<double>>& columns, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i > 0) text += ',';
    appendGeneral(text, header[i], kValueDigits);
  }
  text += '\n';
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (c > 0) text += ',';
    text += names[c];
  }
  text += '\n';
  for (std::size_t i = 0; i < length; ++i) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) text += ',';
      // A column shorter than the length is padded with 0, which keeps each row at one field per
      // column.
      appendGeneral(text, i < columns[c].size() ? columns[c][i] : 0.0, kValueDigits);
    }
    text += '\n';
  }
  return text;
}

}  // namespace pavilion::data
