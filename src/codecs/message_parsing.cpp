#include "codecs/message_parsing.h"

#include <climits>
#include <cstddef>

#include <google/protobuf/message_lite.h>

namespace pavilion::codecs {

bool parseCompleteMessage(google::protobuf::MessageLite& message, std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    message.Clear();
    return false;
  }
  // ParseFromArray would print the missing fields itself; the partial parse
  // and the check after it print nothing.
  return message.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())) && message.IsInitialized();
}

}  // namespace pavilion::codecs
