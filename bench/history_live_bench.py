#!/usr/bin/python3
"""What the history and the live page cost the service, on virtual sensors at the line's pace.
First the bare blocking client (orvex-bare-rate) alone: the rate the line allows. Then four
variants of the service side by side over one window, each on a virtual sensor of its own, so
whatever else the machine does then weighs on all of them alike:
  off   orvex-zevord --history off, no page;
  on    orvex-zevord --history FILE (SQLite) --http, with four live pages open (bare WebSocket
        clients of /live that read every push);
  hist and pages: the history alone and the pages alone, to tell which one a cost comes from.
Each service's polling rate comes from its reply counter (Modbus input registers 12-13, read at
the start and the end of the window only, so the reads cost nothing worth counting) and its
processor time from the scheduler's accounting of all its threads. The history file's growth
is taken over the same window, as whole pages (what the disk holds) and as bytes in use
(dbstat: smooth where pages come 4096 bytes at a time), each per hour and per day.
Prints "figure NAME VALUE" lines; bench/history_live_median.sh takes the medians of several runs.

  /usr/bin/python3 bench/history_live_bench.py --build build-rel [--seconds 60] [--pages 4]"""
import argparse
import os
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_bench import LiveClient, free_port  # noqa: E402

WARMUP = 2.0  # seconds left out after the service's first reply: its start-up conversation


def cpu_seconds(pid):
    """Processor seconds of all threads of `pid` (nanoseconds from /proc/.../schedstat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended between the listing and the read
    return total / 1e9


class Modbus:
    """Reads the service's reply counter over one kept Modbus TCP connection."""

    def __init__(self, port, timeout):
        until = time.monotonic() + timeout
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.monotonic() > until:
                    raise RuntimeError("the service did not listen")
                time.sleep(0.05)
        self.transaction = 0

    def sequence(self):
        self.transaction = (self.transaction + 1) & 0xFFFF
        self.s.sendall(struct.pack(">HHHBBHH", self.transaction, 0, 6, 1, 4, 12, 2))
        reply = b""
        while len(reply) < 13:
            chunk = self.s.recv(64)
            if not chunk:
                raise RuntimeError("the service closed the Modbus connection")
            reply += chunk
            if len(reply) >= 8 and reply[7] & 0x80:
                return 0  # an exception reply: nothing polled yet
        high, low = struct.unpack(">HH", reply[9:13])
        return high << 16 | low

    def first_reply(self, timeout):
        until = time.monotonic() + timeout
        while self.sequence() == 0:
            if time.monotonic() > until:
                raise RuntimeError("the service did not poll its sensor")
            time.sleep(0.05)


def store_size(path):
    """(pages x page size, bytes in use, rows) of the history file, read-only beside the writer
    (the file is in WAL mode, so this reader never holds the writer up)."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        pages = db.execute("pragma page_count").fetchone()[0]
        size = db.execute("pragma page_size").fetchone()[0]
        used = db.execute("select sum(pgsize - unused) from dbstat").fetchone()[0]
        rows = db.execute("select count(*) from history_seconds").fetchone()[0]
        return pages * size, used, rows
    finally:
        db.close()


class Service:
    """One variant of the service on a virtual sensor of its own: started, then measured over
    the same window as the others."""

    def __init__(self, args, device, history, pages):
        self.history, self.pages = history, pages
        self.mb_port = free_port()
        cmd = [args.service, "--port", device, "--history", history,
               "--modbus", f"127.0.0.1:{self.mb_port}"]
        if pages:
            self.http = free_port()
            cmd += ["--http", f"127.0.0.1:{self.http}", "--http-max-clients", str(pages + 1)]
        self.process = subprocess.Popen(cmd, stderr=subprocess.DEVNULL)
        self.clients = []

    def ready(self):
        self.modbus = Modbus(self.mb_port, 10)
        self.modbus.first_reply(20)
        self.clients = [LiveClient(self.http) for _ in range(self.pages)]
        for c in self.clients:
            c.start()

    def begin(self):
        self.keep = self.history != "off"
        self.size0 = store_size(self.history) if self.keep else None
        self.pushed0 = [c.messages for c in self.clients]
        self.seq0, self.t0, self.cpu0 = (self.modbus.sequence(), time.monotonic(),
                                         cpu_seconds(self.process.pid))

    def end(self):
        # A new connection for the last read: the service closes one idle longer than its
        # Modbus idle timeout (60 s by default), which a long window outlasts.
        self.modbus.s.close()
        self.modbus = Modbus(self.mb_port, 5)
        seq1, t1, cpu1 = self.modbus.sequence(), time.monotonic(), cpu_seconds(self.process.pid)
        size1 = store_size(self.history) if self.keep else None
        span = t1 - self.t0
        out = {"rate": (seq1 - self.seq0) / span, "cpu": (cpu1 - self.cpu0) / span}
        if self.clients:
            out["pushes"] = min(c.messages - n for c, n in zip(self.clients, self.pushed0)) / span
        if self.keep:
            hours = span / 3600
            out["file_bytes_per_hour"] = (size1[0] - self.size0[0]) / hours
            out["used_bytes_per_hour"] = (size1[1] - self.size0[1]) / hours
            out["rows_per_second"] = (size1[2] - self.size0[2]) / span
        return out

    def stop(self):
        for c in self.clients:
            c.running = False
            c.s.close()
        self.process.terminate()
        if self.process.wait(15) != 0:
            print(f"note: the service ended with {self.process.returncode}", file=sys.stderr)


def start_sim(program, tmp, name):
    sim = subprocess.Popen([program], stdout=subprocess.PIPE, text=True)
    device = os.path.join(tmp, name)
    os.symlink(sim.stdout.readline().strip(), device)
    return sim, device


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build-rel")
    ap.add_argument("--seconds", type=float, default=60.0)
    ap.add_argument("--pages", type=int, default=4)
    args = ap.parse_args()
    args.service = os.path.join(args.build, "serve", "orvex-zevord")
    sim_program = os.path.join(args.build, "sim", "orvex-sensor-sim")
    bare_program = os.path.join(args.build, "bench", "orvex-bare-rate")
    tmp = tempfile.mkdtemp(prefix="orvex-history-live-bench-")
    sims, services = [], {}
    try:
        sim, device = start_sim(sim_program, tmp, "bare")
        sims.append(sim)
        bare = dict(line.split() for line in subprocess.run(
            [bare_program, device, str(args.seconds)], check=True, capture_output=True,
            text=True).stdout.splitlines())
        bare_rate, bare_cpu = float(bare["bare_rate"]), float(bare["bare_cpu"])
        # The four variants side by side, each on a virtual sensor of its own, over one window:
        # whatever else the core is doing then weighs on all four alike.
        variants = {"off": ("off", 0), "on": ("history.sqlite", args.pages),
                    "hist": ("alone.sqlite", 0), "pages": ("off", args.pages)}
        for name, (history, pages) in variants.items():
            sim, device = start_sim(sim_program, tmp, name)
            sims.append(sim)
            target = history if history == "off" else os.path.join(tmp, history)
            services[name] = Service(args, device, target, pages)
        for s in services.values():
            s.ready()
        time.sleep(WARMUP)
        for s in services.values():
            s.begin()
        time.sleep(args.seconds)
        results = {name: s.end() for name, s in services.items()}
        off, on, hist, pages = (results[k] for k in ("off", "on", "hist", "pages"))
    finally:
        for s in services.values():
            s.stop()
        for sim in sims:
            sim.terminate()
            sim.wait(10)
    print(f"one virtual sensor each, paced line, one {args.seconds:.0f} s window; bare {bare_rate:.2f}/s "
          f"({100 * bare_cpu:.2f} % of a core); off {off['rate']:.2f}/s ({100 * off['cpu']:.2f} %);"
          f" history + {args.pages} pages {on['rate']:.2f}/s ({100 * on['cpu']:.2f} %)")
    figures = {
        "bare_rate_per_s": bare_rate,
        "bare_cpu_percent": 100 * bare_cpu,
        "off_rate_per_s": off["rate"],
        "off_cpu_percent": 100 * off["cpu"],
        "on_rate_per_s": on["rate"],
        "on_cpu_percent": 100 * on["cpu"],
        "off_rate_vs_bare": off["rate"] / bare_rate,
        "on_rate_vs_bare": on["rate"] / bare_rate,
        "on_cpu_vs_off": on["cpu"] / off["cpu"] if off["cpu"] > 0 else 0,
        "history_only_cpu_percent": 100 * hist["cpu"],
        "pages_only_cpu_percent": 100 * pages["cpu"],
        "history_only_cpu_vs_off": hist["cpu"] / off["cpu"] if off["cpu"] > 0 else 0,
        "pages_only_cpu_vs_off": pages["cpu"] / off["cpu"] if off["cpu"] > 0 else 0,
        "on_pushes_per_s_per_page_min": on.get("pushes", 0),
        "history_rows_per_s": on["rows_per_second"],
        "history_file_bytes_per_hour": on["file_bytes_per_hour"],
        "history_used_bytes_per_hour": on["used_bytes_per_hour"],
        "history_file_mb_per_day": on["file_bytes_per_hour"] * 24 / 1e6,
        "history_used_mb_per_day": on["used_bytes_per_hour"] * 24 / 1e6,
    }
    for name, value in figures.items():
        print(f"figure {name} {value:.4f}")


if __name__ == "__main__":
    main()
