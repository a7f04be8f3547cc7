#pragma once
// List attributes of the rig files ("a, b,c"): white space is removed and
// the items are split at ",", carriage returns and line feeds.

#include <string>
#include <vector>

namespace pavilion::rig {

std::vector<std::string> splitListAttribute(const std::string& text);
// Every item read as a real by its leading number (0 when there is none).
std::vector<double> parseRealList(const std::string& text);
// The values with "%f", joined by ",".
std::string joinRealList(const std::vector<double>& values);
// The values in their shortest exact decimal form, joined by ",".
std::string joinExactRealList(const std::vector<double>& values);
std::string joinList(const std::vector<std::string>& items);

}  // namespace pavilion::rig
