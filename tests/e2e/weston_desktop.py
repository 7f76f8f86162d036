"""A headless weston, a Wayland desktop for the program to find:

    with Weston() as weston, Quibblepad(env=weston.env) as app:
        ...
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from qp_e2e import wait_until


class Weston:
    """A headless Wayland compositor with a socket of its own, in a runtime
    folder of its own, started with the further `options` and writing its
    log to `log`."""

    def __init__(self, *options: str) -> None:
        self.runtime = Path(tempfile.mkdtemp(prefix="qp-e2e-wayland-"))
        os.chmod(self.runtime, 0o700)
        self.socket = f"qp-e2e-{os.getpid()}"
        self.log = self.runtime / "weston.log"
        self.process = subprocess.Popen(
            [
                "weston",
                "--backend=headless-backend.so",
                f"--socket={self.socket}",
                "--idle-time=0",
                "--no-config",
                f"--log={self.log}",
                *options,
            ],
            env=dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime)),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        try:
            wait_until(
                lambda: self.check_running() and (self.runtime / self.socket).exists(),
                30,
                "weston's socket",
            )
        except BaseException:
            self.close()
            raise

    def check_running(self) -> bool:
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
