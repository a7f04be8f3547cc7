// Phone models: reading their elements (with the older names), the editing
// operations, and phone model files saved and loaded again.

#include "data/phone_model.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "data/phone_model_set.h"
#include "support/log_capture.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

// The text needs a root element, since it is dereferenced even after a failed parse check. The
// document dies on return, so the model must hold copies of what it read. Exceptions from the
// constructor pass through to the caller, which the coordinate test relies on.
data::PhoneModel modelOf(const std::string& xml) {
  tinyxml2::XMLDocument document;
  EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
  return data::PhoneModel(*document.RootElement());
}

// toXml() fills an element the caller has made and placed in a document. The printer runs in
// compact mode, without line breaks or indents, so tests can compare whole strings.
std::string written(const data::PhoneModel& model) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* element = document.NewElement("phone_model");
  document.InsertEndChild(element);
  model.toXml(*element);
  tinyxml2::XMLPrinter printer(nullptr, true);
  document.Print(&printer);
  return printer.CStr();
}

// A muscle is stored when its target is not 0 or its limit is not 1; those two are the defaults
// and need no entry. A limit below the target is raised to it, so target 0.5 with limit 0.2 reads
// back as limit 0.5. A limit above 1 is kept.
TEST(PhoneModel, IndependentMuscleTargetsAndLimits) {
  const struct {
    const char* muscle;
    // Tells whether an entry is kept. The target and limit below hold either way, because a muscle
    // without an entry answers 0 and 1.
    bool stored;
    double target;
    double limit;
  } cases[] = {
      {R"(<muscle name="m" target="0" limit="1"/>)", false, 0.0, 1.0},
      {R"(<muscle name="m"/>)", false, 0.0, 1.0},
      {R"(<muscle name="m" target="0.5"/>)", true, 0.5, 1.0},
      {R"(<muscle name="m" target="0.5" limit="0.2"/>)", true, 0.5, 0.5},
      {R"(<muscle name="m" limit="0.3"/>)", true, 0.0, 0.3},
      {R"(<muscle muscle="m" target="0.25" limit="0.75"/>)", true, 0.25, 0.75},
      {R"(<muscle name="m" target="-0.5"/>)", true, -0.5, 1.0},
      {R"(<muscle name="m" target="0.5" limit="2"/>)", true, 0.5, 2.0},
  };
  for (const auto& c : cases) {
    // The older group name must give the same model as the current one, so each case runs under
    // both.
    for (const char* group : {"independent_muscles", "free_muscles"}) {
      const std::string xml = std::string("<phone_model phone=\"p\"><") + group + ">" + c.muscle + "</" + group +
                              "></phone_model>";
      data::PhoneModel model = modelOf(xml);
      EXPECT_EQ(model.isIndependent("m"), c.stored) << xml;
      EXPECT_EQ(model.muscleValue("m"), c.target) << xml;
      EXPECT_EQ(model.muscleLimit("m"), c.limit) << xml;
      // What is written reads back the same.
      const std::string text = written(model);
      // The quotes are part of the search, so it matches an attribute value and not the letter
      // inside a word. The phone is called "p" to keep it from matching.
      EXPECT_EQ(text.find("\"m\"") != std::string::npos, c.stored) << text;
      data::PhoneModel again = modelOf(text);
      EXPECT_EQ(again.muscleValue("m"), c.target) << text;
      EXPECT_EQ(again.muscleLimit("m"), c.limit) << text;
      // A second write must give the same text, so repeated loading and saving does not drift.
      EXPECT_EQ(written(again), text);
    }
  }
}

// The input uses the older names: covariant_muscles, muscles and t. Names may be parted by commas,
// spaces or a line break, here written as &#10;. The second target has two coordinates for three
// muscles and is dropped, so the third one in the text gets index 1.
TEST(PhoneModel, DependentTargets) {
  data::PhoneModel model = modelOf(R"(<phone_model phone="aa" segment_buffer="2.7">
      <covariant_muscles muscles="jaw, lip&#10;tongue">
        <t coordinates="0.5,1,0"/><t coordinates="1,2"/><t coordinates="0.25, 0.5 ,0.75"/>
      </covariant_muscles>
      <independent_muscles><muscle name="jaw" target="0.9"/><muscle name="brow" target="0.1"/></independent_muscles>
    </phone_model>)");
  EXPECT_EQ(model.phone(), "aa");
  EXPECT_TRUE(model.hasDependentMuscles());
  EXPECT_EQ(model.dependentMuscles(), (std::set<std::string>{"jaw", "lip", "tongue"}));
  ASSERT_EQ(model.targets().size(), 2u);
  EXPECT_EQ(model.muscleValue("lip", 0), 1.0);
  EXPECT_EQ(model.muscleValue("tongue", 1), 0.75);
  // A target index past the end answers 0 instead of failing.
  EXPECT_EQ(model.muscleValue("tongue", 5), 0.0);
  // A dependent muscle is never independent.
  EXPECT_FALSE(model.isIndependent("jaw"));
  EXPECT_TRUE(model.isIndependent("brow"));
  // Writing uses the current element names and six decimals. The buffer 2.7 comes out as the whole
  // number 2, and the independent entry for "jaw" is gone because "jaw" is dependent.
  EXPECT_EQ(written(model),
            "<phone_model phone=\"aa\" segment_buffer=\"2\"><dependent_muscles names=\"jaw,lip,tongue\">"
            "<target coordinates=\"0.500000,1.000000,0.000000\"/>"
            "<target coordinates=\"0.250000,0.500000,0.750000\"/></dependent_muscles>"
            "<independent_muscles><muscle name=\"brow\" target=\"0.100000\"/></independent_muscles></phone_model>");
}

// A wrong number of coordinates costs just that target: the model is still built, and the log
// names the phone.
TEST(PhoneModel, WrongTargetDimensionIsDroppedWithAWarning) {
  test::CapturedLog log;
  data::PhoneModel model = modelOf(R"(<phone_model phone="ee"><dependent_muscles names="a,b">
      <target coordinates="1,2,3"/></dependent_muscles></phone_model>)");
  EXPECT_TRUE(model.targets().empty());
  EXPECT_NE(log.finish().find("Phone model [ee] error: target dimension is wrong"), std::string::npos);
  // An empty group still counts as present, and is written back.
  data::PhoneModel empty = modelOf(R"(<phone_model phone="x"><dependent_muscles/></phone_model>)");
  EXPECT_TRUE(empty.hasDependentMuscles());
  EXPECT_EQ(written(empty), "<phone_model phone=\"x\"><dependent_muscles/></phone_model>");
}

// Unlike a wrong count, a bad number stops the whole model with an exception. "nan" and the
// overflowing 2e999 are refused as well, though a C number parser would accept their spelling.
// "0x" is also one coordinate for two muscles, yet it throws instead of being dropped with a
// warning.
TEST(PhoneModel, CoordinateThatIsNotANumberIsRefused) {
  for (const char* coordinates : {"1,x", "1,nan", "1,2e999", "0x"}) {
    const std::string xml = std::string(R"(<phone_model phone="p"><dependent_muscles names="a,b"><target coordinates=")") +
                            coordinates + "\"/></dependent_muscles></phone_model>";
    EXPECT_THROW(modelOf(xml), std::invalid_argument) << coordinates;
  }
}

// The edit calls return true when they changed the model. Setting a value it already has, or
// naming a target that does not exist, returns false and changes nothing. The steps build on each
// other, so their order matters.
TEST(PhoneModel, Editing) {
  data::PhoneModel model;
  // A start value that no call here would produce, so the later check for 0 proves that
  // addTarget() wrote the index.
  std::size_t index = 99;
  // A target gives values to the dependent muscles, so without such muscles none can be added.
  EXPECT_FALSE(model.addTarget(index));
  EXPECT_TRUE(model.setMuscleValue("free", 0.4));
  EXPECT_FALSE(model.setMuscleValue("free", 0.4));
  // Making "free" dependent takes away its independent entry, since a muscle may not be both.
  EXPECT_TRUE(model.setDependentMuscles({"a", "free"}));
  EXPECT_FALSE(model.isIndependent("free"));
  // Limits belong to independent muscles, so a dependent one refuses them.
  EXPECT_FALSE(model.setMuscleLimit("a", 0.5));
  ASSERT_TRUE(model.addTarget(index));
  EXPECT_EQ(index, 0u);
  EXPECT_TRUE(model.setMuscleValue("a", 0, 1.0));
  EXPECT_FALSE(model.setMuscleValue("a", 0, 1.0));
  EXPECT_FALSE(model.setMuscleValue("a", 3, 1.0));
  std::size_t copy = 0;
  // The copy goes to the end, here index 1, and can then be changed without touching target 0.
  ASSERT_TRUE(model.duplicateTarget(0, copy));
  EXPECT_EQ(copy, 1u);
  EXPECT_TRUE(model.setMuscleValue("a", 1, 2.0));
  // The values of "a" go from 1, 2 to 2, 1: the moved target takes index 0 and the other moves
  // back by one.
  EXPECT_TRUE(model.moveTargetToFront(1));
  EXPECT_EQ(model.muscleValue("a", 0), 2.0);
  EXPECT_EQ(model.muscleValue("a", 1), 1.0);
  EXPECT_FALSE(model.moveTargetToFront(2));
  EXPECT_FALSE(model.duplicateTarget(2, copy));
  // Removing closes the gap. The target with value 1 is now at index 0, and index 1 no longer
  // exists.
  EXPECT_TRUE(model.removeTarget(0));
  EXPECT_FALSE(model.removeTarget(1));
  EXPECT_EQ(model.muscleValue("a", 0), 1.0);
  // A buffer of 0 is refused, so it cannot be used to switch the buffer off; clearSegmentBuffer()
  // does that.
  EXPECT_FALSE(model.setSegmentBuffer(0.0));
  EXPECT_TRUE(model.setSegmentBuffer(3.0));
  EXPECT_FALSE(model.setSegmentBuffer(3.0));
  EXPECT_TRUE(model.hasSegmentBuffer());
  model.clearSegmentBuffer();
  EXPECT_FALSE(model.hasSegmentBuffer());
  // The targets go together with the muscles, as their coordinates mean nothing without them.
  model.clearDependentMuscles();
  EXPECT_FALSE(model.hasDependentMuscles());
  EXPECT_TRUE(model.targets().empty());
}

class PhoneModelFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Registers the type by hand, without the catalog, with a factory that builds a default tree.
    // The model set is expected to have a tree after loading. The lambda names its pointer type so
    // that it returns the base component.
    resources::ResourceManager::registerType("phone_tree", [] { return std::unique_ptr<resources::Component>(std::make_unique<data::PhoneTree>()); });
  }
  test::SeriesFiles files_;
};

// The first save already differs from the input: 12.9 becomes 12 and the older element names are
// replaced. That is why the comparison is between the first and the second save, not with the
// original text.
TEST_F(PhoneModelFiles, SaveLoadSaveIsIdentical) {
  auto set = files_.load<data::PhoneModelSet>("voice.phone_models", R"(<phone_models>
      <phone_model phone="m" segment_buffer="12.9">
        <dependent_muscles names="lip_press,jaw"><target coordinates="1,0.1"/><target coordinates="0.8,0"/></dependent_muscles>
        <independent_muscles><muscle name="cheek" target="0.3" limit="0.6"/></independent_muscles>
      </phone_model>
      <other phone="ignored"/>
      <phone_model phone="aa"><free_muscles><muscle muscle="jaw" target="0.7"/></free_muscles></phone_model>
    </phone_models>)");
  ASSERT_NE(set, nullptr);
  // Phones are listed in file order, not sorted, and elements with another name than phone_model
  // are skipped.
  EXPECT_EQ(set->phones(), (std::vector<std::string>{"m", "aa"}));
  ASSERT_NE(set->model("aa"), nullptr);
  EXPECT_EQ(set->model("aa")->muscleValue("jaw"), 0.7);
  EXPECT_EQ(set->model("ignored"), nullptr);
  ASSERT_NE(set->phoneTree(), nullptr);
  EXPECT_TRUE(set->phoneTree()->isA("m", "nasal"));
  const std::string first = files_.save(*set, "first.phone_models");
  EXPECT_NE(first.find("segment_buffer=\"12\""), std::string::npos) << first;
  auto again = files_.loadExisting<data::PhoneModelSet>("first.phone_models");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(files_.save(*again, "second.phone_models"), first);
}

// The later model replaces the earlier one as a whole, so "x" is gone and not merged with "y". The
// phone keeps its first place in the list, hence "a", "b" and not "b", "a".
TEST_F(PhoneModelFiles, PhoneDefinedTwiceKeepsTheLaterModelOnce) {
  test::CapturedLog log;
  auto set = files_.load<data::PhoneModelSet>("twice.phone_models", R"(<phone_models>
      <phone_model phone="a"><independent_muscles><muscle name="x" target="0.1"/></independent_muscles></phone_model>
      <phone_model phone="b"/>
      <phone_model phone="a"><independent_muscles><muscle name="y" target="0.2"/></independent_muscles></phone_model>
    </phone_models>)");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->phones(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(set->model("a")->isIndependent("y"));
  EXPECT_FALSE(set->model("a")->isIndependent("x"));
  EXPECT_NE(log.finish().find("phone [a] is defined again"), std::string::npos);
}

TEST_F(PhoneModelFiles, RefusedFiles) {
  std::string many = "<phone_models>";
  // The bound is inclusive, so the text holds one model more than the limit allows.
  for (std::size_t i = 0; i <= data::PhoneModelSet::kMaxModels; ++i) many += "<phone_model/>";
  many += "</phone_models>";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"not XML", "<phone_models", "XML"},
      {"bad coordinate",
       R"(<phone_models><phone_model phone="p"><dependent_muscles names="a"><target coordinates="z"/></dependent_muscles></phone_model></phone_models>)",
       "Phone model [p] error: coordinate \"z\" is not a number"},
      {"too many models", many, "more than 65536 models"},
  };
  // Each case must yield null and also log its own reason, so a file refused for some other cause
  // fails the test. The log is captured anew per case, before the load, so messages from an
  // earlier case cannot match.
  for (const auto& c : cases) {
    test::CapturedLog log;
    EXPECT_EQ(files_.load<data::PhoneModelSet>("bad.phone_models", c.text), nullptr) << c.what;
    EXPECT_NE(log.finish().find(c.reason), std::string::npos) << c.what << ": " << log.finish();
  }
}

TEST_F(PhoneModelFiles, TargetsBeyondTheLoadBudgetAreRefused) {
  // Few bytes of file, many bytes of targets: every target repeats the
  // long muscle names.
  std::string names;
  // The letters repeat after 26 names; the number at the end keeps all 64 distinct. Together the
  // names take about 262 KB.
  for (int i = 0; i < 64; ++i) names += (i ? "," : "") + std::string(4096, static_cast<char>('a' + i % 26)) + std::to_string(i);
  std::string coordinates;
  // One coordinate per name, so the targets are not dropped for a wrong dimension before the
  // memory limit is reached.
  for (int i = 0; i < 64; ++i) coordinates += i ? ",0" : "0";
  std::string text = "<phone_models><phone_model phone=\"p\"><dependent_muscles names=\"" + names + "\">";
  // 2000 targets of about 262 KB of names each make some 524 MB, while this loop adds only about
  // 292 KB of text.
  for (int i = 0; i < 2000; ++i) text += "<t coordinates=\"" + coordinates + "\"/>";
  text += "</dependent_muscles></phone_model></phone_models>";
  test::CapturedLog log;
  EXPECT_EQ(files_.load<data::PhoneModelSet>("huge.phone_models", text), nullptr);
  EXPECT_NE(log.finish().find("more memory than a loader may allocate"), std::string::npos);
}

}  // namespace
}  // namespace pavilion
