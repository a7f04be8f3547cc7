"""Mean and variance normalisation as the engine's normaliser does it,
frame by frame: the character's global statistics are faded out over the
first min_window frames into the mean of the frames seen, which slides over
the last max_window frames. Training features are normalised this way so
the network learns from what it will see at run time."""

import numpy as np


class StreamingNormaliser:
    def __init__(self, mean, meansq, min_window, max_window):
        if min_window < 1 or max_window < 1:
            raise ValueError("both windows must be at least one frame")
        self.global_mean = np.asarray(mean, dtype=np.float64)
        self.global_meansq = np.asarray(meansq, dtype=np.float64)
        self.min_window = min_window
        self.max_window = max_window

    def run(self, frames):
        """Normalised FRAMES (frames x dimension), from the global statistics at the first frame."""
        frames = np.asarray(frames, dtype=np.float64)
        mean = self.global_mean.copy()
        meansq = self.global_meansq.copy()
        window = self.min_window
        out = np.empty_like(frames)
        for t, x in enumerate(frames):
            if t < self.min_window:
                mean -= self.global_mean / self.min_window
                meansq -= self.global_meansq / self.min_window
            elif t < self.max_window:
                mean *= window / (window + 1)
                meansq *= window / (window + 1)
                window += 1
            else:
                oldest = frames[t - self.max_window]
                mean -= oldest / self.max_window
                meansq -= oldest * oldest / self.max_window
            mean += x / window
            meansq += x * x / window
            out[t] = (x - mean) / np.sqrt(np.maximum(meansq - mean * mean, 0.0) + 1e-16)
        return out


def global_statistics(feature_sets):
    """(sums, sums of squares, frame count) over every frame of every matrix."""
    sums = sum(np.sum(f, axis=0, dtype=np.float64) for f in feature_sets)
    squares = sum(np.sum(np.asarray(f, dtype=np.float64) ** 2, axis=0) for f in feature_sets)
    count = sum(len(f) for f in feature_sets)
    return sums, squares, count
