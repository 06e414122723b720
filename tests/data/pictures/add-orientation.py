#!/usr/bin/env python3
"""Writes a copy of a baseline JPEG with an EXIF orientation tag, the way phones store photos
taken sideways: add-orientation.py IN.jpg OUT.jpg ORIENTATION (1-8)."""
import struct
import sys


def exif_segment(orientation):
    # Big-endian TIFF header, one IFD with the Orientation tag (0x0112, SHORT, count 1).
    tiff = b"MM\x00\x2a" + struct.pack(">I", 8)
    tiff += struct.pack(">H", 1)
    tiff += struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0)
    tiff += struct.pack(">I", 0)
    payload = b"Exif\x00\x00" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def main():
    src, dst, orientation = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(src, "rb").read()
    assert data[:2] == b"\xff\xd8", "not a JPEG"
    open(dst, "wb").write(data[:2] + exif_segment(orientation) + data[2:])


if __name__ == "__main__":
    main()
