"""The network's Python side: the data generator's records, the inputs, the model, the network
file and the quantised evaluation that the engine must reproduce exactly (docs/nnue.md).

Run with /usr/bin/python3 (Debian's python3-torch, python3-numpy)."""
import os
import struct

import numpy as np

INPUTS = 768
QA = 255
QB = 64
VERSION = 1
MAGIC = b"MVKMNNUE"
OUTPUT_SCALE = 400  # centipawns per unit of the float network's output

RECORD = np.dtype([("occupied", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("result", "i1"),
                   ("side", "u1"), ("fifty", "u1"), ("piece_count", "u1"), ("ply", "<u2")])
assert RECORD.itemsize == 32

# Piece codes as the engine numbers them; FEN letters (K royal, N or M the one-step piece).
WHITE, BLACK = 1, 0
LETTERS = {"P": 1, "p": 2, "N": 3, "M": 3, "n": 4, "m": 4, "K": 5, "k": 6, "R": 7, "r": 8,
           "Q": 9, "q": 10, "B": 11, "b": 12}


# The data file (tools/datagen_file.h): a header, then each game as a mark (a record whose
# occupied word is 0) followed by its position records. The first version's files are headerless:
# bare position records.
DATA_MAGIC = b"MVKMDATA"
DATA_VERSION = 2
DATA_HEADER = np.dtype([("magic", "S8"), ("version", "<u4"), ("record_size", "<u4"), ("part", "<u4"),
                        ("depth", "<i4"), ("nodes", "<i8"), ("random_plies", "<i4"), ("book_share", "<i4"),
                        ("book_random", "<i4"), ("flags", "<u4"), ("seed", "<u8"), ("reserved", "<u8")])
assert DATA_HEADER.itemsize == 64
_BITS = np.array([bin(i).count("1") for i in range(256)], dtype=np.uint8)


def read_data(path):
    """The positions of a data file of either version, and the index among them of each game's
    first position. A headerless file's games are told apart as the generator's reader does: a
    new game where the ply does not grow, the result for White changes or the pieces grow."""
    with open(path, "rb") as f:
        head = f.read(DATA_HEADER.itemsize)
    if head[:8] != DATA_MAGIC:
        if os.path.getsize(path) % RECORD.itemsize:
            raise ValueError(f"{path}: not whole records")
        records = np.fromfile(path, dtype=RECORD)
        return records, headerless_game_starts(records)
    if len(head) < DATA_HEADER.itemsize:
        raise ValueError(f"{path}: the header is cut short")
    header = np.frombuffer(head, dtype=DATA_HEADER)[0]
    if header["version"] != DATA_VERSION or header["record_size"] != RECORD.itemsize:
        raise ValueError(f"{path}: format version {header['version']}, records of {header['record_size']} "
                         f"bytes; this reads version {DATA_VERSION} of {RECORD.itemsize}")
    if (os.path.getsize(path) - DATA_HEADER.itemsize) % RECORD.itemsize:
        raise ValueError(f"{path}: not whole records")
    if os.path.getsize(path) == DATA_HEADER.itemsize:
        return np.zeros(0, dtype=RECORD), np.zeros(0, dtype=np.int64)
    # Mapped, not read: only the positions are copied out.
    items = np.memmap(path, dtype=RECORD, mode="r", offset=DATA_HEADER.itemsize)
    marks = items["occupied"] == 0
    if len(items) and not marks[0]:
        raise ValueError(f"{path}: the first record is not a game's mark")
    # A mark's records count (bytes 24-27) must reach the next mark.
    mark_at = np.flatnonzero(marks)
    counts = items[mark_at].view(np.uint8).reshape(-1, 32)[:, 24:28].copy().view("<u4").ravel()
    if not np.array_equal(np.diff(np.append(mark_at, len(items))) - 1, counts):
        raise ValueError(f"{path}: a game's records do not match its mark")
    starts = mark_at - np.arange(len(mark_at))
    return np.asarray(items[~marks]), starts


def headerless_game_starts(records, chunk=1 << 22):
    if len(records) == 0:
        return np.zeros(0, dtype=np.int64)
    ply = records["ply"].astype(np.int32)
    white = np.where(records["side"] == WHITE, records["result"], -records["result"].astype(np.int8))
    pieces = np.concatenate([_BITS[np.ascontiguousarray(records["occupied"][i:i + chunk]).view(np.uint8).reshape(-1, 8)].sum(axis=1)
                             for i in range(0, len(records), chunk)])
    new = (ply[1:] <= ply[:-1]) | (white[1:] != white[:-1]) | (pieces[1:] > pieces[:-1])
    return np.concatenate([[0], np.flatnonzero(new) + 1])


def holdout_cut(starts, count, share):
    """Where the held-out newest share of count positions begins: at the first game (by its first
    position's index, starts) that begins in that share, so that no game is split; a game that
    alone spans the whole share is split where the share begins."""
    cut = count - max(1, int(count * share))
    later = starts[(starts >= cut) & (starts > 0)]
    return int(later[0]) if len(later) else cut


def read_records(path):
    return read_data(path)[0]


def features(records):
    """Input indices of a batch of records: (rows, stm, nstm) with one entry per piece, rows giving
    the record of each entry; stm for the side to move's perspective, nstm for the other's."""
    occ = np.ascontiguousarray(records["occupied"]).view(np.uint8).reshape(-1, 8)
    bits = np.unpackbits(occ, axis=1, bitorder="little").astype(bool)  # (B, 64), square a1 = 0
    rows, squares = np.nonzero(bits)
    counts = bits.sum(axis=1)
    starts = np.concatenate([[0], np.cumsum(counts)[:-1]])
    nth = np.arange(len(rows)) - starts[rows]
    packed = records["pieces"][rows, nth // 2]
    codes = np.where(nth % 2 == 0, packed & 15, packed >> 4).astype(np.int64)
    side = records["side"][rows].astype(np.int64)
    return rows, feature_index(side, codes, squares), feature_index(1 - side, codes, squares)


def feature_index(perspective, codes, squares):
    kind = (codes - 1) // 2
    other = (codes & 1) != perspective
    sq = np.where(perspective == WHITE, squares, squares ^ 56)
    return (other * 6 + kind) * 64 + sq


def fen_board(fen):
    """(codes by square a1..h8 with 0 for empty, side to move) of a FEN's first two fields."""
    placement, side = fen.split()[:2]
    board = [0] * 64
    rank, file = 7, 0
    for c in placement:
        if c == "/":
            rank, file = rank - 1, 0
        elif c.isdigit():
            file += int(c)
        else:
            board[rank * 8 + file] = LETTERS[c]
            file += 1
    return board, WHITE if side == "w" else BLACK


# ---- The network file.
def write_network(path, ft_w, ft_b, out_w, out_b, psqt, scale=OUTPUT_SCALE):
    """ft_w (768, H), ft_b (H,), out_w (2H,) int16 arrays, out_b an int and psqt (768,) int32,
    already quantised."""
    hidden = ft_w.shape[1]
    with open(path, "wb") as f:
        f.write(MAGIC + struct.pack("<6I", VERSION, INPUTS, hidden, scale, QA, QB))
        f.write(np.asarray(ft_w, dtype="<i2").tobytes())
        f.write(np.asarray(ft_b, dtype="<i2").tobytes())
        f.write(np.asarray(out_w, dtype="<i2").tobytes())
        f.write(struct.pack("<i", int(out_b)))
        f.write(np.asarray(psqt, dtype="<i4").tobytes())


def read_network(path):
    data = open(path, "rb").read()
    assert data[:8] == MAGIC
    version, inputs, hidden, scale, qa, qb = struct.unpack("<6I", data[8:32])
    assert (version, inputs, qa, qb) == (VERSION, INPUTS, QA, QB)
    p = 32
    ft_w = np.frombuffer(data, "<i2", inputs * hidden, p).reshape(inputs, hidden)
    p += 2 * inputs * hidden
    ft_b = np.frombuffer(data, "<i2", hidden, p)
    p += 2 * hidden
    out_w = np.frombuffer(data, "<i2", 2 * hidden, p)
    p += 4 * hidden
    (out_b,) = struct.unpack("<i", data[p:p + 4])
    psqt = np.frombuffer(data, "<i4", inputs, p + 4)
    assert len(data) == p + 4 + 4 * inputs
    return dict(ft_w=ft_w, ft_b=ft_b, out_w=out_w, out_b=out_b, psqt=psqt, scale=scale, hidden=hidden)


def quantise(model):
    """The int16 tables of a trained model (see Model)."""
    ft_w = model.ft.weight.detach().numpy() * QA
    ft_b = model.ft_bias.detach().numpy() * QA
    out_w = model.out.weight.detach().numpy().reshape(-1) * QB
    out_b = float(model.out.bias.detach().numpy()[0]) * QA * QB
    psqt = model.psqt.weight.detach().numpy().reshape(-1) * QA * QB
    clip = lambda a: np.clip(np.round(a), -32767, 32767).astype(np.int16)
    return clip(ft_w), clip(ft_b), clip(out_w), int(round(out_b)), np.round(psqt).astype(np.int32)


def quantised_eval(net, board, side):
    """The engine's integer evaluation of a position, side to move's view, in centipawns."""
    h = net["hidden"]
    acc, linear = {}, {}
    for p in (WHITE, BLACK):
        a = net["ft_b"].astype(np.int64).copy()
        linear[p] = 0
        for sq, code in enumerate(board):
            if code:
                i = int(feature_index(p, np.int64(code), np.int64(sq)))
                a += net["ft_w"][i]
                linear[p] += int(net["psqt"][i])
        assert np.all(np.abs(a) < 32768), "the accumulator leaves int16"
        acc[p] = np.clip(a, 0, QA)
    w = net["out_w"].astype(np.int64)
    total = int(acc[side] @ w[:h]) + int(acc[1 - side] @ w[h:]) + net["out_b"] + linear[side] - linear[1 - side]
    num = total * net["scale"]
    den = QA * QB
    q = abs(num) // den  # C++ division truncates towards zero
    return q if num >= 0 else -q


# Start of the linear piece-square path: piece values in centipawns by kind (pawn, one-step
# piece, royal piece, rook, queen, bishop), the engine's ordering values.
START_VALUES = [100, 310, 0, 500, 900, 325]


def make_model(hidden, psqt=True):
    import torch

    class Model(torch.nn.Module):
        """768 inputs per perspective into `hidden` clipped-ReLU units (shared weights), the side
        to move's units then the other's into one output, in units of OUTPUT_SCALE centipawns;
        beside it a linear piece-square path, psqt(stm) - psqt(other), which starts as the
        material balance, so that a small data set need not teach the network material."""

        def __init__(self):
            super().__init__()
            self.ft = torch.nn.EmbeddingBag(INPUTS, hidden, mode="sum")
            self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
            self.out = torch.nn.Linear(2 * hidden, 1)
            self.psqt = torch.nn.EmbeddingBag(INPUTS, 1, mode="sum")
            self.use_psqt = psqt
            with torch.no_grad():
                self.ft.weight.normal_(0, 0.05)
                self.ft_bias.fill_(0.1)
                self.out.weight.normal_(0, 1.0 / (2 * hidden) ** 0.5)
                self.out.bias.zero_()
                start = torch.zeros(INPUTS)
                if psqt:
                    for i in range(INPUTS):
                        kind, other = (i // 64) % 6, i // 384
                        start[i] = (1 - 2 * other) * START_VALUES[kind] / OUTPUT_SCALE / 2
                self.psqt.weight.copy_(start.unsqueeze(1))
            self.psqt.weight.requires_grad_(psqt)

        def forward(self, stm, nstm, offsets):
            a = torch.clamp(self.ft(stm, offsets) + self.ft_bias, 0, 1)
            b = torch.clamp(self.ft(nstm, offsets) + self.ft_bias, 0, 1)
            linear = (self.psqt(stm, offsets) - self.psqt(nstm, offsets)).squeeze(1)
            return self.out(torch.cat([a, b], dim=1)).squeeze(1) + linear

    return Model()
