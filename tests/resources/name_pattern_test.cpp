/*
 * Checks wildcard matching of whole names: "*" stands for any run of characters, also an empty
 * one, while "?" and "." each stand for exactly one. A table covers the rules and their corner
 * cases, and a second test covers inputs large enough to expose a slow or deeply recursive
 * matcher.
 */
#include "resources/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace pavilion {
namespace {

TEST(NamePattern, TableOfCases) {
  struct Case {
    const char* pattern;
    std::string name;
    bool matches;
  };
  // "*." matches "engine" because the star takes "engin" and the dot takes the last "e". "*ab"
  // against "abab" needs a second try: the first "ab" leaves text over, so the star has to grow.
  const Case cases[] = {
      {"*.ctr", "rig.ctr", true},
      {"*.ctr", ".ctr", true},
      {"*.ctr", "rig.ctr.bak", false},
      {"*.ctr", "Rig.CTR", false},  // letter case counts
      {"*.ctr", "rigXctr", true},   // "." stands for any one character
      {"*.ctr", "ctr", false},
      {"*.lstm_msynth.nnet", "voice.lstm_msynth.nnet", true},
      {"*.lstm_msynth.nnet", "voice.lstm_vad.nnet", false},
      {"*.lstm_msynth.nnet", "a.b.lstm_msynth.nnet", true},
      {"voice.rt_norm", "voice.rt_norm", true},
      {"voice.rt_norm", "voice.rt_normx", false},
      {"voice.rt_norm", "xvoice.rt_norm", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"**", "ab", true},
      {"", "", true},
      {"", "a", false},
      {"*.", "engine", true},
      {"*.", "", false},
      {"*.*", "a.engine", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*a*b*c", "xxaxxbxxc", true},
      {"*a*b*c", "xxaxxcxxb", false},
      {"*ab", "aab", true},
      {"*ab", "abab", true},
      {"*ab", "aba", false},
      {"[", "[", true},  // no other character is special
      {"a+", "a+", true},
      {"a+", "aa", false},
      {"(x)|y", "(x)|y", true},
      {"\\d", "\\d", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resources::matchesNamePattern(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
  }
}

// Very long names and many stars: answered without recursion and without
// blowing up in time.
TEST(NamePattern, LongNamesAndManyStars) {
  const std::string longName = std::string(200000, 'a') + ".ctr";
  EXPECT_TRUE(resources::matchesNamePattern("*.ctr", longName));
  EXPECT_FALSE(resources::matchesNamePattern("*.exp", longName));
  // The name has no "b", so no split can succeed; trying every way to share out the letters among
  // the stars would take far too long.
  EXPECT_FALSE(resources::matchesNamePattern("*a*a*a*a*a*a*a*a*b", std::string(4096, 'a')));
}

}  // namespace
}  // namespace pavilion
