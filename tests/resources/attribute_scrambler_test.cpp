/*
 * Checks that text survives scrambling and unscrambling at three levels: single strings, an XML
 * document in memory, and a document saved into an archive and loaded again. The string tests pin
 * down the output alphabet, the effect of the seed and the refusal of foreign input. The document
 * tests rest on a marker attribute on the root, which tells whether the values are scrambled at
 * the moment and so keeps a second pass from changing them.
 */
#include "resources/attribute_scrambler.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "resources/resource_archive.h"
#include "resources/resource_path.h"

namespace pavilion {
namespace {

// 26 + 26 letters, 10 digits and two signs make 64 characters, none of which XML has to escape.
bool safeInAttribute(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string everyByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(AttributeScrambler, EveryByteRoundTripsThroughSafeText) {
  std::vector<std::string> values = {
      "",
      "0",
      "true",
      "1.500000",
      everyByte(),
      "Gesichtsausdruck \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80",
      std::string(1000, 'a')};
  for (int b = 0; b < 256; ++b) values.push_back(std::string(3, static_cast<char>(b)));
  for (const std::string& plain : values) {
    std::string scrambled = resources::scrambleText(plain);
    ASSERT_FALSE(scrambled.empty());
    for (char c : scrambled)
      ASSERT_TRUE(safeInAttribute(c)) << "byte " << int(static_cast<unsigned char>(c));
    // Empty text is found in any string, and one or two characters can turn up by chance, so only
    // longer values are looked for.
    if (plain.size() > 2) {
      EXPECT_EQ(scrambled.find(plain), std::string::npos);
    }
    std::optional<std::string> back = resources::unscrambleText(scrambled);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, plain);
  }
}

TEST(AttributeScrambler, SeedMakesOutputRepeatableAndSaltVaries) {
  resources::seedAttributeScrambler(42);
  std::string first = resources::scrambleText("jaw_open");
  std::set<char> salts;
  for (int i = 0; i < 200; ++i) salts.insert(resources::scrambleText("jaw_open").front());
  // The calls above have moved the generator on. Seeding with 42 again takes it back to the start,
  // so the first result must return.
  resources::seedAttributeScrambler(42);
  EXPECT_EQ(resources::scrambleText("jaw_open"), first);
  EXPECT_GT(salts.size(), 20u);
}

TEST(AttributeScrambler, RefusesTextThatIsNotScrambled) {
  // "ab" and "abcdef" use only allowed characters and are still refused, so checking the alphabet
  // alone would not be enough.
  for (std::string bad : {"", "ab", "ab=c", "abcdef", "a b", "a\"bc",
                          "\xC3\xA4"
                          "bc"}) {
    EXPECT_FALSE(resources::unscrambleText(bad).has_value()) << bad;
  }
}

TEST(AttributeScrambler, DocumentKeepsMarkersPlainAndIsNotScrambledTwice) {
  tinyxml2::XMLDocument document;
  document.Parse(R"(<rig name="face" pavilion_version="40"><node obf="x" v="1"/></rig>)");
  resources::scrambleDocument(document);
  tinyxml2::XMLElement* root = document.RootElement();
  EXPECT_STREQ(root->Attribute("obf"), "true");
  EXPECT_STREQ(root->Attribute("pavilion_version"), "40");
  std::string name = root->Attribute("name");
  EXPECT_NE(name, "face");
  // The root already says obf="true", so this pass must leave the name as it is; otherwise one
  // unscrambling could not restore it.
  resources::scrambleDocument(document);
  EXPECT_EQ(root->Attribute("name"), name);

  ASSERT_TRUE(resources::unscrambleDocument(document));
  EXPECT_STREQ(root->Attribute("name"), "face");
  EXPECT_STREQ(root->Attribute("obf"), "false");
  // Only the root's obf is the marker. The same attribute on a child is ordinary data and must
  // come back as "x".
  EXPECT_STREQ(root->FirstChildElement("node")->Attribute("obf"), "x");
  EXPECT_STREQ(root->FirstChildElement("node")->Attribute("v"), "1");
}

// Every byte a tinyxml2 attribute can hold, and multi-byte UTF-8, survive a
// save into an archive, the archive's bytes, and a load from them.
TEST(AttributeScrambler, ValuesSurviveArchiveSaveAndLoad) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("values");
  document.InsertEndChild(root);
  std::vector<std::string> plain;
  // Byte 0 is left out because c_str() would end the value there. The other 255 are each wrapped
  // in the characters XML treats specially.
  for (int b = 1; b < 256; ++b) plain.push_back(std::string("<") + static_cast<char>(b) + "&\"'>");
  plain.push_back("\xE6\x97\xA5\xE6\x9C\xAC \xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x8E\xAD");
  for (std::size_t i = 0; i < plain.size(); ++i) {
    root->InsertNewChildElement("v")->SetAttribute("text", plain[i].c_str());
  }

  auto writer = std::make_shared<resources::ResourceArchive>();
  ASSERT_EQ(writer->saveXml("values.txt", document), resources::StatusOk);
  std::vector<std::uint8_t> bytes;
  writer->bufferTo(bytes);
  std::string stored;
  ASSERT_EQ(resources::ResourceArchive(bytes).extract("values.txt", stored), resources::StatusOk);
  // extract() gives the entry as stored, before loading unscrambles it, so the scrambled form
  // itself is examined here.
  EXPECT_EQ(stored.find("&#"), std::string::npos) << "scrambled text needs no escaping";

  auto reader = std::make_shared<resources::ResourceArchive>(bytes);
  tinyxml2::XMLDocument loaded;
  ASSERT_EQ(resources::ResourcePath("values.txt", reader).loadXml(loaded, 0), resources::StatusOk);
  std::size_t i = 0;
  for (auto* v = loaded.RootElement()->FirstChildElement("v"); v != nullptr;
       v = v->NextSiblingElement("v"), ++i) {
    ASSERT_LT(i, plain.size());
    EXPECT_EQ(std::string(v->Attribute("text")), plain[i]) << "value " << i;
  }
  // The loop catches surplus elements before indexing; this catches missing ones.
  EXPECT_EQ(i, plain.size());
}

}  // namespace
}  // namespace pavilion
