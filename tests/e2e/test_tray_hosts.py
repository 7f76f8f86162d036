"""The system trays the program's icon is known to work in: each takes the
icon, and a click on it opens the panel."""

import re
import shutil
from typing import Optional

from qp_e2e import (
    TRAYER,
    Quibblepad,
    Rect,
    TrayDesktop,
    click,
    run_tests,
    wait_until,
    window_rect,
    x,
)

# Each tray as a desktop would start it, and the edge it settles on; the
# README names the same ones.
TRAYS = {
    "trayer": (TRAYER, "top"),
    "tint2": (["tint2"], "bottom"),
}


def embedded_icon(app: Quibblepad) -> Optional[Rect]:
    """The program's window that a tray has taken in: shown, none of its
    windows with a role, and a child of another program's window rather than
    of the root window (the window manager's frames hold the others)."""
    root = x("xwininfo", "-root").split("Window id: ")[1].split()[0]
    own = {int(window_id) for window_id in app.windows().values()}
    for window_id in x(
        "xdotool", "search", "--onlyvisible", "--pid", str(app.pid), check=False
    ).split():
        if int(window_id) in own:
            continue
        info = x("xwininfo", "-id", window_id, "-children", check=False)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", info)
        if parent and int(parent.group(1), 16) != int(root, 16):
            rect = window_rect(window_id)
            if rect.width > 1 and rect.height > 1:
                return rect
    return None


def test_each_tray_takes_the_icon_and_its_click_opens_the_panel():
    missing = [
        name for name, (command, _) in TRAYS.items() if not shutil.which(command[0])
    ]
    assert (
        not missing
    ), f"not installed: {missing} (scripts/install-deps.sh installs them)"
    for name, (command, edge) in TRAYS.items():
        with TrayDesktop(*command, edge=edge), Quibblepad() as app:
            app.wait_for_line("[quibblepad] tray icon installed", timeout=60)
            icon = wait_until(lambda: embedded_icon(app), 30, f"the icon in {name}")
            click(icon.x + icon.width / 2, icon.y + icon.height / 2)
            app.wait_visible("panel")


if __name__ == "__main__":
    run_tests(globals())
