"""A PulseAudio server private to a test: one null sink as the default output,
reached only through a socket in its own folder (anonymous access). The
program finds it through PULSE_SERVER, which libpulse reads."""

from __future__ import annotations

import re
import shutil
import subprocess
import tempfile
from pathlib import Path

from qp_e2e import wait_until


class SoundServer:
    def __init__(self) -> None:
        self.folder = Path(tempfile.mkdtemp(prefix="qp-e2e-pulse-"))
        self.address = f"unix:{self.folder / 'native'}"
        self.process: subprocess.Popen | None = None

    def __enter__(self) -> "SoundServer":
        script = self.folder / "server.pa"
        script.write_text(
            "load-module module-null-sink sink_name=qp_test_sink\n"
            f"load-module module-native-protocol-unix socket={self.folder / 'native'}"
            " auth-anonymous=1\n"
            "set-default-sink qp_test_sink\n"
        )
        home = str(self.folder)
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": home,
            "XDG_RUNTIME_DIR": home,
            "PULSE_RUNTIME_PATH": str(self.folder / "runtime"),
            "PULSE_STATE_PATH": str(self.folder / "state"),
        }
        self.log = open(self.folder / "server.log", "w")
        self.process = subprocess.Popen(
            [
                "pulseaudio",
                "--daemonize=no",
                "--exit-idle-time=-1",
                "-n",
                "-F",
                str(script),
                "--use-pid-file=no",
                "--disable-shm=yes",
                "--log-target=stderr",
            ],
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=self.log,
        )
        wait_until(
            lambda: self.pactl("info", check=False).returncode == 0,
            15,
            "the test sound server to answer pactl info",
        )
        return self

    def __exit__(self, *exc) -> None:
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def pactl(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        return subprocess.run(
            ["pactl", *args],
            env={"PULSE_SERVER": self.address, "PATH": "/usr/bin:/bin"},
            capture_output=True,
            text=True,
            timeout=10,
            check=check,
        )

    def sink_percents(self) -> list[int]:
        """The default sink's channel volumes in percent, as pactl shows them."""
        shown = self.pactl("get-sink-volume", "@DEFAULT_SINK@").stdout
        return [int(p) for p in re.findall(r"/\s*(\d+)%", shown)]
