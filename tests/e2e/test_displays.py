"""Which display the program runs on: X always, also on a Wayland desktop
(through its Xwayland), and a clean end where there is no X display."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from qp_e2e import Quibblepad, cores_land_in_working_directory, run_tests, wait_until

NEEDS_X = (
    "[quibblepad] error while running Quibblepad: cannot open the display: Quibblepad "
    "needs an X display (Xwayland on a Wayland desktop), and DISPLAY is not set"
)


class Weston:
    """A headless Wayland compositor with a socket of its own, in a runtime
    folder of its own."""

    def __init__(self) -> None:
        self.runtime = Path(tempfile.mkdtemp(prefix="qp-e2e-wayland-"))
        os.chmod(self.runtime, 0o700)
        self.socket = f"qp-e2e-{os.getpid()}"
        self.process = subprocess.Popen(
            [
                "weston",
                "--backend=headless-backend.so",
                f"--socket={self.socket}",
                "--idle-time=0",
                "--no-config",
            ],
            env=dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime)),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        wait_until(
            lambda: self._check_running() and (self.runtime / self.socket).exists(),
            30,
            "weston's socket",
        )

    def _check_running(self) -> bool:
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended with {self.process.returncode}")
        return True

    @property
    def env(self) -> dict[str, str]:
        """What a program started on this Wayland desktop finds."""
        return {
            "WAYLAND_DISPLAY": self.socket,
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_SESSION_TYPE": "wayland",
        }

    def close(self) -> None:
        self.process.terminate()
        self.process.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self) -> "Weston":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


def test_with_wayland_and_x_the_program_runs_on_x():
    with Weston() as weston, Quibblepad(env=weston.env) as app:
        # The icon is in the X desktop's tray and the windows are X windows.
        app.wait_for_line("[quibblepad] tray icon installed")
        app.wait_for_windows()
        app.click_tray()
        app.wait_visible("panel")


def test_with_wayland_alone_the_program_says_it_needs_x_and_ends():
    with Weston() as weston, Quibblepad(env={**weston.env, "DISPLAY": None}) as app:
        assert app.wait_exit(30) == 1  # an exit, not an abort
        assert app.stderr() == [NEEDS_X], app.stderr()
        if cores_land_in_working_directory():
            assert app.core_files() == [], app.core_files()


def test_with_no_display_at_all_the_program_ends_without_a_core():
    with Quibblepad(env={"DISPLAY": None, "WAYLAND_DISPLAY": None}) as app:
        assert app.wait_exit(30) == 1  # an exit, not an abort
        assert app.stderr() == [NEEDS_X], app.stderr()
        if cores_land_in_working_directory():
            assert app.core_files() == [], app.core_files()


if __name__ == "__main__":
    run_tests(globals())
