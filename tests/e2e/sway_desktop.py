"""A headless sway with its Xwayland and waybar's tray, as a user would have
them, for the program to run on: sway refuses to run as root, so it, its
session bus and waybar run as the unprivileged user "nobody" in folders of
their own, and the program (as the tests' user) is let in to the Xwayland
display and to the bus.

    with SwayDesktop() as desktop:
        with Quibblepad(env=desktop.env) as app:
            shot = desktop.screenshot(path)  # grim, of the Wayland screen
"""

from __future__ import annotations

import getpass
import os
import shutil
import subprocess
import tempfile
from pathlib import Path
from typing import Optional

from qp_e2e import CurrentDisplay, wait_until

USER = "nobody"
SCREEN = (1280, 800)
BAR_HEIGHT = 30
WAYBAR_CONFIG = (
    '{"layer": "top", "position": "top", "height": %d, "modules-left": [],'
    ' "modules-center": [], "modules-right": ["tray"],'
    ' "tray": {"icon-size": 22, "spacing": 8}}' % BAR_HEIGHT
)
SWAY_CONFIG = f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]}\nxwayland enable\n"
# A session bus that the program, running as another user, may use too.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SwayDesktop(CurrentDisplay):
    def __init__(self) -> None:
        self.folder = Path(tempfile.mkdtemp(prefix="qp-e2e-sway-"))
        self.home = self.folder / "home"
        self.runtime = self.folder / "run"
        (self.home / ".config" / "waybar").mkdir(parents=True)
        self.runtime.mkdir(mode=0o700)
        (self.home / ".config" / "waybar" / "config").write_text(WAYBAR_CONFIG)
        (self.home / "sway.conf").write_text(SWAY_CONFIG)
        (self.folder / "bus.conf").write_text(BUS_CONFIG % self.folder)
        os.chmod(self.folder, 0o755)
        shutil.chown(self.home, USER)
        for path in self.home.rglob("*"):
            shutil.chown(path, USER)
        shutil.chown(self.runtime, USER)
        os.chmod(self.folder, 0o777)  # the bus's socket is made here
        self.processes: list[subprocess.Popen] = []
        self.keep = False  # the folder, with the logs, after a failure
        self.display: Optional[str] = None
        try:
            self._start()
        except BaseException:
            self.keep = True
            self.close()
            raise

    def _as_user(self, *command: str, **extra: str) -> list[str]:
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": str(self.home),
            "XDG_RUNTIME_DIR": str(self.runtime),
            **extra,
        }
        return (
            [
                "setpriv",
                f"--reuid={USER}",
                "--regid=nogroup",
                "--clear-groups",
                "env",
                "-i",
            ]
            + [f"{k}={v}" for k, v in env.items()]
            + list(command)
        )

    def _spawn(self, *command: str, **extra: str) -> subprocess.Popen:
        # Each one's output is kept beside it, for a failure's report.
        with open(self.folder / f"{Path(command[0]).name}.log", "a") as log:
            process = subprocess.Popen(
                self._as_user(*command, **extra),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE if command[0] == "dbus-daemon" else log,
                stderr=log,
                text=True,
            )
        self.processes.append(process)
        return process

    def _start(self) -> None:
        bus = self._spawn(
            "dbus-daemon",
            f"--config-file={self.folder / 'bus.conf'}",
            "--nofork",
            "--nopidfile",
            "--print-address=1",
        )
        self.bus = bus.stdout.readline().strip()
        if not self.bus:
            raise AssertionError("the session bus did not start")
        sway = self._spawn(
            "sway",
            "-c",
            str(self.home / "sway.conf"),
            WLR_BACKENDS="headless",
            WLR_LIBINPUT_NO_DEVICES="1",
            WLR_RENDERER="pixman",
            DBUS_SESSION_BUS_ADDRESS=self.bus,
        )

        def socket() -> Optional[Path]:
            if sway.poll() is not None:
                raise AssertionError(f"sway ended with {sway.returncode}")
            found = sorted(self.runtime.glob("sway-ipc.*.sock"))
            return found[0] if found and (self.runtime / "wayland-1").exists() else None

        self.swaysock = wait_until(socket, 30, "sway's sockets")
        # sway hands its children the Xwayland display it started.
        env_file = self.home / "sway-env"
        self.swaymsg("exec", f"env > {env_file}.part && mv {env_file}.part {env_file}")
        wait_until(env_file.exists, 30, "sway's environment")
        for line in env_file.read_text().splitlines():
            if line.startswith("DISPLAY="):
                self.display = line.split("=", 1)[1]
        if not self.display:
            raise AssertionError("sway started no Xwayland")
        # Xwayland lets in only its own user; the program is another one. A
        # client kept connected keeps Xwayland (and the grant) from ending.
        self._spawn(
            "sh",
            "-c",
            f"xhost +si:localuser:{getpass.getuser()} >/dev/null"
            " && exec xprop -root -spy",
            DISPLAY=self.display,
        )
        wait_until(
            lambda: subprocess.run(
                ["xdpyinfo"],
                env=dict(os.environ, DISPLAY=self.display),
                capture_output=True,
            ).returncode
            == 0,
            30,
            "the Xwayland display to let the program in",
        )
        self._spawn(
            "waybar",
            WAYLAND_DISPLAY="wayland-1",
            DBUS_SESSION_BUS_ADDRESS=self.bus,
            SWAYSOCK=str(self.swaysock),
        )
        wait_until(self._watcher_has_host, 90, "waybar's tray on the session bus")

    def swaymsg(self, *args: str) -> str:
        return subprocess.run(
            self._as_user("swaymsg", *args, SWAYSOCK=str(self.swaysock)),
            capture_output=True,
            text=True,
            timeout=20,
            check=True,
        ).stdout

    def bus_get(self, name: str, path: str, interface: str, prop: str) -> str:
        """A property as gdbus prints it, or "" when it cannot be read."""
        result = subprocess.run(
            [
                "gdbus",
                "call",
                "--session",
                "--timeout=5",
                "-d",
                name,
                "-o",
                path,
                "-m",
                "org.freedesktop.DBus.Properties.Get",
                interface,
                prop,
            ],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
            capture_output=True,
            text=True,
        )
        return result.stdout.strip() if result.returncode == 0 else ""

    def bus_call(self, name: str, path: str, method: str, *args: str) -> None:
        subprocess.run(
            ["gdbus", "call", "--session", "-d", name, "-o", path, "-m", method, *args],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
            capture_output=True,
            timeout=20,
            check=True,
        )

    def _watcher_has_host(self) -> bool:
        return "true" in self.bus_get(
            "org.kde.StatusNotifierWatcher",
            "/StatusNotifierWatcher",
            "org.kde.StatusNotifierWatcher",
            "IsStatusNotifierHostRegistered",
        )

    def registered_items(self) -> str:
        return self.bus_get(
            "org.kde.StatusNotifierWatcher",
            "/StatusNotifierWatcher",
            "org.kde.StatusNotifierWatcher",
            "RegisteredStatusNotifierItems",
        )

    @property
    def env(self) -> dict[str, Optional[str]]:
        """What the program started on this desktop finds."""
        return {
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus,
            "WAYLAND_DISPLAY": None,
            "XDG_SESSION_TYPE": "wayland",
        }

    def screenshot(self, path: Path, region: Optional[str] = None) -> Path:
        """The Wayland screen (or "x,y wxh" of it) through grim, copied to `path`."""
        shot = self.home / "shot.png"
        geometry = ["-g", region] if region else []
        subprocess.run(
            self._as_user("grim", *geometry, str(shot), WAYLAND_DISPLAY="wayland-1"),
            capture_output=True,
            timeout=20,
            check=True,
        )
        shutil.copy(shot, path)
        return Path(path)

    def close(self) -> None:
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)
        self.processes = []
        if not self.keep:
            shutil.rmtree(self.folder, ignore_errors=True)
