"""Writers of the binary formats the library reads: network files
("*.nnet") and normalisation statistics ("*.cmvn_stats"), and a reader of
the real matrices and vectors of a network file this module wrote.

Little-endian throughout. Integers are written as a width byte (4) and an
int32; real matrices as "FM " or "DM ", rows, columns and the values row by
row; real vectors as "FV " and the length; keywords end with one space."""

import struct

import numpy as np


class Writer:
    def __init__(self):
        self.parts = []

    def raw(self, data):
        self.parts.append(data)
        return self

    def token(self, text):
        return self.raw(text.encode("ascii") + b" ")

    def integer(self, value):
        return self.raw(b"\x04" + struct.pack("<i", int(value)))

    def binary_float(self, value):
        return self.raw(b"\x04" + struct.pack("<f", float(value)))

    def float_matrix(self, matrix):
        matrix = np.ascontiguousarray(matrix, dtype="<f4")
        rows, columns = matrix.shape
        return self.raw(b"FM ").integer(rows).integer(columns).raw(matrix.tobytes())

    def double_matrix(self, matrix):
        matrix = np.ascontiguousarray(matrix, dtype="<f8")
        rows, columns = matrix.shape
        return self.raw(b"DM ").integer(rows).integer(columns).raw(matrix.tobytes())

    def float_vector(self, vector):
        vector = np.ascontiguousarray(vector, dtype="<f4").reshape(-1)
        return self.raw(b"FV ").integer(len(vector)).raw(vector.tobytes())

    def int_vector(self, values):
        """Without the "IV " marker, as the splice record stores its offsets."""
        self.raw(b"\x04" + struct.pack("<i", len(values)))
        for value in values:
            self.raw(struct.pack("<i", int(value)))
        return self

    def bytes(self):
        return b"".join(self.parts)


class NnetWriter(Writer):
    """A network: begin(), layer records in order, end(), targets()."""

    def begin(self):
        return self.raw(b"\x00B").token("<Nnet>")

    def end(self):
        return self.token("</Nnet>")

    def targets(self, names):
        self.token("<Targets>")
        for name in names:
            if not name or any(c.isspace() for c in name):
                raise ValueError(f"target name {name!r} must be one word")
            self.token(name)
        return self.token("</Targets>")

    def splice(self, input_dim, offsets):
        self.token("<Splice>").integer(input_dim * len(offsets)).integer(input_dim)
        return self.int_vector(offsets)

    def lstm(self, wx, wr, bias, peep_i, peep_f, peep_o):
        """Peephole LSTM; the rows of WX, WR and BIAS are the gate blocks g, i, f, o."""
        cells = wr.shape[1]
        if wx.shape[0] != 4 * cells or wr.shape != (4 * cells, cells) or len(bias) != 4 * cells:
            raise ValueError("LSTM weights do not have 4N rows of N cells")
        self.token("<LstmProjectedStreams>").integer(cells).integer(wx.shape[1])
        self.token("<CellDim>").integer(cells).token("<ClipGradient>").binary_float(5.0)
        self.float_matrix(wx).float_matrix(wr).float_vector(bias)
        self.float_vector(peep_i).float_vector(peep_f).float_vector(peep_o)
        # The projection record follows the peepholes; the library reads past it.
        return self.float_matrix(np.eye(cells, dtype=np.float32))

    def affine(self, weights, bias):
        rows, columns = weights.shape
        self.token("<AffineTransform>").integer(rows).integer(columns)
        self.token("<LearnRateCoef>").binary_float(1.0).token("<BiasLearnRateCoef>").binary_float(1.0)
        self.token("<MaxNorm>").binary_float(0.0)
        return self.float_matrix(weights).float_vector(bias)

    def shift(self, values):
        return self._elementwise("<AddShift>", values)

    def rescale(self, values):
        return self._elementwise("<Rescale>", values)

    def _elementwise(self, keyword, values):
        self.token(keyword).integer(len(values)).integer(len(values))
        return self.token("<LearnRateCoef>").binary_float(1.0).float_vector(values)


def cmvn_stats_bytes(sums, sums_of_squares, frame_count):
    """Statistics of FRAME_COUNT frames: row 0 the sums and the count, row 1 the sums of squares."""
    sums = np.asarray(sums, dtype=np.float64)
    matrix = np.zeros((2, len(sums) + 1))
    matrix[0, :-1] = sums
    matrix[0, -1] = frame_count
    matrix[1, :-1] = sums_of_squares
    return Writer().raw(b"\x00B").double_matrix(matrix).bytes()


def read_cmvn_stats(data):
    """(sums, sums of squares, frame count) of statistics written by cmvn_stats_bytes."""
    header = b"\x00BDM "
    if not data.startswith(header):
        raise ValueError("not binary normalisation statistics")
    at = len(header)
    rows, columns = struct.unpack_from("<xixi", data, at)
    matrix = np.frombuffer(data, dtype="<f8", count=rows * columns, offset=at + 10).reshape(rows, columns)
    return matrix[0, :-1].copy(), matrix[1, :-1].copy(), float(matrix[0, -1])


def read_arrays(data):
    """The real matrices ("FM ") and vectors ("FV ") of a network file written by NnetWriter, in
    file order. Records are found by their markers, each read past its values, so the values
    themselves are never mistaken for markers."""
    arrays, at = [], 0
    while True:
        found = [k for k in (data.find(b"FM ", at), data.find(b"FV ", at)) if k >= 0]
        if not found:
            return arrays
        at = min(found)
        if data[at:at + 3] == b"FM ":
            rows, columns = struct.unpack("<i", data[at + 4:at + 8])[0], struct.unpack("<i", data[at + 9:at + 13])[0]
            count, start, shape = rows * columns, at + 13, (rows, columns)
        else:
            count, start = struct.unpack("<i", data[at + 4:at + 8])[0], at + 8
            shape = (count,)
        arrays.append(np.frombuffer(data, dtype="<f4", count=count, offset=start).reshape(shape).copy())
        at = start + 4 * count
