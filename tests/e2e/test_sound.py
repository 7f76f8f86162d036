"""The volume row on a real sound server: with the test's PulseAudio running,
the row's game sets the sink's volume, the row has no simulated mark and the
capability is native; with no server the row is simulated as before and no
sink is touched."""

import subprocess

from qp_e2e import EXECUTABLE, Quibblepad, darkest_grey, run_tests, wait_until
from sound_server import SoundServer
from panel_layout import prepare_store, row_centre_y
from test_road import play_the_volume_game

QP_INVOKE = EXECUTABLE.parent / "tools" / "qp-invoke"
START_LEVEL = 7
CHOSEN_LEVEL = START_LEVEL + 3  # three rows below the current level in the radio list


def volume_row_marked_simulated(app: Quibblepad) -> bool:
    """Whether the volume row's value ends in the simulated mark: a light ring,
    6 px after the value, as the rightmost ink of the row. A value that ends
    the row itself is text, dark up to its last column."""
    panel = app.rect("panel")
    y = round(row_centre_y(panel.y, "volume"))
    ink = [
        x
        for x in range(panel.right - 80, panel.right - 30)
        if darkest_grey(x, y - 6, 1, 12) < 230
    ]
    assert ink, f"no value drawn in the volume row of {panel}"
    end = ink[-1]
    ring = darkest_grey(end - 3, y - 6, 4, 12)
    gap = darkest_grey(end - 7, y - 6, 4, 12)
    return ring >= 140 and gap >= 230


def capabilities(server_address: str) -> str:
    run = subprocess.run(
        [str(QP_INVOKE), "capabilities"],
        capture_output=True,
        text=True,
        timeout=20,
        env={"PULSE_SERVER": server_address},
    )
    return run.stdout


def test_the_volume_game_sets_the_real_sink():
    with SoundServer() as sound:
        sound.pactl("set-sink-volume", "@DEFAULT_SINK@", f"{START_LEVEL}%")
        assert capabilities(sound.address).startswith(
            'resolve {"volume":"native","mute":"native",'
        ), capabilities(sound.address)
        app = Quibblepad(env={"PULSE_SERVER": sound.address})
        prepare_store(app)
        with app:
            # The game opens on the sink's own level, read natively.
            play_the_volume_game(app, rows_below=3)
            wait_until(
                lambda: sound.sink_percents() == [CHOSEN_LEVEL] * 2,
                30,
                f"the game's value on the sink; it shows {sound.sink_percents()}",
            )
            assert not volume_row_marked_simulated(app)


def test_without_a_server_the_volume_stays_simulated():
    with SoundServer() as sound:
        sound.pactl("set-sink-volume", "@DEFAULT_SINK@", f"{START_LEVEL}%")
        nowhere = "unix:/nonexistent/qp-e2e-pulse/native"
        assert capabilities(nowhere).startswith(
            'resolve {"volume":"simulated","mute":"simulated",'
        ), capabilities(nowhere)
        app = Quibblepad(env={"PULSE_SERVER": nowhere})
        prepare_store(app)
        with app:
            play_the_volume_game(app, rows_below=3)
            assert volume_row_marked_simulated(app)
        assert sound.sink_percents() == [START_LEVEL] * 2, sound.sink_percents()


if __name__ == "__main__":
    run_tests(globals())
