"""The trained PyTorch models written in the library's network format."""

import numpy as np

from nnet_format import NnetWriter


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
