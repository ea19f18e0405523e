#!/usr/bin/env bash
# Checks the Debian package with the ecosystem's own tools, then installs it with apt, runs
# both programs from /usr/bin (the dialog in a real window under Xvfb), removes it and
# checks that none of its files is left.   check.sh PACKAGE.deb   (as root, or with sudo)
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
installed=0
# A step that fails after the install must not leave the package installed.
cleanup() {
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq trevalo >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -x "$deb" "$work/root"

desktop-file-validate "$work/root/usr/share/applications/trevalo.desktop" || fail "desktop file"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml || fail "AppStream metadata"
for page in trevalo trevalo-trace; do
  warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man page $page: $warnings"
done
echo "manual pages render without warnings"
# Any error fails; warnings are shown. Lintian may print nothing at all, which grep -v
# answers with status 1.
lintian --tag-display-limit 0 "$deb" 2>&1 | { grep -v 'root privileges' || true; } | tee "$work/lintian.txt"
! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"

installed=1
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
[[ $(/usr/bin/trevalo-trace --frames 3 | wc -l) -eq 4 ]] || fail "installed trevalo-trace"
/usr/bin/trevalo-trace --summary >/dev/null || fail "installed trevalo-trace --summary"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  unset QT_QPA_PLATFORM
  /usr/bin/trevalo & pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "^Trevalo$" | head -1) || { kill $pid; exit 1; }
  xdotool windowfocus --sync "$win" key Escape
  for _ in $(seq 1 400); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  if kill -0 $pid 2>/dev/null; then kill $pid; exit 1; fi
  wait $pid' || fail "installed trevalo did not start and close with Escape"
echo "installed programs run"

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq trevalo >/dev/null
installed=0
left=0
while read -r path; do
  [[ -e "/$path" && ! -d "/$path" ]] && { echo "left behind: /$path"; left=1; }
done < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
((left == 0)) || fail "files left after removal"
! dpkg-query -W -f='${Status}' trevalo 2>/dev/null | grep -q 'installed' || fail "still installed"
echo "package installs, runs and removes cleanly"
