#!/usr/bin/env python3
# Correct solution in Python, as a student of ordinary skill writes it: a
# character reader with the rules of correct.c (numbers read as C's "%d"
# reads them), lists of lists, and 32-bit wrapping by hand.
import sys

data = sys.stdin.buffer.read()
pos = 0
EOF = -1


def getc():
    global pos
    if pos >= len(data):
        return EOF
    pos += 1
    return data[pos - 1]


def ungetc():
    global pos
    pos -= 1


def skip(newlines):
    while True:
        c = getc()
        if not (c == 32 or c == 9 or (newlines and c == 10)):
            return c


def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def number():
    """One "%d" conversion: None when it fails (a lone sign stays read)."""
    c = getc()
    while c in (32, 9, 10, 11, 12, 13):
        c = getc()
    sign = 1
    if c in (43, 45):
        sign = -1 if c == 45 else 1
        c = getc()
    digits = 0
    v = 0
    while 48 <= c <= 57:
        v = v * 10 + c - 48
        digits += 1
        c = getc()
    if c != EOF:
        ungetc()
    if not digits:
        return None
    v = max(-(1 << 63), min((1 << 63) - 1, sign * v))
    return wrap(v)


def row(values):
    n = 0
    while True:
        x = number()
        if x is None:
            return n
        values.append(x)
        n += 1


table = {}


def definition(c):
    if not 65 <= c <= 90:
        return False
    if skip(False) != 61 or skip(False) != 91:
        return False
    values = []
    cols = row(values)
    nxt = skip(False)
    rows = 1
    while nxt == 59:
        if row(values) != cols:
            return False
        rows += 1
        nxt = skip(False)
    if nxt != 93 or skip(False) != 10:
        return False
    if cols == 0:
        rows = 0
    if c not in table:
        table[c] = (rows, cols, [values[i * cols:(i + 1) * cols] for i in range(rows)])
    return True


def product(a, b):
    ra, ca, ma = a
    rb, cb, mb = b
    cols = list(zip(*mb)) if rb else []
    return (ra, cb, [[wrap(sum(x * y for x, y in zip(r, col))) for col in cols] if cb else []
                     for r in ma] if ra and cb else [])


def combine(a, b, sign):
    return (a[0], a[1], [[wrap(x + sign * y) for x, y in zip(r, s)] for r, s in zip(a[2], b[2])])


def fail():
    sys.stderr.write("Error: Chybny vstup!\n")
    sys.exit(100)


def main():
    while True:
        c = skip(False)
        if c == 10:
            break
        if not definition(c):
            fail()
    total = None
    sign = 1
    term = None
    mismatch = False
    while True:
        c = skip(False)
        if c not in table:
            fail()
        m = table[c]
        if term is None:
            term = m
        elif term[1] != m[0]:
            mismatch = True
            term = (term[0], m[1], [])
        else:
            term = product(term, m)
        c = skip(True)
        if c == 42:
            continue
        if total is None:
            total = term
        elif total[0] != term[0] or total[1] != term[1]:
            mismatch = True
        elif not mismatch:
            total = combine(total, term, sign)
        term = None
        if c == EOF:
            break
        if c == 43 or c == 45:
            sign = 1 if c == 43 else -1
            continue
        fail()
    if mismatch:
        fail()
    m = total[2]
    print("[" + "; ".join(" ".join(str(x) for x in r) for r in m) + "]")


main()
