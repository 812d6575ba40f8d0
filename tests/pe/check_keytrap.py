#!/usr/bin/env python3
"""Checks Keytrap.dll and Tavrel.exe of one build from their PE tables, for either architecture
(the x86 build cannot be run on every machine, so it is checked as files):

  - Keytrap.dll has no shared section: a writable shared section lets any process that can read
    the file, sandboxed ones included, write the state of every hooked program;
  - it imports from kernel32 and user32 only: no C or C++ runtime in every program on the desktop;
  - it exports SetHook, SetHookKeys and FreeHook with undecorated names, and every name Tavrel.exe
    imports from it is one of those;
  - the x86 library can be moved (base relocations present): a hook library that must load at one
    address fails in every program where that address is taken.

Usage: check_keytrap.py BUILD_DIR ARCH        prints one line per check, exits 1 on a failure.
"""
import os
import struct
import sys

IMAGE_SCN_MEM_SHARED = 0x10000000
IMAGE_SCN_MEM_WRITE = 0x80000000
MACHINES = {"x86": 0x14C, "x64": 0x8664}


class Image:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: not a PE image")
        self.machine, count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", self.data, pe + 4)
        optional = pe + 24
        self.pe32plus = struct.unpack_from("<H", self.data, optional)[0] == 0x20B
        directories = optional + (112 if self.pe32plus else 96)
        n = struct.unpack_from("<I", self.data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(n)]
        self.sections = []
        for i in range(count):
            at = optional + optional_size + 40 * i
            name = self.data[at:at + 8].rstrip(b"\0").decode("latin-1")
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", self.data, at + 8)
            flags = struct.unpack_from("<I", self.data, at + 36)[0]
            self.sections.append((name, va, max(vsize, raw_size), raw, flags))

    def offset(self, rva):
        for _, va, size, raw, _ in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError(f"RVA {rva:#x} outside every section")

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return []
        at = self.offset(rva)
        names, names_rva = struct.unpack_from("<I", self.data, at + 24)[0], struct.unpack_from("<I", self.data, at + 32)[0]
        return [self.string(struct.unpack_from("<I", self.data, self.offset(names_rva) + 4 * i)[0]) for i in range(names)]

    def imports(self):
        """{library name: [imported names]}"""
        rva, size = self.directories[1]
        result = {}
        at = self.offset(rva) if size else None
        while at is not None:
            lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", self.data, at)
            if not name_rva:
                break
            names = []
            entry = self.offset(lookup or thunks)
            width, by_ordinal = (8, 1 << 63) if self.pe32plus else (4, 1 << 31)
            while True:
                thunk = int.from_bytes(self.data[entry:entry + width], "little")
                if not thunk:
                    break
                names.append(f"#{thunk & 0xFFFF}" if thunk & by_ordinal else self.string((thunk & 0x7FFFFFFF) + 2))
                entry += width
            result[self.string(name_rva)] = names
            at += 20
        return result


def main():
    build, arch = sys.argv[1], sys.argv[2]
    dll = Image(os.path.join(build, "Keytrap.dll"))
    exe = Image(os.path.join(build, "Tavrel.exe"))
    exports = sorted(dll.exports())
    used = next((names for lib, names in exe.imports().items() if lib.lower() == "keytrap.dll"), [])
    checks = [
        ("architecture", dll.machine == MACHINES[arch], f"machine {dll.machine:#x}"),
        ("no shared section", not [s for s in dll.sections if s[4] & IMAGE_SCN_MEM_SHARED],
         [(s[0], hex(s[4])) for s in dll.sections if s[4] & IMAGE_SCN_MEM_SHARED]),
        ("imports kernel32 and user32 only",
         {lib.lower() for lib in dll.imports()} <= {"kernel32.dll", "user32.dll"}, sorted(dll.imports())),
        ("undecorated exports", exports == ["FreeHook", "SetHook", "SetHookKeys"], exports),
        ("Tavrel.exe imports only what it exports", bool(used) and set(used) <= set(exports), used),
        ("relocatable", arch != "x86" or dll.directories[5][1] > 0, f"relocations: {dll.directories[5][1]} bytes"),
    ]
    failed = 0
    for name, ok, detail in checks:
        print(f"{'ok  ' if ok else 'FAIL'} Keytrap.dll {arch}: {name}" + ("" if ok else f" ({detail})"))
        failed += not ok
    print(f"   size {os.path.getsize(os.path.join(build, 'Keytrap.dll'))} bytes")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
