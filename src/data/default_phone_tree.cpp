// The built-in phone tree: every phone with its parents, in document order.

#include <algorithm>
#include <string>
#include <string_view>

#include "data/phone_tree.h"

namespace pavilion::data {

namespace {

// One table row gives several phones the same parents. Both strings are split at blanks, so a
// symbol cannot contain one, and a list continued in a second literal needs a blank at the join to
// keep its neighbouring words apart.
struct PhoneRow {
  const char* symbols;  // consecutive phones with the same parents
  // Each word becomes a direct parent of every phone in symbols.
  const char* parents;
};

// Parents chain: "m" names "nasal b", "b" names "voiced p" and "p" names "bilabial stop", so "m"
// reaches all four classes without listing them. A parent may appear before its own row, as "u"
// does in the row of "ux", so whatever reads the generated text has to accept forward references.
// Renaming a phone means changing each row that names it as a parent too.
constexpr PhoneRow kPhones[] = {
    {"root", ""},
    {"silence consonant vowel syllabic bilabial labiodental dental alveolar postalveolar retroflex palatal velar "
     "uvular pharyngeal glottal nasal lateral",
     "root"},
    {"stop tap trill fricative approximant voiced", "consonant"},
    {"close close_mid open_mid open", "vowel"},
    {"near_close", "close"},
    {"near_open", "open"},
    {"front central back", "vowel"},
    {"near_front", "front"},
    {"near_back", "back"},
    {"rounded unrounded", "vowel"},
    {"^ ^^", "silence"},
    {"p", "bilabial stop"},
    {"b", "voiced p"},
    {"m", "nasal b"},
    {"bb", "bilabial trill"},
    {"ph", "bilabial fricative"},
    {"bh", "voiced ph"},
    {"w", "bilabial approximant"},
    {"mv", "labiodental nasal stop"},
    {"rv", "labiodental tap"},
    {"f", "labiodental fricative"},
    {"v", "voiced f"},
    {"vw", "labiodental approximant"},
    {"th", "dental fricative"},
    {"dh", "voiced th"},
    {"t", "alveolar stop"},
    {"d", "voiced t"},
    {"n", "nasal d"},
    {"rr", "alveolar trill"},
    {"r", "alveolar tap"},
    {"s", "alveolar fricative"},
    {"z", "voiced s"},
    {"rh", "alveolar approximant"},
    {"l", "alveolar lateral approximant"},
    {"lh", "fricative l"},
    {"lzh", "voiced lh"},
    {"sh", "postalveolar fricative"},
    {"zh", "voiced sh"},
    {"t!", "retroflex stop"},
    {"d!", "voiced t!"},
    {"n!", "nasal d!"},
    {"r!", "retroflex tap"},
    {"s!", "retroflex fricative"},
    {"z!", "voiced s!"},
    {"rh!", "retroflex approximant"},
    {"l!", "retroflex lateral approximant"},
    {"tj", "palatal stop"},
    {"dj", "voiced tj"},
    {"nj", "nasal dj"},
    {"sj", "palatal fricative"},
    {"zj", "voiced sj"},
    {"j", "palatal approximant"},
    {"lj", "palatal lateral approximant"},
    {"k", "velar stop"},
    {"g", "voiced k"},
    {"ng", "nasal g"},
    {"kh", "velar fricative"},
    {"gh", "voiced kh"},
    {"rg", "velar approximant"},
    {"lw", "velar lateral approximant"},
    {"kq", "uvular stop"},
    {"gq", "voiced kq"},
    {"nq", "nasal gq"},
    {"qq", "uvular trill"},
    {"hq", "uvular fricative"},
    {"rq", "voiced hq"},
    {"hx", "pharyngeal fricative"},
    {"rx", "voiced hx"},
    {"?", "glottal stop"},
    {"h", "glottal fricative"},
    {"r?", "voiced h"},
    {"ax", "vowel"},
    {"i", "close front unrounded"},
    {"y", "rounded i"},
    {"ix", "central i"},
    {"ux", "central u"},
    {"u", "close back rounded"},
    {"iu", "unrounded u"},
    {"ih", "near_close i"},
    {"yh", "near_close y"},
    {"uh", "near_close u"},
    {"e", "close_mid front unrounded"},
    {"oe", "rounded e"},
    {"ex", "central e"},
    {"ox", "central o"},
    {"o", "close_mid back rounded"},
    {"eo", "unrounded o"},
    {"eh", "open_mid e"},
    {"oeh", "open_mid oe"},
    {"ehx", "central eh"},
    {"ohx", "central oh"},
    {"oh", "open_mid o"},
    {"ah", "open_mid a"},
    {"ae", "near_open eh"},
    {"aex", "central ae"},
    {"aa", "front a"},
    {"oaa", "rounded aa"},
    {"a", "open back unrounded"},
    {"oa", "rounded a"},
};

// Calls each(word) for every blank-separated word of the text.
template <class Each>
void forEachWord(std::string_view text, Each each) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Without a further blank, find returns npos; the minimum turns that into the end of the text,
    // so the last word is still delivered.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    // Two blanks in a row give end == at, and no empty word is passed on.
    if (end > at) each(text.substr(at, end - at));
    // After the last word this is one past the size, which ends the loop: "^ ^^" has 4 characters
    // and at goes 0, 2, 5.
    at = end + 1;
  }
}

}  // namespace

// Expands the table into the XML that the PhoneTree constructor takes. Each symbol of a row gets
// its own element, and the parent words are split again for each: the row "^ ^^" with "silence"
// yields two phone elements, each holding one parent element for "silence".
std::string defaultPhoneTreeText() {
  // No symbol of the table needs escaping in XML.
  std::string text = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<phones>\n";
  for (const PhoneRow& row : kPhones) {
    forEachWord(row.symbols, [&](std::string_view symbol) {
      text += "  <phone symbol=\"";
      text += symbol;
      text += "\">";
      forEachWord(row.parents, [&](std::string_view parent) {
        text += "<parent symbol=\"";
        text += parent;
        text += "\"/>";
      });
      text += "</phone>\n";
    });
  }
  text += "</phones>\n";
  return text;
}

const PhoneTree& defaultPhoneTree() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The language runs this initialisation once even when several threads arrive
  // together.
  static const PhoneTree tree(defaultPhoneTreeText());
  return tree;
}

}  // namespace pavilion::data
