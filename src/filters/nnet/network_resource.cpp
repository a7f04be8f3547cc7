/*
 * Opens a resource on construction and closes its path on destruction; in between, the stream
 * stays available, so a caller can go on reading after readInto() has taken the network.
 */
#include "filters/nnet/network_resource.h"

#include <utility>

#include "filters/nnet/nnet_reader.h"

namespace pavilion::filters::nnet {

OpenNetworkResource::OpenNetworkResource(resources::ResourcePath path) : path_(std::move(path)) {
  if (path_.open(resources::kOpenRead) == resources::StatusOk) stream_ = path_.inputStream();
}

OpenNetworkResource::~OpenNetworkResource() { path_.close(); }

int OpenNetworkResource::readInto(Nnet& layers) const {
  return stream_ == nullptr ? kNnetNotBinary : read_nnet(*stream_, layers);
}

}  // namespace pavilion::filters::nnet
