"""The panel against trays along the other edges of the screen, on a short
screen, and opened before the tray icon was ever clicked: each on a desktop
of its own, seen from outside through the windows.

With QP_E2E_SHOTS naming a folder, a picture of the screen is kept there for
each case."""

import os
import signal
import tempfile
from contextlib import contextmanager
from pathlib import Path

from panel_layout import ROWS_HEIGHT
from qp_e2e import (
    BareDisplay,
    Quibblepad,
    Rect,
    TrayDesktop,
    run_tests,
    screenshot,
    trayer,
    wait_until,
    work_area,
)

MARGIN = 12  # points between the panel and the work area's side (scale 1)
# Debian's default panel, along the bottom
TINT2 = ("tint2", "-c", "/etc/xdg/tint2/tint2rc")


def side_trayer(edge: str) -> list[str]:
    """trayer along a side, in the middle of it, reserving nothing."""
    return trayer(
        edge, "center", heighttype="request", transparent=False, tint="0xdddddd"
    )


def top_trayer(align: str) -> list[str]:
    """trayer along the top, reserving its band as a menu bar does."""
    return trayer(
        "top",
        align,
        height=28,
        SetDockType=True,
        SetPartialStrut=True,
        transparent=False,
        tint="0xdddddd",
    )


def keep_shot(name: str) -> None:
    folder = os.environ.get("QP_E2E_SHOTS")
    if folder:
        Path(folder).mkdir(parents=True, exist_ok=True)
        screenshot(Path(folder) / f"{name.replace(' ', '-')}.png")


def fitted_panel(app: Quibblepad, scale: int = 1) -> Rect:
    """Waits until the shown panel's page has fitted it to its rows."""
    app.wait_visible("panel")
    rows = ROWS_HEIGHT * scale
    wait_until(
        lambda: app.rect("panel").height == rows,
        60,
        f"the panel fitted to its rows ({rows} px); it is {app.rect('panel')}",
    )
    return app.rect("panel")


def inside(panel: Rect, area: Rect) -> bool:
    return (
        area.x <= panel.x
        and panel.right <= area.right
        and area.y <= panel.y
        and panel.bottom <= area.bottom
    )


def overlaps(a: Rect, b: Rect) -> bool:
    return a.x < b.right and b.x < a.right and a.y < b.bottom and b.y < a.bottom


def test_beside_a_tray_along_a_side_the_panel_opens_next_to_the_icon():
    for edge in ("left", "right"):
        with TrayDesktop(*side_trayer(edge), edge=edge), Quibblepad() as app:
            app.wait_for_line("[quibblepad] tray icon installed")
            app.wait_for_windows()
            icon = app.click_tray()
            panel = fitted_panel(app)
            area = work_area()
            keep_shot(f"tray along the {edge}")
            facing = panel.x - icon.right if edge == "left" else icon.x - panel.right
            middle = icon.y + icon.height // 2
            print(
                f"   {edge}: icon {icon}, panel {panel}, {facing} px from the icon, "
                f"its middle {panel.y + panel.height // 2 - middle} px from the icon's"
            )
            assert inside(panel, area), (panel, area)
            # Right beside the icon, centred on its middle between the margins.
            assert facing == 0, (panel, icon)
            centred = middle - panel.height // 2
            expected_y = max(
                area.y + MARGIN, min(centred, area.bottom - MARGIN - panel.height)
            )
            assert panel.y == expected_y, (panel, icon, area)


@contextmanager
def held_page(app: Quibblepad):
    """Holds the pages' web process from its start, so that nothing is drawn
    or fitted until the block ends: a click meanwhile is one before the page
    has fitted the panel, as on a slow start."""
    [web] = wait_until(lambda: app.child_pids("WebKitWebProces"), 60, "the web process")
    os.kill(web, signal.SIGSTOP)
    try:
        yield
    finally:
        os.kill(web, signal.SIGCONT)


def test_on_a_short_screen_the_panel_stays_above_a_bottom_tray_as_it_fits():
    for screen, scale in (("1024x600x24", 1), ("1920x1080x24", 2)):
        with TrayDesktop(*TINT2, edge="bottom", screen=screen), Quibblepad(
            env={"GDK_SCALE": str(scale)}
        ) as app:
            with held_page(app):
                app.wait_for_line("[quibblepad] tray icon installed")
                app.wait_for_windows()
                first = app.rect("panel")
                area = work_area()
                # The window still has its first size: taller than the work area.
                assert first.height > area.height, (first, area)
                icon = app.click_tray()
                app.wait_visible("panel")
                placed = app.rect("panel")
                print(
                    f"   {screen} at {scale}: work area {area}, icon {icon}, "
                    f"shown at {placed}"
                )
                assert inside(placed, area), (placed, area)
                assert not overlaps(placed, icon), (placed, icon)
            panel = fitted_panel(app, scale)
            keep_shot(f"short screen {screen} at {scale}")
            print(
                f"   {screen} at {scale}: fitted at {panel}, "
                f"{icon.y - panel.bottom} px above the icon"
            )
            assert inside(panel, area), (panel, area)
            # The refit keeps the edge that faces the tray on the work area's bottom.
            assert panel.bottom == area.bottom, (panel, area)


def test_the_open_panel_variable_opens_the_panel_under_the_icon():
    for align in ("right", "center"):
        with TrayDesktop(*top_trayer(align), edge="top"), Quibblepad(
            env={"QP_OPEN_PANEL": ""}
        ) as app:
            app.wait_for_windows()
            panel = fitted_panel(app)
            icon = app.tray_icon()
            area = work_area()
            keep_shot(f"open panel variable, trayer at the top {align}")
            centred = round(icon.center_x - panel.width / 2)
            expected_x = max(
                area.x + MARGIN, min(centred, area.right - MARGIN - panel.width)
            )
            print(
                f"   top {align}: icon {icon}, panel {panel}, "
                f"{panel.x - expected_x} px from under the icon"
            )
            assert panel.y == area.y, (panel, area)
            assert panel.x == expected_x, (panel, icon, area)


def test_a_tray_that_stops_at_start_is_reported_at_once_with_what_it_printed():
    try:
        with TrayDesktop("sh", "-c", "echo no room for a tray; exit 3", edge="top"):
            pass
    except AssertionError as error:
        reported = str(error)
    else:
        raise AssertionError("a desktop whose tray stopped was given out")
    assert "sh ended with 3" in reported, reported
    assert "no room for a tray" in reported, reported


def test_a_desktop_program_that_will_not_end_is_ended_and_the_display_with_it():
    with tempfile.TemporaryDirectory() as folder:
        deaf = Path(folder) / "deaf"
        display = BareDisplay(
            ["sh", "-c", f"trap '' TERM; touch {deaf}; while :; do sleep 0.1; done"],
            exit_grace=1,
        )
        try:
            wait_until(deaf.exists, 10, "the program to ignore the request to end")
        finally:
            display.close()
    stubborn, server = display.programs[0], display.process
    assert stubborn.returncode == -signal.SIGKILL, stubborn.returncode
    assert server.returncode is not None, "the display server was left running"


if __name__ == "__main__":
    run_tests(globals())
