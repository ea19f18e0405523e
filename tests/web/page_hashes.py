#!/usr/bin/env python3
"""The web page (examples/web) in headless Chromium, driven through chromedriver's WebDriver
protocol: it opens with the default ship, and for each golden ship of `trevalo-trace --hash`,
loaded through the page's file input as a ship file, it shows the hash this build prints and
the settled figures `trevalo-trace --summary --ship FILE` prints. A file that is not a ship
is refused with a message and leaves the ship shown.

  page_hashes.py TREVALO_TRACE INDEX_HTML CHROMEDRIVER CHROMIUM [SCREENSHOT_PNG]

Fails, naming what is missing, without chromedriver or Chromium. Waits are bounded only to tell a hang
(60 s; the page is ready in well under a second)."""

import base64
import csv
import io
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HANG_SECONDS = 60


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    """A WebDriver session on a chromedriver at `port`."""

    def __init__(self, port, chromium):
        self.base = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + HANG_SECONDS
        while True:
            try:
                self.call("GET", "/status")
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        options = {"binary": chromium,
                   "args": ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1000,900",
                            "--hide-scrollbars"]}
        session = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": options}}})
        self.session = f"/session/{session['sessionId']}"

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=HANG_SECONDS) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path}: {e.read().decode(errors='replace')}") from None

    def run(self, script, *args):
        return self.call("POST", self.session + "/execute/sync", {"script": script, "args": list(args)})

    def text(self, element_id):
        return self.run("return document.getElementById(arguments[0]).textContent;", element_id)

    def wait_for(self, what, script, *args):
        deadline = time.monotonic() + HANG_SECONDS
        while not self.run(script, *args):
            if time.monotonic() > deadline:
                raise RuntimeError(f"the page never showed {what}")
            time.sleep(0.05)

    def choose_file(self, path):
        found = self.call("POST", self.session + "/element", {"using": "css selector", "value": "#shipFile"})
        element = next(iter(found.values()))
        self.call("POST", f"{self.session}/element/{element}/value", {"text": path})

    def quit(self):
        self.call("DELETE", self.session)


def ship_file(folder, name, options, odd=False):
    """A ship file of the figures in `options` ("--maxspeed 9870 --baseorbit 5000 ..."); an
    `odd` one is named in more than ASCII and begins with a UTF-8 byte order mark."""
    words = options.split()
    figures = {words[i][2:]: float(words[i + 1]) for i in range(0, len(words), 2)}
    path = os.path.join(folder, name + ("-船ü" if odd else "") + ".trevalo")
    with open(path, "w", encoding="utf-8-sig" if odd else "utf-8") as f:
        json.dump({"format": "trevalo-ship", "version": 1, "figures": figures}, f)
    return path


def main():
    tool, page, chromedriver, chromium = sys.argv[1:5]
    screenshot = sys.argv[5] if len(sys.argv) > 5 else None
    for name, program in (("chromedriver", chromedriver), ("chromium", chromium)):
        if not os.access(program, os.X_OK):
            print(f"FAIL: no {name} found (Debian's chromium-driver and chromium; scripts/install-deps installs them)")
            return 1
    if not os.path.isfile(page):
        print(f"no {page}: run scripts/wasm")
        return 1
    golden = list(csv.DictReader(io.StringIO(subprocess.run(
        [tool, "--hash"], check=True, capture_output=True, text=True).stdout)))
    failed = False
    port = free_port()
    with tempfile.TemporaryDirectory() as folder:
        driver_process = subprocess.Popen([chromedriver, f"--port={port}"], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        driver = None
        try:
            driver = Driver(port, chromium)
            driver.call("POST", driver.session + "/url", {"url": "file://" + os.path.abspath(page)})
            ready = "return document.body.dataset.state === 'ready' && " \
                    "document.getElementById('shipName').textContent === arguments[0];"
            driver.wait_for("the default ship", ready, "default ship")
            defaults = next(row for row in golden if row["ship"] == "defaults")
            shown = driver.text("hash")
            if shown != defaults["fnv1a64"]:
                print(f"FAIL the default ship: the page shows hash {shown!r}, not {defaults['fnv1a64']}")
                failed = True
            else:
                print(f"ok   the default ship: hash {shown}")
            for i, row in enumerate(golden):
                path = ship_file(folder, row["ship"], row["options"], odd=i % 2 == 1)
                driver.choose_file(path)
                driver.wait_for(f"ship {row['ship']}", ready, os.path.basename(path))
                shown = driver.text("hash")
                summary = next(csv.DictReader(io.StringIO(subprocess.run(
                    [tool, "--summary", "--ship", path], check=True, capture_output=True, text=True).stdout)))
                summary["settled"] = "yes" if summary["settled"] == "1" else "no"
                # The page names the ship's figures as the dialog does, and does not show
                # `inside`; any other column missing from the page counts as differing.
                on_page = {"maxspeed": "MaxSpeed", "baseorbit": "BaseOrbit", "mass": "Mass", "agility": "Agility",
                           "delta": "Delta"}
                wrong = [name for name in summary if name != "inside" and driver.run(
                    "const e = document.getElementById('figure-' + arguments[0]);"
                    "return e ? e.textContent : null;", on_page.get(name, name)) != summary[name]]
                if shown != row["fnv1a64"] or wrong:
                    print(f"FAIL ship {row['ship']}: hash {shown!r} (trevalo-trace --hash: {row['fnv1a64']});"
                          f" figures that differ from trevalo-trace --summary: {', '.join(wrong) or 'none'}")
                    failed = True
                else:
                    print(f"ok   ship {row['ship']}: hash {shown} and the settled figures as trevalo-trace's")
            # Files the tool refuses: a message, and the ship shown stays. The bytes reach the
            # library as they are (a name of ill-formed UTF-8 is refused, not mended).
            refused = {
                "not-a-ship.trevalo": b'{"format": "something else"}',
                "bad-utf8.trevalo": b'{"format": "trevalo-ship", "version": 1, "name": "\xff"}',
                "cut-short.trevalo": b'{"format": "trevalo-ship", "version": 1, "figures": {"mass": 1',
                "twice.trevalo": b'{"format": "trevalo-ship", "version": 1, "figures": {"mass": 1, "mass": 2}}',
                "overflow.trevalo": b'{"format": "trevalo-ship", "version": 1, "figures": {"maxspeed": 1e400}}',
                "deep.trevalo": b"[" * 100000,
                "utf16.trevalo": '{"format": "trevalo-ship", "version": 1}'.encode("utf-16"),
            }
            for name, body in refused.items():
                bad = os.path.join(folder, name)
                with open(bad, "wb") as f:
                    f.write(body)
                if subprocess.run([tool, "--summary", "--ship", bad], capture_output=True).returncode != 2:
                    print(f"FAIL {name}: trevalo-trace takes it, so it is no case of a refused file")
                    failed = True
                    continue
                driver.run("document.getElementById('defaultShip').click();")
                driver.wait_for("the default ship again", ready, "default ship")
                before = driver.text("hash")
                driver.choose_file(bad)
                driver.wait_for(f"a message for {name}",
                                "return document.getElementById('message').textContent !== '';")
                if driver.text("hash") != before or driver.text("shipName") == name:
                    print(f"FAIL {name}: the page took a file trevalo-trace refuses")
                    failed = True
                else:
                    print(f"ok   {name} refused: {driver.text('message')!r}")
            if screenshot:
                driver.run("document.getElementById('defaultShip').click();")
                driver.wait_for("the default ship again", ready, "default ship")
                # Frames are drawn as the browser paints: wait for a long track, not a time.
                driver.wait_for("a flight of 2000 frames",
                                "return Number(document.getElementById('frame').textContent) >= 2000;")
                with open(screenshot, "wb") as f:
                    f.write(base64.b64decode(driver.call("GET", driver.session + "/screenshot")))
                print(f"screenshot in {screenshot}")
        finally:
            if driver:
                driver.quit()
            driver_process.terminate()
            driver_process.wait()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
