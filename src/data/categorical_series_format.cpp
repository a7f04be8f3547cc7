/*
 * Turns segment text into Segment records and back. The parser takes two numbers off the front of
 * each line, then bracketed labels until something else follows, and charges what it stores to one
 * budget shared by the whole text. A false return can leave earlier segments in the output, so the
 * caller has to discard them.
 */
#include "data/categorical_series_format.h"

#include "data/load_limits.h"
#include "data/number_text.h"
#include "data/text_lines.h"

namespace pavilion::data {

namespace {

// The next number of a segment line, ended by a blank or a comma.
std::optional<double> takeNumber(std::string_view& rest) {
  rest = trimBlanks(rest);
  std::size_t end = 0;
  while (end < rest.size() && !isBlankChar(rest[end]) && rest[end] != ',' && rest[end] != '[') ++end;
  // A bracket ends the number too: "1.5[a]" gives "1.5" and leaves "[a]" for the label loop.
  const std::string_view number = rest.substr(0, end);
  rest.remove_prefix(end);
  rest = trimBlanks(rest);
  if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
  return parseReal(number);
}

}  // namespace

bool parseCategoricalSeries(std::string_view text, std::vector<Segment>& out, std::string& error,
                            std::uint64_t budgetBytes) {
  out.clear();
  LoadBudget budget(budgetBytes);
  LineReader lines(text);
  std::string_view line;
  for (std::size_t number = 1; lines.next(line); ++number) {
    std::string_view rest = line;
    const auto start = takeNumber(rest);
    if (!start) continue;
    const auto end = takeNumber(rest);
    if (!end) continue;
    Segment segment{*start, *end, {}};
    for (rest = trimBlanks(rest); !rest.empty() && rest.front() == '['; rest = trimBlanks(rest)) {
      const std::size_t close = rest.find(']');
      if (close == std::string_view::npos) {
        error = "line " + std::to_string(number) + ": a label has no closing bracket";
        return false;
      }
      // Charged before the label is stored, so a refusal comes ahead of the allocation.
      if (!budget.take(LoadBudget::kGrowing, sizeof(std::string) + close)) {
        error = "more labels than a series file may hold";
        return false;
      }
      // For "[ab]" close is 3, so the label is the 2 characters from position 1.
      segment.labels.emplace_back(rest.substr(1, close - 1));
      rest.remove_prefix(close + 1);
    }
    // Keeps at least one label per segment; it is written as "[]", which reads back as the same
    // empty label.
    if (segment.labels.empty()) segment.labels.emplace_back();
    if (!budget.take(LoadBudget::kGrowing, sizeof(Segment) + sizeof(std::string))) {
      error = "more segments than a series file may hold";
      return false;
    }
    out.push_back(std::move(segment));
  }
  return true;
}

std::string formatCategoricalSeries(const std::vector<Segment>& segments) {
  std::string text;
  for (const Segment& segment : segments) {
    appendFixed(text, segment.start, 1);
    text += "  ";
    appendFixed(text, segment.end, 3);
    for (const auto& label : segment.labels) text += " [" + label + "]";
    text += '\n';
  }
  return text;
}

}  // namespace pavilion::data
