#!/usr/bin/python3
"""The service's live page in a real browser: Debian's headless chromium through selenium.

Starts the virtual sensor (orvex-sensor-sim) behind a link, the service on it with the page on a
free loopback port, and checks what a person at the line sees: the measured value changing, the
chart filling, the control-chart panel, an event once the sensor goes silent, and the CSV
download equal to the rows of the service's SQLite history, read here with sqlite3. With --screenshots DIR it also saves the page at 1024x600,
1920x1080 and 1920x1080 dark into DIR (for the documentation, not in every run).

Run with /usr/bin/python3, where Debian's selenium is found."""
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
    ap.add_argument("--screenshots", metavar="DIR")
    args = ap.parse_args()
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.access(tool, os.X_OK):
            print(f"skipped: {tool} is not installed (scripts/setup.sh installs it)")
            return SKIP
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service as DriverService
    except ImportError:
        print("skipped: python3-selenium is not installed (run with /usr/bin/python3)")
        return SKIP

    tmp = tempfile.mkdtemp(prefix="orvex-web-")
    procs = []
    driver = None
    try:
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

        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--user-data-dir=" + os.path.join(tmp, "profile"), "--window-size=1920,1080"):
            options.add_argument(a)
        driver = webdriver.Chrome(service=DriverService("/usr/bin/chromedriver"), options=options)

        def viewport(width, height, dark=False):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
            driver.execute_script("window.dispatchEvent(new Event('resize'))")

        def text(element_id):
            return driver.execute_script(f"return document.getElementById('{element_id}').textContent")

        viewport(1920, 1080)
        driver.get(f"http://127.0.0.1:{port}/")

        # The measured value: a number (no dash) that changes as the object moves.
        first = wait_for("a measured value on the page", lambda: text("measured").isdigit() and text("measured"))
        wait_for("the measured value to change", lambda: text("measured").isdigit() and text("measured") != first)
        assert "in" in driver.find_element("id", "reading").get_attribute("class").split() or \
               "out" in driver.find_element("id", "reading").get_attribute("class").split()
        # The chart fills: its bands of time gain points.
        wait_for("the chart to fill", lambda: int(driver.find_element("id", "chart").get_attribute("data-points") or 0) >= 10)
        # Both RAM pages, read-only: the set point's row carries its unit.
        wait_for("the RAM pages", lambda: "set point" in text("page0") and "px" in text("page0"))

        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            # A minute of values, so the pictures show a chart rather than its first seconds.
            wait_for("a minute of values", lambda: int(driver.find_element(
                "id", "chart").get_attribute("data-points") or 0) >= 120, seconds=120)
            for width, height, dark, name in ((1024, 600, False, "web-1024x600.png"),
                                              (1920, 1080, False, "web-1920x1080.png"),
                                              (1920, 1080, True, "web-dark.png")):
                viewport(width, height, dark)
                # Drawn again for the new size (and the new theme's colours).
                wait_for("the chart at the new size", lambda: driver.execute_script(
                    "const c = document.querySelector('#chart canvas');"
                    "return c && c.width === document.getElementById('chart').clientWidth;"))
                wait_for("the theme", lambda: driver.execute_script(
                    "return matchMedia('(prefers-color-scheme: dark)').matches") == dark)
                driver.save_screenshot(os.path.join(args.screenshots, name))
            viewport(1920, 1080)

        # The control chart: a few minutes are needed for limits, so a run of seconds shows the
        # panel's reason (the service's own words) and the minute means stored so far.
        wait_for("the control chart's minutes", lambda: int(driver.find_element(
            "id", "spc-chart").get_attribute("data-minutes") or 0) >= 1, seconds=90)
        spc_state = driver.find_element("id", "spc").get_attribute("data-state")
        if spc_state == "reason":
            status, body, _ = get(port, f"/api/spc?from={int(time.time()) - 3600}&to={int(time.time()) + 1}")
            assert status == 200, (status, body)
            reason = json.loads(body)["reason"]
            assert reason and text("spc") == f"X̄ chart, Cp, Cpk: — ({reason})", (text("spc"), reason)
        else:
            assert spc_state == "limits" and "Cp" in text("spc"), text("spc")
        assert driver.find_element("css selector", "#spc-chart canvas")

        # The shift button: named for the service's current shift, and once pressed the range
        # (the CSV link among it) starts where that shift began.
        shift = state()["shift"]
        assert shift and shift["name"].startswith("Shift "), shift
        button = driver.find_element("id", "shift")
        wait_for("the shift on its button", lambda: text("shift") == shift["name"] and
                 button.get_attribute("title").startswith(shift["name"] + ": "))
        button.click()
        wait_for("the shift's range", lambda: "on" in button.get_attribute("class").split() and
                 f"/api/csv?from={shift['from']}&" in driver.find_element("id", "csv").get_attribute("href"))
        wait_for("the shift's statistics", lambda: text("spc").startswith(shift["name"] + " · ") or
                 driver.find_element("id", "spc").get_attribute("data-state") == "reason")
        driver.find_element("css selector", 'button[data-range="600"]').click()
        wait_for("the ten minutes again", lambda: "on" not in button.get_attribute("class").split())

        # The CSV download of a range is the store's rows of that range: read the service's
        # SQLite file directly (read-only) up to the newest second it has committed.
        def newest_stored():
            try:
                with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
                    return db.execute("SELECT MAX(second) FROM history_seconds").fetchone()[0]
            except sqlite3.Error:
                return None
        newest = wait_for("rows in the history file", newest_stored)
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
        href = driver.find_element("id", "csv").get_attribute("href")
        assert "/api/csv?from=" in href, href
        assert "off" not in driver.find_element("id", "csv").get_attribute("class").split()

        # The sensor goes silent (its process ends, as a cable pulled): the value is greyed as
        # stale with its age, and the event list says what happened.
        sim.send_signal(signal.SIGTERM)
        sim.wait(10)
        wait_for("the value to be marked stale",
                 lambda: "stale" in driver.find_element("id", "reading").get_attribute("class"))
        wait_for("the age of the last reply", lambda: text("freshness").startswith("stale, last reply"))
        wait_for("an event for the silent sensor",
                 lambda: any(k in (e.get_attribute("class") or "")
                             for e in driver.find_elements("css selector", "#events li")
                             for k in ("stale", "lost")))
        if args.screenshots:
            driver.save_screenshot(os.path.join(args.screenshots, "web-stale.png"))
        print("ok: value changes, chart fills, pages shown, control-chart panel, CSV equals the "
              "store's rows, stale value and event after silence")
        return 0
    finally:
        if driver:
            driver.quit()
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
