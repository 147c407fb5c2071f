#!/usr/bin/env python3
"""Only the workspace's main page reaches the host, the main window shows only the app, and
scripts come from the local cloud's stand-in paths only.

A loopback server stands in for the local cloud (an origin the policy admits in frames) and
serves a frame that tries the host's message handler itself and from a data: page inside it.
"""

import functools
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import DesktopHost, free_port, host_argument, run_cases, wait_until  # noqa: E402

HOST = host_argument(sys.argv)
site = tempfile.mkdtemp(prefix="tovra-frames-")
port = free_port()
LOCAL = f"http://127.0.0.1:{port}"
REFUSED = {"id": 1, "ok": False, "error": "The host answers only the workspace's main page."}

# Posts a save_csv straight to the host's handler and reports the outcome to the top page.
ATTEMPT = """function attempt(where) {
  var report = function (outcome) { top.postMessage({where: where, outcome: outcome}, '*'); };
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.tovra) { report('no handler'); return; }
  var message = JSON.stringify({id: 1, command: 'save_csv',
                                args: {filename: where + '.csv', contents: 'from ' + where}});
  handlers.tovra.postMessage(message).then(report, function (error) {
    report('rejected: ' + error.message);
  });
}
"""

FRAME = """<!doctype html><title>frame</title><body>
<script src="/attempt.js"></script>
<script>
attempt('frame');
var inner = document.createElement('iframe');
inner.src = 'data:text/html,' + encodeURIComponent(
  '<script>' + attempt.toString() + ';attempt("data")<\\/script>');
document.body.appendChild(inner);
</script></body>
"""

LOOKALIKE = "<!doctype html><title>Tovra Company</title><h1>Sign in again</h1>"


def still_the_workspace(session):
    return session.execute("""return location.origin === 'app://localhost' &&
        document.readyState === 'complete' && !!document.getElementById('app') &&
        !!window.__TOVRA_HOST__""")


def test_frames_and_data_pages_cannot_call_the_host():
    outcome = app.session.execute_async("""const done = arguments[arguments.length - 1];
        const results = {};
        window.addEventListener('message', (event) => {
          if (!event.data || !event.data.where) return;
          results[event.data.where] = event.data.outcome;
          if (results.frame && results.data) done(results);
        });
        setTimeout(() => done(results), 30000);
        const frame = document.createElement('iframe');
        frame.src = arguments[0] + '/frame.html';
        document.body.appendChild(frame);""", LOCAL)
    assert set(outcome) == {"frame", "data"}, outcome
    for where, answer in outcome.items():
        assert json.loads(answer) == REFUSED, (where, answer)
    assert not os.path.exists(app.downloads) or os.listdir(app.downloads) == [], os.listdir(app.downloads)
    # The workspace's own page still reaches the host.
    assert app.session.invoke("app_version") == {"ok": True, "result": "0.1.12"}


def test_scripts_come_from_the_local_clouds_stand_in_paths_only():
    # The local cloud also serves uploads: an uploaded script must not run in the workspace.
    outcome = app.session.execute_async("""const done = arguments[arguments.length - 1];
        const load = (src) => new Promise((resolve) => {
          const script = document.createElement('script');
          script.src = src;
          script.onload = () => resolve('loaded');
          script.onerror = () => resolve('blocked');
          document.head.appendChild(script);
        });
        Promise.all([load(arguments[0] + '/maps/api/js?key=k&callback=ready'),
                     load(arguments[0] + '/v0/b/bucket/o/upload.js?alt=media')])
          .then(([standIn, upload]) => done({standIn, upload,
            standInRan: window.__standInRan === true, uploadRan: window.__uploadRan === true}));""",
        LOCAL)
    assert outcome == {"standIn": "loaded", "upload": "blocked", "standInRan": True,
                       "uploadRan": False}, outcome


def test_the_main_frame_shows_nothing_but_the_app():
    session = app.session
    blob = ("const url = URL.createObjectURL(new Blob([arguments[0]], {type: 'text/html'}));"
            " location.href = url; return url;")
    attempts = [
        ("an admitted frame origin", "location.href = arguments[0]; return true;", LOCAL + "/lookalike.html"),
        ("a blob made by the app", blob, LOOKALIKE),
        ("about:blank", "location.href = arguments[0]; return true;", "about:blank"),
        ("a data: page", "location.href = arguments[0]; return true;",
         "data:text/html," + LOOKALIKE),
    ]
    for what, script, argument in attempts:
        session.execute("window.__tovraMarker = true; return true;")
        session.execute(script, argument)
        wait_until(lambda: still_the_workspace(session), 30, f"the workspace after {what}")
        # Give a late commit time to show itself, then look again.
        time.sleep(1.0)
        assert still_the_workspace(session), what
        title = session.execute("return document.querySelector('h1') ? document.querySelector('h1').textContent : ''")
        assert title != "Sign in again", what
    assert "[navigation] refused " + LOCAL + "/lookalike.html" in app.log(), app.log()


def test_a_new_window_on_an_app_address_shows_only_that_document():
    session = app.session
    document = session.execute(
        "return document.querySelector('link[rel=stylesheet]').getAttribute('href')")
    assert document.startswith("/"), document
    links = {"open-document": document, "open-data": "data:text/html," + LOOKALIKE}
    for link_id, address in links.items():
        session.execute("""const a = document.createElement('a');
            a.id = arguments[0]; a.href = arguments[1]; a.target = '_blank'; a.textContent = 'Open';
            a.style = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:40px;background:#fff';
            document.body.appendChild(a); return true;""", link_id, address)
        session.click(session.find("#" + link_id))
        session.execute("document.getElementById(arguments[0]).remove(); return true;", link_id)
    wait_until(lambda: f"[host] document window loaded app://localhost{document}" in app.log(), 30,
               "the document window")
    wait_until(lambda: "[navigation] refused data:text/html" in app.log(), 30,
               "the data: window to be refused")
    assert app.log().count("document window opened") == 1, app.log()
    assert session.url().startswith("app://localhost/index.html"), session.url()
    assert still_the_workspace(session)


def test_web_links_open_in_the_system_browser():
    session = app.session
    links = {"help-link": ("https://help.example/guide", ""),
             "terms-link": ("https://help.example/terms", "_blank")}
    for link_id, (address, target) in links.items():
        session.execute("""const a = document.createElement('a');
            a.id = arguments[0]; a.href = arguments[1]; a.target = arguments[2]; a.textContent = 'Help';
            a.style = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:40px;background:#fff';
            document.body.appendChild(a); return true;""", link_id, address, target)
        session.click(session.find("#" + link_id))
        session.execute("document.getElementById(arguments[0]).remove(); return true;", link_id)
    wait_until(lambda: os.path.exists(browser_marker) and
               len(open(browser_marker).read().split()) == 2, 30, "the system browser")
    with open(browser_marker) as opened:
        assert sorted(opened.read().split()) == sorted(a for a, _ in links.values())
    assert still_the_workspace(session)


def install_test_browser(env):
    """A desktop entry that handles http(s) by writing the address down, set as the default."""
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    script = os.path.join(site, "browser.sh")
    with open(script, "w") as out:
        out.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{browser_marker}"\n')
    os.chmod(script, 0o755)
    with open(os.path.join(applications, "tovra-test-browser.desktop"), "w") as out:
        out.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                  f"Exec={script} %u\nNoDisplay=true\n"
                  "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as out:
        out.write("[Default Applications]\n"
                  "x-scheme-handler/http=tovra-test-browser.desktop\n"
                  "x-scheme-handler/https=tovra-test-browser.desktop\n")


browser_marker = os.path.join(site, "browser-opened")
with open(os.path.join(site, "attempt.js"), "w") as out:
    out.write(ATTEMPT)
with open(os.path.join(site, "frame.html"), "w") as out:
    out.write(FRAME)
with open(os.path.join(site, "lookalike.html"), "w") as out:
    out.write(LOOKALIKE)
os.makedirs(os.path.join(site, "maps", "api"))
with open(os.path.join(site, "maps", "api", "js"), "w") as out:
    out.write("window.__standInRan = true;\n")
os.makedirs(os.path.join(site, "v0", "b", "bucket", "o"))
with open(os.path.join(site, "v0", "b", "bucket", "o", "upload.js"), "w") as out:
    out.write("window.__uploadRan = true;\n")


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      "": "text/javascript", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                         functools.partial(SiteHandler, directory=site))
threading.Thread(target=server.serve_forever, daemon=True).start()
app = DesktopHost(HOST, ["--local-cloud", LOCAL])
install_test_browser(app.env)
try:
    with app:
        status = run_cases([
            test_frames_and_data_pages_cannot_call_the_host,
            test_scripts_come_from_the_local_clouds_stand_in_paths_only,
            test_the_main_frame_shows_nothing_but_the_app,
            test_a_new_window_on_an_app_address_shows_only_that_document,
            test_web_links_open_in_the_system_browser,
        ])
        if status:
            print(app.log())
finally:
    server.shutdown()
    shutil.rmtree(site, ignore_errors=True)
sys.exit(status)
