// Shows what a control rig hands to the host.
//
//   vx-rig FILE [--set NAME=VALUE]... [--selection 0|1]
//
// FILE is a rig file (*.ctr) or an archive holding one. The rig is taken as
// a receiving player takes it (selection 0, the default: transform objects
// and weight arrays; 1: the muscles and free controls), the named muscles or
// free controls of the muscle rig are set, the rig is evaluated once, and
// every output node is printed, in output order, as one JSON object per line:
//   {"node":"jaw","kind":0,"channels":{"tx":0,"ty":0.5,...}}
// Errors are one line on standard error and a non-zero exit.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rig/nodes/control_node.h"
#include "rig/control_rig.h"
#include "rig/control_rig_root.h"
#include "rig/muscles/muscle.h"
#include "rig/muscle_rig.h"
#include "rig/nodes/node_lookup.h"
#include "rig/output_nodes.h"
#include "rig/nodes/scalar.h"
#include "rig_loading.h"

namespace {

constexpr const char* kUsage = "usage: vx-rig FILE [--set NAME=VALUE]... [--selection 0|1]\n";

struct Options {
  std::string file;
  std::vector<std::pair<std::string, double>> settings;
  int selection = 0;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double parseNumber(const std::string& text, const std::string& what) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw UsageError("not a number for " + what + ": \"" + text + "\"");
  }
  return value;
}

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--set" || arg == "--selection") {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--selection") {
        if (value != "0" && value != "1") throw UsageError("--selection must be 0 or 1, not \"" + value + "\"");
        options.selection = value[0] - '0';
        continue;
      }
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0) throw UsageError("--set needs NAME=VALUE, not \"" + value + "\"");
      const std::string name = value.substr(0, equals);
      options.settings.emplace_back(name, parseNumber(value.substr(equals + 1), name));
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      throw UsageError("more than one FILE: " + arg);
    }
  }
  if (options.file.empty()) throw UsageError("no FILE given");
  return options;
}

// A muscle or free control of the muscle rig, by name or path. Free scalars
// of the base rig return to rest at every evaluation, so they are refused.
pavilion::rig::Scalar& drivenControl(pavilion::rig::ControlRig& rig, const std::string& name) {
  if (pavilion::rig::Muscle* muscle = rig.findMuscle(name)) return *muscle;
  pavilion::rig::MuscleRig* muscleRig = rig.muscleRig();
  pavilion::rig::Scalar* scalar = muscleRig != nullptr ? pavilion::rig::findNamed<pavilion::rig::Scalar>(*muscleRig, name) : nullptr;
  const std::vector<pavilion::rig::Scalar*> controls = rig.muscles();
  if (scalar == nullptr || std::find(controls.begin(), controls.end(), scalar) == controls.end()) {
    throw std::runtime_error("no muscle or free control of the muscle rig named \"" + name + "\"");
  }
  return *scalar;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonNumber(float value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value) + 0.0);  // no "-0"
  return text;
}

void printNode(pavilion::rig::ControlNode& node) {
  const std::vector<std::string> names = node.channelNames();
  const std::vector<float> values = node.channelValues();
  std::string line = "{\"node\":" + jsonString(node.displayName()) +
                     ",\"kind\":" + std::to_string(static_cast<int>(node.channelKind())) + ",\"channels\":{";
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (i > 0) line += ",";
    line += jsonString(names[i]) + ":" + jsonNumber(values[i]);
  }
  std::cout << line << "}}\n";
}

int run(const Options& options) {
  pavilion::LoadedRig loaded = pavilion::loadRig(options.file);
  pavilion::rig::ControlRig& rig = *loaded.rig;
  rig.update();
  const std::vector<pavilion::rig::ControlNode*> outputs = pavilion::rig::collectOutputNodes(rig, options.selection);
  for (const auto& [name, value] : options.settings) drivenControl(rig, name).set(value);
  rig.update();
  for (pavilion::rig::ControlNode* node : outputs) printNode(*node);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::cout << kUsage;
    return 0;
  }
  try {
    return run(parseOptions(args));
  } catch (const UsageError& e) {
    std::cerr << "vx-rig: " << e.what() << " (" << std::string(kUsage).substr(0, std::string(kUsage).size() - 1)
              << ")\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vx-rig: " << e.what() << '\n';
    return 1;
  }
}
