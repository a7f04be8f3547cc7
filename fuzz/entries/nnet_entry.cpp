// Network models as the motion synthesiser reads them: the layers, the
// target names, then one frame of zeros through the network and a reset.

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "filters/nnet/nnet.h"
#include "filters/nnet/nnet_reader.h"

namespace pavilion::fuzz {

void fuzzNnet(Bytes data) {
  std::istringstream in{std::string(asText(data))};
  filters::nnet::Nnet layers;
  try {
    if (filters::nnet::read_nnet(in, layers) != filters::nnet::kNnetRead) return;
    std::vector<std::string> names;
    (void)filters::nnet::read_target_names(in, names);
    if (layers.empty()) return;
    filters::nnet::ChainBuffers buffers(layers);
    const std::vector<float> input(static_cast<std::size_t>(layers.inputDimension()), 0.0f);
    std::vector<float> output(static_cast<std::size_t>(layers.outputDimension()));
    for (int frame = 0; frame < 3; ++frame) (void)filters::nnet::propagate_chain(layers, input, output, buffers);
    layers.reset();
  } catch (const std::runtime_error&) {
    // A malformed layer record, refused with its reason.
  }
}

}  // namespace pavilion::fuzz
