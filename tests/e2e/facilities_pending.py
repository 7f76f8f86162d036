"""The shell's facilities in the real program: the pages of two windows meet
in one key-value store file, a switch flipped in the settings window is
saved there and announced to every window, launch at login writes its
autostart entry, and the next start reads what the last one saved."""

import json
import shutil
import tempfile
import time
from pathlib import Path

from qp_e2e import STORE, Quibblepad, key, read_store, run_tests, wait_until

SETTINGS_FIELDS = ["soundsEnabled", "randomizeGames", "gameWeights", "launchAtLogin", "shareStats"]


def settings_state(store: dict) -> dict:
    envelope = json.loads(store["settings"])
    assert list(envelope) == ["state", "version"], envelope
    assert envelope["version"] == 0, envelope
    return envelope["state"]


def wait_for_store(data_home: Path, condition, what: str, timeout: float = 20):
    def check():
        store = read_store(data_home)
        return store if store is not None and condition(store) else None
    return wait_until(check, timeout, f"{what}; store file: {read_store(data_home)}")


class Home:
    """Data and config folders that outlive one run of the program."""

    def __init__(self) -> None:
        self.root = Path(tempfile.mkdtemp(prefix="qp-e2e-facilities-"))
        self.data = self.root / "data"
        self.config = self.root / "config"

    def env(self, **extra: str) -> dict[str, str]:
        return {"XDG_DATA_HOME": str(self.data), "XDG_CONFIG_HOME": str(self.config), **extra}

    def __enter__(self) -> "Home":
        return self

    def __exit__(self, *exc) -> None:
        shutil.rmtree(self.root, ignore_errors=True)


def test_two_windows_share_one_store_file_and_the_next_start_reads_it():
    with Home() as home:
        with Quibblepad(env=home.env()) as app:
            app.wait_for_windows()
            # The settings page stores the login item's state at start and the
            # welcome page records the first-run welcome: two windows, one file.
            store = wait_for_store(
                home.data, lambda s: "settings" in s and s.get("welcomeSeen") is True,
                "both windows' values in the store file")
            state = settings_state(store)
            assert list(state) == SETTINGS_FIELDS, state
            assert state["launchAtLogin"] is False, state
            app.wait_visible("welcome")
            assert not list((home.data / STORE).parent.glob("*.tmp-*")), "temporary files left"

        with Quibblepad(env=home.env()) as app:
            app.wait_for_windows()
            # The welcome was recorded by the last run: it stays hidden now.
            assert app.stays("welcome", visible=False, seconds=3), "the welcome came back"
            store = read_store(home.data)
            assert store["welcomeSeen"] is True, store
            assert settings_state(store)["launchAtLogin"] is False, store


def test_switches_in_the_settings_window_reach_the_store_and_the_login_item():
    with Home() as home:
        with Quibblepad(env=home.env()) as app:
            app.wait_for_line("[quibblepad] tray icon installed")
            app.wait_for_windows()
            wait_for_store(home.data, lambda s: "settings" in s, "the settings at start")
            app.tray_menu("Down", "Down", "Return")  # "Settings…"
            app.wait_visible("settings")
            app.activate("settings")
            time.sleep(0.5)

            # The first control is "Interaction sounds".
            key("Tab", "space")
            store = wait_for_store(home.data, lambda s: settings_state(s)["soundsEnabled"] is True,
                                   "sounds switched on in the file")
            assert settings_state(store)["launchAtLogin"] is False

            # Two controls further on: "Launch at login".
            key("Tab", "Tab", "space")
            entry = home.config / "autostart" / "quibblepad.desktop"
            wait_until(entry.exists, 10, "the autostart entry")
            text = entry.read_text()
            exec_lines = [line for line in text.splitlines() if line.startswith("Exec=")]
            assert exec_lines == [f'Exec="{app.executable.resolve()}"'], text
            store = wait_for_store(home.data, lambda s: settings_state(s)["launchAtLogin"] is True,
                                   "launch at login in the file")
            assert settings_state(store)["soundsEnabled"] is True, store

            key("space")
            wait_until(lambda: not entry.exists(), 10, "the autostart entry to go away")
            wait_for_store(home.data, lambda s: settings_state(s)["launchAtLogin"] is False,
                           "launch at login off in the file")


if __name__ == "__main__":
    run_tests(globals())
