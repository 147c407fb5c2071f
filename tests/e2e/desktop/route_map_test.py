#!/usr/bin/env python3
"""The route map inside the real host window, under the host's security policy.

The host given with --host must embed the route harness page instead of the workspace (the
workspace only reaches the route preview through the reservations list after signing in):

    npx vitest run --config vitest.e2e.config.ts tests/e2e/browser/route-map.e2e.ts
        (builds build/route-harness/ on the way); copy it aside, as later runs rebuild it:
    cp -r build/route-harness build/maphost-app
    cmake -S . -B build/maphost -DTOVRA_APP_DIR=$PWD/build/maphost-app
    cmake --build build/maphost --target tovra-company
    xvfb-run -a python3 tests/e2e/desktop/route_map_test.py --host build/maphost/host/tovra-company

It checks that the map library's worker starts from the app origin, that the base style, the
Maps stand-in script and its Directions answer are reached at the local cloud, and that the
map's source holds the driving route, the markers stand where they should and the line and the
base map are drawn on screen.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import DesktopHost, free_port, host_argument, run_cases, wait_until  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
LOCAL_CLOUD_BIN = os.environ.get("TOVRA_LOCALCLOUD_BIN",
                                 os.path.join(ROOT, "build", "localcloud", "tovra-localcloud"))


def test_the_route_map_draws_in_the_host_window():
    session = app.session
    # The harness answers a missing offline style with a small one of its own.
    session.execute("location.assign('app://localhost/index.html?fallbackStyle=1')")
    wait_until(lambda: session.execute(
        "return document.body && document.body.dataset.ready === 'true' && location.search !== ''"),
        30, "the route harness")
    session.execute("window.routeHarness.open('airport')")
    state = wait_until(lambda: session.execute("""
        const map = document.querySelector('[data-testid=route-map]');
        if (!map) return null;
        if (map.dataset.mapState === 'failed') return {failed: document.querySelector('[role=alert]')?.textContent};
        return map.dataset.routeSource === 'google' ? {source: 'google'} : null;"""),
        90, "the driving route on the map")
    assert state == {"source": "google"}, state

    # The worker lays the new line out after the route arrives; wait until it is on screen.
    try:
        wait_until(lambda: session.execute(
            "return window.routeHarness.renderedFeatures().route > 0"), 30, "the route line on screen")
    except AssertionError:
        pass  # reported with the details below
    drawn = session.execute_async("""
        const done = arguments[arguments.length - 1];
        const harness = window.routeHarness;
        harness.routeData().then(
          (data) => done({type: data.geometry.type, points: data.geometry.coordinates.length,
                          last: data.geometry.coordinates.at(-1), rendered: harness.renderedFeatures(),
                          markers: harness.markers().map((m) => m.label)}),
          (error) => done({error: String(error)}));""")
    session.screenshot(os.path.join(artifacts, "route-map-desktop.png"))
    assert drawn.get("type") == "LineString", drawn
    assert drawn["points"] > 3, drawn
    assert abs(drawn["last"][0] - -73.9855) < 0.01 and abs(drawn["last"][1] - 40.758) < 0.01, drawn
    assert drawn["markers"] == ["P", "1", "D"], drawn
    # Drawn, not only handed over: the worker laid the line and the land out and they are on screen.
    assert drawn["rendered"]["route"] > 0 and drawn["rendered"]["all"] > drawn["rendered"]["route"], drawn


if __name__ == "__main__":
    HOST = host_argument(sys.argv)
    keep = os.environ.get("TOVRA_TEST_ARTIFACTS")
    artifacts = keep or tempfile.mkdtemp(prefix="tovra-route-map-shots-")
    os.makedirs(artifacts, exist_ok=True)
    data = tempfile.mkdtemp(prefix="tovra-localcloud-")
    port = free_port()
    cloud = subprocess.Popen([LOCAL_CLOUD_BIN, "serve", "--port", str(port), "--data", data],
                             stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    try:
        app = DesktopHost(HOST, ["--local-cloud", f"http://127.0.0.1:{port}"])
        with app:
            status = run_cases([test_the_route_map_draws_in_the_host_window])
            if status:
                print(app.log())
    finally:
        cloud.terminate()
        cloud.wait(timeout=10)
        shutil.rmtree(data, ignore_errors=True)
    if status or keep:
        print(f"screenshots in {artifacts}")
    else:
        shutil.rmtree(artifacts, ignore_errors=True)
    sys.exit(status)
