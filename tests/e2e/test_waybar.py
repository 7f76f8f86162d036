"""The tray icon in a real StatusNotifierItem host: waybar's tray on a headless
sway, the program on sway's own Xwayland. The headless sway has no pointer
device, so the click is the call that waybar makes for a left click on the
icon: Activate at the click's point on the screen."""

import subprocess
import tempfile
from pathlib import Path

from qp_e2e import (
    Quibblepad,
    Rect,
    contrast,
    pixels_apart,
    rgb_pixels,
    run_tests,
    wait_until,
    x,
)
from sway_desktop import BAR_HEIGHT, SCREEN, SwayDesktop

AS_ITEM = "[quibblepad] tray icon shown as a StatusNotifierItem"
# waybar's tray module at the bar's right end.
TRAY_REGION = Rect(SCREEN[0] - 200, 0, 200, BAR_HEIGHT)


def picture_pixels(path: Path) -> tuple[int, int, list[tuple[int, int, int]]]:
    """A picture's width, height and pixels, row by row."""
    width, height = (
        int(v) for v in x("identify", "-format", "%w %h", str(path)).split()
    )
    raw = subprocess.run(
        ["convert", str(path), "-depth", "8", "rgb:-"],
        capture_output=True,
        timeout=20,
        check=True,
    ).stdout
    return width, height, rgb_pixels(raw)


def glyph_box(before: Path, after: Path) -> Rect:
    """Where the icon's glyph is drawn: among the pixels that changed, those
    that stand out from the colour most of them took (the tray's background)."""
    width, height, old = picture_pixels(before)
    _, _, new = picture_pixels(after)
    changed = [i for i in range(len(new)) if contrast(old[i], new[i]) > 1.2]
    assert changed, "nothing was drawn"
    background = max(
        set(new[i] for i in changed), key=lambda c: sum(new[i] == c for i in changed)
    )
    glyph = [i for i in changed if contrast(new[i], background) > 2]
    assert glyph, f"no glyph on {background}"
    xs = [i % width for i in glyph]
    ys = [i // width for i in glyph]
    return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def test_waybar_shows_the_item_and_its_activation_opens_the_panel():
    folder = Path(tempfile.mkdtemp(prefix="qp-e2e-waybar-"))
    region = f"{TRAY_REGION.x},{TRAY_REGION.y} {TRAY_REGION.width}x{TRAY_REGION.height}"
    with SwayDesktop() as desktop:
        empty = desktop.screenshot(folder / "empty.png", region)
        with Quibblepad(env=desktop.env) as app:
            app.wait_for_line(AS_ITEM)
            service = f"org.kde.StatusNotifierItem-{app.pid}-1"
            wait_until(
                lambda: service in desktop.registered_items(),
                30,
                f"waybar's watcher to hold {service}",
            )
            shot = folder / "tray.png"

            def drawn() -> bool:
                desktop.screenshot(shot, region)
                return pixels_apart(empty, shot, fuzz_percent=10) > 20

            wait_until(drawn, 30, "waybar to draw the icon")
            icon = glyph_box(empty, shot)
            # About the size waybar draws icons in (22 px), inside the bar.
            assert 12 <= icon.width <= 30 and 12 <= icon.height <= 30, icon
            point = (
                TRAY_REGION.x + icon.x + icon.width // 2,
                icon.y + icon.height // 2,
            )

            def click_icon() -> None:
                desktop.bus_call(
                    service,
                    "/StatusNotifierItem",
                    "org.kde.StatusNotifierItem.Activate",
                    str(point[0]),
                    str(point[1]),
                )

            click_icon()
            app.wait_visible("panel")
            desktop.screenshot(folder / "panel.png")
            panel = app.rect("panel")
            print(f"icon at {point}, panel at {panel} (shots in {folder})")
            click_icon()
            app.wait_visible("panel", False)


if __name__ == "__main__":
    run_tests(globals())
