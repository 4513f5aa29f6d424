#!/usr/bin/env python3
"""A game-like release pair for the delta benchmarks: two packs of 24 MiB in
A (one of noise, one of repeated records: what compresses little and much),
and B's with a few bytes changed every 512 KiB and a table grown in the
middle.

    game_like_pair.py A_DIR B_DIR
"""
import os
import random
import sys

a, b = sys.argv[1:]
os.makedirs(a, exist_ok=True)
os.makedirs(b, exist_ok=True)
for i in range(2):
    rnd = random.Random(i)
    data = bytearray(rnd.randbytes(24 << 20)) if i == 0 else bytearray(
        b"".join(b"model %06d vertices %08x " % (k, rnd.getrandbits(32)) for k in range((24 << 20) // 34)))
    open(os.path.join(a, f"pack{i}.vsk"), "wb").write(data)
    for at in range(4096, len(data), 512 * 1024):
        data[at] ^= 0xFF
    data[len(data) // 2:len(data) // 2] = b"new table row " * 200
    open(os.path.join(b, f"pack{i}.vsk"), "wb").write(data)
