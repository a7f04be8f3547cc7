/*
 * Adapts a host callback to a MessageHandler; the text pointer it passes is valid only during the
 * call, since the string is a local.
 */
#include "network/message_handler.h"

namespace pavilion::network {

MessageHandler hostMessageHandler(VX_MessageCallback callback) {
  if (callback == nullptr) return [](MessageType, MessageData&, const std::vector<char>*) {};
  return [callback](MessageType type, MessageData& data, const std::vector<char>* bytes) {
    const std::string text = data.text();
    const bool any = bytes != nullptr && !bytes->empty();
    callback(hostCode(type), text.c_str(), any ? bytes->data() : nullptr, any ? bytes->size() : 0);
  };
}

}  // namespace pavilion::network
