#!/usr/bin/env python3
"""Writes the zlib decoder's fuzz seeds into
compiler/diagnostics/stack-trace/fuzz/zlib_seeds/ (or the directory given),
beside the ones made from sample texts: streams of stored, fixed and
dynamic blocks (every length and distance code, code lengths with each
repeat code, codes long enough for second-level tables), header variants,
two streams in a row, and one stream for each fault the decoder rejects.
Each seed starts with the three bytes the fuzz target reads first: the
output's size (20 bits, little-endian) and, in bit 4 of the third, the
smaller work table.  The DEFLATE writer is this script's own.
    python3 scripts/gen_zlib_seeds.py [DIRECTORY]
"""
import heapq
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIRECTORY = os.path.join(HERE, "..", "compiler", "diagnostics", "stack-trace", "fuzz",
                                 "zlib_seeds")

# --- A DEFLATE and zlib writer.

LEN_BASE = [3,4,5,6,7,8,9,10,11,13,15,17,19,23,27,31,35,43,51,59,67,83,99,115,131,163,195,227,258]
LEN_EXTRA = [0,0,0,0,0,0,0,0,1,1,1,1,2,2,2,2,3,3,3,3,4,4,4,4,5,5,5,5,0]
DIST_BASE = [1,2,3,4,5,7,9,13,17,25,33,49,65,97,129,193,257,385,513,769,1025,1537,2049,3073,4097,6145,8193,12289,16385,24577]
DIST_EXTRA = [0,0,0,0,1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10,11,11,12,12,13,13]
CL_ORDER = [16,17,18,0,8,7,9,6,10,5,11,4,12,3,13,2,14,1,15]

class Bits:
    def __init__(self):
        self.out = bytearray(); self.acc = 0; self.n = 0
    def put(self, value, n):
        self.acc |= (value & ((1 << n) - 1)) << self.n; self.n += n
        while self.n >= 8:
            self.out.append(self.acc & 0xFF); self.acc >>= 8; self.n -= 8
    def code(self, code, length):  # Huffman codes go most significant bit first
        r = 0
        for i in range(length): r |= ((code >> i) & 1) << (length - 1 - i)
        self.put(r, length)
    def align(self):
        if self.n: self.put(0, 8 - self.n)
    def data(self):
        b = Bits(); b.out = bytearray(self.out); b.acc = self.acc; b.n = self.n
        b.align(); return bytes(b.out)

def canonical(lengths):
    count = [0] * 16
    for l in lengths: count[l] += 1
    count[0] = 0
    nxt = [0] * 16; code = 0
    for l in range(1, 16):
        code = (code + count[l - 1]) << 1; nxt[l] = code
    codes = []
    for l in lengths:
        if l: codes.append(nxt[l]); nxt[l] += 1
        else: codes.append(0)
    return codes

def huffman_lengths(freqs, limit):
    syms = [(f, i) for i, f in enumerate(freqs) if f > 0]
    lengths = [0] * len(freqs)
    if not syms: return lengths
    if len(syms) == 1:
        lengths[syms[0][1]] = 1; return lengths
    while True:
        heap = [(f, i, [i]) for f, i in syms]; heapq.heapify(heap); k = len(freqs)
        while len(heap) > 1:
            a = heapq.heappop(heap); b = heapq.heappop(heap)
            for s in a[2] + b[2]: lengths[s] += 1
            heapq.heappush(heap, (a[0] + b[0], k, a[2] + b[2])); k += 1
        if max(lengths) <= limit: return lengths
        lengths = [0] * len(freqs)
        syms = [((f + 1) // 2 + 1, i) for f, i in syms]  # flatten and retry

FIXED_LIT = [8] * 144 + [9] * 112 + [7] * 24 + [8] * 8
FIXED_DIST = [5] * 30

def lz77(data, window=32768, max_chain=64):
    """Tokens: ints for literals, (length, distance) for matches."""
    tokens = []; table = {}; i = 0
    while i < len(data):
        best = (0, 0)
        if i + 3 <= len(data):
            key = bytes(data[i:i + 3])
            for j in reversed(table.get(key, [])[-max_chain:]):
                if i - j > window: break
                l = 0
                while l < 258 and i + l < len(data) and data[j + l] == data[i + l]: l += 1
                if l > best[0]: best = (l, i - j)
        step = best[0] if best[0] >= 3 else 1
        if best[0] >= 3: tokens.append(best)
        else: tokens.append(data[i])
        for k in range(i, i + step):
            if k + 3 <= len(data): table.setdefault(bytes(data[k:k + 3]), []).append(k)
        i += step
    return tokens

def length_symbol(l):
    for s in range(28, -1, -1):
        if LEN_BASE[s] <= l and (s == 28 or l - LEN_BASE[s] < (1 << LEN_EXTRA[s])):
            if s == 28 and l != 258: continue
            return s, l - LEN_BASE[s]
    raise ValueError(l)

def dist_symbol(d):
    for s in range(29, -1, -1):
        if DIST_BASE[s] <= d: return s, d - DIST_BASE[s]
    raise ValueError(d)

def put_tokens(bits, tokens, lit_lengths, dist_lengths, end=True):
    lc = canonical(lit_lengths); dc = canonical(dist_lengths)
    for t in tokens:
        if isinstance(t, int):
            bits.code(lc[t], lit_lengths[t])
        else:
            l, d = t
            s, e = length_symbol(l)
            bits.code(lc[257 + s], lit_lengths[257 + s]); bits.put(e, LEN_EXTRA[s])
            s, e = dist_symbol(d)
            bits.code(dc[s], dist_lengths[s]); bits.put(e, DIST_EXTRA[s])
    if end: bits.code(lc[256], lit_lengths[256])

def frequencies(tokens):
    lit = [0] * 286; dist = [0] * 30
    for t in tokens:
        if isinstance(t, int): lit[t] += 1
        else:
            lit[257 + length_symbol(t[0])[0]] += 1; dist[dist_symbol(t[1])[0]] += 1
    lit[256] += 1
    return lit, dist

def rle_lengths(lengths):
    """Code-length symbols: (symbol, extra value, extra bits)."""
    out = []; i = 0
    while i < len(lengths):
        v = lengths[i]; run = 1
        while i + run < len(lengths) and lengths[i + run] == v: run += 1
        if v == 0 and run >= 11:
            r = min(run, 138); out.append((18, r - 11, 7)); i += r; continue
        if v == 0 and run >= 3:
            r = min(run, 10); out.append((17, r - 3, 3)); i += r; continue
        if run >= 4:
            out.append((v, 0, 0)); i += 1; r = min(run - 1, 6); out.append((16, r - 3, 2)); i += r; continue
        out.append((v, 0, 0)); i += 1
    return out

def put_dynamic_header(bits, lit_lengths, dist_lengths, cl_lengths=None, rle=None):
    hlit = len(lit_lengths); hdist = len(dist_lengths)
    if rle is None: rle = rle_lengths(list(lit_lengths) + list(dist_lengths))
    if cl_lengths is None:
        f = [0] * 19
        for s, _, _ in rle: f[s] += 1
        cl_lengths = huffman_lengths(f, 7)
    hclen = 19
    while hclen > 4 and cl_lengths[CL_ORDER[hclen - 1]] == 0: hclen -= 1
    bits.put(hlit - 257, 5); bits.put(hdist - 1, 5); bits.put(hclen - 4, 4)
    for i in range(hclen): bits.put(cl_lengths[CL_ORDER[i]], 3)
    cc = canonical(cl_lengths)
    for s, e, n in rle:
        bits.code(cc[s], cl_lengths[s]); bits.put(e, n)

def trim(lengths, minimum):
    n = len(lengths)
    while n > minimum and lengths[n - 1] == 0: n -= 1
    return lengths[:n]

def dynamic_lengths(tokens):
    lit, dist = frequencies(tokens)
    ll = huffman_lengths(lit, 15); dl = huffman_lengths(dist, 15)
    if sum(1 for x in dl if x) == 0: dl[0] = 1
    return trim(ll, 257), trim(dl, 1)

def block(bits, kind, data=b"", last=True, tokens=None, lit_lengths=None, dist_lengths=None):
    bits.put(1 if last else 0, 1)
    if kind == "stored":
        bits.put(0, 2); bits.align()
        bits.put(len(data), 16); bits.put(len(data) ^ 0xFFFF, 16)
        for c in data: bits.put(c, 8)
        return
    if tokens is None: tokens = lz77(data)
    if kind == "fixed":
        bits.put(1, 2); put_tokens(bits, tokens, FIXED_LIT, FIXED_DIST); return
    bits.put(2, 2)
    if lit_lengths is None: lit_lengths, dist_lengths = dynamic_lengths(tokens)
    put_dynamic_header(bits, lit_lengths, dist_lengths)
    pl = list(lit_lengths) + [0] * (288 - len(lit_lengths))
    pd = list(dist_lengths) + [0] * (30 - len(dist_lengths))
    put_tokens(bits, tokens, pl, pd)

def adler32(data):
    a, b = 1, 0
    for c in data:
        a = (a + c) % 65521; b = (b + a) % 65521
    return (b << 16) | a

def zlib_header(cinfo=7, level=2, fdict=0):
    cmf = 8 | cinfo << 4
    flg = level << 6 | fdict << 5
    flg += (31 - (cmf * 256 + flg) % 31) % 31
    return bytes([cmf, flg])

def stream(blocks, cinfo=7, level=2):
    """BLOCKS: a function that writes blocks on a Bits."""
    bits = Bits(); blocks(bits)
    return zlib_header(cinfo, level) + bits.data()

def seed(output_length, body, legacy=False):
    return bytes([output_length & 0xFF, (output_length >> 8) & 0xFF,
                  ((output_length >> 16) & 0x0F) | (0x10 if legacy else 0)]) + body

def with_check(data, body):
    return body + adler32(data).to_bytes(4, "big")

# --- The seeds.

out_dir = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DIRECTORY
os.makedirs(out_dir, exist_ok=True)
rng = random.Random(72)

def expand(tokens, prefix=b""):
    out = bytearray(prefix)
    for t in tokens:
        if isinstance(t, int): out.append(t)
        else:
            l, d = t
            for _ in range(l): out.append(out[-d])
    return bytes(out[len(prefix):])

def write(name, data):
    with open(os.path.join(out_dir, name), "wb") as f: f.write(data)

words = ("the unit is elaborated before its body and after the specs that it withs " 
         "a stack trace names each frame with its file and line ").split()
text = " ".join(rng.choice(words) for _ in range(700)).encode()
# Bytes whose frequencies fall off steeply: literal codes of every length up
# to 15, so that the decoder's second-level tables are used.
skewed = bytes(min(255, int(rng.expovariate(0.35))) for _ in range(6000)) + bytes(range(256))
noise = bytes(rng.randrange(256) for _ in range(32768))

def good(name, data, blocks, legacy=False, cinfo=7, level=2):
    write(name, seed(len(data), with_check(data, stream(blocks, cinfo, level)), legacy))

# Whole streams, each with its Adler-32 check.
good("stored-text", text[:1500], lambda b: block(b, "stored", text[:1500]))
good("stored-empty", b"", lambda b: block(b, "stored", b""))
good("fixed-text", text, lambda b: block(b, "fixed", text))
good("dynamic-text", text, lambda b: block(b, "dynamic", text))
good("dynamic-long-codes", skewed, lambda b: block(b, "dynamic", skewed))
good("dynamic-long-codes-legacy-table", skewed, lambda b: block(b, "dynamic", skewed), legacy=True)
good("fixed-legacy-table", text[:800], lambda b: block(b, "fixed", text[:800]), legacy=True)
runs = b"a" * 3000 + b"ab" * 2000 + bytes(range(7)) * 900 + b"z" * 20000
good("long-runs-dynamic", runs, lambda b: block(b, "dynamic", runs))
good("long-runs-fixed", runs, lambda b: block(b, "fixed", runs))

def mixed(b):
    block(b, "stored", text[:300], last=False)
    block(b, "fixed", text[300:900], last=False)
    block(b, "dynamic", text[900:2500], last=False)
    block(b, "stored", b"", last=False)
    block(b, "fixed", text[2500:2600])
good("mixed-blocks", text[:2600], mixed)

# Every length code with its extra bits, and every distance code, after a
# stored block of 32768 bytes that the matches reach back into.
tokens = []
for s in range(29):
    for extra in sorted({0, (1 << LEN_EXTRA[s]) - 1}):
        tokens.append((LEN_BASE[s] + extra, 1 + (len(tokens) % 7)))
for s in range(30):
    for extra in sorted({0, (1 << DIST_EXTRA[s]) - 1}):
        tokens.append((3 + s, min(DIST_BASE[s] + extra, 32768)))
tokens += [0x41, 0x00, 0xFF, 143, 144, 255]
far = expand(tokens, noise)
data = noise + far
for kind in ("fixed", "dynamic"):
    def every(b, kind=kind):
        block(b, "stored", noise[:16384], last=False)
        block(b, "stored", noise[16384:], last=False)
        block(b, kind, tokens=tokens)
    good("every-length-and-distance-" + kind, data, every)

# Code lengths written with each repeat code: 16 (the previous length), 17
# (a short run of zeros) and 18 (a long one).
sparse = bytes([1, 2, 3, 200, 201, 202, 203]) * 40
good("dynamic-repeat-codes", sparse, lambda b: block(b, "dynamic", sparse))
# Two zlib streams one after the other, one check for both outputs.
first, second = text[:700], text[700:1200]
body = stream(lambda b: block(b, "fixed", first))
body += stream(lambda b: block(b, "dynamic", second))
write("two-streams", seed(len(first + second), with_check(first + second, body)))
# Header variants: every window size and compression level.
for cinfo, level in ((0, 0), (1, 1), (4, 3), (7, 0)):
    good("header-window-%d-level-%d" % (cinfo, level), text[:64],
         lambda b: block(b, "fixed", text[:64]), cinfo=cinfo, level=level)
# Output over 5552 bytes: the check sums in several runs.
long_text = text * 3
good("check-in-runs", long_text, lambda b: block(b, "dynamic", long_text))

# Broken streams, one fault each.
def bad(name, output_length, body, legacy=False):
    write("bad-" + name, seed(output_length, body, legacy))

small = text[:200]
good_body = stream(lambda b: block(b, "fixed", small))
bad("check-mismatch", len(small), good_body + b"\0\0\0\0")
bad("output-longer-than-stream", len(small) + 1, with_check(small, good_body))
bad("output-shorter-than-stream", len(small) - 1, with_check(small, good_body))
bad("truncated-fixed", len(small), good_body[:len(good_body) // 2])
dyn_body = stream(lambda b: block(b, "dynamic", text))
bad("truncated-dynamic", len(text), dyn_body[:40])
bad("truncated-header", 10, zlib_header() + b"\x05")
bad("method-7", 1, bytes([0x77, 0x00 + ((31 - (0x77 * 256) % 31) % 31)]) + good_body[2:] + b"\0" * 4)
bad("window-8", 1, bytes([0x88, (31 - (0x88 * 256) % 31) % 31]) + good_body[2:] + b"\0" * 4)
bad("preset-dictionary", 1, zlib_header(7, 2, 1) + good_body[2:] + b"\0" * 4)
bad("header-check", 1, bytes([0x78, 0x9d]) + good_body[2:] + b"\0" * 4)
def type3(b): b.put(1, 1); b.put(3, 2)
bad("block-type-3", 1, stream(type3) + b"\0" * 8)
def stored_complement(b):
    b.put(1, 1); b.put(0, 2); b.align(); b.put(5, 16); b.put(5, 16)
    for c in b"hello": b.put(c, 8)
bad("stored-complement", 5, stream(stored_complement) + b"\0" * 4)
def stored_long(b):
    b.put(1, 1); b.put(0, 2); b.align(); b.put(500, 16); b.put(500 ^ 0xFFFF, 16)
    for c in b"short": b.put(c, 8)
bad("stored-past-input", 500, stream(stored_long) + b"\0" * 4)
bad("stored-past-output", 10, with_check(text[:100], stream(lambda b: block(b, "stored", text[:100]))))
bad("literal-past-output", 10, with_check(small, good_body))
def fixed_tokens(toks, end=True):
    def w(b):
        b.put(1, 1); b.put(1, 2); put_tokens(b, toks, FIXED_LIT, FIXED_DIST, end)
    return stream(w) + b"\0" * 4
bad("match-before-start", 40, fixed_tokens([65, 66, (10, 5)]))
bad("match-past-output", 8, fixed_tokens([65, 66, (10, 2)]))
# Length symbols 286 and 287 and distance symbols 30 and 31 belong to the
# fixed code but mean nothing.
def raw_fixed(symbols):
    def w(b):
        b.put(1, 1); b.put(1, 2)
        lc = canonical(FIXED_LIT)
        for kind, v in symbols:
            if kind == "lit": b.code(lc[v], FIXED_LIT[v])
            elif kind == "dist": b.code(v, 5)
            else: b.put(v[0], v[1])
        b.code(lc[256], 7)
    return stream(w) + b"\0" * 4
bad("length-symbol-286", 10, raw_fixed([("lit", 65), ("lit", 286), ("dist", 0)]))
bad("length-symbol-287", 10, raw_fixed([("lit", 65), ("lit", 287), ("dist", 0)]))
bad("distance-symbol-30", 10, raw_fixed([("lit", 65), ("lit", 257), ("dist", 30)]))
bad("distance-symbol-31", 10, raw_fixed([("lit", 65), ("lit", 257), ("dist", 31)]))

def dyn_raw(hlit, hdist, hclen, cl, rest=None):
    def w(b):
        b.put(1, 1); b.put(2, 2)
        b.put(hlit - 257, 5); b.put(hdist - 1, 5); b.put(hclen - 4, 4)
        for i in range(hclen): b.put(cl[CL_ORDER[i]] if CL_ORDER[i] < len(cl) else 0, 3)
        if rest: rest(b)
    return stream(w) + b"\0" * 8
bad("dynamic-287-literal-codes", 10, dyn_raw(287, 1, 4, [0] * 19))
bad("dynamic-31-distance-codes", 10, dyn_raw(257, 31, 4, [0] * 19))
bad("dynamic-code-length-code-oversubscribed", 10, dyn_raw(257, 1, 19, [1] * 19))
bad("dynamic-code-length-over-7", 10, dyn_raw(257, 1, 19, [7] * 19))
# A code-length code of four symbols (16, 17, 18 and 0, two bits each),
# and the code lengths it sends.
cl4 = [0] * 19
for s in (16, 17, 18, 0): cl4[s] = 2
cc4 = canonical(cl4)
def cl_syms(seq):
    def w(b):
        for s, e, n in seq: b.code(cc4[s], 2); b.put(e, n)
    return w
bad("dynamic-repeat-first", 10, dyn_raw(257, 1, 4, cl4, cl_syms([(16, 0, 2)])))
bad("dynamic-repeat-too-long", 10, dyn_raw(257, 1, 4, cl4, cl_syms([(18, 127, 7), (18, 127, 7), (18, 127, 7)])))
bad("dynamic-no-end-code", 10, dyn_raw(257, 1, 4, cl4, cl_syms([(18, 127, 7), (18, 108, 7), (0, 0, 0)])))
# Literal and distance codes that say too much, or leave patterns unused.
def dyn_lengths(ll, dl, toks=None, raw_tail=None):
    def w(b):
        b.put(1, 1); b.put(2, 2); put_dynamic_header(b, ll, dl)
        if toks is not None:
            put_tokens(b, toks, ll + [0] * (288 - len(ll)), dl + [0] * (30 - len(dl)),
                       end=raw_tail is None)
        if raw_tail: raw_tail(b)
    return stream(w) + b"\0" * 8
over = [1] * 3 + [0] * 253 + [1]
bad("dynamic-literals-oversubscribed", 10, dyn_lengths(over, [1]))
bad("dynamic-distances-oversubscribed", 10, dyn_lengths([0] * 65 + [1] + [0] * 190 + [1], [1, 1, 1]))
write("dynamic-end-code-only", seed(0, dyn_lengths([0] * 256 + [1], [1], toks=[])[:-8] + adler32(b"").to_bytes(4, "big")))
# An incomplete literal code (two of four patterns used) and a stream that
# sends one of the unused ones.
inc = [0] * 65 + [2] + [0] * 190 + [2]
def unused(b): b.put(0b11, 2)
bad("dynamic-unused-pattern", 10, dyn_lengths(inc, [1], toks=[65, 65], raw_tail=unused))
bad("dynamic-long-codes-wrong-output", 5, stream(lambda b: block(b, "dynamic", skewed)) + b"\0" * 4)

# A code whose all-zero pattern is a literal: the zeros supplied past the
# end of a cut stream decode as literals until the decoder sees that they
# are padding.
zero_lit = [0] * 65 + [1] + [0] * 190 + [2] + [2]
def cut(b):
    b.put(1, 1); b.put(2, 2); put_dynamic_header(b, zero_lit, [1])
    put_tokens(b, [65, 65, 65], zero_lit + [0] * 30, [1] + [0] * 29, end=False)
write("bad-cut-inside-literals", seed(5000, stream(cut)))
# An unused pattern where the first literal of a pair, then the second, is
# expected.
bad("dynamic-unused-pattern-first", 10, dyn_lengths(inc, [1], toks=[], raw_tail=unused))
bad("dynamic-unused-pattern-second", 10, dyn_lengths(inc, [1], toks=[65], raw_tail=unused))
# A stored block whose length pair is the last of the input.
def stored_at_end(b):
    b.put(1, 1); b.put(0, 2); b.align(); b.put(3, 16); b.put(3 ^ 0xFFFF, 16)
bad("stored-header-at-end", 3, stream(stored_at_end))
def stored_short(b):
    b.put(0, 1); b.put(0, 2); b.align(); b.put(0, 16); b.put(0xFFFF, 16)
bad("stored-then-nothing", 3, stream(stored_short)[:-1] + b"\xff")

# A code-length code that leaves patterns unused, and a stream that sends
# one of them.
cl2 = [0] * 19
cl2[0] = cl2[18] = 2
def cl_unused(b): b.put(0b11, 2)
bad("dynamic-code-length-unused-pattern", 10, dyn_raw(257, 1, 4, cl2, cl_unused))
