"""A Wayland desktop as it is: weston with its own Xwayland and no XEmbed
tray. The program runs on that Xwayland; the tray item, taken by a watcher and
host on the session bus, is the way in, and without one the window in the
icon's place is."""

import re
from typing import Optional

from qp_e2e import (
    TRAY_STAND_IN,
    CurrentDisplay,
    Quibblepad,
    run_tests,
    tray_owner,
    wait_until,
)
from status_notifier import PrivateBus, Watcher, menu_items
from weston_desktop import Weston

AS_ITEM = "[quibblepad] tray icon shown as a StatusNotifierItem"


class WestonXwayland(CurrentDisplay):
    """A headless weston with its Xwayland module; while it is open, DISPLAY
    names that Xwayland."""

    def __init__(self) -> None:
        self.weston = Weston("--xwayland")
        try:
            self.display = wait_until(self._display, 30, "weston's Xwayland display")
        except BaseException:
            self.close()
            raise

    def _display(self) -> Optional[str]:
        self.weston.check_running()
        log = self.weston.log
        text = log.read_text() if log.exists() else ""
        found = re.search(r"xserver listening on display (:\d+)", text)
        return found.group(1) if found else None

    @property
    def env(self) -> dict[str, str]:
        return {**self.weston.env, "DISPLAY": self.display}

    def close(self) -> None:
        self.weston.close()


def test_on_westons_xwayland_the_item_is_the_way_in():
    with WestonXwayland() as weston, PrivateBus() as bus, Watcher(
        bus, host=True
    ) as watcher:
        with Quibblepad(env={**weston.env, **bus.env}) as app:
            assert (
                watcher.wait_for_registration()
                == f"org.kde.StatusNotifierItem-{app.pid}-1"
            )
            app.wait_for_line(AS_ITEM)
            assert (
                tray_owner() is None
            )  # no XEmbed tray here: the item is the only way in
            watcher.command("call", "Activate", 400, 20)
            app.wait_visible("panel")
            watcher.command("call", "Activate", 400, 20)
            app.wait_visible("panel", False)
            ids = {
                i.get("label"): i["id"] for i in menu_items(watcher.command("layout"))
            }
            watcher.command("event", ids["Quit Quibblepad"], "clicked")
            assert app.wait_exit(20) == 0
            assert TRAY_STAND_IN not in app.windows()


def test_on_westons_xwayland_without_a_host_the_stand_in_is_the_way_in():
    with WestonXwayland() as weston, PrivateBus() as bus:
        with Quibblepad(env={**weston.env, **bus.env}) as app:
            app.wait_for_line("[quibblepad] tray icon not shown", timeout=40)
            app.wait_visible(TRAY_STAND_IN)


if __name__ == "__main__":
    run_tests(globals())
