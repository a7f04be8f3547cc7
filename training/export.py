"""The trained PyTorch model written in the library's network format."""

import numpy as np

from model import SPLICE
from nnet_format import NnetWriter


def network_bytes(model, feature_dim, channel_names):
    lstm = model.lstm

    def array(tensor):
        return tensor.detach().cpu().numpy().astype(np.float32)

    writer = NnetWriter().begin().splice(feature_dim, SPLICE)
    writer.lstm(array(lstm.wx.weight), array(lstm.wr.weight), array(lstm.wx.bias), array(lstm.peep_i),
                array(lstm.peep_f), array(lstm.peep_o))
    writer.affine(array(model.out.weight), array(model.out.bias))
    return writer.end().targets(channel_names).bytes()
