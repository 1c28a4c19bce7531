#!/usr/bin/python3
"""Hostile Modbus clients against one orvex-zevord on its built-in virtual sensor.

Twelve clients for SECONDS send, at random: garbage, frames whose length lies, requests a byte
at a time, bursts of pipelined requests, reads and writes of every kind with unit ids 0, 1, 2 and
255, and hang up at random (some with a reset). Afterwards the service must still answer a read,
and end with status 0 on SIGTERM. Loopback only.
    bench/modbus_stress.py BUILD_DIR [SECONDS]
"""
import os
import random
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def frame(tid, unit, pdu, length=None):
    return struct.pack(">HHHB", tid & 0xFFFF, 0, len(pdu) + 1 if length is None else length, unit) + pdu


def random_pdu():
    f = random.choice([1, 2, 3, 4, 5, 6, 15, 16, 22, 23, 43, 99])
    if f in (1, 2, 3, 4):
        return bytes([f]) + struct.pack(">HH", random.choice([0, 1, 6, 14, 100, 114, 115, 65535]),
                                        random.choice([0, 1, 2, 15, 125, 126, 2000, 2001]))
    if f == 5:
        return bytes([f]) + struct.pack(">HH", random.choice([0, 1, 2]), random.choice([0, 0xFF00, 1]))
    if f == 6:
        return bytes([f]) + struct.pack(">HH", random.choice([0, 6, 7, 100, 114, 15]), random.randint(0, 2000))
    if f == 16:
        n = random.randint(0, 4)
        return bytes([f]) + struct.pack(">HHB", 6, n, random.choice([2 * n, 2 * n + 1, 0])) + os.urandom(2 * n)
    return bytes([f]) + os.urandom(random.randint(0, 20))


def client(port, until, counts):
    while time.time() < until:
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=3)
            for i in range(random.randint(1, 30)):
                mode = random.random()
                if mode < 0.1:
                    s.sendall(os.urandom(random.randint(1, 300)))
                elif mode < 0.2:
                    s.sendall(frame(i, random.choice([0, 1, 255, 2]), random_pdu(), random.randint(0, 300)))
                elif mode < 0.3:
                    for b in frame(i, 1, random_pdu()):
                        s.send(bytes([b]))
                        time.sleep(0.002)
                elif mode < 0.4:
                    s.sendall(b"".join(frame(i * 10 + j, 1, random_pdu()) for j in range(5)))
                else:
                    s.sendall(frame(i, random.choice([0, 1, 255, 2]), random_pdu()))
                counts["sent"] += 1
                if random.random() < 0.5:
                    try:
                        if not s.recv(300):
                            counts["closed by the service"] += 1
                            break
                    except socket.timeout:
                        pass
                if random.random() < 0.05:
                    break
            if random.random() < 0.3:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()
        except OSError:
            pass


def main():
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    port = free_port()
    log = tempfile.NamedTemporaryFile(prefix="modbus-stress-", suffix=".log", delete=False)
    service = subprocess.Popen([os.path.join(build, "serve/orvex-zevord"), "--simulate", "--modbus", str(port),
                                "--modbus-writable", "--modbus-max-clients", "8", "--modbus-idle-timeout", "2"],
                               stderr=log)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.1)
    counts = {"sent": 0, "closed by the service": 0}
    until = time.time() + seconds
    threads = [threading.Thread(target=client, args=(port, until, counts)) for _ in range(12)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    answer = b""
    for _ in range(5):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=3)
            s.sendall(frame(1, 1, bytes([4, 0, 12, 0, 2])))
            answer = s.recv(100)
            break
        except OSError:
            time.sleep(1)
    alive = service.poll() is None
    service.terminate()
    status = service.wait(10)
    lines = len(open(log.name).read().splitlines())
    print(f"{counts['sent']} requests, {counts['closed by the service']} connections closed by the service; "
          f"alive afterwards: {alive}; a read answered afterwards: {len(answer) == 13}; exit status {status}; "
          f"{lines} log lines ({log.name})")
    sys.exit(0 if alive and len(answer) == 13 and status == 0 else 1)


if __name__ == "__main__":
    main()
