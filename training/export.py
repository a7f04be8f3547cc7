"""The trained PyTorch models written in the library's network format."""

import numpy as np
import torch

from nnet_format import NnetWriter, read_arrays


def _array(tensor):
    return tensor.detach().cpu().numpy().astype(np.float32)


def _lstm_and_affine(writer, lstm, out):
    writer.lstm(_array(lstm.wx.weight), _array(lstm.wr.weight), _array(lstm.wx.bias), _array(lstm.peep_i),
                _array(lstm.peep_f), _array(lstm.peep_o))
    return writer.affine(_array(out.weight), _array(out.bias)).end()


def network_bytes(model, feature_dim, channel_names):
    """The motion network: splice, LSTM, affine, and the channel names as its targets."""
    writer = NnetWriter().begin().splice(feature_dim, model.offsets)
    return _lstm_and_affine(writer, model.lstm, model.out).targets(channel_names).bytes()


def vad_network_bytes(model):
    """The speech/pause network: LSTM and affine to one score."""
    return _lstm_and_affine(NnetWriter().begin(), model.lstm, model.out).bytes()


def load_motion_network(model, data):
    """Sets MODEL's weights from a motion network file written by network_bytes (splice, LSTM,
    affine): training can go on from a network the character holds."""
    wx, wr, bias, peep_i, peep_f, peep_o, _, weights, out_bias = read_arrays(data)
    with torch.no_grad():
        for parameter, value in [(model.lstm.wx.weight, wx), (model.lstm.wr.weight, wr), (model.lstm.wx.bias, bias),
                                 (model.lstm.peep_i, peep_i), (model.lstm.peep_f, peep_f),
                                 (model.lstm.peep_o, peep_o), (model.out.weight, weights), (model.out.bias, out_bias)]:
            if tuple(parameter.shape) != value.shape:
                raise ValueError(f"the network file holds {value.shape} where the model has {tuple(parameter.shape)}")
            parameter.copy_(torch.from_numpy(value))
    return model
