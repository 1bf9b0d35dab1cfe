#!/usr/bin/env python3
"""Prints the version resource of a PE file (EXE or DLL, 32- or 64-bit), one value a line:
"FixedFileVersion=a.b.c.d", "FileType=APP|DLL|<n>", then each "Key=Value" of its string
table. Exits 1 with a message when the file has no readable version resource. Given several
files, it reads them all and puts "FILE: " in front of each line."""
import struct
import sys


class Malformed(Exception):
    pass


def unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise Malformed("truncated at offset %d" % offset)
    return struct.unpack_from(fmt, data, offset)


def sections(data):
    if data[:2] != b"MZ":
        raise Malformed("no MZ header")
    (pe,) = unpack("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise Malformed("no PE signature")
    _, count, _, _, _, optional_size, _ = unpack("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    (magic,) = unpack("<H", data, optional)
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise Malformed("unknown optional header 0x%x" % magic)
    resource_rva, _ = unpack("<II", data, directories + 2 * 8)
    table = optional + optional_size
    found = []
    for i in range(count):
        _, vsize, va, raw_size, raw_ptr = unpack("<8sIIII", data, table + 40 * i)
        found.append((va, max(vsize, raw_size), raw_ptr))
    return resource_rva, found


def file_offset(rva, found):
    for va, size, raw in found:
        if va <= rva < va + size:
            return raw + rva - va
    raise Malformed("address 0x%x outside every section" % rva)


def version_blob(data):
    resource_rva, found = sections(data)
    if resource_rva == 0:
        raise Malformed("no resources")
    base = file_offset(resource_rva, found)

    def first_entry(directory, wanted=None):
        _, _, _, _, named, ids = unpack("<IIHHHH", data, base + directory)
        for i in range(named + ids):
            ident, target = unpack("<II", data, base + directory + 16 + 8 * i)
            if wanted is None or (not ident & 0x80000000 and ident == wanted):
                return target
        return None

    level = first_entry(0, wanted=16)  # RT_VERSION
    for _ in range(2):  # name, then language
        if level is None or not level & 0x80000000:
            raise Malformed("no version resource")
        level = first_entry(level & 0x7FFFFFFF)
    if level is None or level & 0x80000000:
        raise Malformed("no version resource data")
    rva, size, _, _ = unpack("<IIII", data, base + level)
    start = file_offset(rva, found)
    return data[start:start + size]


def align4(n):
    return (n + 3) & ~3


def blocks(blob, offset, end):
    """Yields (key, value bytes, value length, value type, children start, block end)."""
    while offset + 6 <= end:
        length, value_length, value_type = unpack("<HHH", blob, offset)
        if length == 0:
            break
        block_end = min(offset + length, end)
        key_end = offset + 6
        while key_end + 2 <= block_end and blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[offset + 6:key_end].decode("utf-16-le", "replace")
        value_start = align4(key_end + 2)
        value_bytes = value_length * 2 if value_type == 1 else value_length
        value = blob[value_start:min(value_start + value_bytes, block_end)]
        yield key, value, value_type, align4(value_start + value_bytes), block_end
        offset = align4(block_end)


def read_version(path):
    with open(path, "rb") as f:
        data = f.read()
    blob = version_blob(data)
    root = next(blocks(blob, 0, len(blob)), None)
    if root is None or root[0] != "VS_VERSION_INFO" or len(root[1]) < 52:
        raise Malformed("version resource without VS_VERSION_INFO")
    key, fixed, _, children, end = root
    signature, _, ms, ls, _, _, _, _, _, file_type = struct.unpack_from("<10I", fixed, 0)
    if signature != 0xFEEF04BD:
        raise Malformed("bad VS_FIXEDFILEINFO signature")
    values = [("FixedFileVersion", "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)),
              ("FileType", {1: "APP", 2: "DLL"}.get(file_type, str(file_type)))]
    for name, _, _, tables, info_end in blocks(blob, children, end):
        if name != "StringFileInfo":
            continue
        for _, _, _, strings, table_end in blocks(blob, tables, info_end):
            for key, value, _, _, _ in blocks(blob, strings, table_end):
                values.append((key, value.decode("utf-16-le", "replace").rstrip("\0")))
    return values


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: pe_version.py FILE...")
    status = 0
    for path in sys.argv[1:]:
        prefix = path + ": " if len(sys.argv) > 2 else ""
        try:
            values = read_version(path)
        except (OSError, Malformed, struct.error) as error:
            print("%s: %s" % (path, error), file=sys.stderr)
            status = 1
            continue
        for key, value in values:
            print("%s%s=%s" % (prefix, key, value))
    sys.exit(status)


if __name__ == "__main__":
    main()
