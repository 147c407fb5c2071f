#!/usr/bin/env python3
"""Pages of the reservations list (GET reservations/filter) on a filled data directory.

Starts `serve` on DATA (with the list index as the server keeps it), signs in as the demo admin
(its password is set first with `accounts set-password`, so run this on a copy you may change),
then times pages of 50 as the workspace asks for them: upcoming by pickup (the list's default:
today to a year ahead), all time by pickup, by reservation number descending, and with a search
text that many records hold, one that none hold and one too short for the full-text index.
Pages are spread over the whole result. The health endpoint's round trip is the baseline. Beside
the wall time, the server's own CPU time per request (from /proc) is printed: on a busy machine
it is the steadier figure.

Usage: bench/localcloud/filter_pages.py --data DIR [--binary PATH] [--requests N] [--port P]
                                        [--only TEXT]
(fill a directory with: tovra-localcloud seed demo --data DIR;
 build/localcloud/lc_bulk_reservations DIR 200000)
"""
import argparse
import base64
import http.client
import json
import os
import statistics
import subprocess
import time
import urllib.parse
from datetime import date, datetime, timezone

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ADMIN = "admin@tovra.local"
PASSWORD = "bench-password-0001"
WEB_API_KEY = "local-cloud-web-api-key-0000000000000000"


def call(port, method, path, body=None, token=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    connection.request(method, path, json.dumps(body) if body is not None else None, headers)
    answer = connection.getresponse()
    return answer.status, answer.read()


def wait_for(port, deadline_s=600):
    deadline = time.monotonic() + deadline_s
    while time.monotonic() < deadline:
        try:
            if call(port, "GET", "/__tovra/health")[0] == 200:
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("the server did not answer")


def timed(port, path, token):
    started = time.perf_counter()
    status, body = call(port, "GET", path, token=token)
    elapsed = (time.perf_counter() - started) * 1000
    if status != 200:
        raise RuntimeError(f"{path}: {status} {body[:200]!r}")
    return elapsed, json.loads(body) if body.startswith(b"{") else None


def serve_signed_in(binary, data, port):
    """Sets the demo admin's password on DATA, starts `serve` on it and signs in as that admin.
    Returns the server process, the ID token and the admin's uid; the caller stops the server."""
    subprocess.run([binary, "accounts", "set-password", "--email", ADMIN, "--data", data],
                   input=PASSWORD + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
    server = subprocess.Popen([binary, "serve", "--port", str(port), "--data", data],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(port)
        status, body = call(port, "POST",
                            f"/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key={WEB_API_KEY}",
                            {"email": ADMIN, "password": PASSWORD, "returnSecureToken": True})
        if status != 200:
            raise RuntimeError(f"sign-in: {status} {body[:200]!r}")
    except BaseException:
        server.terminate()
        server.wait()
        raise
    token = json.loads(body)["idToken"]
    claims = token.split(".")[1]
    uid = json.loads(base64.urlsafe_b64decode(claims + "=" * (-len(claims) % 4)))["user_id"]
    return server, token, uid


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def describe(times):
    ordered = sorted(times)
    p90 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))]
    return f"median {statistics.median(ordered):.1f} ms, p90 {p90:.1f} ms (n={len(ordered)})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/localcloud/tovra-localcloud"))
    parser.add_argument("--data", required=True)
    parser.add_argument("--requests", type=int, default=15)
    parser.add_argument("--port", type=int, default=45881)
    parser.add_argument("--only", default="", help="run only the cases whose label holds this text")
    args = parser.parse_args()

    started = time.perf_counter()
    server, token, uid = serve_signed_in(args.binary, args.data, args.port)
    try:
        print(f"start-up and sign-in: {(time.perf_counter() - started) * 1000:.0f} ms")

        today = date.today()
        start = int(datetime(today.year, today.month, today.day, tzinfo=timezone.utc).timestamp())
        upcoming = {"fromDate": start, "toDate": start + 366 * 86400 - 1}
        cases = [
            ("upcoming, by pickup", {**upcoming, "sort": "day", "sortOrder": "asc"}),
            ("all time, by pickup", {"sort": "day", "sortOrder": "asc"}),
            ("all time, by number, descending", {"sort": "readableId", "sortOrder": "desc"}),
            ("upcoming, search \"airport\"", {**upcoming, "sort": "day", "sortOrder": "asc", "search": "airport"}),
            ("all time, search with no match", {"sort": "day", "sortOrder": "asc", "search": "qqqzzzq"}),
            ("all time, two-letter search \"zz\"", {"sort": "day", "sortOrder": "asc", "search": "zz"}),
        ]
        baseline = [timed(args.port, "/__tovra/health", None)[0] for _ in range(args.requests)]
        print(f"baseline, health round trip: {describe(baseline)}")
        print(f"load average: {os.getloadavg()[0]:.2f}")
        for label, members in cases:
            if args.only not in label:
                continue
            query = {"user": uid, "resOwnerUid": uid, "pageSize": 50, **members}
            cpu_before = cpu_ms(server.pid)
            first_ms, first = timed(args.port, "/tovra-local/us-central1/api/reservations/filter?"
                                    + urllib.parse.urlencode({**query, "page": 1}), token)
            total = first["totalResults"] if first else 0
            last_page = max(1, -(-total // 50))
            times = [first_ms]
            for step in range(1, args.requests):
                page = 1 + (step * (last_page - 1)) // max(1, args.requests - 1)
                times.append(timed(args.port, "/tovra-local/us-central1/api/reservations/filter?"
                                   + urllib.parse.urlencode({**query, "page": page}), token)[0])
            cpu = (cpu_ms(server.pid) - cpu_before) / len(times)
            print(f"{label} ({total} matches): {describe(times)}; server CPU {cpu:.0f} ms a request")
        print(f"load average: {os.getloadavg()[0]:.2f}")
        with open(f"/proc/{server.pid}/status") as status:
            rss = next(line.split()[1] for line in status if line.startswith("VmRSS:"))
        print(f"server resident memory after the pages: {int(rss) / 1024:.1f} MiB")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
