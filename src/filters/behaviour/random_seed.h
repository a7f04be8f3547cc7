#pragma once
// The optional "random_seed.uint" resource that fixes the behaviour
// generators' random seeds, so that a seeded run repeats exactly.

#include <cstdint>
#include <optional>
#include <string>

#include "resources/build_context.h"

namespace pavilion::filters::behaviour {

// The seed the context's resources give: the first line of
// "random_seed.uint" as an unsigned decimal integer (surrounding blanks
// allowed). Nothing when there is no such resource; nothing, with an error
// logged under `who`, when its first line is not a number of 32 bits.
std::optional<std::uint32_t> readRandomSeed(const resources::BuildContext& context, const std::string& who);

}  // namespace pavilion::filters::behaviour
