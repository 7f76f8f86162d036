"""The panel's layout as the end-to-end tests reach it from outside, and the
store file a test prepares and reads."""

import json
from pathlib import Path

from qp_e2e import STORE, Quibblepad, Rect, darkest_grey, ink_per_row, wait_until

# CSS pixels at scale 1 on the test desktop.
ROOT_TOP = 12
ROOT_SIDE = 16
ROOT_BOTTOM = 20
LIST_TOP = 16
ROW = 48
ROWS_HEIGHT = ROOT_TOP + LIST_TOP + 6 * ROW + 4 + 26 + 16 + ROOT_BOTTOM  # 382
GAME_HEADER = 8 + 26 + 8
STAGE = 268
PANEL_WIDTH = 380
DOUBLE_PANEL_WIDTH = 760
ROWS = ["volume", "mute", "brightness", "wifi", "network", "memory"]


RADIO_ROW = 24  # one row of Radio buttons' list


def radio_list_row_y(panel: Rect) -> int:
    """The middle row of Radio buttons' list, which is centred on the stage."""
    return round(panel.y + ROOT_TOP + GAME_HEADER + STAGE / 2 + 12)


def wait_for_radio_list(panel: Rect, timeout: float = 20) -> int:
    """Waits until Radio buttons' list is drawn on the stage and returns the
    middle row's height on the screen. The stage is shown as soon as the game
    is dealt, and the game's own view only once its code has loaded: a click
    before that lands on an empty stage."""
    row_y = radio_list_row_y(panel)
    wait_until(
        lambda: darkest_grey(panel.x, row_y - 4, panel.width, 8) < 128,
        timeout,
        "the radio list to be drawn on the stage",
    )
    return row_y


def row_centre_y(panel_y: int, setting: str) -> float:
    return panel_y + ROOT_TOP + LIST_TOP + ROWS.index(setting) * ROW + ROW / 2


LABEL_COLUMN = 120  # pixels from the list's left edge that hold every row's label
LABEL_REACH = 10  # a label's ink lies this close to its row's middle


def labels_on_their_rows(ink: list[int]) -> bool:
    """Whether the label column's ink (one count per pixel row of the list)
    shows a label on each row's middle and nothing between the labels but
    the background of the row under the pointer, drawn in ink all across."""
    for row in range(len(ROWS)):
        middle = row * ROW + ROW // 2
        if not any(ink[middle - LABEL_REACH : middle + LABEL_REACH]):
            return False
        between = ink[middle + LABEL_REACH : middle + ROW - LABEL_REACH]
        if any(0 < count < LABEL_COLUMN for count in between):
            return False
    return True


def wait_for_rows(app: Quibblepad, timeout: float = 30) -> Rect:
    """Waits until the shown panel fits its rows and draws each row's label
    where `row_centre_y` places it, the same in two pictures in a row, and
    returns the panel's rectangle. The window fits the rows' height before
    its page has drawn them there (they fade in, and the window may still
    move): a click placed from the window's rectangle alone can land on
    another row."""
    seen: dict[str, object] = {"panel": None}

    def settled() -> Rect | None:
        panel = app.rect("panel")
        if panel.height != ROWS_HEIGHT:
            seen.update(panel=panel, picture=None)
            return None
        list_top = panel.y + ROOT_TOP + LIST_TOP
        ink = ink_per_row(panel.x + ROOT_SIDE, list_top, LABEL_COLUMN, len(ROWS) * ROW)
        picture = (panel, ink)
        still = seen.get("picture") == picture and app.rect("panel") == panel
        seen.update(panel=panel, picture=picture)
        return panel if still and labels_on_their_rows(ink) else None

    try:
        return wait_until(
            settled,
            timeout,
            "the panel's rows drawn in their places and still",
            interval=0.1,
        )
    except AssertionError as error:
        raise AssertionError(
            f"{error}; the panel was last at {seen['panel']}"
        ) from None


def store_file(app: Quibblepad) -> Path:
    return app.home / "data" / STORE


# The settings as the settings window stores them, with random dealing off so
# that each row opens its first game.
FIRST_GAME_SETTINGS = {
    "state": {
        "soundsEnabled": False,
        "randomizeGames": False,
        "gameWeights": {},
        "launchAtLogin": False,
        "shareStats": False,
    },
    "version": 0,
}


def prepare_store(app: Quibblepad) -> None:
    """Random dealing off, so each row opens its first game."""
    path = store_file(app)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(
        json.dumps({"settings": json.dumps(FIRST_GAME_SETTINGS), "welcomeSeen": True})
    )


def completed_games(app: Quibblepad) -> int:
    try:
        stored = json.loads(store_file(app).read_text())
        return json.loads(stored["progress"])["state"]["completed"]
    except (OSError, KeyError, ValueError, TypeError):
        return 0
