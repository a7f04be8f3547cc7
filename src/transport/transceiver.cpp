/*
 * Runs one end of an audio-to-packets link: samples given to Input reach the engine, and the
 * packets it emits leave through handlePacket, either to the host's sink or back into Receive for
 * user 0. A packet goes to its user's player, which AdvanceOutput moves on in time and FindOutput
 * exposes. ConnectUser and DisconnectUser change the player and rig maps together under the users'
 * lock. A failed engine step sets a flag that makes Input refuse audio until UpdateInputTraits
 * clears it. The constructor sets callbacks, pool and self-connection before it starts the engine.
 */
#include "transport/transceiver.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/engine.h"
#include "transport/decoding_configuration.h"
#include "transport/log_categories.h"
#include "transport/player.h"
#include "transport/shipped_rig.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"

namespace pavilion::transport {

namespace {

constexpr const char* kEngineFailed = "Engine construction failed.";

std::shared_ptr<resources::ResourceArchive> archiveCopy(std::string_view bytes) {
  return std::make_shared<resources::ResourceArchive>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

Transceiver::Transceiver(std::string_view voice, std::string_view face, engine::StreamSettings settings, PacketSink sink,
                         int threadCount, ErrorSink onError)
    : settings_(std::move(settings)), sink_(std::move(sink)) {
  settings_.packetCallbackPresent = static_cast<bool>(sink_);
  // Without stream letters there is no engine: Input and SetParameter answer NoEngine, while
  // remote users can still be connected and fed.
  if (settings_.streamLetters.empty()) return;

  resources::ResourceSet resources;
  resources.add(archiveCopy(face));
  resources.add(archiveCopy(voice));
  const engine::EngineContext context(std::move(resources), settings_);
  engine_ = context.load<engine::Engine>("*." + settings_.streamLetters + ".engine");
  if (!engine_ || !engine_->valid()) {
    engine_.reset();
    PAV_LOG_TO(kTransceiverLog, Error) << kEngineFailed;
    throw std::runtime_error(kEngineFailed);
  }

  engine_->set_output_callback([this](std::string_view packet) { handlePacket(packet); });
  engine_->set_error_callback([this, onError = std::move(onError)](const std::string& message) {
    recordEngineFailure(message);
    if (onError) onError(message);
  });
  if (threadCount != 1) {
    PAV_LOG_TO(kTransceiverLog, Debug) << "Thread count " << threadCount << " changed to 1.";
  }
  engine_->set_pool_size(1);
  decodingConfiguration_ = engine_->output_description();

  // User 0 is connected before the engine starts, so that its player exists when the first packet
  // arrives. Receive answers Refused for a user it does not find, and handlePacket ignores that
  // answer.
  if (!sink_) {
    std::string reason;
    if (ConnectUser(0, decodingConfiguration_, &reason) != Ok) {
      throw std::runtime_error("The character's own packets cannot be played back: " + reason);
    }
    selfConnected_ = true;
  }
  engine_->start();
}

Transceiver::~Transceiver() {
  PAV_LOG_TO(kTransceiverLog, Debug) << "Transceiver::destructor started";
  engine_.reset();
  PAV_LOG_TO(kTransceiverLog, Debug) << "control_rig_pb destructor start";
  PAV_LOG_TO(kTransceiverLog, Debug) << "Transceiver::destructor completed";
  players_.clear();
  rigs_.clear();
}

void Transceiver::recordEngineFailure(const std::string& message) {
  {
    std::lock_guard lock(failureMutex_);
    engineFailure_ = message;
  }
  // Set after the message is stored, so a thread that sees the flag can already read what failed.
  engineFailed_.store(true);
  PAV_LOG_TO(kTransceiverLog, Error) << "The engine stopped after a failed step (" << message
                 << "); input is refused until the input traits are updated.";
}

std::string Transceiver::engineFailure() const {
  std::lock_guard lock(failureMutex_);
  return engineFailure_;
}

void Transceiver::handlePacket(std::string_view packet) {
  if (sink_) {
    sink_(packet.data(), packet.size());
  } else {
    Receive(0, packet);
  }
}

int Transceiver::ConnectUser(std::uint64_t user, std::string_view configuration, std::string* reason) {
  // Logs the cause and copies it to `reason`. The two checks for a user who is already connected
  // return Refused directly, so they log nothing and leave `reason` as it was.
  const auto refuse = [&](const std::string& why) {
    PAV_LOG_TO(kTransceiverLog, Error) << "User " << user << " not connected: " << why;
    if (reason != nullptr) *reason = why;
    return Refused;
  };
  {
    // This first look spares the building of a rig and player for a user who is already there. The
    // building itself runs without the lock, which is then held exclusively just for the
    // insertion.
    std::shared_lock lock(usersMutex_);
    if (players_.count(user) != 0) return Refused;
  }
  if (configuration.empty()) return refuse("the decoding configuration is empty.");
  const auto parts = splitDecodingConfiguration(configuration);
  if (!parts) return refuse("the decoding configuration is shorter than its length prefix announces.");
  std::string rigReason;
  std::unique_ptr<rig::ControlRig> rig = loadShippedRig(parts->rigMessage, &rigReason);
  if (!rig) return refuse("the rig does not load: " + rigReason);
  auto player = std::make_unique<Player>(parts->playerConfiguration, settings_.outputNodeSelection,
                                         PlayerBuffering::fromSettings(settings_));
  // A configuration cut short or damaged may still hold a rig that loads.
  if (!player->streams().parsed) return refuse("the player configuration does not parse.");
  if (!player->streams().audioPresent() && !player->streams().motionPresent() && !player->streams().userData) {
    return refuse("the player configuration gives no stream that can be played.");
  }
  // The player gets a plain pointer. Moving the unique_ptr into rigs_ below does not move the rig
  // itself, so the pointer stays good.
  player->attach_rig(rig.get());

  std::unique_lock lock(usersMutex_);
  // Another thread may have connected the same user while the lock was released. The first one
  // wins; the player and rig built here are then destroyed on return, player first.
  if (players_.count(user) != 0) return Refused;
  players_.emplace(user, std::move(player));
  rigs_[user] = std::move(rig);
  return Ok;
}

int Transceiver::DisconnectUser(std::uint64_t user) {
  std::unique_lock lock(usersMutex_);
  auto found = players_.find(user);
  if (found == players_.end()) return Refused;
  // The player first: it drives the rig until it is gone.
  players_.erase(found);
  rigs_.erase(user);
  return Ok;
}

int Transceiver::Receive(std::uint64_t user, std::string_view packet) {
  std::shared_lock lock(usersMutex_);
  auto found = players_.find(user);
  // The user is looked up before the packet is examined, so even an empty packet for an unknown
  // user is Refused.
  if (found == players_.end()) return Refused;
  if (packet.empty()) return Ok;
  return found->second->take_packet(packet) ? Ok : PacketRefused;
}

int Transceiver::Input(const void* samples, unsigned int count, const void* userData) {
  if (!engine_) return NoEngine;
  if (engineFailed_.load()) return EngineFailed;
  switch (engine_->push_audio(samples, count, userData)) {
    case engine::InputResult::Stored:
    case engine::InputResult::Empty:
      return Ok;
    case engine::InputResult::Stopped:
      // The engine runs from construction to destruction unless a step
      // failed: its run loop marks it stopped just before it reports the
      // failure to recordEngineFailure.
      return EngineFailed;
    case engine::InputResult::Dropped:
      break;
  }
  return InputDropped;
}

int Transceiver::SetParameter(const std::string& name, engine::CommandValue& value) {
  if (!engine_) return NoEngine;
  return engine_->send_command(name, value) ? Ok : NoCommandTaker;
}

void Transceiver::UpdateInputTraits(const engine::StreamSettings& settings) {
  settings_.inputSampleRate = settings.inputSampleRate;
  settings_.inputSampleType = settings.inputSampleType;
  settings_.userDataSampleSize = settings.userDataSampleSize;
  if (!engine_) return;
  const bool failed = engineFailed_.load();
  if (failed) {
    // The run loop ended on the failure: stop joins it (its error callback
    // has returned), and a new pool replaces the failed one, which runs no
    // further step.
    engine_->stop();
    engine_->set_pool_size(1);
    // Message and flag are reset under one lock. It is released at the end of this block, before
    // the engine starts again, so recordEngineFailure can take it if a new step fails.
    std::lock_guard lock(failureMutex_);
    engineFailure_.clear();
    engineFailed_.store(false);
  }
  // Passes settings_ and not the argument: just three fields were taken over, so the stream
  // letters and the packet-callback flag keep their values from construction.
  engine_->restart(settings_);
  if (failed) engine_->start();
  if (!selfConnected_) return;
  // User 0 has to go first, since ConnectUser refuses a connected user and would leave the player
  // of the old format in place. The new description is read after the restart for the same reason:
  // it must match the new input format.
  DisconnectUser(0);
  decodingConfiguration_ = engine_->output_description();
  std::string reason;
  if (ConnectUser(0, decodingConfiguration_, &reason) != Ok) {
    selfConnected_ = false;
    throw std::runtime_error("The character's own packets cannot be played back: " + reason);
  }
}

void Transceiver::AdvanceOutput(double stepMs) {
  std::shared_lock lock(usersMutex_);
  for (auto& [user, player] : players_) player->advance(stepMs);
}

const PlayerOutput* Transceiver::FindOutput(std::uint64_t user) const {
  const Player* found = player(user);
  return found != nullptr ? &found->output() : nullptr;
}

const Player* Transceiver::player(std::uint64_t user) const {
  std::shared_lock lock(usersMutex_);
  auto found = players_.find(user);
  return found != players_.end() ? found->second.get() : nullptr;
}

int Transceiver::SynchronizeClock(std::string_view) { return Ok; }

}  // namespace pavilion::transport
