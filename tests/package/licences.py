#!/usr/bin/env python3
"""Fails unless the licences agree: every source and header compiled into libtrevalo (the
objects of the given targets, as the build's dependency records list them) says
SPDX-License-Identifier: MIT and falls under an MIT stanza of packaging/copyright; no
tracked file's SPDX line contradicts the copyright file; and libtrevalo.so needs at run time
nothing but the C and C++ runtimes (no LGPL library such as MPFR or GMP beside them).
   licences.py SOURCE_DIR BUILD_DIR NINJA OBJDUMP LIBRARY TARGET..."""
import fnmatch
import os
import re
import subprocess
import sys

# The runtimes every C++ program on the system has: glibc's (LGPL; the system's C library and
# its loader) and GCC's (GPL with the runtime library exception, which lets any program link
# them).
RUNTIMES = re.compile(r"(libc|libm|libstdc\+\+)\.so\.6|libgcc_s\.so\.1|ld-linux[\w.-]*\.so\.\d")


def copyright_stanzas(path):
    """The Files stanzas of a DEP-5 file, in order: (patterns, licence)."""
    stanzas = []
    for paragraph in open(path, encoding="utf-8").read().split("\n\n"):
        fields, name = {}, None
        for line in paragraph.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += " " + line.strip()
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if "Files" in fields:
            stanzas.append((fields["Files"].split(), fields["License"].split()[0]))
    return stanzas


def licence_of(path, stanzas):
    """The licence the copyright file gives a path: its last matching stanza's."""
    found = None
    for patterns, licence in stanzas:
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in patterns):
            found = licence
    return found


def spdx_of(path):
    """The licence a file's own SPDX comment names in its first lines, or None."""
    try:
        with open(path, encoding="utf-8") as f:
            head = "".join(f.readline() for _ in range(5))
    except (UnicodeDecodeError, IsADirectoryError):
        return None
    match = re.search(r"^(?:#|//|/\*|<!--)\s*SPDX-License-Identifier: ([\w.+-]+)", head, re.MULTILINE)
    return match.group(1) if match else None


def library_sources(source, build, ninja, targets):
    """The files under the source tree that the targets' objects were compiled from."""
    records = subprocess.check_output([ninja, "-C", build, "-t", "deps"], text=True)
    wanted = re.compile(r"CMakeFiles/(%s)\.dir/" % "|".join(map(re.escape, targets)))
    files, taking, objects = set(), False, 0
    for line in records.splitlines():
        if line and not line[0].isspace():
            taking = bool(wanted.search(line.split(":", 1)[0]))
            objects += taking
        elif taking and line.strip():
            path = os.path.realpath(os.path.join(build, line.strip()))
            if path.startswith(source + os.sep) and not path.startswith(build + os.sep):
                files.add(os.path.relpath(path, source))
    return files, objects


def main(source, build, ninja, objdump, library, *targets):
    source, build = os.path.realpath(source), os.path.realpath(build)
    stanzas = copyright_stanzas(os.path.join(source, "packaging", "copyright"))
    problems = []

    files, objects = library_sources(source, build, ninja, targets)
    if not objects:
        problems.append(f"the build records no objects of {' '.join(targets)} (build them first)")
    for path in sorted(files):
        if spdx_of(os.path.join(source, path)) != "MIT":
            problems.append(f"{path} is compiled into libtrevalo but has no 'SPDX-License-Identifier: MIT' line")
        if licence_of(path, stanzas) != "MIT":
            problems.append(f"{path} is compiled into libtrevalo but packaging/copyright gives it "
                            f"{licence_of(path, stanzas)}")

    tracked = subprocess.check_output(["git", "-C", source, "ls-files", "-z"], text=True).split("\0")
    for path in filter(None, tracked):
        own = spdx_of(os.path.join(source, path))
        if own and own != licence_of(path, stanzas):
            problems.append(f"{path} says {own}, packaging/copyright says {licence_of(path, stanzas)}")

    needed = set(re.findall(r"^\s*NEEDED\s+(\S+)$", subprocess.check_output([objdump, "-p", library], text=True),
                            re.MULTILINE))
    for name in sorted(n for n in needed if not RUNTIMES.fullmatch(n)):
        problems.append(f"{os.path.basename(library)} needs {name} at run time, beside the C and C++ runtimes")

    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print(f"{len(files)} files of libtrevalo ({objects} objects) are MIT in their own lines and in "
              f"packaging/copyright; {os.path.basename(library)} needs {', '.join(sorted(needed))}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
