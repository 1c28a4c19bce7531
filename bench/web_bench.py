#!/usr/bin/python3
"""The live page's cost: how long the page takes to load in headless chromium (navigation start
to the load event, and to the first measured value on screen), and the service's processor time
per live client (16 WebSocket clients that read every push against none), on the virtual sensor
at the line's pace. Prints "figure NAME VALUE" lines.

  /usr/bin/python3 bench/web_bench.py --service build-release/serve/orvex-zevord \
      --sim build-release/sim/orvex-sensor-sim [--seconds 20]"""
import argparse
import base64
import os
import socket
import statistics
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class LiveClient(threading.Thread):
    """A bare WebSocket client of /live: reads every message, answers pings."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.s = socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET /live HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                        f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                        f"Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            self.buf += self.s.recv(4096)
        assert self.buf.startswith(b"HTTP/1.1 101"), self.buf[:40]
        self.buf = self.buf.split(b"\r\n\r\n", 1)[1]
        self.messages = 0
        self.running = True

    def need(self, n):
        while len(self.buf) < n:
            chunk = self.s.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk

    def run(self):
        try:
            while self.running:
                self.need(2)
                op, n, at = self.buf[0] & 15, self.buf[1] & 127, 2
                if n == 126:
                    self.need(4)
                    n, at = struct.unpack(">H", self.buf[2:4])[0], 4
                self.need(at + n)
                payload, self.buf = self.buf[at:at + n], self.buf[at + n:]
                if op == 9:
                    mask = os.urandom(4)
                    self.s.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask +
                                   bytes(c ^ mask[i % 4] for i, c in enumerate(payload)))
                elif op == 1:
                    self.messages += 1
        except (EOFError, OSError):
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--service", required=True)
    ap.add_argument("--sim", required=True)
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--clients", type=int, default=16)
    args = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="orvex-web-bench-")
    sim = subprocess.Popen([args.sim], stdout=subprocess.PIPE, text=True)
    device = os.path.join(tmp, "tty")
    os.symlink(sim.stdout.readline().strip(), device)
    port = free_port()
    service = subprocess.Popen([args.service, "--port", device, "--http", str(port),
                                "--http-max-clients", str(args.clients)],
                               stderr=subprocess.DEVNULL)
    try:
        until = time.monotonic() + 30
        while time.monotonic() < until:
            try:
                body = urllib.request.urlopen(f"http://127.0.0.1:{port}/api/state").read()
                if b'"value":{' in body:
                    break
            except OSError:
                pass
            time.sleep(0.1)
        time.sleep(2)  # past the start-up conversation

        def window():
            a = cpu_seconds(service.pid)
            time.sleep(args.seconds)
            return (cpu_seconds(service.pid) - a) / args.seconds

        idle = window()
        clients = [LiveClient(port) for _ in range(args.clients)]
        for c in clients:
            c.start()
        time.sleep(1)
        counted = [c.messages for c in clients]
        busy = window()
        rate = statistics.mean((c.messages - n) / args.seconds for c, n in zip(clients, counted))
        for c in clients:
            c.running = False
            c.s.close()
        print(f"figure service_cpu_no_clients_percent {100 * idle:.2f}")
        print(f"figure service_cpu_{args.clients}_clients_percent {100 * busy:.2f}")
        print(f"figure cpu_per_live_client_percent {100 * (busy - idle) / args.clients:.3f}")
        print(f"figure pushes_per_second_per_client {rate:.2f}")

        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service as DriverService
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--window-size=1024,600",
                  "--user-data-dir=" + os.path.join(tmp, "profile")):
            options.add_argument(a)
        driver = webdriver.Chrome(service=DriverService("/usr/bin/chromedriver"), options=options)
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        loads, firsts = [], []
        for _ in range(10):
            driver.get(f"http://127.0.0.1:{port}/")
            # From the navigation's start to a measured value on screen (the page's own clock;
            # selenium's polling adds a few ms).
            first = 0
            while not first:
                first = driver.execute_script(
                    "return /^[0-9]+$/.test(document.getElementById('measured').textContent)"
                    " ? performance.now() : 0")
            firsts.append(first)
            loads.append(driver.execute_script(
                "return performance.getEntriesByType('navigation')[0].loadEventEnd"))
        driver.quit()
        print(f"figure page_load_ms_median {statistics.median(loads):.1f}")
        print(f"figure page_first_value_ms_median {statistics.median(firsts):.1f}")
        sizes = 0
        for path in ("/", "/app.js", "/style.css", "/uPlot.iife.min.js", "/uPlot.min.css"):
            sizes += len(urllib.request.urlopen(f"http://127.0.0.1:{port}{path}").read())
        print(f"figure page_bytes {sizes}")
    finally:
        service.terminate()
        service.wait(10)
        sim.terminate()
        sim.wait(10)


if __name__ == "__main__":
    main()
