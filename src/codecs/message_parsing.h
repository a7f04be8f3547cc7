#pragma once
// Reading a protobuf message from outside bytes without libprotobuf's own
// logging: a message that lacks required fields is refused quietly, so a
// broken or hostile sender cannot write to the host's standard error past
// its log settings; the caller logs its own reason.

#include <string_view>

namespace google::protobuf {
class MessageLite;
}

namespace pavilion::codecs {

// True when `bytes` hold a whole `message` (every required field present);
// false, with nothing printed, when they do not parse, lack a required field
// or are longer than protobuf can address. `message` is overwritten either
// way.
bool parseCompleteMessage(google::protobuf::MessageLite& message, std::string_view bytes);

}  // namespace pavilion::codecs
