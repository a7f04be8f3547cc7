/*
 * Turns the command line into an Options value in one pass from left to right, then checks what
 * can only be judged once all arguments are known. Numbers go through two strict helpers that
 * accept a text only if it is consumed to its end. Problems leave as std::runtime_error with a
 * message for the user, which main prints together with kUsage. No file is opened here, so a wrong
 * path shows up later.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace vx_animate {

const char* const kUsage =
    "usage: vx-animate --character A.zip [--character B.zip] --wav IN.wav --out DIR\n"
    "                  [--fps 60] [--realtime] [--peer] [--mood NAME] [--intensity X] [--html]\n"
    "                  [--look-at T:X,Y,Z ...]\n"
    "                  [--p2p USER_ID [--link N] [--timeout-s S]]\n";

namespace {

// A decimal number, read the same in every locale.
double number(std::string_view option, std::string_view text) {
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that does not fit, so "60x" is caught by the end pointer.
  // "inf" and "nan" do parse, and isfinite turns them away; the range checks of the callers would
  // let a NaN through.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
    throw std::runtime_error(std::string(option) + " needs a number, not \"" + std::string(text) + "\"");
  return value;
}

// A whole number of 0 or more.
std::uint64_t count(std::string_view option, std::string_view text) {
  // Being unsigned, it makes from_chars refuse "-1"; a number too large for 64 bits fails through
  // the error code.
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    throw std::runtime_error(std::string(option) + " needs a whole number, not \"" + std::string(text) + "\"");
  return value;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    // Captures i by reference and moves it on, so the loop does not take the value for an option.
    // Call it once per option. The next argument is taken whatever it looks like, even if it
    // starts with "--".
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(std::string(option) + " needs a value");
      return argv[++i];
    };
    if (option == "--character") {
      // Repeating this option adds an archive, whereas a repeated --wav or --out replaces the
      // earlier value.
      options.characters.push_back(value());
    } else if (option == "--wav") {
      options.wav = value();
    } else if (option == "--out") {
      options.out = value();
    } else if (option == "--fps") {
      options.fps = number(option, value());
      if (options.fps < 1.0 || options.fps > 1000.0) throw std::runtime_error("--fps must be between 1 and 1000");
    } else if (option == "--realtime") {
      options.realtime = true;
    } else if (option == "--peer") {
      options.peer = true;
    } else if (option == "--html") {
      options.html = true;
    } else if (option == "--p2p") {
      options.p2pUser = count(option, value());
    } else if (option == "--link") {
      options.link = count(option, value());
    } else if (option == "--timeout-s") {
      options.timeoutS = number(option, value());
      if (options.timeoutS <= 0.0 || options.timeoutS > 86400.0)
        throw std::runtime_error("--timeout-s must be above 0 and at most 86400");
    } else if (option == "--mood") {
      options.mood = value();
    } else if (option == "--look-at") {
      const std::string text = value();
      // For "2.5:0,1,-3" the colon is at 3, the time is 2.5 and the target is "0,1,-3".
      const std::size_t colon = text.find(':');
      if (colon == std::string::npos) throw std::runtime_error("--look-at needs T:X,Y,Z, not \"" + text + "\"");
      const double at = number(option, std::string_view(text).substr(0, colon));
      if (at < 0.0) throw std::runtime_error("--look-at needs a time of 0 s or more");
      std::string_view target = std::string_view(text).substr(colon + 1);
      for (int i = 0; i < 3; ++i) {
        // The third number runs to the end of the text, so in "1,2,3,4" it is "3,4", which
        // number() refuses.
        const std::size_t comma = i < 2 ? target.find(',') : target.size();
        if (comma == std::string_view::npos) throw std::runtime_error("--look-at needs T:X,Y,Z, not \"" + text + "\"");
        // Called only for its check; the target is stored as text.
        number(option, target.substr(0, comma));
        // After the third number comma + 1 lies one past the size, where substr would throw; the
        // clamp gives an empty rest instead.
        target = target.substr(std::min(comma + 1, target.size()));
      }
      if (!target.empty()) throw std::runtime_error("--look-at needs T:X,Y,Z, not \"" + text + "\"");
      options.lookAt.emplace_back(at, text.substr(colon + 1));
    } else if (option == "--intensity") {
      options.intensity = static_cast<float>(number(option, value()));
    } else {
      throw std::runtime_error("unknown option " + std::string(option));
    }
  }
  // These checks wait until the loop is over, so the order of the options does not matter.
  if (options.characters.empty()) throw std::runtime_error("--character is required");
  if (options.characters.size() > 2) throw std::runtime_error("at most two --character archives");
  if (options.wav.empty()) throw std::runtime_error("--wav is required");
  if (options.out.empty()) throw std::runtime_error("--out is required");
  if (options.p2pUser && options.peer) throw std::runtime_error("--p2p and --peer exclude each other");
  // HostSession::run walks the targets with a single index and stops at the first that is not yet
  // due, so they must ascend in time. Targets with equal times keep their command-line order, and
  // the later one is sent last.
  std::stable_sort(options.lookAt.begin(), options.lookAt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return options;
}

}  // namespace vx_animate
