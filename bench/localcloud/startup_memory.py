#!/usr/bin/env python3
"""Start-up to first answer and idle memory of tovra-localcloud (run on demand).

Seeds a fresh data directory, then starts `serve` RUNS times and measures the time from the
spawn to the first 200 answer of the health endpoint (polled every millisecond over a fresh
connection), and the resident memory (VmRSS, VmHWM) after the server has been idle a moment.

Usage: bench/localcloud/startup_memory.py [--binary PATH] [--runs N] [--data DIR]
With --data, an existing data directory is measured as it stands (nothing is seeded or removed);
bench/localcloud/bulk_reservations.cpp fills one with many reservations.
"""
import argparse
import http.client
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def first_answer_ms(binary, data_dir, port):
    started = time.perf_counter()
    server = subprocess.Popen(
        [binary, "serve", "--port", str(port), "--data", data_dir, "--static", data_dir],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = started + 10
    while time.perf_counter() < deadline:
        try:
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
            connection.request("GET", "/__tovra/health")
            if connection.getresponse().status == 200:
                return server, (time.perf_counter() - started) * 1000
        except OSError:
            time.sleep(0.001)
    server.kill()
    raise RuntimeError("the server did not answer within 10 s")


def memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        text = status.read()
    return {key: int(re.search(rf"{key}:\s+(\d+) kB", text).group(1)) for key in ("VmRSS", "VmHWM")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/localcloud/tovra-localcloud"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--port", type=int, default=45871)
    parser.add_argument("--data", help="measure this existing data directory instead of a fresh demo")
    args = parser.parse_args()
    data_dir = args.data or tempfile.mkdtemp(prefix="tovra-bench-")
    try:
        if not args.data:
            subprocess.run([args.binary, "seed", "demo", "--data", data_dir], check=True,
                           stdout=subprocess.DEVNULL)
        timings = []
        memory = None
        for run in range(args.runs):
            server, elapsed = first_answer_ms(args.binary, data_dir, args.port)
            timings.append(elapsed)
            if run == args.runs - 1:
                time.sleep(2)
                memory = memory_kib(server.pid)
            server.terminate()
            server.wait()
        print(f"start-up to first answer over {args.runs} runs: median {statistics.median(timings):.1f} ms, "
              f"min {min(timings):.1f} ms, max {max(timings):.1f} ms")
        print(f"idle memory after start-up ({args.data or 'seeded demo data'}): RSS {memory['VmRSS'] / 1024:.1f} MiB, "
              f"peak {memory['VmHWM'] / 1024:.1f} MiB")
    finally:
        if not args.data:
            shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
