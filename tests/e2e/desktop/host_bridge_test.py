#!/usr/bin/env python3
"""The real host window: entry document, presence flag, bridge commands, downloads, navigation."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import DesktopHost, host_argument, run_cases, wait_until  # noqa: E402

HOST = host_argument(sys.argv)
app = DesktopHost(HOST)


def test_entry_document_loads_with_the_presence_flag():
    session = app.session
    assert session.url().startswith("app://localhost/index.html"), session.url()
    assert session.title() == "Tovra Company"
    presence = session.execute("""const host = window.__TOVRA_HOST__;
        let replaced = true;
        try { window.__TOVRA_HOST__ = null; } catch (e) { replaced = false; }
        try { host.present = false; } catch (e) {}
        return {present: host.present, version: host.version, localCloud: host.localCloud,
                frozen: Object.isFrozen(host), still: window.__TOVRA_HOST__ === host,
                invoke: typeof host.invoke, channel: typeof host.channel};""")
    assert presence == {"present": True, "version": "0.1.12", "localCloud": app.local_cloud,
                        "frozen": True, "still": True, "invoke": "function",
                        "channel": "function"}, presence


def test_save_csv_writes_into_downloads_under_a_unique_safe_name():
    contents = "\ufeffid,name\r\n1,Zoë\r\n"
    first = app.session.invoke("save_csv", {"filename": "Tovra reservations/May.csv",
                                            "contents": contents})
    second = app.session.invoke("save_csv", {"filename": "Tovra reservations/May.csv",
                                             "contents": "second"})
    assert first == {"ok": True, "result": os.path.join(app.downloads, "Tovra_reservations_May.csv")}, first
    assert second == {"ok": True,
                      "result": os.path.join(app.downloads, "Tovra_reservations_May (1).csv")}, second
    with open(first["result"], encoding="utf-8") as saved:
        assert saved.read() == contents.replace("\r\n", "\n")  # universal newlines when read
    with open(first["result"], "rb") as saved:
        assert saved.read() == contents.encode()


def test_bad_calls_are_refused_with_an_error_that_names_the_problem():
    session = app.session
    cases = [
        ("no_such_command", {}, "Command not found: no_such_command"),
        ("save_csv", {"contents": "x"}, "Missing argument: filename"),
        ("save_csv", {"filename": "a.csv", "contents": 42}, "The argument contents must be text."),
    ]
    for command, args, error in cases:
        answer = session.invoke(command, args)
        assert answer == {"ok": False, "error": error, "isError": True}, (command, answer)
    assert session.invoke("app_version") == {"ok": True, "result": "0.1.12"}


def test_downloads_started_by_the_page_never_overwrite():
    script = """const done = arguments[arguments.length - 1];
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob(['a,b\\r\\n'], {type: 'text/csv'}));
        link.download = 'income report.csv';
        document.body.appendChild(link);
        link.click();
        link.remove();
        done(true);"""
    app.session.execute_async(script)
    wait_until(lambda: os.path.exists(os.path.join(app.downloads, "income_report.csv")), 30,
               "the first download")
    app.session.execute_async(script)
    wait_until(lambda: os.path.exists(os.path.join(app.downloads, "income_report (1).csv")), 30,
               "the second download")
    with open(os.path.join(app.downloads, "income_report.csv"), "rb") as saved:
        assert saved.read() == b"a,b\r\n"


def test_navigation_stays_on_the_app_origin_and_reloads_land_on_the_entry_document():
    session = app.session
    session.execute("location.href = 'http://127.0.0.1:45999/elsewhere'; return true;")
    wait_until(lambda: "[navigation] refused http://127.0.0.1:45999/elsewhere" in app.log(), 30,
               "the host to refuse the navigation")
    assert session.url().startswith("app://localhost/"), session.url()
    session.execute("location.href = 'app://localhost/reservations/abc123'; return true;")
    wait_until(lambda: session.execute(
        "return location.pathname === '/reservations/abc123' && document.readyState === 'complete'"
        " && !!document.getElementById('app') && !!window.__TOVRA_HOST__"), 30,
        "the entry document at a deep address")


def test_the_window_keeps_its_minimum_size():
    app.session.set_window_rect(500, 400)
    rect = app.session.window_rect()
    assert rect["width"] >= 980 and rect["height"] >= 680, rect


app.local_cloud = "http://127.0.0.1:45123"
app.extra_args = ["--local-cloud", app.local_cloud + "/"]
with app:
    status = run_cases([
        test_entry_document_loads_with_the_presence_flag,
        test_save_csv_writes_into_downloads_under_a_unique_safe_name,
        test_bad_calls_are_refused_with_an_error_that_names_the_problem,
        test_downloads_started_by_the_page_never_overwrite,
        test_navigation_stays_on_the_app_origin_and_reloads_land_on_the_entry_document,
        test_the_window_keeps_its_minimum_size,
    ])
    if status:
        print(app.log())
sys.exit(status)
