#!/usr/bin/env python3
"""Writes the plain TrueType/OpenType form of WOFF 1.0 font files beside them.

A WOFF file is the same font with each table deflated; the toolkit registers
the plain form in about half the time (no inflating at every start), so the
font folder keeps both: the .woff for whoever reads it by name, and
NAME.ttf (or NAME.otf for CFF outlines) with the very same tables, which the
font registry takes in its place.

Usage: woff_to_sfnt.py FILE.woff...   (a file whose plain form exists is left alone)
"""

import os
import struct
import sys
import zlib

WOFF_HEADER = ">4sIIHHIHHIIIII"
WOFF_ENTRY = ">4sIIII"


def sfnt_of(data: bytes) -> tuple[bytes, str]:
    if len(data) < struct.calcsize(WOFF_HEADER):
        raise ValueError("too short for a WOFF header")
    (signature, flavor, length, num_tables, _reserved, _total, _major, _minor, _meta_offset, _meta_length,
     _meta_orig, _priv_offset, _priv_length) = struct.unpack_from(WOFF_HEADER, data, 0)
    if signature != b"wOFF":
        raise ValueError("not a WOFF file")
    if length != len(data):
        raise ValueError("WOFF length does not match the file")
    tables = []
    at = struct.calcsize(WOFF_HEADER)
    for _ in range(num_tables):
        tag, offset, comp_length, orig_length, checksum = struct.unpack_from(WOFF_ENTRY, data, at)
        at += struct.calcsize(WOFF_ENTRY)
        if offset + comp_length > len(data):
            raise ValueError("a table runs past the end of the file")
        raw = data[offset:offset + comp_length]
        if comp_length < orig_length:
            raw = zlib.decompress(raw)
        if len(raw) != orig_length:
            raise ValueError("a table's size does not match its entry")
        tables.append((tag, checksum, raw))
    tables.sort(key=lambda table: table[0])

    search = 1
    selector = 0
    while search * 2 <= num_tables:
        search *= 2
        selector += 1
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search * 16, selector, num_tables * 16 - search * 16))
    body = bytearray()
    first = 12 + 16 * num_tables
    for tag, checksum, raw in tables:
        out += struct.pack(">4sIII", tag, checksum, first + len(body), len(raw))
        body += raw
        body += b"\0" * (-len(body) % 4)
    return bytes(out + body), ".otf" if flavor == 0x4F54544F else ".ttf"


def main(paths: list[str]) -> int:
    status = 0
    for path in paths:
        stem = path[: -len(".woff")] if path.endswith(".woff") else path
        if os.path.exists(stem + ".ttf") or os.path.exists(stem + ".otf"):
            continue
        try:
            with open(path, "rb") as source:
                sfnt, ext = sfnt_of(source.read())
        except (OSError, ValueError, zlib.error) as error:
            print(f"fonts: {os.path.basename(path)} left as it is: {error}", file=sys.stderr)
            status = 1
            continue
        target = stem + ext
        staged = target + ".part"
        with open(staged, "wb") as out:
            out.write(sfnt)
        os.replace(staged, target)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
