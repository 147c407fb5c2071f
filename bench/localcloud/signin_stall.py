#!/usr/bin/env python3
"""How much sign-ins stall other clients of tovra-localcloud (run on demand).

Seeds a fresh data directory, starts `serve`, and measures the latency of `GET /__tovra/health`
twice in the same run: alone (the baseline), and while WORKERS threads sign in over and over
(each sign-in checks an Argon2id hash). Prints the median and 95th percentile of both, and the
load average, since the machine the figures come from is usually busy.

Usage: bench/localcloud/signin_stall.py [--binary PATH] [--samples N] [--workers N]
"""
import argparse
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def request(port, method, path, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    headers = {"Content-Type": "application/json"} if body is not None else {}
    connection.request(method, path, body=body, headers=headers)
    answer = connection.getresponse()
    answer.read()
    connection.close()
    return answer.status


def health_latencies(port, samples):
    latencies = []
    for _ in range(samples):
        started = time.perf_counter()
        assert request(port, "GET", "/__tovra/health") == 200
        latencies.append((time.perf_counter() - started) * 1000)
        time.sleep(0.01)
    return latencies


def describe(latencies):
    ordered = sorted(latencies)
    p95 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.95))]
    return f"median {statistics.median(ordered):.1f} ms, p95 {p95:.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/localcloud/tovra-localcloud"))
    parser.add_argument("--samples", type=int, default=100)
    parser.add_argument("--workers", type=int, default=4)
    options = parser.parse_args()
    data_dir = tempfile.mkdtemp(prefix="tovra-signin-bench-")
    try:
        seeded = subprocess.run([options.binary, "seed", "demo", "--data", data_dir],
                                capture_output=True, text=True, check=True)
        email, password = re.search(r"Sign in as (\S+) with password (\S+)", seeded.stdout).groups()
        server = subprocess.Popen([options.binary, "serve", "--port", "0", "--data", data_dir,
                                   "--static", data_dir], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True)
        port = None
        for line in server.stdout:
            match = re.search(r"serving http://127\.0\.0\.1:(\d+)/", line)
            if match:
                port = int(match.group(1))
                break
        threading.Thread(target=lambda: [None for _ in server.stdout], daemon=True).start()
        body = json.dumps({"email": email, "password": password, "returnSecureToken": True})
        path = "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench"
        baseline = health_latencies(port, options.samples)
        stop = threading.Event()
        sign_ins = [0]

        def sign_in_loop():
            while not stop.is_set():
                assert request(port, "POST", path, body) == 200
                sign_ins[0] += 1

        threads = [threading.Thread(target=sign_in_loop) for _ in range(options.workers)]
        for thread in threads:
            thread.start()
        time.sleep(0.5)
        loaded = health_latencies(port, options.samples)
        stop.set()
        for thread in threads:
            thread.join()
        server.terminate()
        server.wait()
        print(f"load average: {os.getloadavg()}")
        print(f"health alone:                          {describe(baseline)}")
        print(f"health beside {options.workers} sign-in loops ({sign_ins[0]} sign-ins): {describe(loaded)}")
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
