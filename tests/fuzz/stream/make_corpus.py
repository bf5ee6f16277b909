#!/usr/bin/env python3
"""Writes the seed corpus of the stream fuzz targets (corpus/<target>/<case>): a few valid
payloads of each kind and some near misses. Run from anywhere; rewrites the folder."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
STREAM_JOINTS = [1, 2, 3, 6, 7, 9, 12, 13, 15, 17, 18, 20, 21, 22, 24, 16, 10, 5, 11, 23]


def joint(slot, x=100, y=200, z=2000):
    return struct.pack("<hhhhhBB4b", x, y, z, 4000, -3000, 255, slot, 0, 0, 0, 127)


def skeleton(ts, users, header=b""):
    out = struct.pack("<B", len(header)) + header + struct.pack("<QB", ts, len(users))
    for uid in users:
        out += struct.pack("<B", uid) + b"".join(joint(s, 10 * s) for s in STREAM_JOINTS)
    return out


def depth(ts, rows, cols, a=None, b=None):
    a = rows if a is None else a
    b = cols if b is None else b
    pixels = b"".join(struct.pack("<H", 1000 + i) for i in range(max(a * b, 0)))
    return struct.pack("<Qhhhh", ts, a, b, rows, cols) + pixels


def line(label, y, x, length):
    return struct.pack("<I", label | (y << 3) | (x << 12) | (length << 22))


def segmentation(ts, rows, cols, lines, users=(1,)):
    out = struct.pack("<Q", ts) + struct.pack("<hhhbbb", 0, -800, 2500, 0, 127, 0)
    out += struct.pack("<B", len(users))
    for uid in users:
        out += struct.pack("<BhhhBBBBBBB", uid, 10, 20, 2000, 128, 100, 10, 200, 50, 150, 30)
    return out + struct.pack("<hh", rows, cols) + b"".join(lines)


def hands(ts, entries):
    out = struct.pack("<QB", ts, len(entries))
    for uid, val in entries:
        out += struct.pack("<BB", uid, val)
        if val & 0x03:
            out += struct.pack("<BHHH", 1, 300, 32768, 16384)
        if val & 0x30:
            out += struct.pack("<BHHH", 0, 0, 65535, 0)
    return out


def gestures(ts, entries):
    return struct.pack("<QB", ts, len(entries)) + b"".join(struct.pack("<BB", u, g) for u, g in entries)


def issues(ts, entries, header=b""):
    out = struct.pack("<QB", ts, len(header)) + header + struct.pack("<B", len(entries))
    for e in entries:
        out += bytes(e)
    return out


def message(kind, payload):
    return struct.pack(">iB", len(payload), kind) + payload


CORPUS = {
    "skeleton": {
        "empty_users": skeleton(7, []),
        "two_users": skeleton(123456789, [1, 2], b"\x01\x02\x03"),
        "bad_slot": skeleton(1, [1])[:-16] + joint(25),
        "truncated": skeleton(1, [1])[:100],
    },
    "depth": {
        "small": depth(5, 4, 6),
        "short_pixels": depth(5, 4, 6, 2, 2),
        "empty_map": depth(5, 0, 0),
    },
    "segmentation": {
        "runs": segmentation(9, 8, 16, [line(1, 0, 2, 5), line(2, 3, 0, 20), line(3, 7, 10, 6)]),
        "run_past_end": segmentation(9, 8, 16, [line(1, 7, 10, 7)]),
        "remainder": segmentation(9, 4, 4, [line(4, 1, 1, 2)]) + b"\x01\x02",
        "no_users": segmentation(1, 2, 2, [], users=()),
    },
    "hands": {
        "both": hands(3, [(1, 0x11), (2, 0x04), (3, 0x10)]),
        "none": hands(3, []),
    },
    "gestures": {
        "three": gestures(4, [(1, 0), (1, 3), (2, 5)]),
    },
    "issues": {
        "kinds": issues(11, [(1, 0, 0x10), (1, 1), (2, 7), (3, 0, 0)], b"\xAA\xBB"),
        "truncated_border": issues(11, [(1, 0)]),
    },
    "session": {
        "two_skeletons_and_other": struct.pack(">i", 0) + message(2, skeleton(1, [1])) + message(3, b"\x00" * 40)
        + message(2, skeleton(2, [1, 2])),
        "empty_payload": struct.pack(">i", 5) + message(2, b""),
        "negative_length": struct.pack(">i", 0) + struct.pack(">iB", -1, 2),
        "huge_length": struct.pack(">i", 0) + struct.pack(">iB", 0x7FFFFFFF, 2),
        "truncated_payload": struct.pack(">i", 0) + message(2, skeleton(1, [1]))[:60],
    },
}

if __name__ == "__main__":
    root = os.path.join(HERE, "corpus")
    shutil.rmtree(root, ignore_errors=True)
    for target, cases in CORPUS.items():
        os.makedirs(os.path.join(root, target))
        for name, data in cases.items():
            with open(os.path.join(root, target, name), "wb") as f:
                f.write(data)
