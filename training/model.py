"""The motion network in PyTorch, layer for layer what the library runs:
splice of frames t-2..t+L (L frames of look-ahead), a peephole LSTM whose gate blocks are ordered
g, i, f, o, and an affine output layer."""

import torch
from torch import nn

SPLICE = [-2, -1, 0, 1, 2]


def splice_offsets(lookahead):
    """The splice offsets reading two frames back and LOOKAHEAD frames ahead."""
    return list(range(-2, lookahead + 1))


def splice(features, offsets=SPLICE):
    """Frames (batch x time x dim) joined with their neighbours as the splice layer joins them: frames
    before the start read as the first frame; output t is centred on frame t, and the last
    max(offsets) frames have no output."""
    first = features[:, :1].expand(-1, -min(offsets), -1)
    padded = torch.cat([first, features], dim=1)
    count = features.shape[1] - max(offsets)
    return torch.cat([padded[:, k - min(offsets):k - min(offsets) + count] for k in offsets], dim=2)


class PeepholeLstm(nn.Module):
    def __init__(self, inputs, cells):
        super().__init__()
        self.cells = cells
        self.wx = nn.Linear(inputs, 4 * cells)
        self.wr = nn.Linear(cells, 4 * cells, bias=False)
        self.peep_i = nn.Parameter(torch.zeros(cells))
        self.peep_f = nn.Parameter(torch.zeros(cells))
        self.peep_o = nn.Parameter(torch.zeros(cells))
        with torch.no_grad():  # forget gate open at the start
            self.wx.bias[2 * cells:3 * cells].fill_(1.0)

    def forward(self, inputs):
        batch = inputs.shape[0]
        h = inputs.new_zeros(batch, self.cells)
        c = inputs.new_zeros(batch, self.cells)
        outputs = []
        # Stepping with unbind keeps the backward pass linear in time.
        for a in self.wx(inputs).unbind(1):
            g, i, f, o = (a + self.wr(h)).chunk(4, dim=1)
            g = torch.tanh(g)
            i = torch.sigmoid(i + self.peep_i * c)
            f = torch.sigmoid(f + self.peep_f * c)
            c = f * c + i * g
            o = torch.sigmoid(o + self.peep_o * c)
            h = torch.tanh(c) * o
            outputs.append(h)
        return torch.stack(outputs, dim=1)


class MotionNet(nn.Module):
    def __init__(self, features, cells, channels, offsets=SPLICE):
        super().__init__()
        self.offsets = list(offsets)
        self.lstm = PeepholeLstm(features * len(self.offsets), cells)
        self.out = nn.Linear(cells, channels)

    def forward(self, features):
        """Motion (batch x (time - lookahead) x channels) of normalised features (batch x time x dim)."""
        return self.out(self.lstm(splice(features, self.offsets)))
