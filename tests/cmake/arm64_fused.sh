#!/usr/bin/env bash
# The ARM64 build's core (scripts/arm64) holds no fused multiply-add, which would round
# a*b+c once instead of twice, and calls none of the C library's transcendental functions,
# whose results differ between C libraries (the core's exp and log are its own, correctly
# rounded; sqrt is IEEE's).   arm64_fused.sh ARM64_BUILD_DIR
set -euo pipefail
build=$1
prefix=aarch64-linux-gnu-
for need in ${prefix}objdump ${prefix}g++; do
  command -v $need >/dev/null || { echo "FAIL: no $need found (scripts/install-deps installs it)"; exit 1; }
done
libraries=(motion/libtrevalo_motion.a analysis/libtrevalo_analysis.a ship/libtrevalo_ship.a
           trace/libtrevalo_trace_lib.a lib/libtrevalo.a)
for l in "${libraries[@]}"; do
  [[ -f $build/$l ]] || { echo "no $build/$l: run scripts/arm64"; exit 1; }
done
fused='\s(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)\s'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The count finds what GCC makes of a*b+c when allowed to fuse, so a zero below means something.
printf 'double f(double a, double b, double c) { return a * b + c; }\n' >"$work/fma.cpp"
${prefix}g++ -O2 -ffp-contract=fast -c "$work/fma.cpp" -o "$work/fma.o"
if ! ${prefix}objdump -d "$work/fma.o" | grep -Eq "$fused"; then
  echo "FAIL the count does not see the fused instruction of a*b+c"
  exit 1
fi

failed=0
for l in "${libraries[@]}"; do
  count=$(${prefix}objdump -d "$build/$l" | grep -Ec "$fused" || true)
  echo "$l: $count fused instructions"
  if ((count)); then
    ${prefix}objdump -d "$build/$l" | grep -E "$fused" | head -n 5
    failed=1
  fi
  # exp, log, pow and the like, in double, float or long double, any of glibc's entry names.
  calls=$(${prefix}nm -u "$build/$l" |
          grep -Ew '(exp|exp2|exp10|expm1|log|log2|log10|log1p|pow|cbrt|hypot|sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|erf|erfc|tgamma|lgamma)[fl]?(_finite)?(@.*)?' |
          awk '{ print $2 }' | sort -u | tr '\n' ' ' || true)
  if [[ -n $calls ]]; then
    echo "FAIL $l calls the C library's $calls"
    failed=1
  fi
done
exit $failed
