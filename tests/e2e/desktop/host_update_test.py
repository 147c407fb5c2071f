#!/usr/bin/env python3
"""The update channel end to end: a loopback feed, a signed test installer, the restart.

The feed is served by Python's http.server on 127.0.0.1; the installer is signed at test time
with the test-only key under tests/fixtures/, which the local-profile host trusts.
"""

import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import DesktopHost, free_port, host_argument, run_cases, wait_until  # noqa: E402

HOST = host_argument(sys.argv)
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures")
TEST_KEY = os.path.join(FIXTURES, "update-test.key")

feed = tempfile.mkdtemp(prefix="tovra-feed-")
marker = os.path.join(feed, "installer-ran")
port = free_port()
base_url = f"http://127.0.0.1:{port}"


def write_release(name, tamper, signed_version="0.1.13"):
    """Writes a signed installer and its manifest; tamper alters the installer after signing.

    The trusted comment names the file and signed_version, as `make release` writes it."""
    installer = os.path.join(feed, f"{name}.run")
    with open(installer, "w") as script:
        # Large enough for several progress chunks.
        script.write("#!/bin/sh\n# " + "padding " * 20000 + "\n")
        script.write(f'printf "%s\\n" "$*" > "{marker}"\n')
    os.chmod(installer, 0o755)
    subprocess.run(["minisign", "-S", "-s", TEST_KEY, "-m", installer,
                    "-t", f"timestamp:1765800000 file:{name}.run version:{signed_version}"],
                   check=True, capture_output=True)
    if tamper:
        with open(installer, "a") as script:
            script.write(f'echo tampered > "{marker}"\n')
    with open(installer + ".minisig", "rb") as signature:
        encoded = base64.b64encode(signature.read()).decode()
    manifest = {"version": "0.1.13", "notes": f"Release {name}", "pub_date": "2026-12-01T10:00:00Z",
                "platforms": {"linux-x86_64": {"url": f"{base_url}/{name}.run", "signature": encoded},
                              "windows-x86_64": {"url": f"{base_url}/setup.exe", "signature": "x"}}}
    with open(os.path.join(feed, "latest.json"), "w") as out:
        json.dump(manifest, out)
    return os.path.getsize(installer)


def install(session):
    """Checks, then downloads and installs on a channel; returns the offer, events and outcome."""
    return session.execute_async("""const done = arguments[arguments.length - 1];
        const host = window.__TOVRA_HOST__;
        const events = [];
        const channel = host.channel((event) => events.push(event));
        host.invoke('update_check', {headers: {'X-Tovra-Test': 'yes'}}).then((offer) =>
          host.invoke('update_download_and_install', {handle: offer.handle, channel: channel.id})
            .then(() => done({offer, events, ok: true}),
                  (error) => done({offer, events, ok: false, error: error.message})),
          (error) => done({ok: false, error: 'check: ' + error.message}));""")


def updates_folder():
    folder = os.path.join(app.env["XDG_CACHE_HOME"], "com.quorvan.company.desktop", "updates")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def test_a_manifest_for_the_running_version_offers_nothing():
    write_release("same", tamper=False)
    with open(os.path.join(feed, "latest.json")) as text:
        manifest = json.load(text)
    manifest["version"] = "0.1.12"
    with open(os.path.join(feed, "latest.json"), "w") as out:
        json.dump(manifest, out)
    assert app.session.invoke("update_check") == {"ok": True, "result": None}


def test_a_tampered_installer_is_refused_and_nothing_runs():
    write_release("tampered", tamper=True)
    outcome = install(app.session)
    assert outcome["ok"] is False, outcome
    assert outcome["error"] == ("The update was refused: The update's signature does not match the "
                                "downloaded file; it was not installed."), outcome
    assert not os.path.exists(marker), "the tampered installer ran"
    assert updates_folder() == [], updates_folder()


def test_a_genuine_installer_offered_under_another_version_is_refused():
    # Signed for 0.1.11, offered by the manifest as 0.1.13: a replay of an older release.
    write_release("replayed", tamper=False, signed_version="0.1.11")
    outcome = install(app.session)
    assert outcome["ok"] is False, outcome
    assert outcome["error"] == ("The update was refused: The update's signature is for version "
                                "0.1.11, not for the offered 0.1.13; it was not installed."), outcome
    assert not os.path.exists(marker), "the replayed installer ran"
    assert updates_folder() == [], updates_folder()


def test_a_signed_update_is_downloaded_verified_installed_and_restarts_the_host():
    size = write_release("good", tamper=False)
    outcome = install(app.session)
    assert outcome["ok"] is True, outcome
    offer = outcome["offer"]
    assert {k: offer[k] for k in ("version", "currentVersion", "date", "body")} == {
        "version": "0.1.13", "currentVersion": "0.1.12", "date": "2026-12-01T10:00:00Z",
        "body": "Release good"}, offer
    events = outcome["events"]
    assert events[0] == {"event": "Started", "data": {"contentLength": size}}, events[0]
    chunks = [e["data"]["chunkLength"] for e in events[1:] if e["event"] == "Progress"]
    assert len(chunks) == len(events) - 1 and len(chunks) > 1, events
    assert sum(chunks) == size, (sum(chunks), size)
    with open(marker) as ran:
        assert ran.read() == "--passive\n"
    assert updates_folder() == [], updates_folder()
    assert app.session.invoke("update_release", {"handle": offer["handle"]}) == {"ok": True, "result": None}

    pid = app.host.pid
    app.session.execute("window.__TOVRA_HOST__.invoke('restart'); return true;")
    wait_until(lambda: len(re.findall(rf"started \(pid {pid}\b", app.log())) == 2, 60,
               "the host to re-execute itself")
    session = app.attach()
    assert app.host.poll() is None
    assert session.execute("return window.__TOVRA_HOST__.version") == "0.1.12"


class FeedHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                         functools.partial(FeedHandler, directory=feed))
threading.Thread(target=server.serve_forever, daemon=True).start()
app = DesktopHost(HOST, ["--update-endpoint", f"{base_url}/latest.json"])
try:
    with app:
        status = run_cases([
            test_a_manifest_for_the_running_version_offers_nothing,
            test_a_tampered_installer_is_refused_and_nothing_runs,
            test_a_genuine_installer_offered_under_another_version_is_refused,
            test_a_signed_update_is_downloaded_verified_installed_and_restarts_the_host,
        ])
        if status:
            print(app.log())
finally:
    server.shutdown()
    shutil.rmtree(feed, ignore_errors=True)
sys.exit(status)
