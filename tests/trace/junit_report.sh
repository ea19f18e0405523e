#!/usr/bin/env bash
# trevalo-trace --check's JUnit report: valid against a JUnit schema (xmllint), and read back
# with Python's XML parser it holds a suite per file and a case per requirement and Delta
# factor, counted right, with awkward file names intact.
#   junit_report.sh TREVALO_TRACE JUNIT_XSD
set -euo pipefail
tool=$1
xsd=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/pass & <keep>.json" <<'SHIP'
{"format": "trevalo-ship", "version": 1,
 "requirements": {"capture_time": {"max": 30}, "settled": true, "inside": false}}
SHIP
cat > "$work/factors.json" <<'SHIP'
{"format": "trevalo-ship", "version": 1,
 "requirements": {"capture_time": {"max": 30}, "wobble": {"max": 0.05}, "delta_factors": [0.5, 2]}}
SHIP
status=0
"$tool" --check "$work/pass & <keep>.json" "$work/factors.json" "$work/missing.json" --require 'r_min>=1' \
  --junit "$work/report.xml" > "$work/out.txt" 2> "$work/err.txt" || status=$?
[[ $status -eq 2 ]] || { echo "exit status $status, wanted 2 (a file could not be read)"; exit 1; }
xmllint --noout --schema "$xsd" "$work/report.xml"
/usr/bin/python3 - "$work" <<'PY'
import sys, xml.etree.ElementTree as ET
work = sys.argv[1]
root = ET.parse(work + "/report.xml").getroot()
suites = root.findall("testsuite")
assert [s.get("name") for s in suites] == [work + "/pass & <keep>.json", work + "/factors.json",
                                            work + "/missing.json"], [s.get("name") for s in suites]
def count(s, tag):
    return sum(1 for c in s.findall("testcase") if c.find(tag) is not None)
for s in suites:
    assert int(s.get("tests")) == len(s.findall("testcase")), s.get("name")
    assert int(s.get("failures")) == count(s, "failure"), s.get("name")
    assert int(s.get("errors")) == count(s, "error"), s.get("name")
assert [int(root.get(k)) for k in ("tests", "failures", "errors")] == [
    sum(int(s.get(k)) for s in suites) for k in ("tests", "failures", "errors")]
# 4 requirements as it is; 3 requirements x 3 Delta factors; the missing file's one error.
assert [len(s.findall("testcase")) for s in suites] == [4, 9, 1]
names = [c.get("name") for c in suites[1].findall("testcase")]
assert names[0].startswith("capture_time = 29.4, needs capture_time <= 30"), names
assert names[-1].startswith("r_min = ") and names[-1].endswith(", needs r_min >= 1, Delta x 2"), names
for c in suites[1].findall("testcase"):
    f = c.find("failure")
    if f is not None:
        assert f.get("message") == c.get("name") == f.text, c.get("name")
failed = [c.get("name") for c in suites[1].findall("testcase") if c.find("failure") is not None]
assert failed == ["capture_time = 35.4, needs capture_time <= 30, Delta x 2"], failed
assert suites[2].find("testcase/error").get("message").endswith("missing.json: No such file or directory")
print("JUnit report: %s tests, %s failures, %s errors, valid and read back" %
      (root.get("tests"), root.get("failures"), root.get("errors")))
PY
# The lines say the same.
grep -c '^PASS ' "$work/out.txt" | grep -qx 12
grep -c '^FAIL ' "$work/out.txt" | grep -qx 1
tail -n 1 "$work/out.txt" | grep -qx '13 requirements checked in 2 files: 12 pass, 1 fail; 1 file could not be read'

# A reader that stops early (`| head`) leaves no earlier run's report behind: the run is
# reported as failed in the report itself.
echo '<testsuites name="an earlier run"/>' > "$work/piped.xml"
/usr/bin/python3 - "$tool" "$work" <<'PY'
import os, subprocess, sys, xml.etree.ElementTree as ET
tool, work = sys.argv[1:]
read, write = os.pipe()
os.close(read)  # the reader is gone before the first line
status = subprocess.run([tool, "--check", work + "/factors.json", "--junit", work + "/piped.xml"],
                        stdout=write, stderr=subprocess.DEVNULL).returncode
os.close(write)
assert status == 2, status
root = ET.parse(work + "/piped.xml").getroot()
assert root.get("name") != "an earlier run" and int(root.get("errors")) >= 1, ET.tostring(root)
# Every check done is there, beside the error of the run.
suites = root.findall("testsuite")
assert [s.get("name") for s in suites] == [work + "/factors.json", "trevalo-trace --check"], ET.tostring(root)
assert len(suites[0].findall("testcase")) == 6 and suites[1].find("testcase/error") is not None, ET.tostring(root)
PY
xmllint --noout --schema "$xsd" "$work/piped.xml"

# A session's rows not in force are skipped cases, counted in their suite.
cat > "$work/session.json" <<'SHIP'
{"format": "trevalo-session", "version": 1, "history": [],
 "requirements": {"offset": {"min": 0.5, "max": 0.1}, "wobble": {"max": "nan"}, "capture_time": {"max": 30}}}
SHIP
"$tool" --check "$work/session.json" --junit "$work/skipped.xml" > "$work/out.txt"
xmllint --noout --schema "$xsd" "$work/skipped.xml"
/usr/bin/python3 - "$work" <<'PY'
import sys, xml.etree.ElementTree as ET
work = sys.argv[1]
suite = ET.parse(work + "/skipped.xml").getroot().find("testsuite")
cases = suite.findall("testcase")
skipped = [c.get("name") for c in cases if c.find("skipped") is not None]
assert skipped == ["0.5 <= offset <= 0.1 is not in force (min above max)",
                   "wobble <= nan is not in force (max is not a number)"], skipped
assert [suite.get(k) for k in ("tests", "failures", "errors", "skipped")] == ["3", "0", "0", "2"], suite.attrib
PY
grep -c '^SKIP ' "$work/out.txt" | grep -qx 2
tail -n 1 "$work/out.txt" | grep -qx '1 requirement checked in 1 file: 1 pass, 0 fail, 2 skipped (not in force)'
