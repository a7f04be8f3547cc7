#pragma once
// Scrambling of XML attribute values, so that character data shipped in
// archives is not readable as plain text.
//
// A scrambled value is a salt character followed by the value's bytes, each
// transformed by a position-dependent bit rotation and a running key derived
// from the salt, written in a 64-character alphabet of letters, digits, "-"
// and "_". Every byte value round-trips exactly, and the scrambled text never
// holds a character that needs escaping or normalising in an XML attribute.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
}

namespace pavilion::resources {

// Restarts the calling thread's salt generator from this seed.
void seedAttributeScrambler(std::uint32_t seed);

std::string scrambleText(std::string_view plain);
// Nothing when the text is not a scrambled value.
std::optional<std::string> unscrambleText(std::string_view scrambled);

// The root attribute "obf" reads "true".
bool isScrambled(const tinyxml2::XMLDocument& document);

// Scrambles every attribute value of every element, then sets the root's
// "obf" to "true". The root's "obf" and "pavilion_version" stay plain. A
// document that is already scrambled is left alone.
void scrambleDocument(tinyxml2::XMLDocument& document);
// Reverses scrambleDocument and sets the root's "obf" to "false". False when
// a value is not a scrambled value; the document is then partly unscrambled
// and must not be used.
bool unscrambleDocument(tinyxml2::XMLDocument& document);

}  // namespace pavilion::resources
