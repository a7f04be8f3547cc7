/*
 * Pins down how numbers are read from and written to attribute text, whatever locale the program
 * runs in. The checks live in plain functions for reading, formatting and XML attributes. Each is
 * run once under the default locale and all are run again under a locale with a decimal comma,
 * where any dependence on the locale would change the results.
 */
#include "resources/number_text.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "resources/xml_attributes.h"
#include "support/comma_locale.h"

namespace pavilion {
namespace {

// Texts as they come from attributes: the leading number counts, like atof
// and atoi in the "C" locale.
void expectLeadingNumbers() {
  struct RealCase {
    const char* text;
    double value;
  };
  // Reading stops where the text no longer forms a number. "0x1.8p1" is 1.5 times 2, "0x" leaves
  // just the zero, and "1e" drops an exponent without digits. Results out of range become infinity
  // or zero, also when the digits and the exponent are extreme in combination.
  const RealCase reals[] = {
      {"0.97", 0.97},
      {"  -1.5e2xyz", -150.0},
      {"+.5", 0.5},
      {"3.", 3.0},
      {"1,5", 1.0},  // a comma ends the number
      {"\t\n 2", 2.0},
      {"0x1.8p1", 3.0},
      {"-0X10", -16.0},
      {"0x", 0.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"", 0.0},
      {"abc", 0.0},
      {"+-1", 0.0},
      {"--1", 0.0},
      {"-", 0.0},
      {".", 0.0},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},
      {"0.0000000000000000000000000000000000000000000001e-300", 0.0},
      {"100000000000000000000000000000000000000000000000000e300", HUGE_VAL},
      {"0x1p2000", HUGE_VAL},
  };
  for (const RealCase& c : reals) EXPECT_EQ(resources::leadingReal(c.text), c.value) << '"' << c.text << '"';
  EXPECT_TRUE(std::isinf(resources::leadingReal("-Infinity")) && resources::leadingReal("-inf") < 0);
  // NaN is unequal even to itself, so it cannot go into the table above.
  EXPECT_TRUE(std::isnan(resources::leadingReal("nan")));

  struct IntCase {
    const char* text;
    int value;
  };
  // Values out of range stop at the nearest limit instead of wrapping: 2147483648 gives INT_MAX. A
  // point or comma ends the number, so "3.9" is 3.
  const IntCase ints[] = {
      {"42", 42},
      {"  -17 apples", -17},
      {"+8", 8},
      {"3.9", 3},
      {"1,000", 1},
      {"", 0},
      {"x1", 0},
      {"+-1", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
  };
  for (const IntCase& c : ints) EXPECT_EQ(resources::leadingInt(c.text), c.value) << '"' << c.text << '"';
}

// Written exactly as "%f" and "%d" write them in the "C" locale.
void expectCLocaleFormat() {
  struct RealCase {
    double value;
    const char* text;
  };
  const RealCase reals[] = {
      {1.25, "1.250000"},
      {-0.5, "-0.500000"},
      {0.0, "0.000000"},
      {-0.0, "-0.000000"},
      {1e-7, "0.000000"},
      {0.00000051, "0.000001"},  // rounded like printf
      {0.0000005, "0.000000"},   // just below one half of the last digit
      {123456789.125, "123456789.125000"},
      {1e20, "100000000000000000000.000000"},
      {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"},
  };
  for (const RealCase& c : reals) EXPECT_EQ(resources::formatReal(c.value), c.text) << c.text;
  // The longest finite result: a sign, 309 digits, the point and 6 decimals make 317 characters.
  EXPECT_EQ(resources::formatReal(-DBL_MAX).size(), 317u);
  EXPECT_EQ(resources::formatReal(std::nan("")), "nan");
  EXPECT_EQ(resources::formatInt(1234567), "1234567");
  // INT_MIN has no positive counterpart in int, so formatting must not rely on negating it.
  EXPECT_EQ(resources::formatInt(INT_MIN), "-2147483648");
}

// Attributes read and written through the conventions of every component
// format.
void expectAttributes() {
  tinyxml2::XMLDocument document;
  auto* element = document.NewElement("e");
  document.InsertEndChild(element);
  element->SetAttribute("weight", "0.97");
  element->SetAttribute("count", "12000");
  // The fallback of -1 differs from the stored value, so a failed lookup would be noticed.
  EXPECT_DOUBLE_EQ(resources::readRealAttribute(element, "weight", -1.0), 0.97);
  EXPECT_EQ(resources::readIntAttribute(element, "count", -1), 12000);
  resources::writeRealAttribute(element, "weight", 1.25);
  resources::writeIntAttribute(element, "count", 1234567);
  EXPECT_STREQ(element->Attribute("weight"), "1.250000");
  EXPECT_STREQ(element->Attribute("count"), "1234567");
}

TEST(NumberText, LeadingNumbers) { expectLeadingNumbers(); }

TEST(NumberText, CLocaleFormat) { expectCLocaleFormat(); }

TEST(NumberText, Attributes) { expectAttributes(); }

TEST(NumberText, CommaLocaleChangesNothing) {
  // Must be set up before the checks run. Under such a locale strtod would read "0.97" as 0 and
  // printf would write "1,250000".
  test::CommaLocale comma;
  // The machine may not have a suitable locale installed, in which case there is nothing to
  // compare.
  if (!comma.active()) GTEST_SKIP() << test::CommaLocale::kMissing;
  expectLeadingNumbers();
  expectCLocaleFormat();
  expectAttributes();
}

}  // namespace
}  // namespace pavilion
