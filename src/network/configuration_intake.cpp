/*
 * Passes a message through a chain of checks in which the first failure counts it and ends the
 * call. The partner is recorded, the gate opened and the host told only after the transceiver has
 * accepted the configuration. Nothing here resets connected_, so one object connects at most one
 * partner.
 */
#include "network/configuration_intake.h"

#include <string>
#include <vector>

#include "network/p2p_wire.h"
#include "transport/transceiver.h"

namespace pavilion::network {

bool ConfigurationIntake::take(std::string_view message) {
  std::string reason;
  const auto parsed = parseConfigurationMessage(message, &reason);
  if (!parsed) {
    refused_.drop(reason);
    return false;
  }
  const std::string user = std::to_string(parsed->user);
  if (parsed->user == ownUser_) {
    refused_.drop("it carries this side's own user_ID " + user);
    return false;
  }
  // A link_ of 0 accepts any link; with link_ 7, a message showing 0 is refused as well.
  if (link_ != 0 && parsed->link != link_) {
    refused_.drop("user " + user + " shows another link than this side's; not a partner of this pairing");
    return false;
  }
  if (connected_.load()) {
    refused_.drop("user " + std::to_string(partnerUser_.load()) + " is already connected and playing; the " +
                  "configuration for user " + user + " does not replace it without a new connection");
    return false;
  }
  if (transceiver_.ConnectUser(parsed->user, parsed->configuration, &reason) != transport::Transceiver::Ok) {
    refused_.drop("user " + user + " not connected: " + reason);
    return false;
  }
  // Stored before the flag, so a thread that sees partnerConnected() true also reads the right
  // user.
  partnerUser_.store(parsed->user);
  connected_.store(true);
  // Opened after ConnectUser succeeded, so no datagram is admitted for a user the transceiver does
  // not have yet.
  gate_.setPartnerUser(parsed->user);
  MessageData data;
  std::vector<char> header(parsed->header.begin(), parsed->header.end());
  handler_(MessageType::PeerConfiguration, data, &header);
  return true;
}

}  // namespace pavilion::network
