"""The road of one change inside the real program: the tray opens the panel,
the volume row opens its game, a click chooses a value, the game's finish is
recorded in the store file, and the panel's height reaches the native side
each time its content changes."""

import signal

from panel_layout import (
    GAME_HEADER,
    RADIO_ROW,
    ROOT_BOTTOM,
    ROOT_TOP,
    ROWS_HEIGHT,
    STAGE,
    completed_games,
    prepare_store,
    row_centre_y,
    store_file,
    wait_for_radio_list,
    wait_for_rows,
)
from qp_e2e import Quibblepad, click, run_tests, wait_until


def play_the_volume_game(app: Quibblepad, rows_below: int = 0) -> None:
    """Opens the panel from the tray, plays the volume row's Radio buttons to its
    end and waits for the rows to come back. The list opens with the current
    level on its middle row; `rows_below` picks that many levels above it."""
    app.wait_for_line("[quibblepad] tray icon installed")
    app.wait_for_windows()
    app.click_tray()
    app.wait_visible("panel")
    # The rows' height, measured by the page, sets the window's height.
    panel = wait_for_rows(app)
    volume_row_y = row_centre_y(panel.y, "volume")
    click(panel.center_x, volume_row_y)

    # Radio buttons: header, stage and hint make the panel taller than the rows.
    def game_height():
        height = app.rect("panel").height
        return height if height > ROWS_HEIGHT else None

    height = wait_until(
        game_height, 30, f"the panel to fit the game; it is {app.rect('panel')}"
    )
    assert height >= ROOT_TOP + GAME_HEADER + STAGE + ROOT_BOTTOM, height

    row_y = wait_for_radio_list(panel)
    click(panel.center_x, row_y + rows_below * RADIO_ROW)
    wait_until(
        lambda: completed_games(app) == 1,
        30,
        f"the finished game in the store file: {store_file(app).read_text()}",
    )
    # After the flash the rows come back and the panel fits them again.
    wait_for_rows(app)
    assert app.visible("panel")


def test_a_volume_change_from_the_tray():
    app = Quibblepad()
    prepare_store(app)
    with app:
        play_the_volume_game(app)
        # Once the program has ended (its exit saves what it holds), the one
        # game is in the file once.
        app.process.send_signal(signal.SIGTERM)
        assert app.wait_exit(60) == 0
        assert completed_games(app) == 1, store_file(app).read_text()


if __name__ == "__main__":
    run_tests(globals())
