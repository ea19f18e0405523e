#!/usr/bin/env bash
# Checks the Debian packages with the ecosystem's own tools, then installs them side by side
# with apt, runs both programs from /usr/bin (the dialog in a real window under Xvfb), builds
# a C program against the installed libtrevalo-dev (find_package and pkg-config, as the test
# lib_installed does against a prefix), imports the installed Python module, removes them all
# and checks that none of their files is left.
#   check.sh PACKAGE.deb...   (what scripts/package prints; as root, or with sudo)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
(($#)) || { echo "usage: check.sh PACKAGE.deb..." >&2; exit 2; }
debs=() names=()
for deb in "$@"; do
  debs+=("$(realpath "$deb")")
  names+=("$(dpkg-deb -f "$deb" Package)")
done
# The package called NAME among those given, or nothing.
deb_of() {
  local i
  for i in "${!names[@]}"; do [[ ${names[$i]} == "$1" ]] && echo "${debs[$i]}"; done
  return 0
}
work=$(mktemp -d)
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
installed=0
# A step that fails after the install must not leave the packages installed.
cleanup() {
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq "${names[@]}" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

for deb in "${debs[@]}"; do echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"; done
program=$(deb_of trevalo)
if [[ -n $program ]]; then
  dpkg-deb -x "$program" "$work/root"
  desktop-file-validate "$work/root/usr/share/applications/trevalo.desktop" || fail "desktop file"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml || fail "AppStream metadata"
  for page in trevalo trevalo-trace; do
    warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "man page $page: $warnings"
  done
  echo "manual pages render without warnings"
fi
# Any error fails, with its tag shown; warnings are shown. One lintian run for all (it starts
# slowly). Lintian exits non-zero on an error, and may print nothing at all, which grep -v
# answers with status 1.
{ lintian --tag-display-limit 0 "${debs[@]}" 2>&1 || true; } | { grep -v 'root privileges' || true; } |
  tee "$work/lintian.txt"
! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"

installed=1
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null
if [[ -n $program ]]; then
  [[ $(/usr/bin/trevalo-trace --frames 3 | wc -l) -eq 4 ]] || fail "installed trevalo-trace"
  /usr/bin/trevalo-trace --summary >/dev/null || fail "installed trevalo-trace --summary"
  # Settings and kept session of its own: a session kept by an earlier run would be
  # offered first, and Escape would answer the offer instead of closing the dialog.
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    unset QT_QPA_PLATFORM
    /usr/bin/trevalo & pid=$!
    win=$(timeout 30 xdotool search --sync --onlyvisible --name "^Trevalo$" | head -1) || { kill $pid; exit 1; }
    xdotool windowfocus --sync "$win" key Escape
    for _ in $(seq 1 400); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
    if kill -0 $pid 2>/dev/null; then kill $pid; exit 1; fi
    wait $pid' || fail "installed trevalo did not start and close with Escape"
  echo "installed programs run"
fi
dev=$(deb_of libtrevalo-dev)
if [[ -n $dev ]]; then
  # The library's directory under /usr, as the package lays it out.
  libdir=$(dpkg-deb -c "$dev" | awk '{print $6}' | sed -n 's|^\./usr/\(.*\)/libtrevalo\.so$|\1|p')
  [[ -n $libdir ]] || fail "libtrevalo-dev holds no libtrevalo.so"
  cmake -DPACKAGES=ON -DWORK="$work/consumer" -DSOURCE="$here/../lib/consumer.c" -DPROJECT="$here/../lib/installed" \
    -DLIBDIR="$libdir" -DCC=cc -DCXX=c++ -DGENERATOR=Ninja -DMAKE=ninja -DPKG_CONFIG=pkg-config \
    -P "$here/../lib/installed.cmake" || fail "a C program against the installed libtrevalo-dev"
  echo "a C program builds against the installed libtrevalo-dev and runs"
fi
if [[ -n $(deb_of python3-trevalo) ]]; then
  # Debian's own python3, from a directory without a module of the same name.
  (cd "$work" && /usr/bin/python3 -c 'import trevalo, sys; sys.exit(not trevalo.__file__.startswith("/usr/lib/python3/dist-packages/"))') \
    || fail "the installed python3-trevalo does not import"
  echo "the installed module imports"
fi

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq "${names[@]}" >/dev/null
installed=0
left=0
for deb in "${debs[@]}"; do
  while read -r path; do
    [[ (-e "/$path" && ! -d "/$path") || -L "/$path" ]] && { echo "left behind: /$path"; left=1; }
  done < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
done
((left == 0)) || fail "files left after removal"
for name in "${names[@]}"; do
  ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed' || fail "$name still installed"
done
echo "packages ${names[*]} install, run and remove cleanly"
