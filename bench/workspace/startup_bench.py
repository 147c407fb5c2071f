#!/usr/bin/env python3
"""Workspace start-up benchmark: the desktop host to the sign-in view, and sign-in to the shell,
each next to a floor measured in the same run (a bare WebKitGTK page; a bare sign-in request).

Run under Xvfb from the repository root, after `make build`:
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" python3 bench/workspace/startup_bench.py [--runs 5]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "desktop"))
sys.path.insert(0, os.path.join(ROOT, "bench", "host"))
from desktop_harness import DesktopHost, wait_until  # noqa: E402
from run_bench import PAINT_SCRIPT, build_empty_page, measure_empty_page  # noqa: E402
from workspace_session_test import LocalCloud  # noqa: E402

# Polls every animation frame from the moment the script runs; answers the wall-clock time the
# selector first matched. WebDriver only attaches after the first document has rendered, so the
# sign-in view is timed on a reload of the entry document, whose own navigation start is known.
FIRST_SEEN_SCRIPT = """const done = arguments[arguments.length - 1];
  const look = () => document.querySelector(arguments[0])
    ? done(performance.timeOrigin + performance.now()) : requestAnimationFrame(look);
  look();"""

SIGN_IN_SCRIPT = """const [email, password, done] = arguments;
  const fill = (name, value) => {
    const input = document.querySelector(`input[name=${name}]`);
    input.value = value;
    input.dispatchEvent(new Event('input', {bubbles: true}));
  };
  fill('email', email);
  fill('password', password);
  requestAnimationFrame(() => {
    const started = performance.now();
    document.querySelector('button[type=submit]').click();
    const look = () => document.querySelector('.desktop-shell')
      ? done(performance.now() - started) : requestAnimationFrame(look);
    look();
  });"""


def measure_host(host_binary, cloud):
    app = DesktopHost(host_binary, ["--local-cloud", cloud.url])
    try:
        start_ms = time.time() * 1000
        app.start()
        session = app.session
        first_paint_ms = session.execute_async(PAINT_SCRIPT) - start_ms
        navigation_ms = session.execute("return performance.timeOrigin") - start_ms
        wait_until(lambda: session.execute("return !!document.querySelector('input[name=email]')"),
                   60, "the sign-in view")
        # The same document again, now with the processes warm: navigation start to sign-in view.
        session.execute("window.__benchOldDocument = true; location.reload(); return true;")
        wait_until(lambda: session.execute("return !window.__benchOldDocument"), 60,
                   "the reloaded entry document")
        seen = session.execute_async(FIRST_SEEN_SCRIPT, "input[name=email]")
        entry_to_sign_in_ms = seen - session.execute("return performance.timeOrigin")
        sign_in_ms = session.execute_async(SIGN_IN_SCRIPT, cloud.admin_email, cloud.admin_password)
        return {"first paint": first_paint_ms, "navigation start": navigation_ms,
                "entry to sign-in view": entry_to_sign_in_ms,
                "start to sign-in view": navigation_ms + entry_to_sign_in_ms,
                "sign-in to shell": sign_in_ms}
    finally:
        app.stop()
        shutil.rmtree(app.root, ignore_errors=True)


def bare_sign_in_ms(cloud):
    started = time.perf_counter()
    cloud.sign_in_as_admin()
    return (time.perf_counter() - started) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default=os.path.join(ROOT, "build", "host", "tovra-company"))
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tovra-bench-")
    host_runs, empty_paints, bare_sign_ins = [], [], []
    try:
        empty_binary = build_empty_page(work)
        with LocalCloud() as cloud:
            for run in range(options.runs):
                empty_paints.append(measure_empty_page(empty_binary)[0])
                host_runs.append(measure_host(options.host, cloud))
                bare_sign_ins.append(bare_sign_in_ms(cloud))
                print(f"run {run + 1}: empty page {empty_paints[-1]:.0f} ms, bare sign-in "
                      f"{bare_sign_ins[-1]:.0f} ms, host "
                      + ", ".join(f"{name} {value:.0f} ms" for name, value in host_runs[-1].items()),
                      flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def host_median(name):
        return statistics.median(run[name] for run in host_runs)

    empty_paint = statistics.median(empty_paints)
    bare_sign_in = statistics.median(bare_sign_ins)
    print()
    print(f"load average at the end: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"| measure (median of {options.runs}) | workspace | floor in the same run | ratio |")
    print("| --- | --- | --- | --- |")
    for name, floor, floor_name in [
        ("first paint", empty_paint, "empty page, process start to first paint"),
        ("start to sign-in view", empty_paint, "empty page, process start to first paint"),
        ("sign-in to shell", bare_sign_in, "bare sign-in request (REST)"),
    ]:
        value = host_median(name)
        print(f"| {name} | {value:.0f} ms | {floor:.0f} ms ({floor_name}) | {value / floor:.2f} |")
    print(f"| (parts) process start to navigation start | {host_median('navigation start'):.0f} ms | | |")
    print(f"| (parts) navigation start to sign-in view, warm | {host_median('entry to sign-in view'):.0f} ms | | |")


if __name__ == "__main__":
    main()
