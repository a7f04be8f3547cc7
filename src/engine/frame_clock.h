#pragma once
// The engine's clock: every frame covers 10 ms of audio.

namespace pavilion::engine {

inline constexpr int kFramesPerSecond = 100;
inline constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

}  // namespace pavilion::engine
