#!/usr/bin/env python3
"""Desktop host benchmark, each measure next to a bare WebKitGTK page (empty_page.c) in the same
run: process start to first contentful paint, to the sign-in view ready for typing, to the shell
with a saved session, and the total PSS of the host and its WebKit processes.

Run under Xvfb from the repository root, after `make build`:
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" python3 bench/host/run_bench.py [--runs 5]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "desktop"))
from desktop_harness import DesktopHost, free_port, wait_until  # noqa: E402
from workspace_session_test import LocalCloud, click, type_into, wait_for  # noqa: E402

PAINT_SCRIPT = """const done = arguments[arguments.length - 1];
  const report = (e) => done(performance.timeOrigin + e.startTime);
  const seen = performance.getEntriesByName('first-contentful-paint')[0];
  if (seen) { report(seen); } else {
    new PerformanceObserver((list) => {
      const e = list.getEntriesByName('first-contentful-paint')[0]; if (e) report(e);
    }).observe({type: 'paint', buffered: true});
  }"""
# The workspace marks its start-up steps on the performance timeline (app/core/startupMarks.ts);
# answers the wall-clock time of a mark, waiting for it if it is not there yet.
MARK_SCRIPT = """const [name, done] = arguments;
  const look = () => {
    const mark = performance.getEntriesByName(name)[0];
    if (mark) done(performance.timeOrigin + mark.startTime); else setTimeout(look, 20);
  };
  look();"""
SETTLE_SECONDS = 3


def process_tree(root_pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(ppid, []).append(int(entry))
    tree, pending = [], [root_pid]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def total_pss_mib(root_pid):
    """Total PSS of the process tree; prints the share of each process."""
    total_kib = 0
    shares = []
    for pid in process_tree(root_pid):
        try:
            with open(f"/proc/{pid}/comm") as comm, open(f"/proc/{pid}/smaps_rollup") as rollup:
                name = comm.read().strip()
                for line in rollup:
                    if line.startswith("Pss:"):
                        total_kib += int(line.split()[1])
                        shares.append(f"{name} {int(line.split()[1]) / 1024:.0f}")
        except OSError:
            pass
    print("  PSS MiB: " + ", ".join(shares), flush=True)
    return total_kib / 1024


def build_empty_page(work):
    binary = os.path.join(work, "empty-page")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", os.path.join(os.path.dirname(__file__), "empty_page.c"), *flags,
                    "-o", binary], check=True)
    return binary


def measure_empty_page(binary):
    scratch = tempfile.mkdtemp(prefix="tovra-bench-empty-")
    # The host runs with its inspector server open (for WebDriver); so does the empty page.
    env = dict(os.environ, HOME=scratch, XDG_DATA_HOME=f"{scratch}/data",
               XDG_CACHE_HOME=f"{scratch}/cache", XDG_CONFIG_HOME=f"{scratch}/config",
               NO_AT_BRIDGE="1", WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{free_port()}")
    start_ms = time.time() * 1000
    process = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        if not line.startswith("first-contentful-paint"):
            raise RuntimeError(f"the empty page reported {line!r}")
        paint_ms = float(line.split()[1]) - start_ms
        time.sleep(SETTLE_SECONDS)
        return paint_ms, total_pss_mib(process.pid)
    finally:
        process.terminate()
        process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def measure_host(host_binary, cloud, saved_profile=None):
    """Signed out: (first paint, sign-in view ready, PSS). With a saved profile: shell ready."""
    app = DesktopHost(host_binary, ["--local-cloud", cloud.url])
    try:
        if saved_profile:
            shutil.copytree(saved_profile, app.root, dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns("host.log"))
        start_ms = time.time() * 1000
        app.start_process()
        wait_until(lambda: "[host] loaded app://localhost/" in app.log(), 60, "the entry document")
        if saved_profile:
            session = app.attach()
            return session.execute_async(MARK_SCRIPT, "tovra:shell-ready") - start_ms
        time.sleep(SETTLE_SECONDS)
        pss = total_pss_mib(app.host.pid)  # before WebDriver attaches
        session = app.attach()
        paint_ms = session.execute_async(PAINT_SCRIPT) - start_ms
        sign_in_ms = session.execute_async(MARK_SCRIPT, "tovra:sign-in-ready") - start_ms
        return paint_ms, sign_in_ms, pss
    finally:
        app.stop()
        shutil.rmtree(app.root, ignore_errors=True)


def saved_session_profile(host_binary, cloud):
    """A host profile that signed in through the form once; the caller removes the folder."""
    app = DesktopHost(host_binary, ["--local-cloud", cloud.url])
    try:
        app.start()
        wait_for(app.session, "input[name=email]", "the sign-in view")
        type_into(app.session, "input[name=email]", cloud.admin_email)
        type_into(app.session, "input[name=password]", cloud.admin_password)
        click(app.session, "button[type=submit]")
        wait_for(app.session, ".desktop-shell", "the shell after signing in")
        time.sleep(SETTLE_SECONDS)
    finally:
        app.stop()
    return app.root


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default=os.path.join(ROOT, "build", "host", "tovra-company"))
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tovra-bench-")
    empty, host, shell = [], [], []
    try:
        empty_binary = build_empty_page(work)
        with LocalCloud() as cloud:
            profile = saved_session_profile(options.host, cloud)
            try:
                for run in range(options.runs):
                    empty.append(measure_empty_page(empty_binary))
                    host.append(measure_host(options.host, cloud))
                    shell.append(measure_host(options.host, cloud, profile))
                    print(f"run {run + 1}: empty page {empty[-1][0]:.0f} ms {empty[-1][1]:.0f} MiB; host "
                          f"paint {host[-1][0]:.0f} ms, sign-in ready {host[-1][1]:.0f} ms, "
                          f"{host[-1][2]:.0f} MiB; shell with saved session {shell[-1]:.0f} ms",
                          flush=True)
            finally:
                shutil.rmtree(profile, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    empty_paint = statistics.median(sample[0] for sample in empty)
    empty_pss = statistics.median(sample[1] for sample in empty)
    rows = [
        ("process start to first contentful paint", statistics.median(s[0] for s in host), empty_paint, "ms"),
        ("process start to sign-in view ready for typing", statistics.median(s[1] for s in host),
         empty_paint, "ms"),
        ("process start to shell, saved session", statistics.median(shell), empty_paint, "ms"),
        ("total PSS (UI + web + network processes)", statistics.median(s[2] for s in host), empty_pss, "MiB"),
    ]
    print()
    print(f"load average at the end: {', '.join(f'{load:.1f}' for load in os.getloadavg())} "
          f"on {os.cpu_count()} cores")
    print(f"| measure (median of {options.runs}) | host | empty WebKitGTK page | ratio |")
    print("| --- | --- | --- | --- |")
    for name, value, floor, unit in rows:
        print(f"| {name} | {value:.0f} {unit} | {floor:.0f} {unit} | {value / floor:.2f} |")


if __name__ == "__main__":
    main()
