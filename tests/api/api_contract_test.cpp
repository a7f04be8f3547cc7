// The exports' contract with bad arguments, one table: each row calls one
// export with one bad (or borderline) argument and states the status it
// must answer, and the log record or exception text where there is one.
// No row may crash, hang or allocate without bound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/host_fixture.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

// One case of the table. `what` names the case in failure messages. The call is stored, not made,
// while the table is built, so each case runs inside its own log capture.
struct Row {
  const char* what;
  std::function<VX_Status()> call;
  VX_Status status;
  // A text the log (or, for VX_ERR_EXCEPTION, the exception text) must
  // contain; empty: not checked.
  std::string record = {};
};

class ApiContract : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // self_ has a motion stream and no packet callback, so it plays its own packets and user 0 is
    // connected from the start. bare_ has no streams, hence no engine and no users. A failed
    // assertion here keeps the test body from running, so the tests use both handles without
    // checking them.
    self_ = create(VX_STREAM_MOTION, nullptr);
    bare_ = create(0, nullptr);
    ASSERT_NE(self_, nullptr);
    ASSERT_NE(bare_, nullptr);
    configuration_ = decodingConfiguration(self_);
    ASSERT_FALSE(configuration_.empty());
  }

  // Creation with these buffers and otherwise good arguments; a transceiver
  // that is built is destroyed again.
  VX_Status createFrom(const std::string& a, const std::string& b, int flags = VX_STREAM_MOTION) {
    // The null packet callback matters: just a transceiver that plays its own packets loads the
    // rig during creation. That is how a good voice archive with a bad face archive gets past the
    // engine and fails with "cannot be played back".
    const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
    TransceiverPtr handle = nullptr;
    const VX_Status status = VX_STDLN_CreateTransceiver(a.data(), a.size(), b.data(), b.size(), &traits, flags,
                                                        nullptr, 0, 1, 0.3f, 100.0f, &handle);
    if (status == VX_OK) {
      VX_STDLN_DestroyTransceiver(handle);
    } else {
      // A failed creation must leave the caller's handle as it was, here null. EXPECT is used
      // because the ASSERT macros work only in functions that return void.
      EXPECT_EQ(handle, nullptr);
    }
    return status;
  }

  // Its only user is 0, so the table uses 5 and 99 as unknown users. The rows share this object
  // and run in order, so a new row must neither destroy it nor disconnect user 0.
  TransceiverPtr self_ = nullptr;
  // The refused connects all use user 1 of this object. Each must leave that user unconnected,
  // because a connected user is answered with VX_OK whatever the configuration holds, which would
  // hide the refusal the next row expects.
  TransceiverPtr bare_ = nullptr;
  std::string configuration_;
};

// Prepares the bad arguments first, then the table, then runs every row against the same two
// fixture objects. The lambdas capture the locals by reference, so these must be declared before
// the table and stay in scope until the loop has ended.
TEST_F(ApiContract, EveryBadArgumentHasItsStatus) {
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
  const std::string& voice = character_.voice;
  const std::string& face = character_.face;
  // Serves twice: as archive bytes from which no engine can be built, and as a packet the player
  // cannot parse.
  const std::string notArchive = "this is not a zip archive";
  const std::string faceOnly = face;
  // Also the sample source for the rows that pass 160 or 0 samples, so that in those rows the
  // count, the handle or the missing engine decides the answer and not the buffer.
  const std::vector<float> millions(3'000'000, 0.25f);
  // No node has this name or the longer one below. Both must end in VX_ERR_NODE; for the longer
  // one no log text is checked.
  const std::string name1024(1024, 'n');
  const std::string name5000(5000, 'n');
  // 1 << 20 is 1,048,576 bytes. The same text is a mood that must be accepted and a packet that
  // must be refused for its size, and the packet row looks for exactly that number in the log. A
  // change of the length here needs the same change there.
  const std::string longMood(1 << 20, 'm');
  // A configuration cut inside its rig message, and one whose prefix
  // announces far more than there is.
  const std::string truncated = configuration_.substr(0, 12);
  std::string overlong = configuration_;
  // The prefix is read with its lowest byte first, so ff ff ff 7f announces 2,147,483,647 bytes.
  // This is the largest value of a signed 32-bit integer, and it must be compared with the bytes
  // at hand, not used to allocate.
  overlong[0] = overlong[1] = overlong[2] = '\xff';
  overlong[3] = '\x7f';
  // A rig message that carries something that is not an archive.
  const std::string badRig = std::string("\x04\x00\x00\x00", 4) + std::string("\x0a\x02xy", 4);

  // Targets for the rows below. Their contents are not checked; the rows state just the status and
  // the text. Creation rows that write to `out` are expected to fail, so nothing is destroyed
  // through it.
  TransceiverPtr out = nullptr;
  const char* data = nullptr;
  const void* bytes = nullptr;
  const float* values = nullptr;
  size_t length = 0;
  int count = 0;
  float intensity = 0.0f;
  VX_OutputTraits outputTraits{};
  // The node rows use indices -1 and 4 to step just outside both ends, which relies on the
  // fixture's character having no more than 4 nodes.
  VX_AnimationNodeInfo info{};
  // The text rows separate two small capacities. With 0 not even the terminator fits, so the
  // answer is VX_ERR_BUFFER_TOO_SHORT; with 1 the terminator fits and a cut, empty text counts as
  // VX_OK.
  char text[64];
  int stackCell = 0;
  // A real, non-null address that no creation returned. The exports must recognise it as unknown
  // by looking it up, since reading a transceiver or connection at this address would run past a
  // single int.
  void* unknown = &stackCell;

  // Some rows fix answers that are easy to misjudge. Connecting a connected user is VX_OK here,
  // although Transceiver::ConnectUser itself answers Refused. A null packet with length 50 is
  // VX_OK for a connected user, but an empty one for an unknown user is VX_ERR_USER. A creation
  // without streams succeeds even with bytes that are no archive, because none is opened.
  // Advancing by a day means 24 * 60 * 60 * 1000 = 86,400,000 ms in one step, and later rows still
  // use the same object.
  const std::vector<Row> rows = {
      // Creation.
      {"create, null traits",
       [&] { return VX_STDLN_CreateTransceiver(voice.data(), voice.size(), face.data(), face.size(), nullptr,
                                               VX_STREAM_MOTION, nullptr, 0, 1, 0.3f, 100.0f, &out); },
       VX_ERR_INPUT_TRAITS, "[DERIR] : Invalid input traits."},
      {"create, null out",
       [&] { return VX_STDLN_CreateTransceiver(voice.data(), voice.size(), face.data(), face.size(), &traits,
                                               VX_STREAM_MOTION, nullptr, 0, 1, 0.3f, 100.0f, nullptr); },
       VX_ERR_TRANSCEIVER, "Could not create transceiver"},
      {"create, buffers of length 0", [&] { return createFrom("", ""); }, VX_ERR_TRANSCEIVER,
       "Could not create transceiver : Engine construction failed."},
      {"create, null buffers with lengths",
       [&] { return VX_STDLN_CreateTransceiver(nullptr, 100, nullptr, 100, &traits, VX_STREAM_MOTION, nullptr, 0,
                                               1, 0.3f, 100.0f, &out); },
       VX_ERR_TRANSCEIVER, "Engine construction failed."},
      {"create, buffers that are not archives", [&] { return createFrom(notArchive, notArchive); },
       VX_ERR_TRANSCEIVER, "Engine construction failed."},
      {"create, archives without engine", [&] { return createFrom(faceOnly, faceOnly); }, VX_ERR_TRANSCEIVER,
       "Engine construction failed."},
      {"create, no engine for these streams", [&] { return createFrom(voice, face, VX_STREAM_USER_DATA); },
       VX_ERR_TRANSCEIVER, "Engine construction failed."},
      {"create, voice without face rig", [&] { return createFrom(voice, notArchive); }, VX_ERR_TRANSCEIVER,
       "cannot be played back"},
      {"create, no streams needs no archive", [&] { return createFrom(notArchive, "", 0); }, VX_OK},
      {"create, thread count 0", [&] {
         // Written out because createFrom always passes a thread count of 1. The row's status is
         // that of the creation. The result of the destruction is dropped, so if creation fails,
         // destroying the null handle does not cover up the cause.
         TransceiverPtr handle = nullptr;
         const VX_Status status = VX_STDLN_CreateTransceiver(voice.data(), voice.size(), face.data(), face.size(),
                                                             &traits, VX_STREAM_MOTION, nullptr, 0, 0, 0.3f, 100.0f,
                                                             &handle);
         VX_STDLN_DestroyTransceiver(handle);
         return status;
       }, VX_OK},
      // Destruction.
      {"destroy, null", [&] { return VX_STDLN_DestroyTransceiver(nullptr); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_STDLN_DestroyTransceiver: invalid TransceiverPtr."},
      {"destroy, unknown", [&] { return VX_STDLN_DestroyTransceiver(unknown); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_STDLN_DestroyTransceiver: invalid TransceiverPtr."},
      // Users.
      {"connect, null handle",
       [&] { return VX_STDLN_ConnectUser(nullptr, 1, configuration_.data(), configuration_.size()); },
       VX_ERR_TRANSCEIVER, "VX_STDLN_ConnectUser: invalid Transceiver."},
      {"connect, length 0", [&] { return VX_STDLN_ConnectUser(bare_, 1, configuration_.data(), 0); }, VX_ERR_USER,
       "empty"},
      {"connect, null bytes", [&] { return VX_STDLN_ConnectUser(bare_, 1, nullptr, 100); }, VX_ERR_USER, "empty"},
      {"connect, cut inside the rig", [&] { return VX_STDLN_ConnectUser(bare_, 1, truncated.data(), truncated.size()); },
       VX_ERR_USER, "shorter than its length prefix"},
      {"connect, prefix beyond the end", [&] { return VX_STDLN_ConnectUser(bare_, 1, overlong.data(), overlong.size()); },
       VX_ERR_USER, "shorter than its length prefix"},
      {"connect, rig that does not load", [&] { return VX_STDLN_ConnectUser(bare_, 1, badRig.data(), badRig.size()); },
       VX_ERR_USER, "rig does not load"},
      {"connect, user already connected",
       [&] { return VX_STDLN_ConnectUser(self_, 0, configuration_.data(), configuration_.size()); }, VX_OK},
      {"disconnect, unknown user", [&] { return VX_STDLN_DisconnectUser(bare_, 99); }, VX_ERR_USER},
      {"disconnect, null handle", [&] { return VX_STDLN_DisconnectUser(nullptr, 0); }, VX_ERR_TRANSCEIVER,
       "VX_STDLN_DisconnectUser: invalid Transceiver."},
      {"receive, unknown user", [&] { return VX_STDLN_Receive(bare_, 99, "abc", 3); }, VX_ERR_USER},
      {"receive, null packet", [&] { return VX_STDLN_Receive(self_, 0, nullptr, 50); }, VX_OK},
      {"receive, empty packet, unknown user", [&] { return VX_STDLN_Receive(self_, 99, "", 0); }, VX_ERR_USER},
      {"receive, garbage packet", [&] { return VX_STDLN_Receive(self_, 0, notArchive.data(), notArchive.size()); },
       VX_ERR_PACKET, "Player: unable to parse input packet; it is dropped."},
      {"receive, packet larger than any packet",
       [&] { return VX_STDLN_Receive(self_, 0, longMood.data(), longMood.size()); }, VX_ERR_PACKET,
       "Player: input packet of 1048576 bytes is larger than"},
      {"receive, null handle", [&] { return VX_STDLN_Receive(nullptr, 0, "abc", 3); }, VX_ERR_TRANSCEIVER},
      {"decoding configuration, null data", [&] { return VX_STDLN_GetDecodingConfiguration(self_, nullptr, &length); },
       VX_ERR_EXCEPTION, "VX_STDLN_GetDecodingConfiguration: null out pointer."},
      {"decoding configuration, null length", [&] { return VX_STDLN_GetDecodingConfiguration(self_, &data, nullptr); },
       VX_ERR_EXCEPTION, "null out pointer"},
      {"decoding configuration, null handle",
       [&] { return VX_STDLN_GetDecodingConfiguration(nullptr, &data, &length); }, VX_ERR_TRANSCEIVER},
      {"synchronize clock, null text", [&] { return VX_STDLN_SynchronizeClock(self_, nullptr); }, VX_OK},
      {"synchronize clock, null handle", [&] { return VX_STDLN_SynchronizeClock(nullptr, "0"); },
       VX_ERR_TRANSCEIVER},
      // Input.
      {"input, null handle", [&] { return VX_Input(nullptr, millions.data(), 160, nullptr); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_Input: invalid Tranceiver."},
      {"input, no engine", [&] { return VX_Input(bare_, millions.data(), 160, nullptr); }, VX_ERR_INPUT,
       "[DERIR] : VX_Input: input failure."},
      {"input, 0 samples", [&] { return VX_Input(self_, millions.data(), 0, nullptr); }, VX_OK, "Empty audio input"},
      {"input, millions of samples", [&] {
         // 3,000,000 samples in one call are more than the audio store takes. The engine then
         // answers Dropped, which Input turns into InputDropped; this must not be confused with
         // VX_ERR_INPUT, the answer when there is no engine.
         return VX_Input(self_, millions.data(), static_cast<unsigned>(millions.size()), nullptr); },
       VX_ERR_INPUT_DROPPED, "Audio store push failure"},
      {"input, null samples", [&] { return VX_Input(self_, nullptr, 160, nullptr); }, VX_ERR_INPUT_DROPPED,
       "without samples"},
      {"create, sample type without size", [&]() -> VX_Status {
         // 9 is no known sample type. The packet callback is given here, so no self-connection
         // takes part and the refusal has to come from the traits. The handle is destroyed only if
         // creation succeeds against expectation.
         const VX_InputTraits odd{9, 2, 0};
         TransceiverPtr handle = nullptr;
         const VX_Status status = VX_STDLN_CreateTransceiver(voice.data(), voice.size(), face.data(), face.size(), &odd,
                                                             VX_STREAM_MOTION, queuePacket, 0, 1, 0.3f, 100.0f, &handle);
         if (handle != nullptr) VX_STDLN_DestroyTransceiver(handle);
         return status;
       }, VX_ERR_INPUT_TRAITS, "unknown sample type 9"},
      {"update traits, null traits", [&] { return VX_UpdateInputTraits(nullptr, bare_); }, VX_ERR_INPUT_TRAITS,
       "[DERIR] : Invalid input traits."},
      {"update traits, null handle", [&] { return VX_UpdateInputTraits(&traits, nullptr); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_UpdateInputTraits: invalid TransceiverPtr."},
      {"get transceiver, null connection", [&] { return VX_GetTransceiver(nullptr, &out); }, VX_ERR_TRANSCEIVER},
      {"get transceiver, unknown connection", [&] { return VX_GetTransceiver(unknown, &out); }, VX_ERR_TRANSCEIVER},
      // Output.
      {"advance, null handle", [&] { return VX_AdvanceOutput(nullptr, 10.0f); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_AdvanceOutput: invalid TransceiverPtr."},
      {"advance, not a number", [&] { return VX_AdvanceOutput(self_, std::nanf("")); }, VX_OK},
      {"advance, negative", [&] { return VX_AdvanceOutput(self_, -5.0f); }, VX_OK},
      {"advance, a day", [&] { return VX_AdvanceOutput(self_, 86400000.0f); }, VX_OK},
      {"output traits, null handle", [&] { return VX_GetOutputTraits(nullptr, 0, &outputTraits); },
       VX_ERR_TRANSCEIVER, "[DERIR] : VX_GetOutputTraits: invalid TransceiverPtr."},
      {"output traits, null traits", [&] { return VX_GetOutputTraits(self_, 0, nullptr); }, VX_ERR_OUTPUT_TRAITS,
       "[DERIR] : VX_GetOutputTraits: invalid VX_OutputTraits struct."},
      {"output traits, unknown user", [&] { return VX_GetOutputTraits(self_, 5, &outputTraits); }, VX_ERR_USER,
       "[DERIR] : VX_GetOutputTraits: invalid user_ID."},
      {"animation, null handle", [&] { return VX_GetOutputAnimation(nullptr, 0, "blend", &values); },
       VX_ERR_TRANSCEIVER, "[DERIR] : VX_GetOutputAnimation: invalid TransceiverPtr."},
      {"animation, unknown user", [&] { return VX_GetOutputAnimation(self_, 5, "blend", &values); }, VX_ERR_USER,
       "[DERIR] : VX_GetOutputAnimation: invalid user_ID."},
      {"animation, null name", [&] { return VX_GetOutputAnimation(self_, 0, nullptr, &values); }, VX_ERR_NODE,
       "[DERIR] : VX_GetOutputAnimation: invalid animation node name."},
      {"animation, name of 1024 bytes", [&] { return VX_GetOutputAnimation(self_, 0, name1024.c_str(), &values); },
       VX_ERR_NODE, "invalid animation node name."},
      {"animation, name of 5000 bytes", [&] { return VX_GetOutputAnimation(self_, 0, name5000.c_str(), &values); },
       VX_ERR_NODE},
      {"animation, null out", [&] { return VX_GetOutputAnimation(self_, 0, "blend", nullptr); }, VX_ERR_EXCEPTION,
       "VX_GetOutputAnimation: null out pointer."},
      {"animation, known node", [&] { return VX_GetOutputAnimation(self_, 0, "blend", &values); }, VX_OK},
      {"audio, null handle", [&] { return VX_GetOutputAudio(nullptr, 0, &bytes, &count); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_GetOutputAudio: invalid TransceiverPtr."},
      {"audio, unknown user", [&] { return VX_GetOutputAudio(self_, 5, &bytes, &count); }, VX_ERR_USER,
       "[DERIR] : VX_GetOutputAudio: invalid user_ID."},
      {"audio, null data", [&] { return VX_GetOutputAudio(self_, 0, nullptr, &count); }, VX_ERR_EXCEPTION,
       "null out pointer"},
      {"audio, null count", [&] { return VX_GetOutputAudio(self_, 0, &bytes, nullptr); }, VX_ERR_EXCEPTION,
       "null out pointer"},
      {"user data, null handle", [&] { return VX_GetOutputUserData(nullptr, 0, &bytes, &count); },
       VX_ERR_TRANSCEIVER, "[DERIR] : VX_GetOutputUserData: invalid TransceiverPtr."},
      {"user data, unknown user", [&] { return VX_GetOutputUserData(self_, 5, &bytes, &count); }, VX_ERR_USER,
       "[DERIR] : VX_GetOutputUserData: invalid user_ID."},
      {"user data, null data", [&] { return VX_GetOutputUserData(self_, 0, nullptr, &count); }, VX_ERR_EXCEPTION,
       "null out pointer"},
      {"user data, none sent", [&] { return VX_GetOutputUserData(self_, 0, &bytes, &count); }, VX_OK},
      {"node info, null handle", [&] { return VX_GetAnimationNodeInfo(nullptr, 0, 0, &info); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_GetAnimationNodeInfo: invalid TransceiverPtr."},
      {"node info, unknown user", [&] { return VX_GetAnimationNodeInfo(self_, 5, 0, &info); }, VX_ERR_USER,
       "[DERIR] : VX_GetAnimationNodeInfo: invalid user_ID."},
      {"node info, index -1", [&] { return VX_GetAnimationNodeInfo(self_, 0, -1, &info); }, VX_ERR_NODE,
       "[DERIR] : VX_GetAnimationNodeInfo: invalid animation node index."},
      {"node info, index past the nodes", [&] { return VX_GetAnimationNodeInfo(self_, 0, 4, &info); }, VX_ERR_NODE},
      {"node info, null info", [&] { return VX_GetAnimationNodeInfo(self_, 0, 0, nullptr); }, VX_ERR_EXCEPTION,
       "null out pointer"},
      {"channel name, null handle", [&] { return VX_GetAnimationChannelName(nullptr, 0, "blend", 0, text, 64); },
       VX_ERR_TRANSCEIVER, "[DERIR] : VX_GetAnimationChannelName: invalid TransceiverPtr."},
      {"channel name, unknown user", [&] { return VX_GetAnimationChannelName(self_, 5, "blend", 0, text, 64); },
       VX_ERR_USER, "[DERIR] : VX_GetAnimationChannelName: invalid user_ID."},
      {"channel name, unknown node",
       [&] { return VX_GetAnimationChannelName(self_, 0, name1024.c_str(), 0, text, 64); }, VX_ERR_NODE,
       "[DERIR] : VX_GetAnimationChannelName: invalid animation node name."},
      {"channel name, index -1", [&] { return VX_GetAnimationChannelName(self_, 0, "blend", -1, text, 64); },
       VX_ERR_CHANNEL, "[DERIR] : VX_GetAnimationChannelName: invalid animation channel index."},
      {"channel name, index past the channels",
       [&] { return VX_GetAnimationChannelName(self_, 0, "blend", kSpeakingMuscles, text, 64); }, VX_ERR_CHANNEL},
      {"channel name, capacity 0", [&] { return VX_GetAnimationChannelName(self_, 0, "blend", 0, text, 0); },
       VX_ERR_BUFFER_TOO_SHORT},
      {"channel name, capacity 1", [&] { return VX_GetAnimationChannelName(self_, 0, "blend", 0, text, 1); }, VX_OK},
      {"channel name, null text", [&] { return VX_GetAnimationChannelName(self_, 0, "blend", 0, nullptr, 64); },
       VX_ERR_EXCEPTION, "null out pointer"},
      // Mood and intensity.
      {"mood, empty", [&] { return VX_SetMood(self_, ""); }, VX_OK},
      {"mood, a megabyte", [&] { return VX_SetMood(self_, longMood.c_str()); }, VX_OK},
      {"mood, null text", [&] { return VX_SetMood(self_, nullptr); }, VX_OK},
      {"mood, malformed gaze target", [&] { return VX_SetMood(self_, "lookat:1,,2"); }, VX_OK,
       "VX_SetMood: Ignoring gaze target \"1,,2\""},
      {"mood, null handle", [&] { return VX_SetMood(nullptr, "happy"); }, VX_ERR_TRANSCEIVER,
       "[DERIR] : VX_SetMood: invalid TransceiverPtr."},
      {"current mood, capacity 0", [&] { return VX_GetCurrentMood(self_, text, 0); }, VX_ERR_BUFFER_TOO_SHORT,
       "[DERIR] : VX_GetCurrentMood: buffer is too short to hold mood name."},
      {"current mood, capacity 1", [&] { return VX_GetCurrentMood(self_, text, 1); }, VX_OK},
      {"current mood, null text", [&] { return VX_GetCurrentMood(self_, nullptr, 10); }, VX_ERR_EXCEPTION,
       "null out pointer"},
      {"mood list, capacity 0", [&] { return VX_GetMoodList(self_, text, 0); }, VX_ERR_BUFFER_TOO_SHORT,
       "buffer is too short to hold mood list."},
      {"mood list, null handle", [&] { return VX_GetMoodList(nullptr, text, 64); }, VX_ERR_TRANSCEIVER},
      {"intensity, not a number", [&] { return VX_SetIntensity(self_, std::nanf("")); }, VX_OK},
      {"intensity, null handle", [&] { return VX_SetIntensity(nullptr, 1.0f); }, VX_ERR_TRANSCEIVER},
      {"current intensity, null out", [&] { return VX_GetCurrentIntensity(self_, nullptr); }, VX_ERR_EXCEPTION,
       "null out pointer"},
      {"current intensity, no engine", [&] { return VX_GetCurrentIntensity(bare_, &intensity); }, VX_ERR_EXCEPTION,
       "invalid stof argument"},
  };

  for (const Row& row : rows) {
    // A fresh capture for each row, so that a text logged by an earlier row cannot satisfy a later
    // one. It is finished before the checks, which then work on the complete text.
    CapturedLog log;
    const VX_Status status = row.call();
    const std::string& logged = log.finish();
    // EXPECT lets the loop go on, so one run reports all rows that fail. The status is checked
    // even for rows without a text.
    EXPECT_EQ(status, row.status) << row.what;
    if (row.record.empty()) continue;
    // The expected status, not the actual one, picks the source. The exception text is fetched
    // before the next row runs, as a later exception could replace it.
    const std::string where = row.status == VX_ERR_EXCEPTION ? std::string(VX_GetExceptionText()) : logged;
    EXPECT_NE(where.find(row.record), std::string::npos) << row.what << ": expected \"" << row.record
                                                         << "\" in:\n" << where.substr(0, 2000);
  }
}

// The buffer is filled with 'x' so that a byte written beyond the stated capacity shows up,
// although the array itself is larger and nothing would crash.
TEST_F(ApiContract, TextsAreCutToTheirBuffers) {
  char text[8];
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(VX_GetAnimationChannelName(self_, 0, "blend", 2, text, 1), VX_OK);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[1], 'x') << "wrote past the capacity";
  // Capacity 2 leaves room for one character and the terminator, so the name of channel 2 is cut
  // to "w". This relies on the fixture's channel 2 having a name that begins with that letter.
  ASSERT_EQ(VX_GetAnimationChannelName(self_, 0, "blend", 2, text, 2), VX_OK);
  EXPECT_STREQ(text, "w");
  // An answer that does not fit leaves the buffer as it was.
  std::memset(text, 'x', sizeof text);
  // The refill is needed because the previous call left "w" and a terminator in the buffer; just
  // an untouched 'x' shows that the refused call wrote nothing.
  ASSERT_EQ(VX_GetMoodList(self_, text, 0), VX_ERR_BUFFER_TOO_SHORT);
  EXPECT_EQ(text[0], 'x');
}

// After the first destruction the handle has its old value but no object behind it, so the second
// call must find it unknown without reading through it. No transceiver is created in between,
// which could otherwise be given the same value and make the second call succeed.
TEST_F(ApiContract, DestroyingTwiceIsRefused) {
  TransceiverPtr handle = create(VX_STREAM_MOTION, queuePacket);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_ERR_TRANSCEIVER);
}

}  // namespace
}  // namespace pavilion::test
