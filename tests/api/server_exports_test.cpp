// The server-connection exports: every request's parameters, secrets kept
// out of the log, and the arguments they refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VX_Com.h"
#include "api/registries.h"
#include "api/server_connection_entry.h"
#include "network/server_connection.h"
#include "engine/stream_settings.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

using network::RequestKind;
using network::SessionRequest;

// Keeps every request a connection sends.
class RecordingTransport : public network::RequestTransport {
 public:
  // The vector is only borrowed: the connection takes over the transport through a unique_ptr, and
  // the test still has to read the requests afterwards. The vector must therefore outlive the
  // transport.
  explicit RecordingTransport(std::vector<network::SessionRequest>& sent) : sent_(sent) {}
  // Stores a copy, so a test can look at the request after the export has returned. Nothing is
  // answered, so the session state stays as the test set it.
  void send(const network::SessionRequest& request) override { sent_.push_back(request); }

 private:
  std::vector<network::SessionRequest>& sent_;
};

// Gives each test a started library and one connection whose transport records into sent_. Tests
// call the exports with handle_, as a host would, and use connection_ to reach the object behind
// it for setting session state or reading join settings.
class ServerExports : public testing::Test {
 protected:
  // XDG_DATA_HOME points to the temporary folder before the library starts, so that data placed by
  // that variable stays out of the user's own folder.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    // A fatal failure in SetUp skips the test body, so the tests can use handle_ and connection_
    // without checking them for null again.
    ASSERT_EQ(VX_Initialize(), VX_OK);
    ASSERT_EQ(VX_CreateConnection("server.example", nullptr, &handle_), VX_OK);
    ASSERT_NE(handle_, nullptr);
    connection_ = api::connectionOf(handle_, "test");
    ASSERT_NE(connection_, nullptr);
    // Replaces the discarding transport that the connection was created with. Requests made
    // through handle_ before this point would not be seen in sent_.
    connection_->setTransport(std::make_unique<RecordingTransport>(sent_));
  }
  // Expects a running library at the end of a test. A test that shuts it down in its own body has
  // to initialise it again, as TransceiverDestructionAndShutdown does.
  void TearDown() override { EXPECT_EQ(VX_Shutdown(), VX_OK); }

  // The session state a server would have given.
  void fillSessionState() {
    // The values are user 11, session 22, conversation 33 and the login token. They all differ, so
    // an export that put one ID in the place of another would fail the comparison.
    connection_->state() = {11, 22, 33, "login-token-value"};
  }

  TempFolder data_;
  VX_ConnectionPtr handle_ = nullptr;
  // Borrowed from the library's registry. It must not be used once the connection has been
  // destroyed or the library shut down.
  network::ServerConnection* connection_ = nullptr;
  // Outlives TearDown, where VX_Shutdown drops the connection whose transport refers to this
  // vector.
  std::vector<network::SessionRequest> sent_;
};

// The second field is a code and not a rate: JoinStoresTheSettingsFirst reads the 5 back as 48000.
// The third comes back unchanged as the user data sample size, 4.
const VX_InputTraits kTraits{VX_SAMPLE_S16, 5, 4};

TEST_F(ServerExports, EveryRequestComposesItsParameters) {
  fillSessionState();
  using Parameters = std::map<std::string, std::string>;
  // One row for each request. IDs are expected as unsigned decimal text: list -1 becomes
  // 4294967295, which is 2^32 - 1, and character UINT64_MAX keeps all its 20 digits. The join row
  // names conversation 44 in its call, while the leave and message rows take 33 from the session
  // state.
  const struct {
    const char* what;
    std::function<VX_Status(VX_ConnectionPtr)> call;
    network::RequestKind kind;
    // The full set of parameters, so an extra one fails the row just as a missing one does.
    Parameters parameters;
    // Rows without a payload leave this out and so expect an empty one. The message "hi\0there" is
    // built with its length of 8, since a plain C string would end after "hi".
    std::string payload = {};
  } cases[] = {
      {"login", [](auto c) { return VX_RequestLogin(c, "alice", "pw", "example.org"); }, network::RequestKind::Login,
       {{"username", "alice"}, {"password", "pw"}, {"domain_name", "example.org"}}},
      {"login with empty texts", [](auto c) { return VX_RequestLogin(c, "", "", ""); }, network::RequestKind::Login,
       {{"username", ""}, {"password", ""}, {"domain_name", ""}}},
      {"logout", [](auto c) { return VX_RequestLogout(c); }, network::RequestKind::Logout,
       {{"user_ID", "11"}, {"login_token", "login-token-value"}}},
      {"start session", [](auto c) { return VX_RequestStartSession(c); }, network::RequestKind::StartSession,
       {{"user_ID", "11"}, {"login_token", "login-token-value"}, {"algorithm_file_hash", ""}}},
      {"end session", [](auto c) { return VX_RequestEndSession(c); }, network::RequestKind::EndSession,
       {{"session_ID", "22"}}},
      {"character list", [](auto c) { return VX_RequestCharacterList(c); }, network::RequestKind::CharacterList,
       {{"session_ID", "22"}}},
      {"user list", [](auto c) { return VX_RequestUserList(c, 5); }, network::RequestKind::UserList,
       {{"session_ID", "22"}, {"list_ID", "5"}}},
      {"user list, negative id", [](auto c) { return VX_RequestUserList(c, -1); }, network::RequestKind::UserList,
       {{"session_ID", "22"}, {"list_ID", "4294967295"}}},
      {"user status", [](auto c) { return VX_RequestUserStatus(c); }, network::RequestKind::UserStatus,
       {{"session_ID", "22"}, {"user_ID", "11"}}},
      {"create conversation", [](auto c) { return VX_RequestCreateConversation(c); },
       network::RequestKind::CreateConversation, {{"session_ID", "22"}}},
      {"join conversation",
       [](auto c) { return VX_RequestJoinConversation(c, 44, "conv-token", UINT64_MAX, &kTraits, 6, 1, 9); },
       network::RequestKind::JoinConversation,
       {{"session_ID", "22"},
        {"conversation_ID", "44"},
        {"conversation_token", "conv-token"},
        {"character_ID", "18446744073709551615"},
        {"character_file_hash", ""}}},
      {"leave conversation", [](auto c) { return VX_RequestLeaveConversation(c); },
       network::RequestKind::LeaveConversation, {{"session_ID", "22"}, {"conversation_ID", "33"}}},
      {"send invitation", [](auto c) { return VX_RequestSendInvitation(c, 45, "conv-token", 66); },
       network::RequestKind::SendInvitation,
       {{"session_ID", "22"}, {"conversation_ID", "45"}, {"conversation_token", "conv-token"}, {"invitee_ID", "66"}}},
      {"send user message", [](auto c) { return VX_RequestSendUserMessage(c, 77, "hi\0there", 8); },
       network::RequestKind::SendUserMessage,
       {{"session_ID", "22"}, {"conversation_ID", "33"}, {"sendee_ID", "77"}},
       std::string("hi\0there", 8)},
      {"send empty user message", [](auto c) { return VX_RequestSendUserMessage(c, 0, nullptr, 0); },
       network::RequestKind::SendUserMessage, {{"session_ID", "22"}, {"conversation_ID", "33"}, {"sendee_ID", "0"}}},
  };
  for (const auto& c : cases) {
    // Leaves only this row's request in the vector, so that index 0 below is the one just sent.
    sent_.clear();
    ASSERT_EQ(c.call(handle_), VX_OK) << c.what;
    // Fatal, because the checks that follow index into sent_. It also catches an export that sends
    // twice.
    ASSERT_EQ(sent_.size(), 1u) << c.what;
    EXPECT_EQ(sent_[0].kind, c.kind) << c.what;
    // Copied into a map so that the comparison does not depend on the order in which the export
    // added its parameters.
    EXPECT_EQ(Parameters(sent_[0].parameters.entries().begin(), sent_[0].parameters.entries().end()), c.parameters)
        << c.what;
    EXPECT_EQ(sent_[0].payload, c.payload) << c.what;
  }
}

// Skips fillSessionState on purpose: without a login the IDs are 0 and the token is empty, and the
// requests are still composed and sent.
TEST_F(ServerExports, FreshConnectionRequestsFromAnEmptySession) {
  ASSERT_EQ(VX_RequestStartSession(handle_), VX_OK);
  ASSERT_EQ(VX_RequestLeaveConversation(handle_), VX_OK);
  ASSERT_EQ(sent_.size(), 2u);
  // Each entry is written as a semicolon, the key, a comma and the value, in key order. An empty
  // value leaves nothing after its comma, as with ";login_token," here.
  EXPECT_EQ(sent_[0].parameters.text(), ";algorithm_file_hash,;login_token,;user_ID,0");
  EXPECT_EQ(sent_[1].parameters.text(), ";conversation_ID,0;session_ID,0");
  // A connection with its own (discarding) transport answers every request.
  VX_ConnectionPtr plain = nullptr;
  // A null server name is accepted too. This connection keeps its own transport, so the calls
  // below check only the returned status.
  ASSERT_EQ(VX_CreateConnection(nullptr, nullptr, &plain), VX_OK);
  EXPECT_EQ(VX_RequestLogin(plain, "u", "p", "d"), VX_OK);
  EXPECT_EQ(VX_RequestLogout(plain), VX_OK);
  EXPECT_EQ(VX_RequestStartSession(plain), VX_OK);
  EXPECT_EQ(VX_RequestEndSession(plain), VX_OK);
  EXPECT_EQ(VX_RequestCharacterList(plain), VX_OK);
  EXPECT_EQ(VX_RequestUserList(plain, 1), VX_OK);
  EXPECT_EQ(VX_RequestUserStatus(plain), VX_OK);
  EXPECT_EQ(VX_RequestCreateConversation(plain), VX_OK);
  EXPECT_EQ(VX_RequestJoinConversation(plain, 1, "t", 2, &kTraits, 2, 0, 0), VX_OK);
  EXPECT_EQ(VX_RequestLeaveConversation(plain), VX_OK);
  EXPECT_EQ(VX_RequestSendInvitation(plain, 1, "t", 3), VX_OK);
  EXPECT_EQ(VX_RequestSendUserMessage(plain, 4, "m", 1), VX_OK);
  // Still the two requests from handle_, which shows that the recorder belongs to one connection
  // and is not shared.
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(VX_DestroyConnection(plain), VX_OK);
}

TEST_F(ServerExports, JoinStoresTheSettingsFirst) {
  ASSERT_EQ(VX_RequestJoinConversation(handle_, 1, "t", 2, &kTraits, VX_STREAM_MOTION | VX_STREAM_AUDIO, 1, 9), VX_OK);
  // A reference and not a copy, so the check after the refused join below reads the live settings.
  const engine::StreamSettings& settings = connection_->joinSettings().stream;
  EXPECT_EQ(settings.inputSampleType, VX_SAMPLE_S16);
  EXPECT_EQ(settings.inputSampleRate, 48000);
  EXPECT_EQ(settings.userDataSampleSize, 4);
  // The stream flags become one letter each, "m" for motion and "a" for audio, in that order.
  EXPECT_EQ(settings.streamLetters, "ma");
  EXPECT_EQ(settings.outputNodeSelection, 1);
  // Letters and node selection are also held beside the stream settings, and both places have to
  // agree after a join.
  EXPECT_EQ(connection_->joinSettings().streamLetters, "ma");
  EXPECT_EQ(connection_->joinSettings().outputNodeSelection, 1);
  EXPECT_EQ(connection_->joinSettings().extra, 9);
  // Null traits: status 8, nothing stored or composed.
  sent_.clear();
  // Every argument that could be stored differs from the first join: user data stream, node 0 and
  // extra 3. Finding "ma" and 9 afterwards therefore proves that the traits are checked before
  // anything is written.
  EXPECT_EQ(VX_RequestJoinConversation(handle_, 1, "t", 2, nullptr, VX_STREAM_USER_DATA, 0, 3), VX_ERR_INPUT_TRAITS);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(settings.streamLetters, "ma");
  EXPECT_EQ(connection_->joinSettings().extra, 9);
}

TEST_F(ServerExports, SecretsNeverReachTheLog) {
  connection_->state() = {11, 22, 33, "Tok3n-of-the-login"};
  // Has to exist before the first request, or the records of the earlier calls would be missed.
  CapturedLog log;  // every severity, debug included
  EXPECT_EQ(VX_RequestLogin(handle_, "alice", "Pa55word-secret", "example.org"), VX_OK);
  EXPECT_EQ(VX_RequestLogout(handle_), VX_OK);
  EXPECT_EQ(VX_RequestStartSession(handle_), VX_OK);
  EXPECT_EQ(VX_RequestJoinConversation(handle_, 44, "Conv3rsation-token", 55, &kTraits, 2, 0, 0), VX_OK);
  EXPECT_EQ(VX_RequestSendInvitation(handle_, 44, "Conv3rsation-token", 66), VX_OK);
  EXPECT_EQ(VX_RequestSendUserMessage(handle_, 77, "private words", 13), VX_OK);
  // Refused arguments are named, never shown.
  const std::string longSecret(5000, 'Q');
  // 5000 bytes is over the limit of 4096, so the password is refused. As it is a single repeated
  // letter, searching for "QQQQ" also finds a shortened piece of it.
  EXPECT_EQ(VX_RequestLogin(handle_, "alice", longSecret.c_str(), "example.org"), VX_ERR_EXCEPTION);
  EXPECT_EQ(std::string(VX_GetExceptionText()).find("QQQQ"), std::string::npos);
  // Taken after the last call, so the text covers the accepted requests and the refused one.
  const std::string& text = log.finish();
  // The requests were logged at debug level, with what is not secret.
  EXPECT_NE(text.find("request login : ;domain_name,example.org;password,<hidden>;username,alice"),
            std::string::npos)
      << text;
  // Shows that the join was logged at all. Without this, the missing token below could simply mean
  // a missing record.
  EXPECT_NE(text.find("request join_conversation"), std::string::npos);
  EXPECT_NE(text.find("password is longer than 4096 bytes"), std::string::npos);
  // Covers the password, the login token from the session state, the conversation token, the
  // message payload and the refused password.
  for (const char* secret : {"Pa55word-secret", "Tok3n-of-the-login", "Conv3rsation-token", "private words", "QQQQ"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " was logged";
  }
}

TEST_F(ServerExports, RefusesBadArguments) {
  // This text and the next lie on either side of the limit: 4096 bytes pass and 4097 are refused.
  const std::string longest(4096, 'a');
  const std::string tooLong(4097, 'a');
  // 1048577 bytes, one more than the longest message accepted.
  const std::string hugeMessage((1 << 20) + 1, 'm');
  // Its address is a valid pointer that was never handed out as a connection, so only a lookup
  // among the known handles can refuse it.
  int notAConnection = 0;
  // The row with an unknown handle and null texts expects VX_ERR_TRANSCEIVER, which fixes the
  // order of the checks: the handle comes before the texts.
  const struct {
    const char* what;
    // The lambdas capture by reference, so the strings above must stay alive until the loop has
    // run.
    std::function<VX_Status()> call;
    VX_Status status;
    const char* exceptionText = "";
  } cases[] = {
      {"null username", [&] { return VX_RequestLogin(handle_, nullptr, "p", "d"); }, VX_ERR_EXCEPTION,
       "VX_RequestLogin: username is null."},
      {"null password", [&] { return VX_RequestLogin(handle_, "u", nullptr, "d"); }, VX_ERR_EXCEPTION,
       "VX_RequestLogin: password is null."},
      {"null domain", [&] { return VX_RequestLogin(handle_, "u", "p", nullptr); }, VX_ERR_EXCEPTION,
       "VX_RequestLogin: domain_name is null."},
      {"long username", [&] { return VX_RequestLogin(handle_, tooLong.c_str(), "p", "d"); }, VX_ERR_EXCEPTION,
       "VX_RequestLogin: username is longer than 4096 bytes."},
      {"null join token",
       [&] { return VX_RequestJoinConversation(handle_, 1, nullptr, 2, &kTraits, 2, 0, 0); }, VX_ERR_EXCEPTION,
       "VX_RequestJoinConversation: conversation_token is null."},
      {"long join token",
       [&] { return VX_RequestJoinConversation(handle_, 1, tooLong.c_str(), 2, &kTraits, 2, 0, 0); },
       VX_ERR_EXCEPTION, "VX_RequestJoinConversation: conversation_token is longer than 4096 bytes."},
      {"null invitation token", [&] { return VX_RequestSendInvitation(handle_, 1, nullptr, 2); }, VX_ERR_EXCEPTION,
       "VX_RequestSendInvitation: conversation_token is null."},
      {"null message with a length", [&] { return VX_RequestSendUserMessage(handle_, 1, nullptr, 5); },
       VX_ERR_EXCEPTION, "VX_RequestSendUserMessage: message is null."},
      {"huge message",
       [&] { return VX_RequestSendUserMessage(handle_, 1, hugeMessage.data(), hugeMessage.size()); },
       VX_ERR_EXCEPTION, "VX_RequestSendUserMessage: message is longer than 1048576 bytes."},
      {"null handle", [&] { return VX_RequestLogout(nullptr); }, VX_ERR_TRANSCEIVER},
      {"unknown handle", [&] { return VX_RequestEndSession(&notAConnection); }, VX_ERR_TRANSCEIVER},
      {"unknown handle with null texts", [&] { return VX_RequestLogin(&notAConnection, nullptr, nullptr, nullptr); },
       VX_ERR_TRANSCEIVER},
      {"destroy unknown", [&] { return VX_DestroyConnection(&notAConnection); }, VX_ERR_TRANSCEIVER},
      {"destroy null", [&] { return VX_DestroyConnection(nullptr); }, VX_ERR_TRANSCEIVER},
      {"null out", [&] { return VX_CreateConnection("s", nullptr, nullptr); }, VX_ERR_EXCEPTION,
       "VX_CreateConnection: null out pointer."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    // Only these refusals promise a text. It is read straight after the call, before the next row
    // can replace it.
    if (c.status == VX_ERR_EXCEPTION) {
      EXPECT_STREQ(VX_GetExceptionText(), c.exceptionText) << c.what;
    }
  }
  // Checked once for the whole table: no refused call reached the transport.
  EXPECT_TRUE(sent_.empty());
  // The longest accepted text.
  EXPECT_EQ(VX_RequestLogin(handle_, longest.c_str(), longest.c_str(), ""), VX_OK);
  ASSERT_EQ(sent_.size(), 1u);
  // The text arrives whole and is not cut at the limit.
  EXPECT_EQ(sent_[0].parameters.get("username"), longest);
}

TEST_F(ServerExports, TransceiverDestructionAndShutdown) {
  TransceiverPtr cell = reinterpret_cast<TransceiverPtr>(1);
  ASSERT_EQ(VX_GetTransceiver(handle_, &cell), VX_OK);
  ASSERT_NE(cell, nullptr);
  // The handle is the address of a cell that holds a pointer. No join has been made on this
  // connection, so the cell is still null.
  EXPECT_EQ(*static_cast<void**>(cell), nullptr);
  // A connection's transceiver handle is no transceiver for the exports.
  EXPECT_EQ(VX_AdvanceOutput(cell, 10.0f), VX_ERR_TRANSCEIVER);

  VX_ConnectionPtr second = nullptr;
  ASSERT_EQ(VX_CreateConnection("s", nullptr, &second), VX_OK);
  // The fixture's connection and the second one.
  EXPECT_EQ(api::registries().connections.size(), 2u);
  EXPECT_EQ(VX_DestroyConnection(second), VX_OK);
  // The handle is stale now, so it has to be refused by looking it up and not by reading what it
  // points to.
  EXPECT_EQ(VX_DestroyConnection(second), VX_ERR_TRANSCEIVER);
  EXPECT_EQ(VX_RequestLogout(second), VX_ERR_TRANSCEIVER);
  EXPECT_EQ(api::registries().connections.size(), 1u);
  // The fixture's connection is still open here. Shutdown removes it from the registry, after
  // which handle_ is refused like any unknown handle.
  EXPECT_EQ(VX_Shutdown(), VX_OK);
  EXPECT_EQ(api::registries().connections.size(), 0u);
  EXPECT_EQ(VX_RequestLogout(handle_), VX_ERR_TRANSCEIVER);
  // TearDown shuts the library down once more and expects success.
  ASSERT_EQ(VX_Initialize(), VX_OK);
}

}  // namespace
}  // namespace pavilion::test
