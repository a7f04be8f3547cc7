#pragma once
// The object behind a host's transceiver handle. On the sending side it owns
// the engine that turns the host's audio into packets; on the receiving side
// one Player and one control rig per connected remote user.
//
//   StreamSettings settings;                      // what the creation recorded
//   settings.stream_letters = "ma";
//   Transceiver standalone(voice, face, settings, nullptr, 1, nullptr);
//   standalone.Input(samples, 160, nullptr);      // host's audio thread
//   standalone.AdvanceOutput(16.667);             // host's render thread
//   standalone.FindOutput(0)->audio;              // its own packets, played
//
// The transceiver owns everything it was created from: its archives (the
// resource set its engine and players are built within), its stream
// settings and its callbacks. Nothing of it is process-wide, so transceivers
// are created, fed and destroyed on any threads at once.
//
// Without a packet sink the transceiver plays its own packets back: user 0
// is connected to its own decoding configuration and every packet the
// engine emits goes straight into that user's player. With a sink, every
// packet goes to the sink (on the engine's worker thread) and packets of
// other transceivers come in through Receive.
//
// Threads: Input on the host's audio thread; AdvanceOutput and the output
// record on the host's render thread; Receive from any thread (the engine's
// worker for a self-connected transceiver, network threads otherwise).
// Connecting and disconnecting users take the users' lock exclusively,
// Receive and AdvanceOutput take it shared, so a user that disconnects while
// packets arrive is never used after it is gone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "engine/command_value.h"
#include "engine/stream_settings.h"

namespace pavilion::engine {
class Engine;
}  // namespace pavilion::engine

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion::transport {

class Player;
struct PlayerOutput;

class Transceiver {
 public:
  // Receives every packet the engine emits (bytes valid during the call).
  using PacketSink = std::function<void(const char* data, std::size_t length)>;
  // Receives the message of a failed engine step.
  using ErrorSink = std::function<void(const std::string& message)>;

  // Status codes of the member functions.
  enum Status : int {
    Ok = 0,
    NoEngine = 1,
    // Unknown user, user already connected, or a refused configuration.
    Refused = 2,
    NoCommandTaker = 3,
    // Input: some or all of the audio was not stored (reason logged).
    InputDropped = 4,
    // Input: the engine stopped after a failed step and takes no audio.
    EngineFailed = 5,
    // Receive: the packet is too large or does not parse (reason logged).
    PacketRefused = 6
  };

  // Keeps `settings` (its packet-callback flag set from whether a sink is
  // given) and builds the engine "*.<stream letters>.engine" within the two
  // character archives (copied; `face` is searched first) and those settings,
  // unless the stream letters are empty; sizes its
  // pool to one worker (thread counts below 1 are raised to 1, above 1
  // lowered to 1), connects user 0 to itself when no sink is given, and
  // starts the engine. Throws std::runtime_error "Engine construction
  // failed." when the engine cannot be built, and another runtime error when
  // a transceiver without sink cannot play its own packets. A failed engine
  // step is recorded (Input then answers EngineFailed) before `onError`, if
  // given, receives its message.
  Transceiver(std::string_view voice, std::string_view face, engine::StreamSettings settings, PacketSink sink,
              int threadCount, ErrorSink onError);
  // Stops and destroys the engine first (no packet arrives afterwards), then
  // the users.
  ~Transceiver();
  Transceiver(const Transceiver&) = delete;
  Transceiver& operator=(const Transceiver&) = delete;

  // The transceiver's operations keep the names that hosts and peers know
  // them by.
  // NOLINTBEGIN(readability-identifier-naming)

  // Connects a remote user to the decoding configuration of its sender:
  // Ok, or Refused when the user is already connected (its player is left
  // untouched) or the configuration is empty, shorter than its length
  // prefix announces, carries a rig that does not load, or a player
  // configuration that does not parse or gives no playable stream (the
  // reason is logged and written to `reason` when given).
  int ConnectUser(std::uint64_t user, std::string_view configuration, std::string* reason = nullptr);
  // Ok, or Refused when the user is not connected.
  int DisconnectUser(std::uint64_t user);
  // Hands one packet to the user's player (an empty one is ignored): Ok,
  // Refused when the user is not connected, PacketRefused when the player
  // dropped the packet as unreadable.
  int Receive(std::uint64_t user, std::string_view packet);
  // Passes the samples (`count` of the input sample type) and the user
  // data to the engine: Ok (also for 0 samples, which are only logged),
  // NoEngine, InputDropped when the engine's source did not store all of
  // them, EngineFailed once a step of the engine has failed (nothing is
  // passed on then).
  int Input(const void* samples, unsigned int count, const void* user_data);
  // Sends a named command to the engine's filters; for names beginning
  // "get_" the answering filter writes into `value`. Ok when a filter took
  // it, NoCommandTaker when none did, NoEngine without engine.
  int SetParameter(const std::string& name, engine::CommandValue& value);
  // Takes the input format of `settings` (sample rate, sample type,
  // user-data size) and restarts the engine with it; a self-connected
  // transceiver reconnects user 0 to the new decoding configuration. An
  // engine whose step failed gets a new worker pool and runs again; the
  // recorded failure is cleared.
  void UpdateInputTraits(const engine::StreamSettings& settings);
  // Advances every user's player by `stepMs` of playback time.
  void AdvanceOutput(double step_ms);
  // The user's output record, null when the user is not connected. Valid
  // until the user disconnects or the transceiver is destroyed.
  const PlayerOutput* FindOutput(std::uint64_t user) const;
  // Accepted and ignored.
  int SynchronizeClock(std::string_view clock);
  // NOLINTEND(readability-identifier-naming)

  // What a receiver needs to play this transceiver's packets; empty without
  // engine. Changes only in UpdateInputTraits.
  const std::string& decodingConfiguration() const { return decodingConfiguration_; }
  bool selfConnected() const { return selfConnected_; }
  // What the creation recorded, with the input format of the last
  // UpdateInputTraits.
  const engine::StreamSettings& settings() const { return settings_; }
  bool hasEngine() const { return engine_ != nullptr; }
  // Whether a step of the engine failed since construction or the last
  // UpdateInputTraits, and the failure's message ("" when none).
  bool engineFailed() const { return engineFailed_.load(); }
  std::string engineFailure() const;
  engine::Engine* engine() const { return engine_.get(); }
  // The user's player, null when not connected (tests and tools).
  const Player* player(std::uint64_t user) const;

 private:
  void handlePacket(std::string_view packet);
  // The engine's error callback: records the failure (run-loop thread).
  void recordEngineFailure(const std::string& message);

  std::unique_ptr<engine::Engine> engine_;
  std::string decodingConfiguration_;
  // Each connected user's rig and the player that drives it; the rigs are
  // declared first so that they outlive the players.
  std::map<std::uint64_t, std::unique_ptr<rig::ControlRig>> rigs_;
  std::map<std::uint64_t, std::unique_ptr<Player>> players_;
  mutable std::shared_mutex usersMutex_;
  engine::StreamSettings settings_;
  bool selfConnected_ = false;
  PacketSink sink_;
  std::atomic<bool> engineFailed_ = false;
  mutable std::mutex failureMutex_;
  std::string engineFailure_;
};

}  // namespace pavilion::transport
