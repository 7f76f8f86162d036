"""The key-value store in the real program: the panel's page saves through
the shell's store into the one store file, keeps what other windows stored
there, leaves a whole file when the program is killed, and the next start
reads what the last one saved and clears what a killed save left beside it."""

import json
import os
import shutil
import signal
import tempfile
from pathlib import Path

from qp_e2e import STORE, Quibblepad, click, read_store, run_tests, wait_until
from panel_layout import (
    FIRST_GAME_SETTINGS,
    GAME_HEADER,
    ROOT_BOTTOM,
    ROOT_TOP,
    STAGE,
    row_centre_y,
    wait_for_radio_list,
    wait_for_rows,
)


def completed(store) -> int:
    if not store or "progress" not in store:
        return 0
    return json.loads(store["progress"])["state"]["completed"]


def seed(data_home: Path) -> dict:
    """Settings as the settings window leaves them (random dealing off, so the
    volume row opens Radio buttons), the welcome flag, and a key of another window."""
    # Compact, as the pages write it: the settings window saves the settings
    # again at every start (with the login item's state), the same text.
    store = {
        "settings": json.dumps(FIRST_GAME_SETTINGS, separators=(",", ":")),
        "welcomeSeen": True,
        "elsewhere": [1, "two"],
    }
    path = data_home / STORE
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(store))
    return store


def finish_one_volume_game(app: Quibblepad, before: int, data_home: Path) -> dict:
    app.wait_for_line("[quibblepad] tray icon installed")
    app.wait_for_windows()
    app.click_tray()
    app.wait_visible("panel")
    panel = wait_for_rows(app)
    click(panel.center_x, row_centre_y(panel.y, "volume"))
    wait_until(
        lambda: app.rect("panel").height
        >= ROOT_TOP + GAME_HEADER + STAGE + ROOT_BOTTOM,
        30,
        "the game on the stage",
    )

    def saved():
        store = read_store(data_home)
        return store if completed(store) == before + 1 else None

    row_y = wait_for_radio_list(panel)
    click(panel.center_x, row_y)
    return wait_until(saved, 20, "the finished game in the store file")


def test_saves_keep_other_keys_survive_a_kill_and_are_read_at_the_next_start():
    data_home = Path(tempfile.mkdtemp(prefix="qp-e2e-store-"))
    try:
        seeded = seed(data_home)
        env = {"XDG_DATA_HOME": str(data_home)}
        with Quibblepad(env=env) as app:
            store = finish_one_volume_game(app, 0, data_home)
            # One store for the whole program: the other keys are still there,
            # as they were.
            for key_name in ("settings", "welcomeSeen", "elsewhere"):
                assert store[key_name] == seeded[key_name], (key_name, store)
            progress = json.loads(store["progress"])
            assert (
                list(progress) == ["state", "version"] and progress["version"] == 0
            ), progress
            # Killed without its exit work: the file is whole and holds the save.
            killed = app.pid
            os.kill(killed, signal.SIGKILL)
            app.wait_exit(30)
            assert read_store(data_home) == store

        with Quibblepad(env=env) as app:
            # The new run's panel read one finished game from the file and adds its own.
            store = finish_one_volume_game(app, 1, data_home)
            assert completed(store) == 2
            assert store["elsewhere"] == seeded["elsewhere"]
            # A kill inside a save leaves its temporary file (a loaded machine
            # makes that likely); the next opening of the store removes it.
            left = list((data_home / STORE).parent.glob(f"*.tmp-{killed}-*"))
            assert not left, f"temporary files of the killed program left: {left}"
    finally:
        shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    run_tests(globals())
