"""The settings and welcome windows in the real program: the pages of the
windows meet in one key-value store file, the welcome shows on the first
start only, a switch flipped in the settings window is saved there and
announced to the panel, launch at login writes its autostart entry and
"Reset all settings" removes it again."""

import json
import shutil
import subprocess
import tempfile
from pathlib import Path

from qp_e2e import (
    STORE,
    Quibblepad,
    active_window,
    darkest,
    focus_page,
    ink_per_row,
    key,
    pixels_apart,
    read_store,
    run_tests,
    screenshot,
    settled_shot,
    wait_until,
)

SHOTS = Path(__file__).resolve().parents[2] / "build" / "e2e-shots"

SETTINGS_FIELDS = [
    "soundsEnabled",
    "randomizeGames",
    "gameWeights",
    "launchAtLogin",
    "shareStats",
]


def settings_state(store: dict) -> dict:
    envelope = json.loads(store["settings"])
    assert list(envelope) == ["state", "version"], envelope
    assert envelope["version"] == 0, envelope
    return envelope["state"]


def started_with_settings(app: Quibblepad, home: "Home") -> None:
    """A first start: the welcome comes up by itself and takes the focus. It
    has to be up before the settings window is given the keys, or on a slow
    start it takes the focus away from the settings halfway through them."""
    app.wait_for_line("[quibblepad] tray icon installed")
    app.wait_for_windows()
    app.wait_visible("welcome", timeout=30)
    wait_for_store(
        home.data,
        lambda s: "settings" in s and s.get("welcomeSeen") is True,
        "the settings and the seen welcome at start",
    )


def open_settings(app: Quibblepad) -> None:
    app.tray_menu("Down", "Down", "Return")  # "Settings…"
    app.wait_visible("settings")
    focus_page(app, "settings")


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
        return {
            "XDG_DATA_HOME": str(self.data),
            "XDG_CONFIG_HOME": str(self.config),
            **extra,
        }

    def __enter__(self) -> "Home":
        return self

    def __exit__(self, *exc) -> None:
        shutil.rmtree(self.root, ignore_errors=True)


def support_link_drawn(app: Quibblepad) -> bool:
    """Whether the bottom of the welcome window shows the support link's
    underline: one row with a long run of ink (the promotion tiles above it
    have grey borders and short words only)."""
    rect = app.rect("welcome")
    return max(ink_per_row(rect.x, rect.bottom - 64, rect.width, 64)) >= 250


def test_two_windows_share_one_store_file_and_the_next_start_reads_it():
    with Home() as home:
        with Quibblepad(env=home.env()) as app:
            app.wait_for_windows()
            # The settings page stores the login item's state at start and the
            # welcome page records the first-run welcome: two windows, one file.
            store = wait_for_store(
                home.data,
                lambda s: "settings" in s and s.get("welcomeSeen") is True,
                "both windows' values in the store file",
            )
            state = settings_state(store)
            assert list(state) == SETTINGS_FIELDS, state
            assert state["launchAtLogin"] is False, state
            app.wait_visible("welcome")
            # The view does not scroll: everything down to the support link
            # has to fit the window.
            wait_until(
                lambda: support_link_drawn(app),
                30,
                "the support link at the bottom of the welcome window",
            )
            assert not list(
                (home.data / STORE).parent.glob("*.tmp-*")
            ), "temporary files left"
            SHOTS.mkdir(parents=True, exist_ok=True)
            screenshot(SHOTS / "welcome.png")

            # "Open Quibblepad" is the first control below the title.
            focus_page(app, "welcome")
            key("Tab", "Return")
            app.wait_visible("panel")

        with Quibblepad(env=home.env()) as app:
            app.wait_for_windows()
            # The welcome was recorded by the last run: it stays hidden now.
            assert app.stays(
                "welcome", visible=False, seconds=3
            ), "the welcome came back"
            store = read_store(home.data)
            assert store["welcomeSeen"] is True, store
            assert settings_state(store)["launchAtLogin"] is False, store


def test_switches_in_the_settings_window_reach_the_store_and_the_login_item():
    with Home() as home:
        with Quibblepad(env=home.env()) as app:
            started_with_settings(app, home)
            open_settings(app)
            screenshot(SHOTS / "settings.png")

            # The first control is "Interaction sounds".
            key("Tab", "space")
            store = wait_for_store(
                home.data,
                lambda s: settings_state(s)["soundsEnabled"] is True,
                "sounds switched on in the file",
            )
            assert settings_state(store)["launchAtLogin"] is False

            # Two controls further on: "Launch at login".
            key("Tab", "Tab", "space")
            entry = home.config / "autostart" / "quibblepad.desktop"
            wait_until(entry.exists, 20, "the autostart entry")
            text = entry.read_text()
            exec_lines = [
                line for line in text.splitlines() if line.startswith("Exec=")
            ]
            assert exec_lines == [f'Exec="{app.executable.resolve()}"'], text
            store = wait_for_store(
                home.data,
                lambda s: settings_state(s)["launchAtLogin"] is True,
                "launch at login in the file",
            )
            assert settings_state(store)["soundsEnabled"] is True, store

            key("space")
            wait_until(lambda: not entry.exists(), 20, "the autostart entry to go away")
            wait_for_store(
                home.data,
                lambda s: settings_state(s)["launchAtLogin"] is False,
                "launch at login off in the file",
            )

            # On again, then "Reset all settings", five controls further on
            # (stats, the Games disclosure, the maker's link, feedback, reset).
            key("space")
            wait_until(entry.exists, 20, "the autostart entry again")
            key("Tab", "Tab", "Tab", "Tab", "Tab", "Return")
            wait_until(
                lambda: not entry.exists(),
                20,
                "the reset to remove the autostart entry",
            )
            store = wait_for_store(
                home.data,
                lambda s: settings_state(s)
                == {
                    "soundsEnabled": False,
                    "randomizeGames": True,
                    "gameWeights": {},
                    "launchAtLogin": False,
                    "shareStats": True,
                },
                "the defaults in the file after the reset",
            )
            assert store.get("welcomeSeen") is True, store


def open_volume_game(
    app: Quibblepad, path: Path, keys: tuple[str, ...] = ("Tab", "Return")
) -> Path:
    """Shows the panel, opens the Volume row's game from the keyboard with
    `keys` and takes its picture; leaves with Escape and hides the panel. The
    first time Tab reaches the Volume row; after a game it opened has closed,
    that row has the focus again and Return alone opens it."""
    app.click_tray()
    app.wait_visible("panel")
    wait_until(lambda: active_window() == app.window("panel"), 20, "the panel focused")
    rows = settled_shot(app, "panel", path.with_name("rows.png"))
    key(*keys)
    # Between the rows fading out and the game fading in the card is blank.
    wait_until(
        lambda: pixels_apart(rows, settled_shot(app, "panel", path)) > 0
        and darkest(path) < 100,
        30,
        "the game in the panel",
    )
    key("Escape")
    app.click_tray()
    app.wait_visible("panel", visible=False)
    return path


def left_part(path: Path, share: float = 0.6) -> Path:
    """The picture without its right side, where the game's list draws its
    overlay scrollbar: the engine shows it when the list is scrolled to the
    opening value and fades it out later on its own clock, so two pictures of
    the same list may catch it in different states."""
    part = path.with_name(f"{path.stem}-left.png")
    subprocess.run(
        [
            "convert",
            str(path),
            "-crop",
            f"{round(share * 100)}%x100%+0+0",
            "+repage",
            str(part),
        ],
        check=True,
        timeout=20,
    )
    return part


def test_a_games_switch_in_the_settings_window_changes_what_the_panel_deals():
    with Home() as home:
        with Quibblepad(env=home.env()) as app:
            started_with_settings(app, home)
            open_settings(app)
            # "Randomise games" off: the Volume row always deals its first game.
            key("Tab", "Tab", "space")
            wait_for_store(
                home.data,
                lambda s: settings_state(s)["randomizeGames"] is False,
                "random dealing off in the file",
            )
            first = open_volume_game(app, home.root / "first.png")
            again = open_volume_game(app, home.root / "again.png", keys=("Return",))
            SHOTS.mkdir(parents=True, exist_ok=True)
            shutil.copy(first, SHOTS / "panel-pinned-game.png")
            shutil.copy(again, SHOTS / "panel-pinned-game-again.png")
            # Two drawings of the same list may differ by a grey level on the
            # anti-aliased edges of its circles; another game or another value
            # differs in full contrast.
            assert (
                pixels_apart(left_part(first), left_part(again), fuzz_percent=2) == 0
            ), "the pinned game changed by itself"

            open_settings(app)
            # Open the Games section and switch its first group off.
            key("Tab", "Tab", "Tab", "Tab", "Tab", "Return", "Tab", "space")
            wait_for_store(
                home.data,
                lambda s: settings_state(s)["gameWeights"]
                == {"volume.radios": 0, "brightness.radios": 0},
                "Radio buttons off in the file",
            )
            SHOTS.mkdir(parents=True, exist_ok=True)
            screenshot(SHOTS / "settings-games.png")
            other = open_volume_game(app, home.root / "other.png", keys=("Return",))
            shutil.copy(other, SHOTS / "panel-after-settings.png")
            assert (
                pixels_apart(first, other) > 500
            ), "the panel still deals the same game"


if __name__ == "__main__":
    run_tests(globals())
