/*
 * Turns attribute values into unreadable text and back: each byte is mixed with a key stream,
 * rotated and written in a 64-character alphabet. The document functions walk the element tree
 * with forEachAttribute and run scrambleText or unscrambleText on each value. The salt leads the
 * scrambled text and is all that is needed to rebuild key and rotations. It is drawn from a
 * generator held per thread.
 */
#include "resources/attribute_scrambler.h"

#include <tinyxml2.h>

#include <array>
#include <random>

#include "resources/xml_attributes.h"

namespace pavilion::resources {
namespace {

// The order is part of the stored format: a character's position is its 6-bit value, so "A" is 0
// and "_" is 63.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr const char* kObfAttribute = "obf";
constexpr const char* kVersionAttribute = "pavilion_version";

std::minstd_rand& saltGenerator() {
  // Each thread starts from the same fixed seed, so the same calls give the same scrambled text on
  // each run until seedAttributeScrambler changes the seed.
  thread_local std::minstd_rand generator(0x5eed);
  return generator;
}

// Position of each byte value in the alphabet, -1 for bytes outside it.
constexpr std::array<std::int8_t, 256> kAlphabetIndex = [] {
  std::array<std::int8_t, 256> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    index[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return index;
}();

int alphabetIndex(char c) { return kAlphabetIndex[static_cast<unsigned char>(c)]; }

// The running key: one byte per position, a linear congruential sequence
// started from the salt.
class KeyStream {
 public:
  explicit KeyStream(unsigned salt) : state_(0x9e3779b9u ^ (salt * 0x45d9f3bu)), salt_(salt) {}
  // The state advances before a byte is taken, so both directions must call this exactly once per
  // position, starting with the first byte.
  std::uint8_t next() {
    state_ = state_ * 1103515245u + 12345u + salt_;
    return static_cast<std::uint8_t>(state_ >> 16);
  }

 private:
  std::uint32_t state_;
  unsigned salt_;
};

unsigned rotation(std::size_t position, unsigned salt) {
  // The result is 1 to 7, so neither shift in the rotate functions becomes 0 or 8: position 5 with
  // salt 3 gives 8 % 7 + 1 = 2.
  return static_cast<unsigned>((position + salt) % 7) + 1;
}

std::uint8_t rotateLeft(std::uint8_t b, unsigned n) {
  return static_cast<std::uint8_t>((b << n) | (b >> (8 - n)));
}

std::uint8_t rotateRight(std::uint8_t b, unsigned n) {
  return static_cast<std::uint8_t>((b >> n) | (b << (8 - n)));
}

// Bytes to the 64-character alphabet: 3 bytes give 4 characters, a
// trailing 1 or 2 bytes give 2 or 3.
void appendEncoded(const std::string& bytes, std::string& out) {
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                      std::uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // Absent low bytes count as zero: the single byte 0xFF becomes 0xFF0000, whose top two 6-bit
  // groups are 63 and 48, written "_w".
  std::uint32_t v = std::uint8_t(bytes[i]) << 16;
  if (rest == 2) v |= std::uint8_t(bytes[i + 1]) << 8;
  out += kAlphabet[(v >> 18) & 63];
  out += kAlphabet[(v >> 12) & 63];
  if (rest == 2) out += kAlphabet[(v >> 6) & 63];
}

std::optional<std::string> decode(std::string_view text) {
  // A single character left over carries only 6 bits, too few for a byte, and appendEncoded never
  // produces such a length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t v = 0;
  int bits = 0;
  for (char c : text) {
    int index = alphabetIndex(c);
    if (index < 0) return std::nullopt;
    v = (v << 6) | static_cast<std::uint32_t>(index);
    bits += 6;
    // At most 13 bits are pending here, so it does no harm that older bits are shifted out of v.
    // The 2 or 4 padding bits of a short last group are dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((v >> bits) & 0xff);
    }
  }
  return bytes;
}

template <class Transform>
void forEachAttribute(tinyxml2::XMLElement* element, bool isRoot, Transform&& transform) {
  for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
    std::string_view name = a->Name();
    if (isRoot && (name == kObfAttribute || name == kVersionAttribute)) continue;
    // A false result skips the rest of this element and its children; the walk still goes on with
    // the element's siblings.
    if (!transform(const_cast<tinyxml2::XMLAttribute*>(a))) return;
  }
  for (auto* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    forEachAttribute(child, false, transform);
  }
}

}  // namespace

void seedAttributeScrambler(std::uint32_t seed) { saltGenerator().seed(seed); }

std::string scrambleText(std::string_view plain) {
  unsigned salt = saltGenerator()() % kAlphabet.size();
  KeyStream key(salt);
  std::string mixed(plain.size(), '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) {
    auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ key.next());
    mixed[i] = static_cast<char>(rotateLeft(b, rotation(i, salt)));
  }
  // An empty value still yields its salt character, which sets it apart from an empty text,
  // refused by unscrambleText.
  std::string out(1, kAlphabet[salt]);
  appendEncoded(mixed, out);
  return out;
}

std::optional<std::string> unscrambleText(std::string_view scrambled) {
  if (scrambled.empty()) return std::nullopt;
  int salt = alphabetIndex(scrambled.front());
  if (salt < 0) return std::nullopt;
  std::optional<std::string> mixed = decode(scrambled.substr(1));
  if (!mixed) return std::nullopt;
  KeyStream key(static_cast<unsigned>(salt));
  for (std::size_t i = 0; i < mixed->size(); ++i) {
    std::uint8_t b = rotateRight(static_cast<std::uint8_t>((*mixed)[i]),
                                 rotation(i, static_cast<unsigned>(salt)));
    (*mixed)[i] = static_cast<char>(b ^ key.next());
  }
  return mixed;
}

bool isScrambled(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* root = document.RootElement();
  return root != nullptr && readBoolAttribute(root, kObfAttribute, false);
}

void scrambleDocument(tinyxml2::XMLDocument& document) {
  tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr || isScrambled(document)) return;
  forEachAttribute(root, true, [](tinyxml2::XMLAttribute* a) {
    a->SetAttribute(scrambleText(a->Value()).c_str());
    return true;
  });
  root->SetAttribute(kObfAttribute, "true");
}

// Does not consult isScrambled, so that is up to the caller: a plain value such as "abcd" can pass
// as scrambled and turn into other bytes.
bool unscrambleDocument(tinyxml2::XMLDocument& document) {
  tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr) return false;
  bool ok = true;
  forEachAttribute(root, true, [&ok](tinyxml2::XMLAttribute* a) {
    std::optional<std::string> plain = unscrambleText(a->Value());
    if (!plain)
      ok = false;
    else
      a->SetAttribute(plain->c_str());
    return ok;
  });
  if (ok) root->SetAttribute(kObfAttribute, "false");
  return ok;
}

}  // namespace pavilion::resources
