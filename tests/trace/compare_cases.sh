# Sourced by the scripts that compare another platform's trevalo-trace with this build's.
# compare_cases PLATFORM: for each entry of the array `cases` ("name args..."), runs
# "$tool" and "${foreign[@]}" with the args and compares their standard output byte for
# byte in "$work"; sets failed=1 on a difference or a failed run.
compare_cases() {
  local platform=$1 c name args
  for c in "${cases[@]}"; do
    read -r -a args <<<"$c"
    name=${args[0]}
    args=("${args[@]:1}")
    # Under the callers' set -e a failing native run would end the script without naming the case.
    "$tool" "${args[@]}" >"$work/$name.native" || { echo "FAIL $name: exit status $? natively"; failed=1; continue; }
    "${foreign[@]}" "${args[@]}" >"$work/$name.foreign" || { echo "FAIL $name: exit status $? on $platform"; failed=1; continue; }
    # Two empty outputs would compare equal and prove nothing.
    if [[ ! -s $work/$name.native ]]; then
      echo "FAIL $name: no output natively"; failed=1
    elif cmp -s "$work/$name.native" "$work/$name.foreign"; then
      echo "ok   $name: $(wc -l <"$work/$name.native") lines the same"
    else
      echo "FAIL $name: output differs on $platform"
      diff "$work/$name.native" "$work/$name.foreign" | head -n 6 || true
      failed=1
    fi
  done
}

# The cases every other platform's build of trevalo-trace is compared on, one a line: a
# name, then trevalo-trace's arguments. A caller may add its own.
common_cases=(
  "issue-trace --agility 0.5 --mass 0.5 --delta 1.5 --frames 3000"
  "dialog-trace --frames 3000 --every 7 --jobs 2"
  "subnormal-trace --maxspeed 1e-310 --frames 3000"
  "overflow-trace --maxspeed 1e308 --agility 100 --frames 3000"
  "dialog-summary --summary"
  "through-centre-summary --summary --baseorbit 30000 --maxspeed 20000"
  "sweep --summary --agility 0.3:4:0.1 --mass 0.5:3:0.5 --delta 0.05,1.5 --frames 3000"
  "seek --seek mass=0.5:3 --target period=12 --samples 16"
)
