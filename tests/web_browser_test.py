#!/usr/bin/python3
"""The service's live page in a real browser: headless Chromium (selenium) or Firefox ESR
(WebDriver BiDi), chosen with --browser; the checks are the same for both.

Starts the virtual sensor (orvex-sensor-sim) behind a link, the service on it with the page on a
free loopback port, and checks what a person at the line sees: the measured value changing, the
chart filling, the control-chart panel, an event once the sensor goes silent, and the CSV
download equal to the rows of the service's SQLite history, read here with sqlite3. With
--screenshots DIR it also saves the page at 1024x600, 1920x1080 and 1920x1080 dark into DIR (for
the documentation, not in every run; Firefox's pictures are named web-firefox-*.png).

Run with /usr/bin/python3, where Debian's selenium and websocket-client are found."""
import argparse
import json
import math
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import browsers  # noqa: E402

SKIP = 77  # ctest's SKIP_RETURN_CODE


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, condition, seconds=30.0):
    """Polls `condition` until it gives something true; fails the test with `what` otherwise."""
    until = time.monotonic() + seconds
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() > until:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def get(port, path):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=10) as r:
            return r.status, r.read(), r.headers
    except urllib.error.HTTPError as e:
        return e.code, e.read(), e.headers


def csv_of(rows):
    """The CSV the service gives for `rows` of history_seconds, formatted as its C code does."""
    lines = ["time,second,count,min_px,max_px,mean_px,stddev_px,in_tolerance,set_point_px,"
             "tolerance_px,connected\r\n"]
    for second, count, mn, mx, mean, sum_squares, in_tol, sp, tol, connected in rows:
        sd = 0.0
        if count > 1:
            var = (sum_squares - count * mean * mean) / (count - 1)
            sd = math.sqrt(var) if var > 0 else 0.0
        when = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(second))
        lines.append("%s,%d,%d,%u,%u,%.3f,%.3f,%d,%u,%u,%d\r\n" % (
            when, second, count, mn, mx, mean, sd, in_tol, sp, tol, 1 if connected else 0))
    return "".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--service", required=True)
    ap.add_argument("--sim", required=True)
    ap.add_argument("--browser", choices=browsers.BROWSERS, default="chromium")
    ap.add_argument("--screenshots", metavar="DIR")
    args = ap.parse_args()

    tmp = tempfile.mkdtemp(prefix="orvex-web-")
    procs = []
    browser = None
    try:
        try:
            browser = browsers.launch(args.browser, tmp)
        except browsers.Unavailable as e:
            print(f"skipped: {e}")
            return SKIP
        sim = subprocess.Popen([args.sim], stdout=subprocess.PIPE, text=True)
        procs.append(sim)
        pty = sim.stdout.readline().strip()
        device = os.path.join(tmp, "ttyORVEX")
        os.symlink(pty, device)
        port = free_port()
        log = open(os.path.join(tmp, "service.log"), "w")
        store = os.path.join(tmp, "history.sqlite")
        service = subprocess.Popen([args.service, "--port", device, "--http", str(port),
                                    "--history", store], stderr=log, stdout=log)
        procs.append(service)

        def state():
            try:
                status, body, _ = get(port, "/api/state")
                return json.loads(body) if status == 200 else None
            except OSError:
                return None
        wait_for("the service to poll the sensor",
                 lambda: (state() or {}).get("value") is not None)

        def stored(seconds):
            """The newest second the service has committed once it holds `seconds` of them."""
            try:
                with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
                    count, newest = db.execute(
                        "SELECT COUNT(*), MAX(second) FROM history_seconds").fetchone()
                    return newest if count >= seconds else None
            except sqlite3.Error:
                return None

        def text(element_id):
            return browser.js(f"return document.getElementById('{element_id}').textContent")

        def attribute(element_id, name):
            return browser.js(f"return document.getElementById('{element_id}').getAttribute('{name}')")

        def classes(element_id):
            return (attribute(element_id, "class") or "").split()

        browser.viewport(1920, 1080)
        browser.open(f"http://127.0.0.1:{port}/")

        # The measured value: a number (no dash) that changes as the object moves.
        first = wait_for("a measured value on the page", lambda: text("measured").isdigit() and text("measured"))
        wait_for("the measured value to change", lambda: text("measured").isdigit() and text("measured") != first)
        assert "in" in classes("reading") or "out" in classes("reading"), classes("reading")
        # The chart fills: its bands of time gain points.
        wait_for("the chart to fill", lambda: int(attribute("chart", "data-points") or 0) >= 10)
        # Both RAM pages, read-only: the set point's row carries its unit.
        wait_for("the RAM pages", lambda: "set point" in text("page0") and "px" in text("page0"))

        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            prefix = "web-" if args.browser == "chromium" else f"web-{args.browser}-"
            # A minute of values, so the pictures show a chart rather than its first seconds.
            wait_for("a minute of values", lambda: stored(60), seconds=120)
            for width, height, dark, name in ((1024, 600, False, "1024x600.png"),
                                              (1920, 1080, False, "1920x1080.png"),
                                              (1920, 1080, True, "dark.png")):
                browser.viewport(width, height, dark)
                # Drawn again for the new size (and the new theme's colours).
                wait_for("the chart at the new size", lambda: browser.js(
                    "const c = document.querySelector('#chart canvas');"
                    "return c !== null && c.width === document.getElementById('chart').clientWidth;"))
                wait_for("the theme", lambda: browser.js(
                    "return matchMedia('(prefers-color-scheme: dark)').matches") == dark)
                wait_for("the chart's values", lambda: int(attribute("chart", "data-points") or 0) >= 10)
                browser.screenshot(os.path.join(args.screenshots, prefix + name))
            browser.viewport(1920, 1080)

        # The control chart: a few minutes are needed for limits, so a run of seconds shows the
        # panel's reason (the service's own words) and the minute means stored so far.
        wait_for("the control chart's minutes",
                 lambda: int(attribute("spc-chart", "data-minutes") or 0) >= 1, seconds=90)
        spc_state = attribute("spc", "data-state")
        if spc_state == "reason":
            status, body, _ = get(port, f"/api/spc?from={int(time.time()) - 3600}&to={int(time.time()) + 1}")
            assert status == 200, (status, body)
            reason = json.loads(body)["reason"]
            assert reason and text("spc") == f"X̄ chart, Cp, Cpk: — ({reason})", (text("spc"), reason)
        else:
            assert spc_state == "limits" and "Cp" in text("spc"), text("spc")
        assert browser.js("return document.querySelector('#spc-chart canvas') !== null")

        # The shift button: named for the service's current shift, and once pressed the range
        # (the CSV link among it) starts where that shift began.
        shift = state()["shift"]
        assert shift and shift["name"].startswith("Shift "), shift
        classes = lambda element_id: (attribute(element_id, "class") or "").split()
        wait_for("the shift on its button", lambda: text("shift") == shift["name"] and
                 (attribute("shift", "title") or "").startswith(shift["name"] + ": "))
        browser.js("document.getElementById('shift').click(); return true")
        wait_for("the shift's range", lambda: "on" in classes("shift") and
                 f"api/csv?from={shift['from']}&" in attribute("csv", "href"))
        wait_for("the shift's statistics", lambda: text("spc").startswith(shift["name"] + " · ") or
                 attribute("spc", "data-state") == "reason")
        browser.js("document.querySelector('button[data-range=\"600\"]').click(); return true")
        wait_for("the ten minutes again", lambda: "on" not in classes("shift"))

        # The CSV download of a range is the store's rows of that range: read the service's
        # SQLite file directly (read-only) up to the newest second it has committed.
        newest = wait_for("two seconds in the history file", lambda: stored(2))
        frm, to = newest - 3600, newest + 1
        with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
            assert db.execute("SELECT COUNT(DISTINCT sensor) FROM history_seconds").fetchone()[0] == 1
            rows = db.execute(
                "SELECT second, count, min, max, mean, sum_squares, in_tolerance, set_point,"
                " tolerance, connected FROM history_seconds WHERE second >= ? AND second < ?"
                " ORDER BY second", (frm, to)).fetchall()
        assert len(rows) >= 2, rows
        status, body, headers = get(port, f"/api/csv?from={frm}&to={to}")
        assert status == 200, status
        assert headers.get("Content-Disposition", "").startswith("attachment"), headers
        assert body.decode() == csv_of(rows), (body[:400], csv_of(rows)[:400])
        # The page's CSV link, as this browser resolves it, reaches the same download.
        link = browser.js(
            "const a = document.getElementById('csv');"
            "return fetch(a.href, { cache: 'no-store' }).then(async (r) => ({ href: a.href,"
            " status: r.status, disposition: r.headers.get('Content-Disposition'),"
            " head: (await r.text()).split('\\r\\n')[0], download: a.hasAttribute('download') }));")
        assert link["href"].startswith(f"http://127.0.0.1:{port}/api/csv?from="), link
        assert link["status"] == 200 and link["download"], link
        assert (link["disposition"] or "").startswith("attachment"), link
        assert link["head"] == csv_of([]).strip(), link
        assert "off" not in classes("csv"), classes("csv")

        # The sensor goes silent (its process ends, as a cable pulled): the value is greyed as
        # stale with its age, and the event list says what happened.
        sim.send_signal(signal.SIGTERM)
        sim.wait(10)
        wait_for("the value to be marked stale", lambda: "stale" in classes("reading"))
        wait_for("the age of the last reply", lambda: text("freshness").startswith("stale, last reply"))
        wait_for("an event for the silent sensor", lambda: browser.js(
            "return document.querySelector('#events li.stale, #events li.lost') !== null"))
        if args.screenshots:
            browser.screenshot(os.path.join(args.screenshots, prefix + "stale.png"))
        print(f"ok ({args.browser}): value changes, chart fills, pages shown, control-chart panel, "
              "CSV equals the store's rows and the page's link reaches it, stale value and event "
              "after silence")
        return 0
    finally:
        if browser:
            browser.quit()
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(tmp, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
