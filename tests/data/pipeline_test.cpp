// Pipelines: processors built through the resource manager in file order,
// run on an event in that order, saved with their configuration names; and
// every pipeline that cannot be built whole refused with its reason.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/event.h"
#include "data/pipeline.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "support/archive_builder.h"
#include "support/event_types.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

// Notes its name in the run log; the one named "fail" fails.
class NamedProcessor : public data::Processor {
 public:
  // The list is a function-local static shared by every instance, because the processors are built
  // by the manager and the tests have no other way to see them run. It outlives each test, so
  // SetUp must clear it or the names of an earlier test would still be there.
  static std::vector<std::string>& runs() {
    static std::vector<std::string> log;
    return log;
  }
  // Gives the path the same type word that SetUp registers the class under and that the pipeline
  // texts use.
  NamedProcessor() { path().addExtension("testproc"); }
  bool process_event(data::Event&) override {
    // The name is noted before the result is decided, so a processor that fails still appears in
    // the log as having run.
    runs().push_back(path().name());
    return path().name() != "fail";
  }
};

// The attributes go in directly after the tag name, so text passed here must begin with a space: "
// x" gives <pipeline x>, while "x" would change the name of the element.
std::string pipeline(const std::string& body, const std::string& attributes = "") {
  return "<pipeline" + attributes + ">" + body + "</pipeline>";
}

class Pipelines : public testing::Test {
 protected:
  // The types must be known before a test loads anything. The run log and the manager's groups are
  // shared between tests, so both are emptied here as well.
  void SetUp() override {
    registerEventTypes();
    registerDataType<NamedProcessor>("testproc");
    NamedProcessor::runs().clear();
    manager_->clearGroups();
  }
  void TearDown() override {
    // The manager is a shared instance that outlives the fixture, so the archive and the test type
    // are taken out of it again.
    manager_->clearGroups();
    resources::ResourceManager::unregisterType("testproc");
  }

  // Loads a pipeline from an archive holding the given entries and three processors, alpha, beta
  // and fail. Earlier groups are dropped first, so a request such as "*.testproc" can only find
  // what this archive holds. A refused pipeline comes back as null.
  std::unique_ptr<data::Pipeline> load(const ArchiveEntries& entries, const std::string& name) {
    manager_->clearGroups();
    ArchiveEntries all{{"alpha.testproc", "a"}, {"beta.testproc", "b"}, {"fail.testproc", "f"}};
    all.insert(entries.begin(), entries.end());
    manager_->addGroup(archiveOf(all));
    return manager_->load<data::Pipeline>(name);
  }

  std::shared_ptr<resources::ResourceManager> manager_ = resources::ResourceManager::instance();
};

// The note element stands before the first processor element and is skipped, though it has a valid
// type and configuration. After that point the element name no longer matters, so other is built
// too. Four elements therefore give three processors: beta, then alpha twice, since a missing and
// an empty config both ask for the first resource of the type.
TEST_F(Pipelines, BuildsEveryElementFromTheFirstProcessorOnInFileOrder) {
  auto loaded = load({{"run.pipe", pipeline("<note type=\"testproc\" config=\"beta\"/>"
                                            "<processor type=\"testproc\" config=\"beta\"/>"
                                            "<other type=\"testproc\"/>"
                                            "<processor type=\"testproc\" config=\"\"/>",
                                            " replace_last_product=\"true\"")}},
                     "run.pipe");
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->replaceLastProduct());
  // Setting the attribute and adding processors while loading must not count as a change by the
  // user.
  EXPECT_FALSE(loaded->isModified());
  ASSERT_EQ(loaded->processors().size(), 3u);
  // "*" finds the first resource of the type.
  EXPECT_EQ(loaded->processors()[0]->path().name(), "beta");
  EXPECT_EQ(loaded->processors()[1]->path().name(), "alpha");
  EXPECT_EQ(loaded->processors()[2]->path().name(), "alpha");
  for (const auto& processor : loaded->processors()) EXPECT_NE(processor->id(), -1);
  EXPECT_EQ(loaded->minimumVersion(), 33);
}

// The second processor was resolved to alpha when loading, yet it must be saved without a config.
// Writing alpha would tie the saved pipeline to that resource, where the original takes whichever
// is found first.
TEST_F(Pipelines, SavingNamesOnlyTheProcessorsNotFoundByType) {
  auto loaded = load({{"run.pipe", pipeline("<processor type=\"testproc\" config=\"beta\"/>"
                                            "<processor type=\"testproc\"/>",
                                            " replace_last_product=\"true\"")}},
                     "run.pipe");
  ASSERT_NE(loaded, nullptr);
  TempFolder folder;
  // save() takes no target and writes to the object's own path, so the path is moved from the
  // archive entry to the temporary folder first.
  loaded->path().setPath((folder.path() / "saved.pipe").string());
  ASSERT_EQ(loaded->save(), resources::StatusOk);
  const std::string text = readFile(folder.path() / "saved.pipe");
  EXPECT_NE(text.find("<processor type=\"testproc\" config=\"beta\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<processor type=\"testproc\"/>"), std::string::npos) << text;
  // What was read is written again.
  EXPECT_NE(text.find("replace_last_product=\"true\""), std::string::npos) << text;
}

// The third processor, alpha, would succeed, so its absence from the run log shows that the
// failure ended the run.
TEST_F(Pipelines, RunsItsProcessorsInOrderAndStopsAtTheFirstThatFails) {
  auto loaded = load({{"run.pipe", pipeline("<processor type=\"testproc\" config=\"beta\"/>"
                                            "<processor type=\"testproc\" config=\"fail\"/>"
                                            "<processor type=\"testproc\" config=\"alpha\"/>")}},
                     "run.pipe");
  ASSERT_NE(loaded, nullptr);
  data::Event event;
  // The capture has to exist before the run, because the message is logged while process_event is
  // working.
  CapturedLog log;
  EXPECT_FALSE(loaded->process_event(event));
  EXPECT_EQ(NamedProcessor::runs(), (std::vector<std::string>{"beta", "fail"}));
  // The fragment starts inside the type name, so whatever the log writes in front of it is left
  // open.
  EXPECT_NE(log.finish().find("NamedProcessor) failed; the rest do not run"), std::string::npos);
}

// A pipeline is itself loadable as a processor, under the type word pipe. The inner one runs beta
// between the two alphas of the outer one, so the log reads alpha, beta, alpha.
TEST_F(Pipelines, NestedPipelinesRunTheirProcessorsInPlace) {
  auto loaded = load({{"inner.pipe", pipeline("<processor type=\"testproc\" config=\"beta\"/>")},
                      {"outer.pipe", pipeline("<processor type=\"testproc\" config=\"alpha\"/>"
                                              "<processor type=\"pipe\" config=\"inner\"/>"
                                              "<processor type=\"testproc\" config=\"alpha\"/>")}},
                     "outer.pipe");
  ASSERT_NE(loaded, nullptr);
  data::Event event;
  EXPECT_TRUE(loaded->process_event(event));
  EXPECT_EQ(NamedProcessor::runs(), (std::vector<std::string>{"alpha", "beta", "alpha"}));
}

// One refused pipeline. The entries must include a.pipe, since that is the name the test loads,
// and the reason is a part of the expected log text, not the whole message.
struct BadPipeline {
  const char* name;
  ArchiveEntries entries;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadPipeline. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadPipeline& bad, std::ostream* out) { *out << bad.name; }

// Pipelines already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadPipelines : public Pipelines, public testing::WithParamInterface<BadPipeline> {};

TEST_P(BadPipelines, AreRefusedWithTheReasonLogged) {
  CapturedLog log;
  EXPECT_EQ(load(GetParam().entries, "a.pipe"), nullptr);
  const std::string& text = log.finish();
  EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
  // Processors may be built before the fault is found, as in ElementWithoutType, but none of them
  // may run during loading.
  EXPECT_TRUE(NamedProcessor::runs().empty());
}

// The processors name no configuration, so each element resolves to the same resource and only
// their number can be the reason for a refusal.
std::string manyProcessors(std::size_t count) {
  std::string body;
  for (std::size_t i = 0; i < count; ++i) body += "<processor type=\"testproc\"/>";
  return pipeline(body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPipelines,
    testing::Values(
        BadPipeline{"NotXml", {{"a.pipe", "<pipeline"}}, "Pipeline: Failed to load XML"},
        BadPipeline{"ElementWithoutType",
                    {{"a.pipe", pipeline("<processor type=\"testproc\"/><processor config=\"beta\"/>")}},
                    "processor 1 has no \"type\""},
        BadPipeline{"EmptyType", {{"a.pipe", pipeline("<processor type=\"\"/>")}}, "processor 0 has no \"type\""},
        BadPipeline{"UnknownProcessorType", {{"a.pipe", pipeline("<processor type=\"nosuch\"/>")}},
                    "processor 0 (*.nosuch) cannot be loaded as a processor"},
        BadPipeline{"MissingConfiguration", {{"a.pipe", pipeline("<processor type=\"testproc\" config=\"gone\"/>")}},
                    "processor 0 (gone.testproc) cannot be loaded as a processor"},
        BadPipeline{"NotAProcessor", {{"a.pipe", pipeline("<processor type=\"txt\"/>")}},
                    "processor 0 (*.txt) cannot be loaded as a processor"},
        BadPipeline{"PathInTheName", {{"a.pipe", pipeline("<processor type=\"testproc\" config=\"../../x\"/>")}},
                    "holds a path separator"},
        BadPipeline{"ItselfAsProcessor", {{"a.pipe", pipeline("<processor type=\"pipe\" config=\"a\"/>")}},
                    "Loading of a.pipe refused: it is already being built"},
        BadPipeline{"LoopThroughAnother",
                    {{"a.pipe", pipeline("<processor type=\"pipe\" config=\"b\"/>")},
                     {"b.pipe", pipeline("<processor type=\"testproc\"/><processor type=\"pipe\" config=\"a\"/>")}},
                    "Loading of a.pipe refused: it is already being built"},
        BadPipeline{"FirstPipeFoundByTypeIsItself", {{"a.pipe", pipeline("<processor type=\"pipe\"/>")}},
                    "refused: it is already being built"},
        BadPipeline{"TooManyProcessors", {{"a.pipe", manyProcessors(data::Pipeline::kMaxProcessors + 1)}},
                    "257 processors are more than the 256 a pipeline may hold"}));

}  // namespace
}  // namespace pavilion::test
