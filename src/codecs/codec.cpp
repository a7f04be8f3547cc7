#include "codecs/codec.h"

namespace pavilion::codecs {

bool Codec::setProperty(const std::string& /*key*/, const std::string& /*value*/) { return false; }

bool Codec::getProperty(const std::string& /*key*/, std::string& /*value*/) { return false; }

}  // namespace pavilion::codecs
