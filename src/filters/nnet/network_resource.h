#pragma once
// A network resource of the character, held open while a filter reads the
// network and what follows it.

#include <istream>
#include <memory>

#include "filters/nnet/nnet.h"
#include "resources/resource_path.h"

namespace pavilion::filters::nnet {

class OpenNetworkResource {
 public:
  explicit OpenNetworkResource(resources::ResourcePath path);
  OpenNetworkResource(const OpenNetworkResource&) = delete;
  OpenNetworkResource& operator=(const OpenNetworkResource&) = delete;
  ~OpenNetworkResource();

  // Null when the resource could not be opened.
  std::istream* stream() const { return stream_.get(); }

  // read_nnet on the resource; one that could not be opened reads as not
  // binary (kNnetNotBinary).
  int readInto(Nnet& layers) const;

 private:
  resources::ResourcePath path_;
  std::shared_ptr<std::istream> stream_;
};

}  // namespace pavilion::filters::nnet
