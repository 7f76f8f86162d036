"""A session bus of the test's own and, on it, the tests' StatusNotifierWatcher
and host (sni_watcher.py), to drive the program's tray item as a host would.

    with PrivateBus() as bus, Watcher(bus, host=True) as watcher:
        with Quibblepad(env=bus.env) as app:
            service = watcher.wait_for_registration()
            watcher.command("call", "Activate", 700, 30)
"""

from __future__ import annotations

import json
import os
import subprocess
import threading
from pathlib import Path
from typing import Optional

from qp_e2e import wait_until

HERE = Path(__file__).resolve().parent
# Debian's own Python, which has GObject's bindings whatever python3 runs the tests.
SYSTEM_PYTHON = "/usr/bin/python3"


class PrivateBus:
    """A session bus daemon of the test's own."""

    def __init__(self) -> None:
        self.process = subprocess.Popen(
            [
                "dbus-daemon",
                "--session",
                "--nofork",
                "--nopidfile",
                "--print-address=1",
            ],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise AssertionError("dbus-daemon gave no address")

    @property
    def env(self) -> dict[str, str]:
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self) -> None:
        self.process.terminate()
        self.process.wait(10)

    def __enter__(self) -> "PrivateBus":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


class Watcher:
    """The tests' watcher and host as a program on the bus; its lines are
    collected, its commands answered in order."""

    def __init__(self, bus: PrivateBus, host: bool) -> None:
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, str(HERE / "sni_watcher.py")]
            + (["--host"] if host else []),
            env=dict(os.environ, **bus.env),
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
        )
        self.lines: list[str] = []
        self._answers_taken = 0
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.wait_for("ready")

    def _read(self) -> None:
        for line in self.process.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def _seen(self) -> list[str]:
        with self._lock:
            return list(self.lines)

    def wait_for(self, prefix: str, timeout: float = 30) -> str:
        def find() -> Optional[str]:
            for line in self._seen():
                if line.startswith(prefix):
                    return line
            if self.process.poll() is not None:
                raise AssertionError(
                    f"the watcher ended: {self.process.stderr.read()} {self._seen()}"
                )
            return None

        return wait_until(
            find, timeout, f"the watcher's {prefix!r}; got {self._seen()}"
        )

    def wait_for_registration(self, timeout: float = 30) -> str:
        """The service that the item registered with."""
        return self.wait_for("registered ", timeout).split()[1]

    def registrations(self) -> list[str]:
        return [
            line.split()[1] for line in self._seen() if line.startswith("registered ")
        ]

    def command(self, *words: object, timeout: float = 30):
        """Sends one command and returns its answer (JSON)."""
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        self._answers_taken += 1
        wanted = self._answers_taken

        def answer():
            answers = [line for line in self._seen() if line.startswith("answer ")]
            return answers[wanted - 1] if len(answers) >= wanted else None

        line = wait_until(answer, timeout, f"the answer to {words}")
        value = json.loads(line[len("answer ") :])
        if isinstance(value, dict) and "error" in value:
            raise AssertionError(f"{words}: {value['error']}")
        return value

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)

    def __enter__(self) -> "Watcher":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


def menu_items(layout: dict) -> list[dict]:
    """The menu's entries in order: {"id", "label"} or {"id", "separator"}."""
    items = []
    for child in layout["root"]["children"]:
        props = child["properties"]
        if props.get("type") == "separator":
            items.append({"id": child["id"], "separator": True})
        else:
            items.append({"id": child["id"], "label": props.get("label")})
    return items
