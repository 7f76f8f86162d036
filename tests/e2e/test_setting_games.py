"""The games of the toggle and memory rows inside the real program: the Wi-Fi
row's Plug it in played with the pointer, and the memory row's Force Quit on
the double-size panel."""

from panel_layout import (
    DOUBLE_PANEL_WIDTH,
    GAME_HEADER,
    PANEL_WIDTH,
    ROOT_SIDE,
    ROOT_TOP,
    ROWS_HEIGHT,
    STAGE,
    completed_games,
    prepare_store,
    row_centre_y,
    store_file,
    wait_for_rows,
)
from qp_e2e import Quibblepad, click, darkest_grey, key, run_tests, wait_until
from qp_e2e import x as xtool

# Plug it in's plug sits in the socket while Wi-Fi is on: 54 px in from the
# stage's right edge, at 56 % of its height.
SEATED_FROM_RIGHT = 54
SOCKET_HEIGHT_SHARE = 0.56
PULL = 160


def open_panel(app: Quibblepad):
    app.wait_for_line("[quibblepad] tray icon installed")
    app.wait_for_windows()
    app.click_tray()
    app.wait_visible("panel")
    return wait_for_rows(app)


def drag(from_x: float, from_y: float, to_x: float, steps: int = 16) -> None:
    xtool("xdotool", "mousemove", "--sync", str(round(from_x)), str(round(from_y)))
    xtool("xdotool", "mousedown", "1")
    for step in range(1, steps + 1):
        px = from_x + (to_x - from_x) * step / steps
        xtool("xdotool", "mousemove", "--sync", str(round(px)), str(round(from_y)))
    xtool("xdotool", "mouseup", "1")


def play_plug_it_in(app: Quibblepad) -> None:
    """Opens the panel from the tray, opens the Wi-Fi row's Plug it in and
    pulls the plug out, then waits for the finished game and the rows."""
    panel = open_panel(app)
    click(panel.center_x, row_centre_y(panel.y, "wifi"))
    wait_until(
        lambda: app.rect("panel").height > ROWS_HEIGHT,
        30,
        f"the panel to fit the game; it is {app.rect('panel')}",
    )
    stage_left = panel.x + ROOT_SIDE
    stage_width = PANEL_WIDTH - 2 * ROOT_SIDE
    plug_x = stage_left + stage_width - SEATED_FROM_RIGHT
    plug_y = panel.y + ROOT_TOP + GAME_HEADER + SOCKET_HEIGHT_SHARE * STAGE
    wait_until(
        lambda: darkest_grey(round(plug_x) - 10, round(plug_y) - 4, 20, 8) < 128,
        30,
        "the seated plug to be drawn",
    )
    # This machine has no Wi-Fi control, so the setting is simulated: the
    # page keeps the new value itself and the store file records the
    # finished game. On a Mac the page would send set_wifi and the native
    # side would switch the Wi-Fi device's power off.
    drag(plug_x, plug_y, plug_x - PULL)
    wait_until(
        lambda: completed_games(app) == 1,
        30,
        f"the finished game in the store file: {store_file(app).read_text()}",
    )
    wait_for_rows(app)


def test_the_wifi_row_plays_plug_it_in_to_its_end():
    app = Quibblepad()
    prepare_store(app)
    with app:
        play_plug_it_in(app)


def test_the_memory_row_opens_force_quit_on_the_double_panel():
    app = Quibblepad()
    prepare_store(app)
    with app:
        panel = open_panel(app)
        click(panel.center_x, row_centre_y(panel.y, "memory"))
        wait_until(
            lambda: app.rect("panel").width == DOUBLE_PANEL_WIDTH,
            30,
            f"the panel at double width; it is {app.rect('panel')}",
        )
        key("Escape")
        wait_until(
            lambda: app.rect("panel").width == PANEL_WIDTH,
            30,
            f"the panel back at its width; it is {app.rect('panel')}",
        )
        assert completed_games(app) == 0


if __name__ == "__main__":
    run_tests(globals())
