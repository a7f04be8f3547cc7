"""A motion network written for the library reads back into the same PyTorch weights, so training
can go on from the network a character holds."""

import pytest
import torch

import export
import phonemes
from model import MotionNet, splice_offsets


def test_motion_network_reads_back_what_was_written():
    torch.manual_seed(3)
    written = MotionNet(13, 24, len(phonemes.CHANNELS), splice_offsets(4))
    data = export.network_bytes(written, 13, phonemes.CHANNELS)
    read = export.load_motion_network(MotionNet(13, 24, len(phonemes.CHANNELS), splice_offsets(4)), data)
    assert export.network_bytes(read, 13, phonemes.CHANNELS) == data
    features = torch.randn(1, 40, 13)
    assert torch.equal(written(features), read(features))


def test_a_network_of_another_size_is_refused():
    data = export.network_bytes(MotionNet(13, 24, len(phonemes.CHANNELS), splice_offsets(4)), 13, phonemes.CHANNELS)
    with pytest.raises(ValueError):
        export.load_motion_network(MotionNet(13, 32, len(phonemes.CHANNELS), splice_offsets(4)), data)
