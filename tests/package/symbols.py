#!/usr/bin/env python3
"""Fails unless libtrevalo1's Debian symbols file lists exactly the functions libtrevalo.so
exports, under its soname, each with a version no newer than the package's, and unless the
shlibs file asks for the version that brought the newest of them (a program built against
this library then depends on a libtrevalo1 that has every function it may call).
   symbols.py NM READELF LIBRARY SYMBOLS SHLIBS UPSTREAM_VERSION"""
import functools
import re
import subprocess
import sys


def newer(a, b):
    """True when Debian version a is newer than b."""
    return subprocess.run(["dpkg", "--compare-versions", a, "gt", b]).returncode == 0


def main(nm, readelf, library, symbols_path, shlibs_path, upstream):
    problems = []
    exported = set(re.findall(r" T (trevalo_\w+)$",
                              subprocess.check_output([nm, "-D", "--defined-only", library], text=True),
                              re.MULTILINE))
    soname = re.search(r"\(SONAME\)\s+Library soname: \[(.+)\]",
                       subprocess.check_output([readelf, "-d", library], text=True)).group(1)

    lines = open(symbols_path, encoding="utf-8").read().splitlines()
    header = lines[0].split()
    if header[:2] != [soname, "libtrevalo1"] or header[2] != "#MINVER#":
        problems.append(f"symbols file header {lines[0]!r}, not '{soname} libtrevalo1 #MINVER#'")
    listed = {}
    for line in lines[1:]:
        if line.startswith("* ") or not line.strip():
            continue
        match = re.fullmatch(r" (\w+)@Base (\S+)", line)
        if not match:
            problems.append(f"symbols file line {line!r} is not ' name@Base version'")
            continue
        listed[match.group(1)] = match.group(2)
        if newer(match.group(2), upstream):
            problems.append(f"{match.group(1)} is listed as brought by {match.group(2)}, after this version {upstream}")
    for name in sorted(exported - listed.keys()):
        problems.append(f"{name} is exported but not in the symbols file (add it with this version, {upstream})")
    for name in sorted(listed.keys() - exported):
        problems.append(f"{name} is in the symbols file but not exported (a removed function needs a new soname)")

    order = functools.cmp_to_key(lambda a, b: 1 if newer(a, b) else (-1 if newer(b, a) else 0))
    newest = max(listed.values(), key=order, default=None)
    shlibs = open(shlibs_path, encoding="utf-8").read().strip()
    stem, _, number = soname.partition(".so.")
    wanted = f"{stem} {number} libtrevalo1 (>= {newest})"
    if shlibs != wanted:
        problems.append(f"shlibs says {shlibs!r}, not {wanted!r}")

    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print(f"{len(exported)} functions of {soname} listed, the newest from {newest}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
