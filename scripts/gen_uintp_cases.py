#!/usr/bin/env python3
"""Writes source/uintp_cases.inc: large-integer cases for the universal
integer tests, computed with Python's own integers.

Each case is {op, a, b, c, r1, r2}: operands and results as signed
hexadecimal texts (images as the expected texts).  Run from the repository
root:  python3 scripts/gen_uintp_cases.py
"""

import random
import sys

BASE = 1 << 15


def hx(v):
    return ("-" if v < 0 else "") + format(abs(v), "X")


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def trem(a, b):
    return a - b * tdiv(a, b)


def digits(v):
    v = abs(v)
    out = []
    while v:
        out.append(v % BASE)
        v //= BASE
    return out[::-1] or [0]


def from_digits(ds):
    v = 0
    for d in ds:
        v = v * BASE + d
    return v


def add_back_happens(a, b):
    """Runs long division in base 2**15 as the library does and tells
    whether the add-back step is taken."""
    u = [0] + digits(a)
    v = digits(b)
    n, m = len(v), len(u) - 1
    if n < 2 or m < n:
        return False
    d = BASE // (v[0] + 1)

    def scale(w):
        carry = 0
        for k in range(len(w) - 1, -1, -1):
            t = w[k] * d + carry
            w[k] = t % BASE
            carry = t // BASE

    if d >= 2:
        scale(u)
        scale(v)
    hit = False
    for j in range(0, m - n + 1):
        t = u[j] * BASE + u[j + 1]
        q, r = divmod(t, v[0])
        while q >= BASE or v[1] * q > r * BASE + u[j + 2]:
            q -= 1
            r += v[0]
            if r >= BASE:
                break
        borrow = 0
        for k in range(n, 0, -1):
            prod = q * v[k - 1] + borrow
            diff = u[j + k] - prod % BASE
            borrow = prod // BASE
            if diff < 0:
                diff += BASE
                borrow += 1
            u[j + k] = diff
        u[j] -= borrow
        if u[j] < 0:
            hit = True
            carry = 0
            for k in range(n, 0, -1):
                s = u[j + k] + v[k - 1] + carry
                carry = 1 if s >= BASE else 0
                u[j + k] = s - carry * BASE
            u[j] += carry
    return hit


def hex_image(v):
    ds = format(abs(v), "X")
    grouped = "_".join(ds[i:i + 4] for i in range(0, len(ds), 4))
    return ("-" if v < 0 else "") + "16#" + grouped + "#"


def auto_is_hex(a):
    a = abs(a)
    return a >= 1 << 16 and ((a + 1) & a == 0 or a & (a - 1) == 0)


def main():
    rng = random.Random(20240601)
    cases = []

    def case(op, a, b=0, c=0, r1="", r2=""):
        cases.append((op, hx(a), hx(b), hx(c), r1, r2))

    def rand_value(bits):
        v = rng.getrandbits(bits) | (1 << (bits - 1))
        return -v if rng.random() < 0.5 else v

    sizes = [15, 16, 29, 30, 31, 32, 33, 45, 60, 64, 65, 100, 127, 128, 129, 200, 400, 1000, 3000]
    for _ in range(160):
        a = rand_value(rng.choice(sizes))
        b = rand_value(rng.choice(sizes))
        case("add", a, b, r1=hx(a + b))
        case("sub", a, b, r1=hx(a - b))
        case("mul", a, b, r1=hx(a * b))
        case("divrem", a, b, r1=hx(tdiv(a, b)), r2=hx(trem(a, b)))
        case("mod", a, b, r1=hx(a % b))
        case("cmp", a, b, r1=str((a > b) - (a < b)))

    # Divisions that take the add-back step: operands whose digits sit at
    # the extremes make a too-large trial quotient likely.
    extremes = [0, 1, 2, BASE // 2 - 1, BASE // 2, BASE - 2, BASE - 1]
    found = 0
    tries = 0
    while found < 24 and tries < 2_000_000:
        tries += 1
        n = rng.randint(2, 5)
        m = n + rng.randint(0, 4)
        vd = [rng.choice(extremes[1:])] + [rng.choice(extremes) for _ in range(n - 1)]
        ud = [rng.choice(extremes[1:])] + [rng.choice(extremes) for _ in range(m - 1)]
        a, b = from_digits(ud), from_digits(vd)
        if add_back_happens(a, b):
            found += 1
            for sa, sb in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
                x, y = sa * a, sb * b
                case("divrem", x, y, r1=hx(tdiv(x, y)), r2=hx(trem(x, y)))
    if found < 24:
        sys.exit("too few add-back cases found")

    # Same-length and near-power divisions.
    for k in (30, 45, 60, 75, 150):
        for a, b in (((1 << k) - 1, (1 << (k - 15)) + 1), (1 << k, (1 << k) - 1),
                     ((1 << k) + 1, 1 << (k - 1)), (3 << k, (1 << k) + 7)):
            case("divrem", a, b, r1=hx(tdiv(a, b)), r2=hx(trem(a, b)))

    for _ in range(40):
        bse = rand_value(rng.choice([2, 5, 15, 31, 64]))
        e = rng.randint(0, 60)
        case("pow", bse, e, r1=hx(bse ** e))
    for bse, e in ((2, 129), (2, 200), (10, 129), (10, 300), (-3, 77), (7, 128)):
        case("pow", bse, e, r1=hx(bse ** e))

    def gcd(a, b):
        while b:
            a, b = b, a % b
        return a

    for _ in range(40):
        g = rng.getrandbits(rng.choice([20, 100, 300]))
        x = rng.getrandbits(rng.choice([20, 100, 600])) + 1
        y = rng.getrandbits(rng.choice([20, 100, 600])) + 1
        a, b = max(g * x, g * y), min(g * x, g * y)
        case("gcd", a, b, r1=hx(gcd(a, b)))
    fib = [0, 1]
    while len(fib) < 6000:
        fib.append(fib[-1] + fib[-2])
    for k in (500, 3000, 5999):  # consecutive Fibonacci numbers: the most steps
        case("gcd", fib[k], fib[k - 1], r1=hx(1))
        g = (1 << 200) + 12345
        case("gcd", fib[k] * g, fib[k - 1] * g, r1=hx(g))

    for _ in range(30):
        m = rng.getrandbits(rng.choice([40, 100, 200])) | 1
        b = rng.getrandbits(rng.choice([40, 200]))
        e = rng.getrandbits(rng.choice([10, 100]))
        case("powmod", b, e, m, r1=hx(pow(b, e, m)))
    primes = [1_000_000_007, (1 << 61) - 1, (1 << 127) - 1, (1 << 521) - 1]
    for p in primes:
        for _ in range(5):
            n = rng.randrange(2, min(p, 1 << 300))
            case("invmod", n, p, r1=hx(pow(n, -1, p)))

    img_values = [(1 << 16) - 1, 1 << 16, (1 << 16) + 1, (1 << 32) - 1, 1 << 32, 3 << 16,
                  (1 << 100) - 1, 1 << 100, -(1 << 40), -((1 << 40) - 1), 10 ** 50, -(10 ** 50) - 1]
    for _ in range(20):
        img_values.append(rand_value(rng.choice([17, 40, 100, 700])))
    for v in img_values:
        auto = hex_image(v) if auto_is_hex(v) else str(v)
        case("image", v, r1=str(v), r2=hex_image(v) + "|" + auto)

    with open("source/uintp_cases.inc", "w") as f:
        f.write("// Generated by scripts/gen_uintp_cases.py: do not edit.\n")
        for op, a, b, c, r1, r2 in cases:
            f.write('{"%s", "%s", "%s", "%s", "%s", "%s"},\n' % (op, a, b, c, r1, r2))


if __name__ == "__main__":
    main()
