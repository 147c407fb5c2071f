#!/usr/bin/env python3
"""The dashboard's live query on this month's reservations, through runQuery, on a data directory.

Starts `serve` on DATA (sets the demo admin's password first, as filter_pages.py does: run it on a
copy you may change), signs in, then sends the query the dashboard listens to (`day` within the
current UTC month, ordered by `day`) three times, printing the documents, the answer's size, the
time and the server's resident memory after each.

Usage: bench/localcloud/month_query.py --data DIR [--binary PATH] [--port P]
"""
import argparse
import calendar
import json
import os
import time
from datetime import datetime, timezone

from filter_pages import ROOT, call, serve_signed_in


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/localcloud/tovra-localcloud"))
    parser.add_argument("--data", required=True)
    parser.add_argument("--port", type=int, default=45882)
    args = parser.parse_args()
    server, token, uid = serve_signed_in(args.binary, args.data, args.port)
    try:
        now = datetime.now(timezone.utc)
        first = int(datetime(now.year, now.month, 1, tzinfo=timezone.utc).timestamp())
        last = first + calendar.monthrange(now.year, now.month)[1] * 86400 - 1
        day = {"fieldPath": "day"}
        query = {"structuredQuery": {
            "from": [{"collectionId": "reservations"}],
            "where": {"compositeFilter": {"op": "AND", "filters": [
                {"fieldFilter": {"field": day, "op": "GREATER_THAN_OR_EQUAL", "value": {"integerValue": str(first)}}},
                {"fieldFilter": {"field": day, "op": "LESS_THAN_OR_EQUAL", "value": {"integerValue": str(last)}}}]}},
            "orderBy": [{"field": day, "direction": "ASCENDING"}]}}
        print(f"load average: {os.getloadavg()[0]:.2f}")
        for _ in range(3):
            started = time.perf_counter()
            status, body = call(args.port, "POST",
                                f"/v1/projects/tovra-local/databases/(default)/documents/users/{uid}:runQuery",
                                query, token)
            elapsed = (time.perf_counter() - started) * 1000
            if status != 200:
                raise RuntimeError(f"runQuery: {status} {body[:200]!r}")
            with open(f"/proc/{server.pid}/status") as lines:
                rss = next(line.split()[1] for line in lines if line.startswith("VmRSS:"))
            documents = body.count(b'"document"')
            print(f"{documents} documents, {len(body) / 1e6:.1f} MB in {elapsed:.0f} ms; "
                  f"server resident memory {int(rss) / 1024:.0f} MiB")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
