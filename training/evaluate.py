"""Per-channel correlation of the network's motion with the targets, and the
report figures."""

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend is chosen first)


def correlations(pairs):
    """Pearson correlation per channel over every frame of [(prediction, target)]. The prediction is
    clamped to [0, 1] first, as the face's muscles clamp it."""
    prediction = np.clip(np.concatenate([p for p, _ in pairs]), 0.0, 1.0)
    target = np.concatenate([t for _, t in pairs])
    result = []
    for k in range(target.shape[1]):
        p, t = prediction[:, k], target[:, k]
        if p.std() < 1e-9 or t.std() < 1e-9:
            result.append(float("nan"))
        else:
            result.append(float(np.corrcoef(p, t)[0, 1]))
    return result


def rest_jitter(pairs, level=0.02):
    """Standard deviation of the raw prediction over frames whose targets are all at rest."""
    values = [p[np.all(t < level, axis=1)] for p, t in pairs]
    values = np.concatenate(values) if values else np.zeros((0, 1))
    return float(values.std()) if len(values) else float("nan")


def plot_correlations(path, channels, table):
    """Bar chart of per-channel correlation, one bar group per evaluation set."""
    figure, axes = plt.subplots(figsize=(11, 4.5))
    width = 0.8 / len(table)
    for k, (label, values) in enumerate(table.items()):
        axes.bar(np.arange(len(channels)) + k * width, values, width, label=label)
    axes.set_xticks(np.arange(len(channels)) + 0.4 - width / 2)
    axes.set_xticklabels(channels, rotation=30, ha="right")
    axes.set_ylim(0, 1)
    axes.set_ylabel("correlation with target")
    axes.grid(axis="y", alpha=0.3)
    axes.legend(loc="lower right")
    figure.tight_layout()
    figure.savefig(path, dpi=90)
    plt.close(figure)


def plot_example(path, audio, rate, prediction, target, channels, shown, title):
    """Waveform over the predicted (solid) and target (dashed) motion of a few channels."""
    figure, axes = plt.subplots(len(shown) + 1, 1, figsize=(11, 1.4 * (len(shown) + 1)), sharex=True)
    axes[0].plot(np.arange(len(audio)) / rate, audio, linewidth=0.4, color="0.3")
    axes[0].set_ylabel("audio")
    axes[0].set_title(title)
    times = (np.arange(len(target)) * 160 + 200) / 16000.0
    for axis, name in zip(axes[1:], shown):
        k = channels.index(name)
        axis.plot(times, target[:, k], "--", color="tab:orange", label="target")
        axis.plot(times, prediction[:, k], color="tab:blue", label="network")
        axis.set_ylim(-0.15, 1.1)
        axis.set_ylabel(name, rotation=0, ha="right")
    axes[1].legend(loc="upper right", fontsize=8)
    axes[-1].set_xlabel("seconds")
    figure.tight_layout()
    figure.savefig(path, dpi=80)
    plt.close(figure)
