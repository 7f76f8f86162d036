"""The tray icon as a StatusNotifierItem: a watcher with a host on the session
bus takes it in place of the XEmbed tray; its properties, its activation at a
point, its menu; the hand-over when the watcher comes or goes."""

from typing import Optional

from qp_e2e import (
    TRAYER,
    TRAY_STAND_IN,
    BareDisplay,
    Quibblepad,
    Rect,
    TrayDesktop,
    run_tests,
    wait_until,
)
from status_notifier import PrivateBus, Watcher, menu_items

AS_ITEM = "[quibblepad] tray icon shown as a StatusNotifierItem"
IN_XEMBED = "[quibblepad] tray icon shown in the XEmbed system tray"
NOT_SHOWN = "[quibblepad] tray icon not shown"
SIZES = [16, 22, 24, 32, 48]


def xembed_icon(app: Quibblepad) -> Optional[Rect]:
    """The icon in the desktop's XEmbed tray (trayer), if it is there now."""
    try:
        return app.tray_icon(timeout=0)
    except AssertionError:
        return None


def test_with_a_watcher_and_host_the_item_is_the_icon_and_the_tray_has_none():
    with PrivateBus() as bus, Watcher(bus, host=True) as watcher:
        with Quibblepad(env=bus.env) as app:
            assert (
                watcher.wait_for_registration()
                == f"org.kde.StatusNotifierItem-{app.pid}-1"
            )
            app.wait_for_line(AS_ITEM)
            assert IN_XEMBED not in app.stderr()
            assert xembed_icon(app) is None
            assert app.windows().get(TRAY_STAND_IN) is None
            props = watcher.command("properties")
            expected = {
                "Id": "quibblepad",
                "Title": "Quibblepad",
                "Category": "ApplicationStatus",
                "Status": "Active",
                "ItemIsMenu": False,
                "Menu": "/MenuBar",
            }
            assert {k: props[k] for k in expected} == expected, props
            assert [(w, h) for w, h, _ in props["IconPixmap"]] == [
                (s, s) for s in SIZES
            ]
            for size, _, pixels in props["IconPixmap"]:
                assert len(pixels) == size * size * 4, size
                # ARGB in network byte order: alpha first, and the glyph's
                # opaque pixels in the glyph's colour or its ring's, grey all.
                opaque = [pixels[i : i + 4] for i in range(0, len(pixels), 4)]
                opaque = [p for p in opaque if p[0] == 255]
                assert opaque, size
                assert all(p[1] == p[2] == p[3] for p in opaque), (size, opaque[:4])
            assert watcher.registrations() == [
                f"org.kde.StatusNotifierItem-{app.pid}-1"
            ]


def test_activate_toggles_the_panel_at_the_hosts_point():
    with PrivateBus() as bus, Watcher(bus, host=True) as watcher:
        with Quibblepad(env=bus.env) as app:
            watcher.wait_for_registration()
            app.wait_for_line(AS_ITEM)
            app.wait_for_windows()
            for x in (700, 1500):
                watcher.command("call", "Activate", x, 30)
                app.wait_visible("panel")
                panel = app.rect("panel")
                assert abs(panel.center_x - x) <= 1, (x, panel)
                watcher.command("call", "Activate", x, 30)
                app.wait_visible("panel", False)
            # A middle click does nothing, as on the XEmbed icon: the next
            # activation, taken in order after it, shows the panel.
            watcher.command("call", "SecondaryActivate", 700, 30)
            watcher.command("call", "Activate", 700, 30)
            app.wait_visible("panel")


def test_the_menu_has_the_trays_items_and_each_does_what_the_tray_menu_does():
    with PrivateBus() as bus, Watcher(bus, host=True) as watcher:
        with Quibblepad(env=bus.env) as app:
            watcher.wait_for_registration()
            app.wait_for_windows()
            items = menu_items(watcher.command("layout"))
            assert [i.get("label", "---") for i in items] == [
                "Open Quibblepad",
                "Settings\u2026",
                "---",
                "Quit Quibblepad",
            ], items
            ids = {i["label"]: i["id"] for i in items if "label" in i}
            # Opening shows the panel, and shows it again rather than toggling.
            for _ in range(2):
                watcher.command("event", ids["Open Quibblepad"], "clicked")
                app.wait_visible("panel")
            watcher.command("event", ids["Settings\u2026"], "clicked")
            app.wait_visible("settings")
            # For hosts that do not draw the menu, the item pops up its own.
            watcher.command("call", "ContextMenu", 600, 30)
            wait_until(app._shown_menu, 20, "the tray menu to be shown")
            watcher.command("event", ids["Quit Quibblepad"], "clicked")
            assert app.wait_exit(20) == 0


def test_a_watcher_that_comes_later_takes_the_icon_from_the_xembed_tray():
    with PrivateBus() as bus, Quibblepad(env=bus.env) as app:
        app.wait_for_line(IN_XEMBED)
        app.tray_icon()
        with Watcher(bus, host=False) as watcher:
            # A watcher without a host is not a way in; a host that registers is.
            watcher.command("host")
            assert (
                watcher.wait_for_registration()
                == f"org.kde.StatusNotifierItem-{app.pid}-1"
            )
            app.wait_for_line(AS_ITEM)
            wait_until(lambda: xembed_icon(app) is None, 20, "the XEmbed icon to go")
            assert not [line for line in app.stderr() if NOT_SHOWN in line]


def test_a_watcher_that_goes_hands_the_icon_to_the_xembed_tray():
    with PrivateBus() as bus, Quibblepad(env=bus.env) as app:
        with Watcher(bus, host=True) as watcher:
            watcher.wait_for_registration()
            app.wait_for_line(AS_ITEM)
        app.wait_for_line(IN_XEMBED)
        app.click_tray()
        app.wait_visible("panel")


def test_a_watcher_that_goes_with_no_tray_left_brings_the_stand_in():
    with BareDisplay(["openbox"]), PrivateBus() as bus:
        with Watcher(bus, host=True) as watcher, Quibblepad(env=bus.env) as app:
            watcher.wait_for_registration()
            app.wait_for_line(AS_ITEM)
            assert TRAY_STAND_IN not in app.windows()
            watcher.command("unhost")
            app.wait_for_line(NOT_SHOWN, timeout=40)
            app.wait_visible(TRAY_STAND_IN)
            # The host's return takes the stand-in's place again.
            watcher.command("host")
            wait_until(
                lambda: len(watcher.registrations()) == 2, 20, "a second registration"
            )
            app.wait_visible(TRAY_STAND_IN, False)


def test_an_xembed_tray_that_goes_with_nothing_left_brings_the_stand_in():
    with TrayDesktop(*TRAYER, edge="top") as desktop, Quibblepad() as app:
        app.wait_for_line(IN_XEMBED)
        desktop.tray.terminate()
        desktop.tray.wait(10)
        app.wait_for_line(NOT_SHOWN, timeout=40)
        app.wait_visible(TRAY_STAND_IN)


if __name__ == "__main__":
    run_tests(globals())
