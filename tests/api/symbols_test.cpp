// The shared library as a host sees it: loadable, and exporting only VX_
// functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Without PAVILION_BINARY_DIR the path is build/lib/libVX_Com.so, relative to the folder the test
// runs in.
std::string libraryPath() {
  const char* binary = std::getenv("PAVILION_BINARY_DIR");
  return std::string(binary ? binary : "build") + "/lib/libVX_Com.so";
}

// Returns what the command printed on standard output and drops its exit status. A command that
// fails can thus give an empty string, which callers have to check for.
std::string run(const std::string& command) {
  // pclose runs on every way out, and a unique_ptr does not call its deleter for a null pipe.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  // A line longer than the buffer arrives in pieces, which the appending joins again.
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// The names of the defined dynamic symbols (version-script nodes left out).
std::set<std::string> exportedNames(const std::string& table) {
  std::set<std::string> names;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A line of nm output for a defined symbol has three fields: address, kind letter and name.
    fields >> address >> kind >> name;
    if (kind != "A") names.insert(name);
  }
  return names;
}

TEST(SharedLibrary, ExportsOnlyVxFunctions) {
  const std::string table = run("nm -D --defined-only " + libraryPath());
  // An empty table would run the loop zero times, so a failed nm is reported here first.
  ASSERT_FALSE(table.empty());
  std::istringstream lines(table);
  std::string line;
  int exports = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (kind == "A") continue;  // version-script node names
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(name.rfind("VX_", 0), 0u) << "unexpected export: " << line;
    // T marks a global symbol in the code section, so exported data with a VX_ name fails as well.
    EXPECT_EQ(kind, "T") << line;
    ++exports;
  }
  // Adding or removing an export means changing this number together with the list and count in
  // the next test.
  EXPECT_EQ(exports, 45);
}

TEST(SharedLibrary, ExportsTheHostFunctions) {
  const std::string table = run("nm -D --defined-only " + libraryPath());
  const char* expected[] = {
      "VX_Initialize", "VX_Shutdown", "VX_SetLoggingLevel", "VX_GetVersionNumber", "VX_GetVersionString",
      "VX_GetExceptionText",
      // Standalone transceivers.
      "VX_STDLN_CreateTransceiver", "VX_STDLN_DestroyTransceiver", "VX_STDLN_ConnectUser",
      "VX_STDLN_DisconnectUser", "VX_STDLN_Receive", "VX_STDLN_GetDecodingConfiguration",
      "VX_STDLN_SynchronizeClock", "VX_Input", "VX_UpdateInputTraits", "VX_GetTransceiver",
      // Output.
      "VX_AdvanceOutput", "VX_GetOutputTraits", "VX_GetOutputAnimation", "VX_GetOutputAudio",
      "VX_GetOutputUserData", "VX_GetAnimationNodeInfo", "VX_GetAnimationChannelName",
      // Mood and intensity.
      "VX_SetMood", "VX_SetIntensity", "VX_GetCurrentMood", "VX_GetCurrentIntensity", "VX_GetMoodList",
      // Server connections and requests.
      "VX_CreateConnection", "VX_DestroyConnection", "VX_RequestLogin", "VX_RequestLogout",
      "VX_RequestStartSession", "VX_RequestEndSession", "VX_RequestCharacterList", "VX_RequestUserList",
      "VX_RequestUserStatus", "VX_RequestCreateConversation", "VX_RequestJoinConversation",
      "VX_RequestLeaveConversation", "VX_RequestSendInvitation", "VX_RequestSendUserMessage",
      // Peer to peer.
      "VX_P2P_CreateConnection", "VX_P2P_DestroyConnection", "VX_P2P_GetTransceiver"};
  std::set<std::string> interface;
  for (const char* name : expected) {
    // The kind before the name and the line break after it make the match exact, so a longer name
    // with the same beginning or ending does not count.
    EXPECT_NE(table.find(std::string(" T ") + name + "\n"), std::string::npos) << name << " is not exported";
    interface.insert(name);
  }
  // The interface is 45 functions, and the library exports nothing else.
  EXPECT_EQ(interface.size(), 45u);
  // Comparing sets works in both directions, while the search above finds only missing names. The
  // size check before it would reveal a name listed twice.
  EXPECT_EQ(exportedNames(table), interface);
}

TEST(SharedLibrary, LoadsAndAnswersVersion) {
  // RTLD_NOW resolves the library's undefined functions while loading, so a missing one fails here
  // and not at its first call.
  void* handle = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  // dlsym knows nothing of types, so these signatures must be kept equal to the library's by hand.
  auto version = reinterpret_cast<const char* (*)()>(::dlsym(handle, "VX_GetVersionString"));
  auto number = reinterpret_cast<int (*)()>(::dlsym(handle, "VX_GetVersionNumber"));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(number, nullptr);
  // Both calls have to come before dlclose, since the functions and the returned text can live in
  // the library's memory.
  EXPECT_STREQ(version(), "2.0.6-alpha.26");
  EXPECT_EQ(number(), 200006);
  ::dlclose(handle);
}

}  // namespace
