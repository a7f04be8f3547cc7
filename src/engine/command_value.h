#pragma once
// What a named command carries to the engine's filters (Filter::command)
// and what a query command ("get_...") brings back: a number, a text, a list
// of names or a gaze target. The host's texts become these values at the
// export boundary (src/api); inside the library no command is read from or
// written as text.
//
//   CommandValue magnitude = 1.25;
//   engine.send_command("speech_magnitude", magnitude);
//   CommandValue answer;                        // empty until a filter answers
//   engine.send_command("get_speech_magnitude", answer);
//   const double* current = std::get_if<double>(&answer);

#include <string>
#include <variant>
#include <vector>

namespace pavilion::engine {

// A point the character looks at: x > 0 to its left, y > 0 up; the
// look-at muscles receive x, y and z as they are.
struct GazeTarget {
  double x = 0.0, y = 0.0, z = 0.0;
  bool operator==(const GazeTarget&) const = default;
};

// std::monostate: no value (a query nobody answered).
using CommandValue =
    std::variant<std::monostate, double, std::string, std::vector<std::string>, GazeTarget>;

}  // namespace pavilion::engine
