/*
 * Checks the exports and helpers that act on the library as a whole: version, logging level, the
 * turning of exceptions into statuses, and what VX_Initialize and VX_Shutdown do to the registries
 * and the resource manager. The tests share process-wide state, namely the log folder, the active
 * log options, the last exception text and the installed manager. The first two expect a process
 * where nothing has failed or been logged yet, so they stand before those that change this. Log
 * files outlive a test, so later ones look for a text or count from a baseline.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "VX_Com.h"
#include "api/exception_barrier.h"
#include "api/lifecycle.h"
#include "api/registries.h"
#include "logging/log.h"
#include "engine/resource_manager.h"
#include "resources/resource_archive.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

using test::readLogs;
using test::TempFolder;

class Library : public testing::Test {
 protected:
  // Redirects the data folder once, before the first test body runs, so that every log file of the
  // suite lands in the temporary folder that logs() reads.
  static void SetUpTestSuite() {
    data_ = new TempFolder();
    ::setenv("XDG_DATA_HOME", data_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  static std::string logs() { return readLogs(data_->path() / "Orrery" / "Pavilion" / "logs"); }
  static TempFolder* data_;
};
TempFolder* Library::data_ = nullptr;

TEST_F(Library, VersionAnswersBeforeInitialisation) {
  EXPECT_EQ(VX_GetVersionNumber(), 200006);
  EXPECT_STREQ(VX_GetVersionString(), "2.0.6-alpha.26");
  // Before any failure the text is an empty string and not null; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(VX_GetExceptionText(), "");
}

TEST_F(Library, NothingIsWrittenWithoutSettingsFile) {
  // The highest severity is used so that no severity filter can be the reason for the silence.
  PAV_LOG(Emergency) << "should go nowhere";
  EXPECT_EQ(logs(), "");
  EXPECT_FALSE(logging::activeLogOptions().activate_logging);
}

TEST_F(Library, LoggingLevelsInstallTheirSinks) {
  struct Case {
    int level;
    bool file;
    bool stderrSink;
    logging::LogSeverityLevel severity;
  };
  // The levels with sinks come first, so 0 and then 7 also show that sinks already installed are
  // taken away again. A level outside the known ones, such as 7, ends up like 0.
  const Case cases[] = {
      {1, true, true, logging::LogSeverityLevel::Error},
      {2, true, true, logging::LogSeverityLevel::Debug},
      {0, false, false, logging::LogSeverityLevel::Emergency},
      {7, false, false, logging::LogSeverityLevel::Emergency},
  };
  for (const auto& c : cases) {
    // Capturing starts before the level is set, because VX_SetLoggingLevel writes records itself.
    // Both captures must end within the same pass, as GoogleTest allows one at a time per stream.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(VX_SetLoggingLevel(c.level), VX_OK);
    // Without sinks nothing reaches the process's streams (the records of
    // VX_SetLoggingLevel, and one of the highest severity, included); with
    // them only the standard-error sink writes.
    if (!c.file) {
      PAV_LOG(Emergency) << "a record at every level";
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << c.level;
    if (!c.stderrSink) {
      EXPECT_EQ(err, "") << c.level;
    }
    const logging::LogOptions active = logging::activeLogOptions();
    EXPECT_EQ(active.activate_file_logging, c.file) << c.level;
    EXPECT_EQ(active.activate_stderr_logging, c.stderrSink) << c.level;
    EXPECT_EQ(active.file_filter_severity, c.severity) << c.level;
    EXPECT_EQ(active.stderr_filter_severity, c.severity) << c.level;
    EXPECT_FALSE(active.activate_syslog_logging);
  }
  // Level 2 wrote the version and system lines into the log file.
  const std::string text = logs();
  EXPECT_NE(text.find("[DERIR] : Version : 2.0.6-alpha.26"), std::string::npos) << text;
  EXPECT_NE(text.find("version: "), std::string::npos) << text;
}

TEST_F(Library, ExceptionBecomesStatus15WithItsText) {
  EXPECT_EQ(api::guarded([]() -> VX_Status { throw std::runtime_error("first failure"); }),
            VX_ERR_EXCEPTION);
  EXPECT_STREQ(VX_GetExceptionText(), "first failure");
  EXPECT_EQ(api::guarded([]() -> VX_Status { throw std::logic_error("second failure"); }),
            VX_ERR_EXCEPTION);
  EXPECT_STREQ(VX_GetExceptionText(), "second failure");
  // A thrown value that is no std::exception has no text of its own, so a fixed one takes its
  // place; the spelling must match the library's.
  EXPECT_EQ(api::guarded([]() -> VX_Status { throw 42; }), VX_ERR_EXCEPTION);
  EXPECT_STREQ(VX_GetExceptionText(), "Unkown exception type");
  // A status that is returned passes through unchanged, and the text of the last exception is not
  // cleared.
  EXPECT_EQ(api::guarded([] { return VX_ERR_NODE; }), VX_ERR_NODE);
  EXPECT_STREQ(VX_GetExceptionText(), "Unkown exception type");
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Library, EntryRecordLogsEachChangeOfThread) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(VX_SetLoggingLevel(2), VX_OK);
  // Earlier tests may have filled the same log, so only the growth counts. No earlier test calls
  // VX_Initialize, so the first call below is a change of thread: this thread gives +1, its repeat
  // nothing, the second thread +2, the return +3.
  const auto before = countOf(logs(), "VX_Initialize thread : ");
  EXPECT_EQ(VX_Initialize(), VX_OK);
  EXPECT_EQ(VX_Initialize(), VX_OK);  // same thread: no new line
  EXPECT_EQ(countOf(logs(), "VX_Initialize thread : "), before + 1);
  std::thread([] { EXPECT_EQ(VX_Initialize(), VX_OK); }).join();
  EXPECT_EQ(countOf(logs(), "VX_Initialize thread : "), before + 2);
  EXPECT_EQ(VX_Initialize(), VX_OK);  // back on the first thread
  EXPECT_EQ(countOf(logs(), "VX_Initialize thread : "), before + 3);
  EXPECT_EQ(VX_Shutdown(), VX_OK);
  // The text is not needed, but the capture has to end before another test can start one.
  testing::internal::GetCapturedStderr();
  const std::string text = logs();
  EXPECT_NE(text.find("[DERIR] : About to create ResourceManager."), std::string::npos);
  EXPECT_NE(text.find("[DERIR] : ResourceManager created."), std::string::npos);
  EXPECT_NE(text.find("[DERIR] : About to shutdown."), std::string::npos);
  EXPECT_NE(text.find("[DERIR] : Shutdown complete."), std::string::npos);
}

// Counts living entries in an integer of the test, which must outlive every entry because the
// destructor writes to it.
struct CountingEntry : api::RegistryEntry {
  explicit CountingEntry(int& alive) : counter(alive) { ++counter; }
  ~CountingEntry() override { --counter; }
  int& counter;
};

TEST_F(Library, ShutdownDestroysStandaloneAndServerEntriesOnly) {
  int alive = 0;
  auto& r = api::registries();
  // The registry takes ownership; the returned pointer is only the key for contains() and must not
  // be dereferenced after the shutdown.
  void* standalone = r.standalone.insert(std::make_unique<CountingEntry>(alive));
  r.connections.insert(std::make_unique<CountingEntry>(alive));
  r.peerToPeer.insert(std::make_unique<CountingEntry>(alive));
  EXPECT_EQ(alive, 3);
  EXPECT_TRUE(r.standalone.contains(standalone));
  EXPECT_EQ(VX_Shutdown(), VX_OK);
  // Of three entries only the peer-to-peer one survives VX_Shutdown. The VX_Initialize below
  // destroys it, which also has to happen before alive goes out of scope.
  EXPECT_EQ(alive, 1);
  EXPECT_FALSE(r.standalone.contains(standalone));
  EXPECT_EQ(VX_Initialize(), VX_OK);  // fresh registries
  EXPECT_EQ(alive, 0);
}

TEST_F(Library, InitialiseInstallsTheRealtimeResourceManager) {
  ASSERT_EQ(VX_Initialize(), VX_OK);
  // Holding this pointer keeps the first manager alive, so a later one cannot reuse its address
  // and spoil the comparisons below.
  auto first = resources::ResourceManager::instance();
  EXPECT_NE(dynamic_cast<engine::ResourceManager*>(first.get()), nullptr);
  EXPECT_TRUE(resources::requireScrambledXml());
  // The built-in types are known: a default rig and filters by type word.
  EXPECT_TRUE(resources::ResourceManager::isTypeRegistered("ctr"));
  EXPECT_TRUE(resources::ResourceManager::isTypeRegistered("engine"));
  EXPECT_TRUE(engine::ResourceManager::isFilterRegistered("rt_mfcc"));
  // An unregistered word shows that the query can also answer no.
  EXPECT_FALSE(engine::ResourceManager::isFilterRegistered("rt_cmvn"));
  ASSERT_EQ(VX_Initialize(), VX_OK);  // a second call replaces the manager
  EXPECT_NE(resources::ResourceManager::instance(), first);
  ASSERT_EQ(VX_Shutdown(), VX_OK);
  EXPECT_NE(resources::ResourceManager::instance(), first);
}

}  // namespace
}  // namespace pavilion
