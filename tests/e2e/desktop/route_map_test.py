#!/usr/bin/env python3
"""The reservations list inside the real host window against a seeded local cloud.

Signs in, opens a row's route preview and checks that the vector map draws the trip inside the
host's security policy: the base style from the local cloud, the map worker from the app, the
route source with its line and the P / D markers, and the line's colour on screen (read from a
window screenshot, so the pixels are the ones WebKit composited). Then exports the list twice:
each CSV lands in the user's Downloads folder under its own name, as the banner says.
"""

import os
import re
import shutil
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import DesktopHost, host_argument, run_cases, wait_until  # noqa: E402
from workspace_session_test import LocalCloud, click, text_of, type_into, wait_for  # noqa: E402

ROUTE_LINE = (0xD8, 0xAA, 0x1D)  # the route layer's line colour


def png_pixels(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG, standard library only."""
    with open(path, "rb") as source:
        data = source.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    offset, chunks, header = 8, [], None
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        offset += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def close_to(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def sign_in_and_open_the_list(session):
    session.execute("location.hash = '#/reservations'; return true;")
    wait_for(session, "input[name=email], .desktop-shell", "the sign-in view or the shell")
    if session.execute("return !!document.querySelector('input[name=email]')"):
        type_into(session, "input[name=email]", cloud.admin_email)
        type_into(session, "input[name=password]", cloud.admin_password)
        click(session, "button[type=submit]")
    wait_for(session, ".desktop-shell", "the shell")
    # The address set before the workspace had started may have been replaced by its first view.
    session.execute("location.hash = '#/reservations'; return true;")
    wait_for(session, "[data-testid=reservation-row]", "the reservations list")


def test_the_route_preview_draws_the_trip_in_the_host_window():
    session = app.session
    session.set_window_rect(1500, 950)
    sign_in_and_open_the_list(session)
    click(session, "[data-testid=reservation-row] .cell--actions button[title='Open route preview']")
    wait_for(session, "[data-testid=route-preview] [data-testid=route-map]", "the route preview")
    state = wait_until(lambda: session.execute("""
        const map = document.querySelector('[data-testid=route-map]');
        if (map.dataset.mapState === 'failed') return {failed: map.textContent};
        const source = map.dataset.routeSource;
        return map.dataset.mapState === 'ready' && (source === 'direct' || source === 'google')
          ? {source, points: Number(map.dataset.routePoints)} : null;"""), 90, "the route drawn")
    assert "failed" not in state and state["points"] >= 2, state
    markers = session.execute(
        "return [...document.querySelectorAll('[data-route-marker]')].map((m) => m.dataset.routeMarker)")
    assert markers[0] == "P" and markers[-1] == "D", markers

    # The line is on screen: the map area of a window screenshot holds the route's colour away
    # from the markers (HTML) and the legend.
    box = session.execute("""
        const rect = document.querySelector('[data-testid=route-map] canvas').getBoundingClientRect();
        return {x: rect.x, y: rect.y, width: rect.width, height: rect.height, ratio: devicePixelRatio};""")
    hidden = session.execute("""
        for (const item of document.querySelectorAll('[data-route-marker], .route-map-legend'))
          item.style.visibility = 'hidden';
        return true;""")
    assert hidden
    shot = os.path.join(artifacts, "route-preview-desktop.png")

    def line_pixels():
        session.screenshot(shot)
        width, height, rows = png_pixels(shot)
        ratio = box["ratio"] or 1
        left, top = int(box["x"] * ratio), int(box["y"] * ratio)
        right = min(width, int((box["x"] + box["width"]) * ratio))
        bottom = min(height, int((box["y"] + box["height"]) * ratio))
        return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
                   if close_to(rows[y][x], ROUTE_LINE))

    wait_until(lambda: line_pixels() > 20, 30, "the route line's colour on screen")
    session.execute("document.querySelector('[data-testid=route-preview] .route-preview-icon').click(); return true;")
    wait_until(lambda: session.execute("return !document.querySelector('[data-testid=route-preview]')"), 10,
               "the route preview to close")


def new_banner(session, previous):
    text = text_of(session, "[data-testid=list-success] .reservations-view__banner-text")
    return text if text and text != previous else None


def test_the_export_lands_in_downloads_under_its_own_name():
    session = app.session
    sign_in_and_open_the_list(session)
    saved, previous = [], None
    for _ in range(2):
        # A real click: the export runs from the user's gesture.
        session.execute("""
            const button = [...document.querySelectorAll('button')]
              .find((candidate) => candidate.textContent.trim().endsWith('Export'));
            button.dataset.testExport = 'yes';
            return true;""")
        click(session, "button[data-test-export=yes]")
        # The second export names another file, so its banner differs from the first one's.
        banner = wait_until(lambda: new_banner(session, previous), 30, "the export banner")
        previous = banner
        match = re.fullmatch(r"CSV saved to (.+)", banner)
        assert match, banner
        saved.append(match.group(1))
    names = [os.path.basename(path) for path in saved]
    assert names[0] != names[1], names
    for path, name in zip(saved, names):
        assert os.path.dirname(path) == app.downloads, (path, app.downloads)
        assert re.fullmatch(r"tovra-reservations-\d{4}-\d{2}-\d{2}( \(\d+\))?\.csv", name), name
        with open(os.path.join(app.downloads, name), encoding="utf-8-sig") as csv:
            assert csv.readline().startswith('"Reservation","Pickup date"'), name
    assert sorted(os.listdir(app.downloads)) == sorted(names), os.listdir(app.downloads)


if __name__ == "__main__":
    HOST = host_argument(sys.argv)
    keep = os.environ.get("TOVRA_TEST_ARTIFACTS")
    artifacts = keep or tempfile.mkdtemp(prefix="tovra-route-map-shots-")
    os.makedirs(artifacts, exist_ok=True)
    with LocalCloud() as cloud:
        app = DesktopHost(HOST, ["--local-cloud", cloud.url])
        with app:
            status = run_cases([
                test_the_route_preview_draws_the_trip_in_the_host_window,
                test_the_export_lands_in_downloads_under_its_own_name,
            ])
            if status:
                print(app.log())
    if status or keep:
        print(f"screenshots in {artifacts}")
    else:
        shutil.rmtree(artifacts, ignore_errors=True)
    sys.exit(status)
