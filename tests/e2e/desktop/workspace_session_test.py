#!/usr/bin/env python3
"""The workspace in the real window against a local cloud started for the test.

Signs in through the sign-in form by typing into it, checks the version the host reports,
watches a live list change when another client writes, and restarts the host to see the session
and the dark theme survive.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import DesktopHost, free_port, host_argument, run_cases, wait_until  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
LOCAL_CLOUD_BIN = os.environ.get("TOVRA_LOCALCLOUD_BIN",
                                  os.path.join(REPO, "build", "localcloud", "tovra-localcloud"))
PROJECT_ID = "tovra-local"
WEB_API_KEY = "local-cloud-web-api-key-000000000000000"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class LocalCloud:
    """tovra-localcloud on a free port with a freshly seeded data directory."""

    def __init__(self):
        self.data = tempfile.mkdtemp(prefix="tovra-localcloud-")
        seeded = subprocess.run([LOCAL_CLOUD_BIN, "seed", "demo", "--data", self.data],
                                capture_output=True, text=True, check=True)
        match = re.search(r"Sign in as (\S+) with password (\S+)", seeded.stdout)
        assert match, seeded.stdout
        self.admin_email, self.admin_password = match.group(1), match.group(2)
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.log_path = os.path.join(self.data, "serve.log")
        self.process = None

    def __enter__(self):
        log = open(self.log_path, "ab")
        self.process = subprocess.Popen(
            [LOCAL_CLOUD_BIN, "serve", "--port", str(self.port), "--data", self.data],
            stdout=log, stderr=subprocess.STDOUT)
        log.close()
        wait_until(self._healthy, 30, "the local cloud's health route")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.data, ignore_errors=True)

    def _healthy(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the local cloud exited with {self.process.returncode}")
        with urllib.request.urlopen(self.url + "/__tovra/health", timeout=2) as response:
            return response.status == 200

    def post(self, path, body, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = f"Bearer {token}"
        request = urllib.request.Request(self.url + path, data=json.dumps(body).encode(),
                                         headers=headers, method="POST")
        try:
            with urllib.request.urlopen(request, timeout=30) as response:
                return json.loads(response.read())
        except urllib.error.HTTPError as error:
            raise AssertionError(f"POST {path}: {error.code} {error.read().decode()}") from None

    def sign_in_as_admin(self):
        """Another client of the same company: the admin's ID token over the accounts REST route."""
        answer = self.post(f"/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key={WEB_API_KEY}",
                           {"email": self.admin_email, "password": self.admin_password,
                            "returnSecureToken": True})
        return answer["localId"], answer["idToken"]

    def commit(self, token, document_path, fields):
        """Writes one document through Firestore's REST commit; fields are plain strings or ints."""
        def value(plain):
            return {"integerValue": str(plain)} if isinstance(plain, int) else {"stringValue": plain}
        name = f"projects/{PROJECT_ID}/databases/(default)/documents/{document_path}"
        self.post(f"/v1/projects/{PROJECT_ID}/databases/(default)/documents:commit",
                  {"writes": [{"update": {"name": name,
                                          "fields": {k: value(v) for k, v in fields.items()}}}]},
                  token)


# ---- Page helpers over the harness's WebDriver session ------------------------------------------

def find(session, css):
    return session._request("POST", f"/session/{session.id}/element",
                            {"using": "css selector", "value": css})[ELEMENT]


def type_into(session, css, text):
    element = find(session, css)
    session._request("POST", f"/session/{session.id}/element/{element}/clear", {})
    session._request("POST", f"/session/{session.id}/element/{element}/value", {"text": text})


def click(session, css):
    session._request("POST", f"/session/{session.id}/element/{find(session, css)}/click", {})


def text_of(session, css):
    return session.execute("const node = document.querySelector(arguments[0]);"
                           "return node ? node.textContent.trim() : null;", css)


def wait_for(session, css, what, timeout=120):
    wait_until(lambda: session.execute("return !!document.querySelector(arguments[0])", css),
               timeout, what)


def go_to(session, address):
    session.execute("location.hash = arguments[0]; return true;", address)


def hash_of(session):
    return session.execute("return decodeURIComponent(location.hash)")


def row_labels(session):
    return session.execute("return [...document.querySelectorAll('.resource-row__label')]"
                           ".map((label) => label.textContent.trim())")


# ---- Cases ----------------------------------------------------------------------------------------

def test_signs_in_through_the_form_with_the_address_typed_loosely():
    session = app.session
    # The router ignores address changes until its first navigation settles, so go to the list
    # only once the sign-in view is up; on a slow machine an earlier change is overwritten.
    wait_for(session, "input[name=email]", "the sign-in view")
    go_to(session, "#/resources/addons")
    wait_until(lambda: hash_of(session) == "#/login?redirect=/resources/addons", 30,
               "the sign-in view to remember the list it guards")
    wait_until(lambda: text_of(session, ".login-footer") == "Version 0.1.12", 30,
               "the host's version on the sign-in view")

    loose = "  " + cloud.admin_email.title() + " "  # e.g. "  Admin@Tovra.Local "
    assert loose.strip().lower() == cloud.admin_email and loose != cloud.admin_email, loose
    type_into(session, "input[name=email]", loose)
    type_into(session, "input[name=password]", cloud.admin_password)
    click(session, "button[type=submit]")
    wait_for(session, ".desktop-shell", "the shell after signing in")
    assert hash_of(session) == "#/resources/addons", hash_of(session)
    wait_for(session, ".resource-list__rows, .resource-list__empty", "the add-ons list")
    assert text_of(session, ".topbar__title") == "Add-ons", text_of(session, ".topbar__title")

    click(session, "[data-test=account-summary]")
    wait_until(lambda: cloud.admin_email in (text_of(session, ".account-panel") or ""), 30,
               "the signed-in account in the account panel")
    session.screenshot(os.path.join(artifacts, "workspace-shell.png"))


def test_a_live_list_shows_another_clients_write():
    session = app.session
    go_to(session, "#/resources/addons")
    wait_for(session, ".resource-list__rows, .resource-list__empty", "the add-ons list")
    label = "Window test add-on"
    assert label not in row_labels(session)
    uid, token = cloud.sign_in_as_admin()
    cloud.commit(token, f"users/{uid}/add-ons/window-test-addon", {"name": label, "order": 1})
    wait_until(lambda: label in row_labels(session), 120, "the other client's add-on in the list")
    assert hash_of(session) == "#/resources/addons"


def test_the_session_and_the_dark_theme_survive_a_restart():
    session = app.session
    go_to(session, "#/resources/addons")
    wait_for(session, ".desktop-shell", "the shell")
    if not session.execute("return document.querySelector('[data-test=theme-switch]') !== null"):
        click(session, "[data-test=account-summary]")
    click(session, "[data-test=theme-switch]")
    wait_until(lambda: session.execute(
        "return document.documentElement.classList.contains('theme-dark')"), 30, "the dark theme")

    app.stop()
    app.start()
    session = app.session
    wait_for(session, ".desktop-shell, input[name=email]", "the workspace after the restart")
    assert session.execute("return !!document.querySelector('.desktop-shell')"), \
        f"the restart asked to sign in again: {hash_of(session)}"
    wait_until(lambda: session.execute_async(
        "const done = arguments[0]; document.fonts.ready.then(() => done(true));"), 30,
        "the fonts")
    assert session.execute("return document.documentElement.classList.contains('theme-dark')")
    assert session.execute("return localStorage.getItem('tovra-company-theme')") == "dark"
    session.screenshot(os.path.join(artifacts, "workspace-shell-dark.png"))


if __name__ == "__main__":
    HOST = host_argument(sys.argv)
    # Screenshots of the shell stay where TOVRA_TEST_ARTIFACTS says, or after a failure.
    keep = os.environ.get("TOVRA_TEST_ARTIFACTS")
    artifacts = keep or tempfile.mkdtemp(prefix="tovra-workspace-shots-")
    os.makedirs(artifacts, exist_ok=True)
    with LocalCloud() as cloud:
        app = DesktopHost(HOST, ["--local-cloud", cloud.url])
        with app:
            status = run_cases([
                test_signs_in_through_the_form_with_the_address_typed_loosely,
                test_a_live_list_shows_another_clients_write,
                test_the_session_and_the_dark_theme_survive_a_restart,
            ])
            if status:
                print(app.log())
    if status or keep:
        print(f"screenshots in {artifacts}")
    else:
        shutil.rmtree(artifacts, ignore_errors=True)
    sys.exit(status)
