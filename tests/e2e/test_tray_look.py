"""The tray icon and the panel on trays other than a menu bar: tint2's dark
panel along the bottom, a dark trayer that reserves no band and one that
publishes its icon colours, and the light tray of the test desktop. The icon
must stand out from the tray behind it, and the panel opens against the
tray's edge.

With QP_E2E_SHOTS naming a folder, the pictures of the trays are kept there."""

import os
from pathlib import Path

from panel_layout import ROWS_HEIGHT
from qp_e2e import (
    IconLook,
    Quibblepad,
    Rect,
    TrayDesktop,
    icon_look,
    run_tests,
    trayer,
    wait_until,
    work_area,
    x,
)

MIN_CONTRAST = 4.5  # the contrast ratio at which text reads
MARGIN = 12  # points between the panel and the work area's side (scale 1)
TINT2 = (
    "tint2",
    "-c",
    "/etc/xdg/tint2/tint2rc",
)  # Debian's default panel, along the bottom
DARK_BOTTOM_TRAYER = trayer(
    "bottom", "right", height=28, transparent=True, alpha=0, tint="0x333333"
)


def keep_shot(name: str, icon: Rect) -> None:
    folder = os.environ.get("QP_E2E_SHOTS")
    if not folder:
        return
    Path(folder).mkdir(parents=True, exist_ok=True)
    left = max(0, icon.x - 12 * icon.width)
    width = icon.right + 2 * icon.width - left
    around = f"{width}x{icon.height + 8}+{left}+{max(0, icon.y - 4)}"
    path = Path(folder) / f"{name.replace(' ', '-')}.png"
    x("import", "-window", "root", "-crop", around, "+repage", str(path))
    x("convert", str(path), "-scale", "400%", str(path))


def installed_icon(app: Quibblepad) -> Rect:
    app.wait_for_line("[quibblepad] tray icon installed")
    return app.tray_icon()


def standing_out(app: Quibblepad, name: str) -> tuple[Rect, IconLook]:
    """Waits until the icon's square shows the glyph at a readable contrast."""
    icon = installed_icon(app)
    seen: list[IconLook] = []

    def readable() -> bool:
        seen.append(icon_look(icon))
        return seen[-1].contrast >= MIN_CONTRAST

    try:
        wait_until(readable, 20, f"the icon to stand out on {name}", interval=0.2)
    finally:
        keep_shot(name, icon)
        print(f"   {name}: {seen[-1]}")
    return icon, seen[-1]


def panel_against(app: Quibblepad, icon: Rect, bottom: int) -> Rect:
    """Opens the panel from the icon and waits for its bottom edge at `bottom`."""
    app.wait_for_windows()
    app.click_tray()
    app.wait_visible("panel")
    # Above a bottom tray the window grows upward while its page fits it:
    # its place counts once it fits the rows, read with its bottom at once.
    seen: list[Rect] = []

    def placed() -> Rect | None:
        seen.append(app.rect("panel"))
        return (
            seen[-1]
            if seen[-1].height == ROWS_HEIGHT and seen[-1].bottom == bottom
            else None
        )

    try:
        return wait_until(
            placed, 20, f"the panel fitting its rows with its bottom at {bottom}"
        )
    except AssertionError as error:
        raise AssertionError(
            f"{error} (it is at {seen[-1]}, the icon at {icon})"
        ) from None


def centred_under(panel: Rect, icon: Rect, area: Rect) -> int:
    centred = round(icon.center_x - panel.width / 2)
    return max(area.x + MARGIN, min(centred, area.right - MARGIN - panel.width))


def test_on_tint2s_dark_panel_the_icon_stands_out():
    with TrayDesktop(*TINT2, edge="bottom"), Quibblepad() as app:
        _, look = standing_out(app, "tint2")
        assert look.glyph > look.background, look  # light on dark


def test_on_tint2s_panel_along_the_bottom_the_panel_opens_right_above_the_icon():
    with TrayDesktop(*TINT2, edge="bottom"), Quibblepad() as app:
        icon = installed_icon(app)
        area = work_area()
        assert area.bottom <= icon.y, (area, icon)  # tint2 reserves its band
        panel = panel_against(app, icon, area.bottom)
        # Right above the tray: between the panel and the icon lies only the
        # tray's edge above the icon.
        assert 0 <= icon.y - panel.bottom < icon.height, (panel, icon)
        assert panel.x == centred_under(panel, icon, area), (panel, icon, area)


def test_a_bottom_tray_without_a_band_has_the_panel_open_above_the_icons_row():
    with TrayDesktop(*DARK_BOTTOM_TRAYER, edge="bottom"), Quibblepad() as app:
        icon = installed_icon(app)
        area = work_area()
        assert area.bottom > icon.y, (area, icon)  # the work area covers the tray
        panel = panel_against(app, icon, icon.y)
        assert panel.x == centred_under(panel, icon, area), (panel, icon, area)


def test_on_a_dark_tray_the_icon_stands_out():
    with TrayDesktop(*DARK_BOTTOM_TRAYER, edge="bottom"), Quibblepad() as app:
        _, look = standing_out(app, "dark trayer")
        assert look.glyph > look.background, look


def test_a_tray_that_publishes_its_colours_has_the_icon_in_its_foreground():
    published = (255, 208, 0)
    with TrayDesktop(*DARK_BOTTOM_TRAYER, edge="bottom") as desktop:
        desktop.publish_tray_colours(published)
        with Quibblepad() as app:
            _, look = standing_out(app, "dark trayer with colours")
            assert look.glyph == published, look


def test_on_the_light_tray_the_icon_stays_dark():
    with Quibblepad() as app:
        _, look = standing_out(app, "light trayer")
        assert look.glyph < look.background, look


if __name__ == "__main__":
    run_tests(globals())
