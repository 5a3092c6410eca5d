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
    """The positions of one data file of either version (read_data)."""
    return read_data(path)[0]


def load_records(paths):
    """The records of the data files in order, one array (memory-mapped when there is one file)."""
    parts = [read_records(p) for p in paths]
    return parts[0] if len(parts) == 1 else np.concatenate(parts)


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


# ---- The second network's inputs: buckets by the perspective's own royal square, mirrored.
V2 = 2
V2_HEADER = 144
MAX_PIECES = 32  # the output bucket map's last index: pieces on the board, royal pieces and pawns included


class Arch:
    """A network's shape: hidden units, the royal bucket map (64 squares of the perspective's own
    royal piece, seen from the perspective: ranks flipped for Black, and files e-h mirrored onto
    d-a when `mirror`), the output bucket map (by the number of pieces on the board, 0..32) and
    the activation. Version 1 is the special case of one bucket of each, no mirror, crelu."""

    def __init__(self, hidden=256, bucket_map=None, mirror=False, out_map=None, screlu=False):
        self.hidden = hidden
        self.bucket_map = np.asarray(bucket_map if bucket_map is not None else [0] * 64, dtype=np.int64)
        self.out_map = np.asarray(out_map if out_map is not None else [0] * (MAX_PIECES + 1), dtype=np.int64)
        self.mirror = mirror
        self.screlu = screlu
        assert len(self.bucket_map) == 64 and len(self.out_map) == MAX_PIECES + 1
        if mirror:
            assert all(self.bucket_map[s] == self.bucket_map[s ^ 7] for s in range(64)), "map not mirrored"

    @property
    def buckets(self):
        return int(self.bucket_map.max()) + 1

    @property
    def out_buckets(self):
        return int(self.out_map.max()) + 1

    def v1(self):
        return self.buckets == 1 and self.out_buckets == 1 and not self.mirror and not self.screlu


BUCKET_MAPS = {
    # Rank of the royal piece from its own side: 1, 2, 3-4, 5-8 (with a mirror, the files fold).
    "ranks4": [0] * 8 + [1] * 8 + [2] * 16 + [3] * 32,
    # Rank 1 split by wing (a-b, c-d folding onto the mirror), rank 2, the rest.
    "wings4": ([0, 0, 1, 1, 1, 1, 0, 0]) + [2] * 8 + [3] * 48,
    "ranks2": [0] * 16 + [1] * 48,
}


def output_map(count):
    """Output buckets by pieces on the board: equal shares of 2..32."""
    return [min(count - 1, max(0, n - 2) * count // 31) for n in range(MAX_PIECES + 1)]


def features_v2(records, arch, factor=False):
    """The second network's inputs of a batch: (rows, stm, nstm, out_bucket) like features(), the
    indices bucketed and mirrored; with `factor` each piece adds a second, shared input
    (buckets * 768 + plain index) that the export folds into every bucket."""
    occ = np.ascontiguousarray(records["occupied"]).view(np.uint8).reshape(-1, 8)
    bits = np.unpackbits(occ, axis=1, bitorder="little").astype(bool)
    rows, squares = np.nonzero(bits)
    counts = bits.sum(axis=1)
    starts = np.concatenate([[0], np.cumsum(counts)[:-1]])
    nth = np.arange(len(rows)) - starts[rows]
    packed = records["pieces"][rows, nth // 2]
    codes = np.where(nth % 2 == 0, packed & 15, packed >> 4).astype(np.int64)
    royal = np.zeros((len(records), 2), dtype=np.int64)  # by colour (BLACK 0, WHITE 1)
    for colour, code in ((WHITE, 5), (BLACK, 6)):
        at = codes == code
        royal[rows[at], colour] = squares[at]
    side = records["side"].astype(np.int64)
    out = []
    for persp in (side, 1 - side):
        own = royal[np.arange(len(records)), persp]
        view = np.where(persp == WHITE, own, own ^ 56)
        flip = np.where(persp == WHITE, 0, 56)
        if arch.mirror:
            flip = flip ^ np.where((view & 7) >= 4, 7, 0)
        bucket = arch.bucket_map[view ^ (flip & 7)]
        p = persp[rows]
        plain = (((codes & 1) != p) * 6 + (codes - 1) // 2) * 64 + (squares ^ flip[rows])
        idx = bucket[rows] * INPUTS + plain
        if factor:
            idx = np.stack([idx, arch.buckets * INPUTS + plain], axis=1).reshape(-1)
        out.append(idx)
    if factor:
        rows = np.repeat(rows, 2)
    return rows, out[0], out[1], arch.out_map[counts]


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


def write_network_v2(path, arch, ft_w, ft_b, out_w, out_b, psqt, scale=OUTPUT_SCALE):
    """The version-2 file: ft_w (buckets * 768, H), ft_b (H,), out_w (out buckets, 2H) int16, out_b
    (out buckets,) and psqt (buckets * 768,) int32, already quantised (docs/nnue.md)."""
    flags = (1 if arch.mirror else 0) | (2 if arch.screlu else 0)
    with open(path, "wb") as f:
        f.write(MAGIC + struct.pack("<6I", V2, INPUTS, arch.hidden, scale, QA, QB))
        f.write(struct.pack("<3I", arch.buckets, arch.out_buckets, flags))
        f.write(bytes(int(b) for b in arch.bucket_map) + bytes(int(b) for b in arch.out_map) + bytes(3))
        f.write(np.asarray(ft_w, dtype="<i2").tobytes())
        f.write(np.asarray(ft_b, dtype="<i2").tobytes())
        f.write(np.asarray(out_w, dtype="<i2").tobytes())
        f.write(np.asarray(out_b, dtype="<i4").tobytes())
        f.write(np.asarray(psqt, dtype="<i4").tobytes())


def read_network(path):
    """Either version, as one shape: version 1 reads as one bucket of each, no mirror, crelu."""
    data = open(path, "rb").read()
    assert data[:8] == MAGIC
    version, inputs, hidden, scale, qa, qb = struct.unpack("<6I", data[8:32])
    assert version in (VERSION, V2) and (inputs, qa, qb) == (INPUTS, QA, QB)
    if version == V2:
        buckets, out_buckets, flags = struct.unpack("<3I", data[32:44])
        arch = Arch(hidden, list(data[44:108]), bool(flags & 1), list(data[108:141]), bool(flags & 2))
        assert (arch.buckets, arch.out_buckets) == (buckets, out_buckets)
        p = V2_HEADER
    else:
        arch, p = Arch(hidden), 32
    k, b = arch.buckets, arch.out_buckets
    ft_w = np.frombuffer(data, "<i2", k * inputs * hidden, p).reshape(k * inputs, hidden)
    p += 2 * k * inputs * hidden
    ft_b = np.frombuffer(data, "<i2", hidden, p)
    p += 2 * hidden
    out_w = np.frombuffer(data, "<i2", b * 2 * hidden, p).reshape(b, 2 * hidden)
    p += 4 * b * hidden
    out_b = np.frombuffer(data, "<i4", b, p)
    psqt = np.frombuffer(data, "<i4", k * inputs, p + 4 * b)
    assert len(data) == p + 4 * b + 4 * k * inputs
    return dict(ft_w=ft_w, ft_b=ft_b, out_w=out_w, out_b=out_b, psqt=psqt, scale=scale, hidden=hidden, arch=arch)


def quantise(model):
    """The integer tables of a trained model (see make_model), the shared inputs folded into every
    bucket: (ft_w, ft_b, out_w, out_b, psqt) for write_network_v2, or for write_network when the
    shape is version 1's."""
    arch = model.arch
    k = arch.buckets
    w = model.ft.weight.detach().numpy().astype(np.float64)
    lin = model.psqt.weight.detach().numpy().reshape(-1).astype(np.float64)
    if model.factor:
        w = w[:k * INPUTS] + np.tile(w[k * INPUTS:], (k, 1))
        lin = lin[:k * INPUTS] + np.tile(lin[k * INPUTS:], k)
    clip = lambda a: np.clip(np.round(a), -32767, 32767).astype(np.int16)
    ft_w = clip(w * QA)
    ft_b = clip(model.ft_bias.detach().numpy() * QA)
    out_w = clip(model.out.weight.detach().numpy() * QB)  # (out buckets, 2H)
    out_b = np.round(model.out.bias.detach().numpy().astype(np.float64) * QA * QB).astype(np.int32)
    psqt = np.round(lin * QA * QB).astype(np.int32)
    if arch.v1():
        return ft_w, ft_b, out_w.reshape(-1), int(out_b[0]), psqt
    return ft_w, ft_b, out_w, out_b, psqt


def write_model(path, model):
    if model.arch.v1():
        write_network(path, *quantise(model))
    else:
        write_network_v2(path, model.arch, *quantise(model))


def refusal(net):
    """Why the engine would refuse a network read by read_network, or None: the output sums'
    bounds (docs/nnue.md) and the psqt limit."""
    arch, h = net["arch"], net["hidden"]
    out_w = np.abs(np.asarray(net["out_w"], dtype=np.int64).reshape(-1, 2 * h))
    for b, w in enumerate(out_w):
        bound = abs(int(np.asarray(net["out_b"]).reshape(-1)[b]))
        if arch.screlu:
            if w.max() > 128:
                return f"output bucket {b}: a weight beyond 128"
            for half in (w[:h], w[h:]):
                dot = QA * QA * int(half.sum())
                if dot > 2**31 - 1:
                    return f"output bucket {b}: 255^2 x sum |w| = {dot} beyond int32"
                bound += dot // QA + 1
        else:
            bound += QA * int(w.sum())
        if bound >= 2**30:
            return f"output bucket {b}: the output's sum could reach {bound}"
    if np.abs(np.asarray(net["psqt"], dtype=np.int64)).max() > 1 << 22:
        return "a psqt weight beyond 2^22"
    return None


def quantised_eval(net, board, side):
    """The engine's integer evaluation of a position, side to move's view, in centipawns."""
    arch = net.get("arch") or Arch(net["hidden"])
    h = net["hidden"]
    acc, linear = {}, {}
    for p in (WHITE, BLACK):
        own = next((sq for sq, c in enumerate(board) if c == (5 if p == WHITE else 6)), 0)
        flip = 0 if p == WHITE else 56
        if arch.mirror and ((own ^ flip) & 7) >= 4:
            flip ^= 7
        bucket = int(arch.bucket_map[own ^ flip])
        a = net["ft_b"].astype(np.int64).copy()
        linear[p] = 0
        for sq, code in enumerate(board):
            if code:
                other = int(code & 1) != p
                i = bucket * INPUTS + (other * 6 + (code - 1) // 2) * 64 + (sq ^ flip)
                a += net["ft_w"][i]
                linear[p] += int(net["psqt"][i])
        assert np.all(np.abs(a) < 32768), "the accumulator leaves int16"
        acc[p] = np.clip(a, 0, QA)
        if arch.screlu:
            acc[p] = acc[p] * acc[p]
    ob = int(arch.out_map[sum(1 for c in board if c)])
    w = np.asarray(net["out_w"], dtype=np.int64).reshape(-1, 2 * h)[ob]
    dot = int(acc[side] @ w[:h]) + int(acc[1 - side] @ w[h:])
    if arch.screlu:
        dot = abs(dot) // QA * (1 if dot >= 0 else -1)  # truncated towards zero, as C++ divides
    bias = int(np.asarray(net["out_b"]).reshape(-1)[ob])
    total = dot + bias + linear[side] - linear[1 - side]
    num = total * net["scale"]
    den = QA * QB
    q = abs(num) // den  # C++ division truncates towards zero
    return q if num >= 0 else -q


def quantised_scores(net, records, chunk=2048):
    """quantised_eval of a batch of records, vectorised (int64 throughout; the int16 sums are
    assumed not to wrap)."""
    arch, h = net["arch"], net["hidden"]
    ft_w = np.asarray(net["ft_w"], dtype=np.int32)
    ft_b = np.asarray(net["ft_b"], dtype=np.int64)
    out_w = np.asarray(net["out_w"], dtype=np.int64).reshape(-1, 2 * h)
    out_b = np.asarray(net["out_b"], dtype=np.int64).reshape(-1)
    psqt = np.asarray(net["psqt"], dtype=np.int64)
    result = np.zeros(len(records), dtype=np.int64)
    for at in range(0, len(records), chunk):
        part = records[at:at + chunk]
        rows, stm, nstm, ob = features_v2(part, arch)
        n = len(part)
        starts = np.searchsorted(rows, np.arange(n))  # rows are sorted; every record has pieces
        dots, lin = [], []
        for idx in (stm, nstm):
            acc = np.add.reduceat(ft_w[idx], starts, axis=0).astype(np.int64)
            acc = np.clip(acc + ft_b, 0, QA)
            if arch.screlu:
                acc = acc * acc
            dots.append(acc)
            lin.append(np.bincount(rows, weights=psqt[idx], minlength=n).astype(np.int64))
        w = out_w[ob]
        dot = (dots[0] * w[:, :h]).sum(1) + (dots[1] * w[:, h:]).sum(1)
        if arch.screlu:
            dot = np.sign(dot) * (np.abs(dot) // QA)
        num = (dot + out_b[ob] + lin[0] - lin[1]) * net["scale"]
        result[at:at + chunk] = np.sign(num) * (np.abs(num) // (QA * QB))
    return result


# Start of the linear piece-square path: piece values in centipawns by kind (pawn, one-step
# piece, royal piece, rook, queen, bishop), the engine's ordering values.
START_VALUES = [100, 310, 0, 500, 900, 325]


def make_model(arch, psqt=True, factor=False):
    import torch

    k, b, h = arch.buckets, arch.out_buckets, arch.hidden
    inputs = (k + (1 if factor else 0)) * INPUTS

    class Model(torch.nn.Module):
        """The inputs (bucketed, and with `factor` a shared copy of each) into `hidden` units per
        perspective (shared weights), clipped ReLU or its square; the side to move's units then
        the other's into the output bucket's output, in units of OUTPUT_SCALE centipawns; beside
        it a linear piece-square path, psqt(stm) - psqt(other), which starts as the material
        balance, so that a small data set need not teach the network material."""

        def __init__(self):
            super().__init__()
            self.arch, self.factor = arch, factor
            self.ft = torch.nn.EmbeddingBag(inputs, h, mode="sum")
            self.ft_bias = torch.nn.Parameter(torch.zeros(h))
            self.out = torch.nn.Linear(2 * h, b)
            self.psqt = torch.nn.EmbeddingBag(inputs, 1, mode="sum")
            with torch.no_grad():
                self.ft.weight.normal_(0, 0.05 / (2 if factor else 1))
                self.ft_bias.fill_(0.1)
                self.out.weight.normal_(0, 1.0 / (2 * h) ** 0.5)
                self.out.bias.zero_()
                start = torch.zeros(inputs)
                if psqt:
                    # The material balance, on the shared inputs when there are, else in every bucket.
                    first = k * INPUTS if factor else 0
                    for i in range(first, inputs):
                        kind, other = (i // 64) % 6, (i // 384) % 2
                        start[i] = (1 - 2 * other) * START_VALUES[kind] / OUTPUT_SCALE / 2
                self.psqt.weight.copy_(start.unsqueeze(1))
            self.psqt.weight.requires_grad_(psqt)

        def forward(self, stm, nstm, offsets, bucket):
            a = torch.clamp(self.ft(stm, offsets) + self.ft_bias, 0, 1)
            c = torch.clamp(self.ft(nstm, offsets) + self.ft_bias, 0, 1)
            if arch.screlu:
                a, c = a * a, c * c
            linear = (self.psqt(stm, offsets) - self.psqt(nstm, offsets)).squeeze(1)
            out = self.out(torch.cat([a, c], dim=1))
            return out.gather(1, bucket.unsqueeze(1)).squeeze(1) + linear

        def constrain(self):
            """Keeps the quantised output weights where the engine's integer arithmetic needs them:
            with screlu, |w| * 255 within int16 (|w| <= 127 / 64)."""
            if arch.screlu:
                with torch.no_grad():
                    self.out.weight.clamp_(-127 / QB, 127 / QB)

    return Model()
