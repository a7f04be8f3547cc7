/*
 * Drives resource loading from a request such as "*.probe" through the type factories and the
 * archive groups to a finished component. The fixture installs a fresh manager as the shared
 * instance and registers factories under their extensions. Component constructors then read their
 * XML from the path being built, and some start a nested load through that same instance. Groups
 * belong to the thread that added them, while type registrations outlive the manager, so teardown
 * removes them by name. Many tests also check the log, because a returned pointer alone does not
 * tell how the component was built.
 */
#include "resources/resource_manager.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "resources/xml_attributes.h"
#include "support/archive_builder.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

// A component read from XML: <probe value="..."/>.
class Probe : public resources::Component {
 public:
  // The path of the build in progress is already in place when this body runs, so no argument is
  // needed. Without XML to read, value stays -1, which the tests take as the mark of a default
  // build. A path that has an extension keeps it, and addExtension then only records "probe"; on a
  // path without one it becomes the extension.
  Probe() {
    tinyxml2::XMLDocument document;
    if (loadXmlIfPresent(document)) value = resources::readIntAttribute(document.RootElement(), "value", -1);
    path().addExtension("probe");
  }
  int value = -1;
};

// Another class, to see typed loads refuse the wrong one.
class Other : public resources::Component {
 public:
  // Reads no XML, so the content of its entry has no influence on the build.
  Other() { path().addExtension("other"); }
};

// Builds a probe from a second resource while being built itself.
class Outer : public resources::Component {
 public:
  Outer() {
    // The nested load runs in the middle of the outer build, so two build paths are in play at
    // once. It goes through the shared instance, which must therefore be the manager that holds
    // the groups under test.
    inner = resources::ResourceManager::instance()->load<Probe>("*.probe");
    path().addExtension("outer");
  }
  std::unique_ptr<Probe> inner;
};

// Builds the resource `next` names while being built itself: a resource that
// names itself, or two that name each other, would recurse for ever.
class Looping : public resources::Component {
 public:
  explicit Looping(const char* next) {
    // Only a build from a real resource goes on to the next one. Without this check, a request
    // that matches nothing would build by default and ask for `next` again from inside that
    // default build.
    if (path().exists()) inner = resources::ResourceManager::instance()->load<resources::Component>(next);
    path().addExtension("loop");
  }
  std::unique_ptr<resources::Component> inner;
};

// Adds filter-like classes through the virtual hook.
class DerivedManager : public resources::ResourceManager {
 protected:
  std::unique_ptr<resources::Component> createByType(const std::string& type, const resources::BuildContext&) override {
    // The factory registered for "probe" makes a Probe, so getting an Other shows that this hook
    // was asked before the registered factories. A null result means the hook has nothing for the
    // type.
    if (type == "probe") return std::make_unique<Other>();
    return nullptr;
  }
};

class ResourceManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A new manager for each test means that no group of an earlier test can be found.
    manager_ = std::make_shared<resources::ResourceManager>();
    resources::ResourceManager::setInstance(manager_);
    resources::ResourceManager::registerType("probe", [] { return std::make_unique<Probe>(); });
    resources::ResourceManager::registerType("other", [] { return std::make_unique<Other>(); });
    resources::ResourceManager::registerType("outer", [] { return std::make_unique<Outer>(); });
    // The request "*.self" matches by type, so an entry with any name and this extension leads
    // back to itself. The next two types form the longer cycle, in which each asks for the other.
    resources::ResourceManager::registerType("self", [] { return std::make_unique<Looping>("*.self"); });
    resources::ResourceManager::registerType("ping", [] { return std::make_unique<Looping>("*.pong"); });
    resources::ResourceManager::registerType("pong", [] { return std::make_unique<Looping>("*.ping"); });
    // Takes its time between the start of the build and the component's
    // constructor, so that builds on several threads overlap.
    resources::ResourceManager::registerType("slow", [] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return std::make_unique<Probe>();
    });
  }
  void TearDown() override {
    // Registrations are not held by the manager, so replacing it would leave these factories in
    // place for later tests. The list has to name each type that SetUp registers.
    for (const char* type : {"probe", "other", "outer", "self", "ping", "pong", "slow"}) {
      resources::ResourceManager::unregisterType(type);
    }
    resources::ResourceManager::setInstance(nullptr);
  }

  // For example, probe(3) gives <probe value='3'/>, which the Probe constructor reads back as 3.
  static std::string probe(int value) { return "<probe value='" + std::to_string(value) + "'/>"; }

  // The fixture and the shared instance both own the manager. A test that wants it destroyed has
  // to drop both references.
  std::shared_ptr<resources::ResourceManager> manager_;
};

TEST_F(ResourceManagerTest, InstanceIsCreatedOnDemandAndReplaceable) {
  EXPECT_EQ(resources::ResourceManager::instance(), manager_);
  resources::ResourceManager::setInstance(nullptr);
  auto created = resources::ResourceManager::instance();
  ASSERT_NE(created, nullptr);
  // manager_ still keeps the old manager alive, so a new one cannot happen to reuse its address
  // and this comparison is reliable.
  EXPECT_NE(created, manager_);
  EXPECT_TRUE(resources::ResourceManager::isTypeRegistered("probe"));  // survives the replacement
}

TEST_F(ResourceManagerTest, DefaultBuildFromPatternWithNoGroups) {
  test::CapturedLog log;
  auto built = manager_->load<Probe>("*.probe");
  ASSERT_NE(built, nullptr);
  // The "*" of the request is a placeholder and does not become the name of a component built by
  // default.
  EXPECT_EQ(built->path().name(), "");
  EXPECT_EQ(built->path().extension(), "probe");
  EXPECT_EQ(built->value, -1);
  EXPECT_NE(log.finish().find("Built default: probe"), std::string::npos);
  // The build path is set only for the duration of a load; afterwards the manager is back to an
  // empty one.
  EXPECT_EQ(manager_->buildPath().fullName(), "");
}

TEST_F(ResourceManagerTest, NamesThatBuildByDefaultOrFromName) {
  struct Case {
    std::string request;
    bool builds;
    std::string message;
  };
  // No group is registered, so the name alone decides. "*", "default", the type's own name or a
  // bare type give a default build, and a name of digits only is built from the name itself.
  // "face" asks for a particular resource that is not there and fails, and so does "12a", where
  // one letter is enough to stop it counting as a number. "foo" has no registered type.
  const Case cases[] = {
      {"*.probe", true, "Built default: probe"},
      {"default.probe", true, "Built default: probe"},
      {"probe.probe", true, "Built default: probe"},
      {"probe", true, "Built default: probe"},
      {"0042.probe", true, "Built from name: 0042.probe"},
      {"face.probe", false, ": Loading of face.probe failed."},
      {"12a.probe", false, ": Loading of 12a.probe failed."},
      {"*.foo", false, "Loading of *.foo failed. Unrecognized file type."},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a message logged by an earlier case from satisfying a
    // later one.
    test::CapturedLog log;
    auto built = manager_->load<Probe>(c.request);
    EXPECT_EQ(built != nullptr, c.builds) << c.request;
    EXPECT_NE(log.finish().find(c.message), std::string::npos) << c.request << "\n" << log.finish();
  }
}

TEST_F(ResourceManagerTest, FindReportsByNameOrByType) {
  manager_->addGroup(test::archiveOf({{"rig.probe", probe(3)}}));
  test::CapturedLog log;
  // Both requests end at the same entry; foundBy() records which route led there.
  resources::ResourcePath byName = manager_->find("rig.probe");
  resources::ResourcePath byType = manager_->find("*.probe");
  resources::ResourcePath missing = manager_->find("*.other");
  EXPECT_EQ(byName.foundBy(), resources::FoundBy::ByName);
  EXPECT_EQ(byType.foundBy(), resources::FoundBy::ByType);
  EXPECT_EQ(byType.fullName(), "rig.probe");
  // A request without a match comes back as it was asked, with the "*" still in its name. The null
  // archive is what shows that no group had it.
  EXPECT_EQ(missing.foundBy(), resources::FoundBy::Direct);
  EXPECT_EQ(missing.name(), "*");
  EXPECT_EQ(missing.extension(), "other");
  EXPECT_EQ(missing.archive(), nullptr);
  const std::string& text = log.finish();
  EXPECT_NE(text.find("Found by name: rig.probe"), std::string::npos);
  EXPECT_NE(text.find("Found by type: rig.probe"), std::string::npos);
}

TEST_F(ResourceManagerTest, FirstRegisteredGroupWins) {
  test::CapturedLog log;
  manager_->addGroup(test::archiveOf({{"notes.txt", "x"}}));  // nothing matching
  manager_->addGroup(test::archiveOf({{"first.probe", probe(1)}}));
  manager_->addGroup(test::archiveOf({{"second.probe", probe(2)}, {"only.probe", probe(5)}}));
  EXPECT_NE(log.finish().find("Adding resource group: "), std::string::npos);

  // The search goes through the groups in the order they were added and passes over the one
  // without a probe. It stops at first.probe, so second.probe with value 2 is not reached.
  auto first = manager_->load<Probe>("*.probe");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 1);
  EXPECT_EQ(first->path().name(), "first");
  // A request by name still gets to the last group, because the earlier ones hold no entry called
  // only.probe.
  auto named = manager_->load<Probe>("only.probe");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->value, 5);

  // With the groups gone the same pattern matches nothing and falls back to a default build, hence
  // -1. That build does not return null, so the result can be dereferenced at once.
  manager_->clearGroups();
  EXPECT_EQ(manager_->load<Probe>("*.probe")->value, -1);
}

TEST_F(ResourceManagerTest, ExistingFileOnDiskComesBeforeGroups) {
  test::TempFolder folder;
  test::writeFile(folder.path() / "disk.probe", probe(9));
  manager_->addGroup(test::archiveOf({{"disk.probe", probe(1)}}));
  // The file and the archive entry share a name but hold 9 and 1, so the value tells which of them
  // was read.
  auto built = manager_->load<Probe>((folder.path() / "disk.probe").string());
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->value, 9);
  EXPECT_EQ(built->path().directory(), folder.path().string());
}

TEST_F(ResourceManagerTest, GroupsBelongToTheThreadThatAddedThem) {
  manager_->addGroup(test::archiveOf({{"mine.probe", probe(1)}}));
  resources::ResourcePath elsewhere;
  // The thread is joined before `elsewhere` is read, so the variable needs no lock.
  std::thread([&] {
    elsewhere = manager_->find("*.probe");
    manager_->clearGroups();  // this thread has none: nothing happens
  }).join();
  EXPECT_EQ(elsewhere.archive(), nullptr);
  // The other thread's clearGroups() must have left this thread's group in place.
  EXPECT_EQ(manager_->find("*.probe").fullName(), "mine.probe");
}

TEST_F(ResourceManagerTest, TypedLoadRefusesOtherClassesAndInvalidOnes) {
  manager_->addGroup(test::archiveOf({{"x.other", "<other/>"}, {"broken.probe", "<probe"}}));
  // The extension selects the factory, so an Other is built and then refused because it is not a
  // Probe. The same request typed as Other succeeds, which shows that the class was the reason.
  EXPECT_EQ(manager_->load<Probe>("x.other"), nullptr);
  EXPECT_NE(manager_->load<Other>("x.other"), nullptr);

  test::CapturedLog log;
  // Unfinished XML makes the load fail with null. It does not fall back to a default probe with
  // value -1, so a damaged resource is not mistaken for an absent one.
  EXPECT_EQ(manager_->load<Probe>("broken.probe"), nullptr);
  EXPECT_NE(log.finish().find("Probe: Loading of broken.probe failed."), std::string::npos);
}

TEST_F(ResourceManagerTest, NestedBuildsKeepTheirOwnPaths) {
  manager_->addGroup(test::archiveOf({{"a.outer", "<outer/>"}, {"b.probe", probe(4)}}));
  auto outer = manager_->load<Outer>("*.outer");
  ASSERT_NE(outer, nullptr);
  // Checked after the nested load of b.probe, so a build path overwritten by the inner build would
  // show here.
  EXPECT_EQ(outer->path().fullName(), "a.outer");
  ASSERT_NE(outer->inner, nullptr);
  EXPECT_EQ(outer->inner->value, 4);
  EXPECT_EQ(manager_->buildPath().fullName(), "");
}

TEST_F(ResourceManagerTest, BuildOfAResourceAlreadyBeingBuiltIsRefused) {
  manager_->addGroup(test::archiveOf(
      {{"a.self", "<loop/>"}, {"b.ping", "<loop/>"}, {"c.pong", "<loop/>"}}));
  {
    test::CapturedLog log;
    auto self = manager_->load<Looping>("*.self");
    ASSERT_NE(self, nullptr);
    // Only the nested request is refused: a.self asks for "*.self", finds itself in progress and
    // gets null, while the outer build carries on and succeeds.
    EXPECT_EQ(self->inner, nullptr);
    EXPECT_NE(log.finish().find("Loading of a.self refused: it is already being built"),
              std::string::npos)
        << log.finish();
  }
  {
    test::CapturedLog log;
    auto ping = manager_->load<Looping>("*.ping");
    ASSERT_NE(ping, nullptr);
    // The chain is b.ping, then c.pong, then b.ping again, which is refused, so the pong exists
    // but has no inner component. The cast gives null for a missing component as well as for one
    // of another class, so the next check covers both.
    auto* pong = dynamic_cast<Looping*>(ping->inner.get());
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->path().fullName(), "c.pong");
    EXPECT_EQ(pong->inner, nullptr);
    EXPECT_NE(log.finish().find("Loading of b.ping refused: it is already being built"),
              std::string::npos)
        << log.finish();
  }
  EXPECT_EQ(manager_->buildPath().fullName(), "");
  // Nothing stays marked as in progress: the same resource builds again.
  EXPECT_NE(manager_->load<Looping>("*.self"), nullptr);
}

// Each thread builds from its own archive at the same time as the others;
// every component must be built from its own thread's resource.
TEST_F(ResourceManagerTest, ThreadsBuildConcurrently) {
  constexpr int kThreads = 4;
  constexpr int kBuilds = 40;
  // The workers only count problems in atomics, and the expectations run on the main thread after
  // the joins.
  std::atomic<int> wrong{0};
  std::atomic<int> failed{0};
  // Opened here: libzip's opening calls mktime, whose time-zone set-up
  // ThreadSanitizer cannot see locked inside the C library.
  std::vector<std::shared_ptr<resources::ResourceArchive>> archives;
  for (int t = 0; t < kThreads; ++t) {
    archives.push_back(test::archiveOf({{"thread" + std::to_string(t) + ".slow", probe(t)}}));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      const std::string name = "thread" + std::to_string(t);
      // This has to run on the worker itself, since a group added by the main thread would not be
      // seen here.
      manager_->addGroup(archives[static_cast<std::size_t>(t)]);
      for (int i = 0; i < kBuilds; ++i) {
        // All threads send the same request, so only their own groups keep them apart. Thread 2,
        // for example, must get value 2 and the name "thread2" in each of its 40 builds.
        auto built = manager_->load<Probe>("*.slow");
        if (!built) {
          ++failed;
        } else if (built->value != t || built->path().name() != name) {
          ++wrong;
        }
      }
      manager_->clearGroups();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(wrong, 0);
}

// A thread that ends without clearing its groups does not keep them alive.
TEST_F(ResourceManagerTest, GroupsOfAThreadThatEndedAreReleased) {
  // A weak pointer watches the archive without keeping it alive.
  std::weak_ptr<resources::ResourceArchive> left;
  std::thread([&] {
    auto archive = test::archiveOf({{"left.probe", probe(1)}});
    left = archive;
    // After the move the local pointer is empty, so the thread's group list is what keeps the
    // archive alive until the thread ends.
    manager_->addGroup(std::move(archive));
    EXPECT_EQ(manager_->find("*.probe").fullName(), "left.probe");
  }).join();
  EXPECT_TRUE(left.expired());

  // Also when the manager is gone before the thread ends.
  std::atomic<bool> added{false};
  // The two flags fix the order: the group is added, the manager is destroyed, and only then may
  // the thread end. The thread does not touch manager_ after setting `added`, so the reset below
  // does not race with it.
  std::atomic<bool> release{false};
  std::thread late([&] {
    manager_->addGroup(test::archiveOf({{"late.probe", probe(2)}}));
    added = true;
    while (!release) std::this_thread::yield();
  });
  while (!added) std::this_thread::yield();
  resources::ResourceManager::setInstance(nullptr);
  // This drops the second of the two references, after the shared instance gave up its own. No
  // expectation follows: a crash when the thread ends would be the failure.
  manager_.reset();
  release = true;
  late.join();
}

TEST_F(ResourceManagerTest, DerivedManagerCreatesFirst) {
  auto derived = std::make_shared<DerivedManager>();
  resources::ResourceManager::setInstance(derived);
  // The hook answers "probe" with an Other, so the typed load for Other succeeds and the one for
  // Probe is refused, although a Probe factory is registered.
  EXPECT_NE(derived->load<Other>("*.probe"), nullptr);
  EXPECT_EQ(derived->load<Probe>("*.probe"), nullptr);
}

TEST_F(ResourceManagerTest, ScrambledEntriesLoadWhileRequired) {
  manager_->addGroup(test::archiveOf({{"face.probe", probe(8)}}));
  resources::setRequireScrambledXml(true);
  auto built = manager_->load<Probe>("face.probe");
  // The switch is reset before the assertion because a failing ASSERT leaves the test at once, and
  // the requirement would then stay on for later tests.
  resources::setRequireScrambledXml(false);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->value, 8);
}

TEST_F(ResourceManagerTest, ComponentSavedIntoArchiveLoadsBackTheSame) {
  class Saved : public Probe {
   public:
    // Writes the element and attribute that the Probe constructor reads, so the two must be kept
    // in step for the round trip to work.
    resources::FileStatus save() override {
      tinyxml2::XMLDocument document;
      auto* root = document.NewElement("probe");
      document.InsertEndChild(root);
      resources::writeIntAttribute(root, "value", value);
      return path().saveXml(document);
    }
  };
  auto archive = std::make_shared<resources::ResourceArchive>();
  Saved original;
  original.value = 77;
  original.path().setFileName("face.probe");
  original.path().setArchive(archive);
  // Marks the component as modified, so that the later isModified() check shows that saving
  // cleared the mark.
  original.touch();
  ASSERT_EQ(original.saveAndMarkClean(), resources::StatusOk);
  EXPECT_FALSE(original.isModified());
  std::vector<std::uint8_t> bytes;
  // The archive is turned into bytes and opened again from them, so the value has to survive the
  // archive format and not just stay in the same object.
  archive->bufferTo(bytes);

  manager_->addGroup(std::make_shared<resources::ResourceArchive>(bytes));
  auto loaded = manager_->load<Probe>("face.probe");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->value, 77);
  EXPECT_EQ(loaded->path().foundBy(), resources::FoundBy::ByName);
}

}  // namespace
}  // namespace pavilion
