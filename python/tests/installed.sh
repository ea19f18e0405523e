#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install component `python` puts the module, and nothing else, where Debian's python3
# looks under the prefix, and the installed module imports and flies on its own (libtrevalo
# is linked in, so no libtrevalo.so is needed beside it, and only the module's entry leaves it).
#   installed.sh CMAKE BUILD_DIR PYTHON
set -euo pipefail
cmake=$1 build=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --component python --prefix "$work/usr" >/dev/null
mapfile -t files < <(cd "$work/usr" && find . -type f | sort)
soabi=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
if [[ ${#files[@]} -ne 1 || ${files[0]} != "./lib/python3/dist-packages/trevalo$soabi" ]]; then
  echo "FAIL: the component installed: ${files[*]}"
  exit 1
fi
if readelf -d "$work/usr/${files[0]}" | grep -q 'NEEDED.*libtrevalo'; then
  echo "FAIL: the installed module needs libtrevalo.so"
  exit 1
fi
exported=$(nm -D --defined-only "$work/usr/${files[0]}" | awk '{print $3}')
if [[ $exported != PyInit_trevalo ]]; then
  echo "FAIL: the module exports more than PyInit_trevalo:" $exported | head -c 2000
  exit 1
fi
cd "$work"
PYTHONPATH="$work/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 "$python" - "$work" <<'PY'
import sys
import trevalo
assert trevalo.__file__.startswith(sys.argv[1]), trevalo.__file__
a = trevalo.trace(trevalo.ShipDef(), 100)
assert a.shape == (100, 4), a.shape
print(f"ok   installed module {trevalo.__file__} (libtrevalo {trevalo.version()})")
PY
