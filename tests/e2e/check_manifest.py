#!/usr/bin/env python3
"""Reads the application manifest (resource type RT_MANIFEST, id 1) back from each program file
and checks what it declares: system DPI awareness, the Common Controls 6 dependency, Windows Vista
to 10/11 as supported systems, and no requested execution level (which would switch off the
registry virtualization the 32-bit programs rely on). Prints one line per problem; exit 1 then."""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def resource(data, type_id, name_id):
    """The bytes of the first language of resource (type_id, name_id), or None."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not rsrc_size:
        return None
    table = optional + optional_size
    spans = []
    for i in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        spans.append((va, max(vsize, raw_size), raw))

    def offset(rva):
        for va, size, raw in spans:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address %#x outside the sections" % rva)

    base = offset(rsrc_rva)

    def entry(directory, wanted):
        named, ids = struct.unpack_from("<12xHH", data, base + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + i * 8)
            if wanted is None or (not name & 0x80000000 and name == wanted):
                return target
        return None

    level = entry(0, type_id)
    if level is None or not level & 0x80000000:
        return None
    level = entry(level & 0x7FFFFFFF, name_id)
    if level is None or not level & 0x80000000:
        return None
    leaf = entry(level & 0x7FFFFFFF, None)
    if leaf is None or leaf & 0x80000000:
        return None
    rva, size = struct.unpack_from("<II", data, base + leaf)
    return data[offset(rva):offset(rva) + size]


def problems(manifest):
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as error:
        return ["manifest is not well-formed XML: %s" % error]
    found = []
    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        found.append("root is not an assembly of manifest version 1.0")
    identity = root.find(ASM_V1 + "assemblyIdentity")
    if identity is None or not identity.get("name") or not identity.get("version") or identity.get("type") != "win32":
        found.append("no assemblyIdentity with type win32, a name and a version")
    aware = root.findall(".//" + SETTINGS_2005 + "dpiAware")
    if [a.text.strip().lower() for a in aware] != ["true"]:
        found.append("dpiAware is not true")
    awareness = root.findall(".//" + SETTINGS_2016 + "dpiAwareness")
    if awareness and not awareness[0].text.strip().lower().startswith(("system", "permonitor")):
        found.append("dpiAwareness is %r, not system-aware or better" % awareness[0].text)
    controls = [
        a for a in root.iter(ASM_V1 + "assemblyIdentity")
        if a.get("name") == "Microsoft.Windows.Common-Controls"
    ]
    if not any(a.get("version") == "6.0.0.0" and a.get("publicKeyToken") == "6595b64144ccf1df" for a in controls):
        found.append("no dependency on Common Controls 6.0.0.0")
    declared = {os.get("Id", "").lower() for os in root.iter(COMPAT + "supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in declared:
            found.append("%s is not a supportedOS" % name)
    for level in (ASM_V1, ASM_V3, "{urn:schemas-microsoft-com:asm.v2}"):
        if root.find(".//" + level + "requestedExecutionLevel") is not None:
            found.append("declares a requestedExecutionLevel (registry virtualization would be off)")
    return found


def main(paths):
    status = 0
    for path in paths:
        with open(path, "rb") as f:
            manifest = resource(f.read(), RT_MANIFEST, 1)
        found = ["no manifest resource (RT_MANIFEST, id 1)"] if manifest is None else problems(manifest)
        for problem in found:
            print("%s: %s" % (path, problem))
        status |= bool(found)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
