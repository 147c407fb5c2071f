"""Runs the real desktop host for end-to-end tests and drives it through WebKitWebDriver.

Standard library only. The host runs with --automation in its own temporary HOME and XDG
folders; WebKitWebDriver attaches to it through the inspector server (attach mode), so the test
owns the host process, its output and its restarts.
"""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def wait_until(check, timeout, what):
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = check()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - retried until the deadline
            last_error = error
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}" + (f": {last_error}" if last_error else ""))


class WebDriverError(Exception):
    pass


class Session:
    """A minimal W3C WebDriver client."""

    def __init__(self, driver_url):
        self.driver_url = driver_url
        answer = self._request("POST", "/session", {"capabilities": {}})
        self.id = answer["sessionId"]
        self._request("POST", f"/session/{self.id}/timeouts", {"script": 120000})

    def _request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.driver_url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=180) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise WebDriverError(f"{method} {path}: {error.code} {detail}") from None

    def url(self):
        return self._request("GET", f"/session/{self.id}/url")

    def title(self):
        return self._request("GET", f"/session/{self.id}/title")

    def execute(self, script, *args):
        return self._request("POST", f"/session/{self.id}/execute/sync",
                             {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._request("POST", f"/session/{self.id}/execute/async",
                             {"script": script, "args": list(args)})

    def invoke(self, command, args=None):
        """Calls a host command through the page's bridge: {"ok", "result"} or {"ok", "error"}."""
        return self.execute_async(
            """const done = arguments[arguments.length - 1];
               window.__TOVRA_HOST__.invoke(arguments[0], arguments[1]).then(
                 (result) => done({ok: true, result}),
                 (error) => done({ok: false, error: error.message, isError: error instanceof Error}));""",
            command, args if args is not None else {})

    def find(self, css):
        """The first element matching a CSS selector (a W3C element reference)."""
        return self._request("POST", f"/session/{self.id}/element",
                             {"using": "css selector", "value": css})

    def click(self, element):
        """A real click through the automation (it counts as a user gesture)."""
        element_id = next(iter(element.values()))
        return self._request("POST", f"/session/{self.id}/element/{element_id}/click", {})

    def screenshot(self, path):
        import base64
        png = self._request("GET", f"/session/{self.id}/screenshot")
        with open(path, "wb") as out:
            out.write(base64.b64decode(png))

    def window_rect(self):
        return self._request("GET", f"/session/{self.id}/window/rect")

    def set_window_rect(self, width, height):
        return self._request("POST", f"/session/{self.id}/window/rect",
                             {"width": width, "height": height})


class DesktopHost:
    """The host under test plus its WebKitWebDriver, with throwaway HOME and XDG folders."""

    def __init__(self, host_binary, extra_args=()):
        self.host_binary = host_binary
        self.extra_args = list(extra_args)
        self.root = tempfile.mkdtemp(prefix="tovra-desktop-")
        self.home = os.path.join(self.root, "home")
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(self.home)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_STATE_HOME": os.path.join(self.root, "state"),
            "NO_AT_BRIDGE": "1",
        })
        # Downloads comes from the user-dirs file, as on a desktop.
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.log_path = os.path.join(self.root, "host.log")
        self.inspector_port = free_port()
        self.env["WEBKIT_INSPECTOR_SERVER"] = f"127.0.0.1:{self.inspector_port}"
        self.host = None
        self.driver = None
        self.session = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        if exc[0] is None:
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print(f"host log and files kept in {self.root}")
            print(self.log())

    def start(self):
        self.start_process()
        self.attach()

    def start_process(self):
        log = open(self.log_path, "ab")
        self.host = subprocess.Popen([self.host_binary, "--automation", *self.extra_args],
                                     env=self.env, stdout=log, stderr=subprocess.STDOUT)
        log.close()

    def attach(self):
        """Starts a WebKitWebDriver on the running host and waits for the entry document."""
        self.stop_driver()
        wait_until(lambda: self._inspector_listening(), 30, "the host's inspector server")
        driver_port = free_port()
        self.driver = subprocess.Popen(
            ["WebKitWebDriver", f"--port={driver_port}", f"--target=127.0.0.1:{self.inspector_port}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        driver_url = f"http://127.0.0.1:{driver_port}"
        wait_until(lambda: self._driver_ready(driver_url), 30, "WebKitWebDriver")
        self.session = wait_until(lambda: Session(driver_url), 30, "a WebDriver session")
        wait_until(lambda: self.session.execute(
            "return document.readyState === 'complete' && !!window.__TOVRA_HOST__"), 30,
            "the entry document")
        return self.session

    def _inspector_listening(self):
        if self.host.poll() is not None:
            raise AssertionError(f"the host exited with {self.host.returncode}:\n{self.log()}")
        with socket.socket() as sock:
            return sock.connect_ex(("127.0.0.1", self.inspector_port)) == 0

    @staticmethod
    def _driver_ready(url):
        with urllib.request.urlopen(url + "/status", timeout=2) as response:
            return json.loads(response.read())["value"]["ready"]

    def log(self):
        with open(self.log_path, errors="replace") as text:
            return text.read()

    def stop_driver(self):
        if self.driver is not None:
            self.driver.terminate()
            self.driver.wait(timeout=10)
            self.driver = None

    def stop(self):
        self.stop_driver()
        if self.host is not None and self.host.poll() is None:
            self.host.terminate()
            try:
                self.host.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.host.kill()
                self.host.wait()


def host_argument(argv):
    if len(argv) != 3 or argv[1] != "--host":
        raise SystemExit(f"usage: {argv[0]} --host PATH/TO/tovra-company")
    return argv[2]


def run_cases(cases):
    """Runs each case, prints one line per case and the closing count; returns the exit code."""
    import traceback
    passed = failed = 0
    for case in cases:
        try:
            case()
            passed += 1
            print(f"PASS {case.__name__}", flush=True)
        except Exception:  # noqa: BLE001 - reported and counted
            failed += 1
            print(f"FAIL {case.__name__}", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1
