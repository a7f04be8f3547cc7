/*
 * Builds a chain of layers from a binary stream by dispatching on tokens, and reads the target
 * names that follow a network. read_nnet looks up each token in layerReaders and hands the stream
 * to the reader it finds. The resulting layer passes through appendUnlessIdentity before it joins
 * the chain. Format problems come back as status codes, while exceptions from layer readers pass
 * through to the caller.
 */
#include "filters/nnet/nnet_reader.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>

#include "logging/log.h"
#include "filters/nnet/affine_transform_layer.h"
#include "filters/nnet/lstm_layer.h"
#include "filters/nnet/rescale_layer.h"
#include "filters/nnet/shift_layer.h"
#include "filters/nnet/sparse_affine_transform_layer.h"
#include "filters/nnet/sparse_lstm_layer.h"
#include "filters/nnet/splice_layer.h"
#include "resources/binary_reader.h"

namespace pavilion::filters::nnet {
namespace {

// read_target_names tests for the closing tag before this limit, so 99 names and then the tag
// succeed, while a hundredth name fails.
constexpr std::size_t kMaxTargetNames = 99;

using LayerReader = std::function<Nnet::LayerPtr(std::istream&)>;

const std::map<std::string, LayerReader, std::less<>>& layerReaders() {
  // The trailing space belongs to each key, because tokens are looked up exactly as readToken
  // returns them.
  static const std::map<std::string, LayerReader, std::less<>> readers = {
      {"<Splice> ", &SpliceLayer::read},
      {"<AddShift> ", &ShiftLayer::read},
      {"<Rescale> ", &RescaleLayer::read},
      {"<LstmProjectedStreams> ", &LstmLayer::read},
      {"<SparseLstmProjectedStreams> ", &SparseLstmLayer::read},
      {"<AffineTransform> ", &AffineTransformLayer::read},
      {"<SparseAffineTransform> ", &SparseAffineTransformLayer::read},
  };
  return readers;
}

void appendUnlessIdentity(Nnet& layers, Nnet::LayerPtr layer) {
  // Identity layers leave before the comparison, so a new layer is checked against the last one
  // kept.
  if (layer->is_identity()) return;
  if (!layers.empty() && layers.back().outputDimension() != layer->inputDimension()) {
    throw std::runtime_error("Nnet: Layer input dimension does not match the output of the layer before it.\n");
  }
  layers.append(std::move(layer));
}

std::string_view stripTrailingSpace(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n\f\v");
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace

int read_nnet(std::istream& in, Nnet& layers) {
  const std::string key = resources::readKey(in);
  if (!key.empty()) {
    PAV_LOG(Info) << "Nnet: key " << key;
  }
  char marker = '\0';
  if (!in.get(marker) || marker != 'B') return kNnetNotBinary;
  if (resources::readToken(in) != "<Nnet> ") return kNnetNoHeader;
  for (;;) {
    const std::string token = resources::readToken(in);
    if (token == "</Nnet> ") return kNnetRead;
    const auto reader = layerReaders().find(token);
    if (reader == layerReaders().end()) return kNnetUnexpectedToken;
    // The reader has to consume its whole record, since the next pass takes whatever follows as a
    // token.
    appendUnlessIdentity(layers, reader->second(in));
  }
}

int read_target_names(std::istream& in, std::vector<std::string>& names) {
  names.clear();
  const std::string opening = resources::readToken(in);
  if (opening.empty()) return kNnetNoTargets;
  if (opening != "<Targets> ") return kNnetUnexpectedToken;
  for (;;) {
    const std::string token = resources::readToken(in);
    // The view points into token, which must outlive it until emplace_back copies the name.
    const std::string_view name = stripTrailingSpace(token);
    if (name == "</Targets>") return kNnetRead;
    if (token.empty() || names.size() == kMaxTargetNames) {
      names.clear();
      return kNnetUnexpectedToken;
    }
    names.emplace_back(name);
  }
}

}  // namespace pavilion::filters::nnet
