"""End-to-end helpers: run the built Quibblepad on the test desktop and drive it.

The desktop is the one scripts/test.sh provides (DISPLAY with Xvfb, openbox
as window manager, trayer as system tray, a private D-Bus session). The
program runs with a fresh HOME and XDG folders, so its store file (which
holds only the seen welcome, unless a test asks for the first run) and web
data stay out of the user's home.

    from qp_e2e import Quibblepad, run_tests

    def test_panel_opens():
        with Quibblepad(env={"QP_OPEN_PANEL": ""}) as app:
            app.wait_for_line("[quibblepad] tray icon installed")
            app.wait_visible("panel")

    if __name__ == "__main__":
        run_tests(globals())

Each run keeps the core files of the program and of WebKit's processes
(which inherit its core limit and working directory) in a folder of its own
below QP_E2E_CORES (default: /tmp/qp-e2e-cores): the program runs in that
folder, and a core pattern that names no folder (the kernel's default
"core") writes there. The pattern is the machine's, so it is only read; with
a folder or a pipe in it the cores go where it says, which the run prints.
WebKit's processes write to the program's standard error, kept like its own
lines (G_MESSAGES_DEBUG=all in the environment adds GLib's debug messages).

Windows are found by their role, which the shell sets to the window's label
("panel", "welcome", "settings"). Geometry is in X pixels of the root window.
Every wait has a timeout and raises AssertionError with what it saw.
"""

from __future__ import annotations

import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Iterable, Optional

ROOT = Path(__file__).resolve().parents[2]
EXECUTABLE = Path(
    os.environ.get("QP_EXECUTABLE", ROOT / "build" / "src" / "quibblepad")
)
LABELS = ("panel", "welcome", "settings")
# The shell's own window in the tray icon's place while no tray shows the icon.
TRAY_STAND_IN = "tray-stand-in"
LOOPBACK_PROXY = "http://127.0.0.1:9"
CORES = Path(
    os.environ.get("QP_E2E_CORES", Path(tempfile.gettempdir()) / "qp-e2e-cores")
)
CORE_PATTERN = Path("/proc/sys/kernel/core_pattern")


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self) -> int:
        return self.x + self.width

    @property
    def bottom(self) -> int:
        return self.y + self.height

    @property
    def center_x(self) -> float:
        return self.x + self.width / 2


# ---- the desktop -------------------------------------------------------------


def x(*args: str, check: bool = True) -> str:
    """Runs an X tool (xdotool, xwininfo, xprop, ...) and returns its output."""
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=20)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def wait_until(
    condition: Callable[[], object], timeout: float, what: str, interval: float = 0.05
) -> object:
    """Polls `condition` until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def window_rect(window_id: str) -> Rect:
    """The window's client area on the root window."""
    info = x("xwininfo", "-id", window_id)

    def field(name):
        return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))

    return Rect(
        field("Absolute upper-left X"),
        field("Absolute upper-left Y"),
        field("Width"),
        field("Height"),
    )


def is_viewable(window_id: str) -> bool:
    return "IsViewable" in x("xwininfo", "-id", window_id, check=False)


def _overlaps(a: Rect, b: Rect) -> bool:
    return a.x < b.right and b.x < a.right and a.y < b.bottom and b.y < a.bottom


def published_work_area() -> Rect | None:
    """The desktop's work area (_NET_WORKAREA of the first desktop), or None
    while no window manager has published one yet."""
    text = x("xprop", "-root", "_NET_WORKAREA")
    if "=" not in text:
        return None
    numbers = [int(n) for n in re.findall(r"-?\d+", text.split("=", 1)[1])][:4]
    return Rect(*numbers)


def work_area() -> Rect:
    """The desktop's work area, once the window manager has published it."""
    return wait_until(published_work_area, 20, "the window manager's work area")


def reserve_tray_band() -> None:
    """Makes the tray reserve its band at the screen's edge, as a menu bar does.

    trayer reserves nothing unless started with --SetPartialStrut true; then
    the work area includes the tray and an open panel covers the tray icon.
    """
    tree = x("xwininfo", "-root", "-tree", check=False)
    dock = re.search(
        r'^\s+(0x[0-9a-f]+) "[^"]*": \("panel" "trayer"\)\s+(\d+)x(\d+)\+', tree, re.M
    )
    if not dock:
        return
    window_id = dock.group(1)
    if "not found" not in x(
        "xprop", "-id", window_id, "_NET_WM_STRUT_PARTIAL", check=False
    ):
        return
    rect = window_rect(window_id)
    width, _ = screen_size()
    if rect.y > 0:
        return  # only a tray along the top edge stands for the menu bar
    strut = [0, 0, rect.bottom, 0, 0, 0, 0, 0, 0, width - 1, 0, 0]
    x(
        "xprop",
        "-id",
        window_id,
        "-f",
        "_NET_WM_STRUT_PARTIAL",
        "32c",
        "-set",
        "_NET_WM_STRUT_PARTIAL",
        ", ".join(str(n) for n in strut),
    )
    wait_until(
        lambda: work_area().y >= rect.bottom, 5, "the work area to leave out the tray"
    )


def screen_size() -> tuple[int, int]:
    width, height = x("xdotool", "getdisplaygeometry").split()
    return int(width), int(height)


def pointer() -> tuple[int, int]:
    out = x("xdotool", "getmouselocation")
    return int(re.search(r"x:(-?\d+)", out).group(1)), int(
        re.search(r"y:(-?\d+)", out).group(1)
    )


def move_pointer(px: float, py: float) -> None:
    # (--sync waits for a motion, so it would hang when the pointer is there already)
    if pointer() != (int(px), int(py)):
        x("xdotool", "mousemove", "--sync", str(int(px)), str(int(py)))


def click(px: float, py: float, button: int = 1, repeat: int = 1) -> None:
    move_pointer(px, py)
    x("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))


def key(*keys: str) -> None:
    x("xdotool", "key", "--delay", "60", *keys)


def active_window() -> Optional[str]:
    out = x("xdotool", "getactivewindow", check=False).strip()
    return out or None


# The tray's window in `xwininfo -root -tree`: trayer's or tint2's panel.
TRAY_WINDOW = r'^\s+(0x[0-9a-f]+) "[^"]*": \(("panel" "trayer"|"tint2" "Tint2")\)'


# The store file below a data home, as the shell's key-value store writes it.
STORE = Path("fun.quibblepad.app") / "quibblepad.json"


def read_store(data_home: Path):
    """The store file as a JSON object, or None while it is missing."""
    try:
        text = (data_home / STORE).read_text()
    except FileNotFoundError:
        return None
    value = json.loads(text)  # a torn or partial file fails the test here
    assert isinstance(value, dict), text
    return value


def trayer(edge: str, align: str, **options: object) -> list[str]:
    """trayer's command line: along `edge` at `align`, as wide as its icons ask,
    with each option as --name value (a bool as trayer's true or false)."""
    line = ["trayer", "--edge", edge, "--align", align, "--widthtype", "request"]
    for name, value in options.items():
        line += [
            f"--{name}",
            str(value).lower() if isinstance(value, bool) else str(value),
        ]
    return line


# trayer along the top, at the right end, as a desktop would start it.
TRAYER = trayer("top", "right", height=28, SetDockType=True, transparent=False)


class CurrentDisplay:
    """A desktop that, used as a context manager, is the current display
    meanwhile (the X tools here and programs started from here use it) and is
    closed on leaving. Subclasses name the display in `display` and end what
    they started in `close`."""

    display: str

    def close(self) -> None:
        raise NotImplementedError

    def __enter__(self):
        self._previous = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.display
        return self

    def __exit__(self, *exc) -> None:
        if self._previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self._previous
        self.close()


def child_processes(parent: int) -> list[tuple[int, str]]:
    """The running child processes of `parent`, each as its id and its name.
    A name is any bytes a program gave itself; those that are not UTF-8 are
    shown replaced."""
    found = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_bytes().decode(errors="replace")
        except OSError:
            continue
        name = text[text.index("(") + 1 : text.rindex(")")]
        fields = text[text.rindex(")") + 2 :].split()
        if int(fields[1]) == parent and fields[0] != "Z":
            found.append((int(stat.parent.name), name))
    return found


def end_process(process: subprocess.Popen, grace: float = 30) -> None:
    """Asks a desktop's program to end, and ends it if it has not within
    `grace` seconds: a loaded machine may take seconds over a window manager's
    exit, and a test is not failed for that."""
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class BareDisplay(CurrentDisplay):
    """A second X display with no tray; `programs` (a window manager, a tray)
    are started on it and ended with it. Used as a context manager it is the
    current display meanwhile: the X tools here and programs started from
    here then use it."""

    def __init__(
        self, *programs: list[str], screen: str = "1280x800x24", exit_grace: float = 30
    ) -> None:
        self.exit_grace = exit_grace
        # Xvfb takes a free display number itself and writes it once it
        # accepts connections: a number picked here from the files in /tmp
        # may be taken by another test's server before this one starts.
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [
                "Xvfb",
                "-displayfd",
                str(write_end),
                "-screen",
                "0",
                screen,
                "-nolisten",
                "tcp",
            ],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            pass_fds=(write_end,),
        )
        os.close(write_end)
        with os.fdopen(read_end) as number:
            written = number.readline().strip()
        if not written:
            raise AssertionError(
                f"Xvfb did not start (it ended with {self.process.wait(5)})"
            )
        self.name = f":{written}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.programs = [
            subprocess.Popen(
                program,
                env=self.env,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            for program in programs
        ]

    def close(self) -> None:
        for program in reversed(self.programs):
            end_process(program, self.exit_grace)
        end_process(self.process, self.exit_grace)

    @property
    def display(self) -> str:
        return self.name


def _xlib():
    import ctypes

    lib = ctypes.cdll.LoadLibrary("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetSelectionOwner.restype = ctypes.c_ulong
    lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def tray_owner() -> Optional[str]:
    """The window that owns the system tray's selection of screen 0, if any."""
    lib = _xlib()
    display = lib.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        raise AssertionError(f"cannot open the display {os.environ['DISPLAY']}")
    try:
        owner = lib.XGetSelectionOwner(
            display, lib.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)
        )
    finally:
        lib.XCloseDisplay(display)
    return hex(owner) if owner else None


class TrayDesktop(BareDisplay):
    """A second desktop (Xvfb, openbox) with the given system tray. While it is
    open, DISPLAY names it, so the X tools and programs started meanwhile use it.

    While the desktop comes up, the root window's properties are changed over
    and over (see `nudge`). openbox and the trays read events into Xlib's queue
    while they wait for replies at start, and then wait for their connection to
    become readable: an event already queued, such as the tray's request to
    map its window, is handled only once another event arrives. A desktop with
    no program on it yet sends none, and the tray's window stays unmapped."""

    def __init__(self, *tray: str, edge: str, screen: str = "1920x1080x24") -> None:
        """`edge`: "top", "bottom", "left" or "right", where the tray settles
        once it runs."""
        super().__init__(screen=screen)
        self.saved_display = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.name
        self.children: list[tuple[subprocess.Popen, Path]] = []
        self.tray_seen: object = "no window of the tray"
        try:
            self._start("openbox")
            self._wait_for(
                "openbox",
                lambda: "window id"
                in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
            )
            self._start(*tray)
            self._wait_for(f"{tray[0]} to take the tray's selection", tray_owner)
            self._wait_for(
                f"{tray[0]} at the screen's {edge}",
                lambda: self._tray_at(edge),
                lambda: f" (last seen: {self.tray_seen})",
            )
        except BaseException:
            self.close()
            raise

    @property
    def tray(self) -> subprocess.Popen:
        """The tray's process (started after the window manager's)."""
        return self.children[1][0]

    def _start(self, *command: str) -> None:
        # Both streams: openbox prints its messages, the reason it stops
        # among them, on standard output.
        log = Path(tempfile.mkstemp(prefix=f"qp-e2e-{Path(command[0]).name}-")[1])
        with log.open("w") as output:
            process = subprocess.Popen(list(command), stdout=output, stderr=output)
        self.children.append((process, log))

    def _wait_for(
        self,
        what: str,
        condition: Callable[[], object],
        seen: Callable[[], str] = lambda: "",
    ) -> None:
        def ready() -> object:
            self._check_running()
            found = condition()
            if not found:
                self.nudge()
            return found

        try:
            wait_until(ready, 30, what, interval=0.1)
        except AssertionError as error:
            raise AssertionError(f"{error}{seen()}") from None

    def _check_running(self) -> None:
        for process, log in self.children:
            if process.poll() is not None:
                raise AssertionError(
                    f"{process.args[0]} ended with {process.returncode} on "
                    f"{self.name}; its output: {log.read_text()!r}"
                )

    @staticmethod
    def nudge() -> None:
        """Changes a property of the root window: every program that follows
        the root's properties (the window manager, the tray) receives an event."""
        x(
            "xprop",
            "-root",
            "-f",
            "_QP_E2E_NUDGE",
            "32c",
            "-set",
            "_QP_E2E_NUDGE",
            str(time.monotonic_ns() & 0xFFFF),
            check=False,
        )

    def _tray_at(self, edge: str) -> bool:
        found = re.search(
            TRAY_WINDOW, x("xwininfo", "-root", "-tree", check=False), re.M
        )
        if not found:
            self.tray_seen = "no window of the tray"
            return False
        if not is_viewable(found.group(1)):
            self.tray_seen = f"its window {found.group(1)}, not shown"
            return False
        rect = self.tray_seen = window_rect(found.group(1))
        width, height = screen_size()
        at_edge = {
            "top": rect.y == 0,
            "bottom": rect.bottom == height,
            "left": rect.x == 0,
            "right": rect.right == width,
        }
        return at_edge[edge]

    def publish_tray_colours(self, foreground: tuple[int, int, int]) -> None:
        """Publishes the tray's icon colours as a tray that follows the
        desktop's theme does: foreground, error, warning, success."""
        channels = [c * 257 for c in foreground] + [
            65535,
            0,
            0,
            65535,
            65535,
            0,
            0,
            65535,
            0,
        ]
        x(
            "xprop",
            "-id",
            tray_owner(),
            "-f",
            "_NET_SYSTEM_TRAY_COLORS",
            "32c",
            "-set",
            "_NET_SYSTEM_TRAY_COLORS",
            ", ".join(str(c) for c in channels),
        )

    def close(self) -> None:
        for child, log in reversed(self.children):
            end_process(child, self.exit_grace)
            log.unlink(missing_ok=True)
        self.children = []
        if self.saved_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved_display
        super().close()


def screen_bytes(rect: Rect, *conversion: str) -> bytes:
    """The screen inside `rect` as ImageMagick's `import` writes it raw, after
    the given conversion and output options."""
    crop = f"{rect.width}x{rect.height}+{rect.x}+{rect.y}"
    return subprocess.run(
        ["import", "-window", "root", "-crop", crop, "+repage", *conversion],
        capture_output=True,
        timeout=20,
        check=True,
    ).stdout


def rgb_pixels(raw: bytes) -> list[tuple[int, int, int]]:
    """Raw 8-bit RGB bytes as pixels."""
    return [tuple(raw[i : i + 3]) for i in range(0, len(raw) - 2, 3)]


def screen_pixels(rect: Rect) -> list[tuple[int, int, int]]:
    """The screen's pixels inside the rectangle, row by row."""
    return rgb_pixels(screen_bytes(rect, "-depth", "8", "rgb:-"))


def relative_luminance(colour: tuple[int, int, int]) -> float:
    def linear(c: int) -> float:
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = colour
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a: tuple[int, int, int], b: tuple[int, int, int]) -> float:
    la, lb = relative_luminance(a), relative_luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


@dataclass(frozen=True)
class IconLook:
    background: tuple[int, int, int]  # the colour most of the icon's square shows
    glyph: tuple[int, int, int]  # the pixel that stands out most from it
    contrast: float


def icon_look(rect: Rect) -> IconLook:
    """What the screen shows of a tray icon's square: its background, its
    glyph and their contrast ratio (1 when the square is of one colour)."""
    pixels = screen_pixels(rect)
    background = max(set(pixels), key=pixels.count)
    glyph = max(pixels, key=lambda p: contrast(p, background))
    return IconLook(background, glyph, contrast(glyph, background))


def screen_grey(rect: Rect) -> bytes:
    """The screen inside `rect`, one grey byte per pixel, row by row."""
    raw = screen_bytes(rect, "-colorspace", "Gray", "-depth", "8", "gray:-")
    assert len(raw) == rect.width * rect.height, f"{len(raw)} bytes for {rect}"
    return raw


def ink_per_row(px: int, py: int, width: int, height: int) -> list[int]:
    """For each row of the given screen rectangle, how many of its pixels are
    ink (grey level below 96)."""
    raw = screen_grey(Rect(px, py, width, height))
    return [
        sum(1 for level in raw[row * width : (row + 1) * width] if level < 96)
        for row in range(height)
    ]


def screenshot(path: str | Path) -> Path:
    """Saves the whole screen as an image (ImageMagick's import)."""
    path = Path(path)
    x("import", "-window", "root", str(path))
    return path


def darkest_grey(px: int, py: int, width: int, height: int) -> int:
    """The darkest grey level (0-255) on the screen inside the given rectangle."""
    text = x(
        "import",
        "-window",
        "root",
        "-crop",
        f"{width}x{height}+{px}+{py}",
        "-colorspace",
        "Gray",
        "-format",
        "%[fx:round(255*minima)]",
        "info:",
    )
    return int(text.strip())


def settled_shot(
    app: "Quibblepad", label: str, path: Path, top: int = 50, height: int = 250
) -> Path:
    """A picture of the middle of the window, `height` pixels from `top` (by
    default the panel's card without its see-through edges and shadow), once
    two pictures in a row are the same (the fades have ended)."""
    rect = app.rect(label)
    crop = f"{rect.width - 60}x{height}+{rect.x + 30}+{rect.y + top}"
    previous = path.with_suffix(".previous.png")

    def take() -> Path:
        x("import", "-window", "root", "-crop", crop, "+repage", str(path))
        return path

    take()

    def same() -> bool:
        shutil.copy(path, previous)
        take()
        return pixels_apart(previous, path) == 0

    wait_until(same, 30, f"{label} to stop moving")
    return path


def darkest(path: Path) -> int:
    return int(
        x(
            "convert",
            str(path),
            "-colorspace",
            "Gray",
            "-format",
            "%[fx:round(255*minima)]",
            "info:",
        ).strip()
    )


def pixels_apart(a: Path, b: Path, fuzz_percent: float = 0) -> int:
    """How many pixels of the two pictures differ (by more than `fuzz_percent`
    of the colour range)."""
    result = subprocess.run(
        [
            "compare",
            "-metric",
            "AE",
            "-fuzz",
            f"{fuzz_percent}%",
            str(a),
            str(b),
            "null:",
        ],
        capture_output=True,
        text=True,
        timeout=20,
    )
    return int(float(result.stderr.split()[0]))


class OtherWindow:
    """Another application's window (xmessage), to take the focus from ours."""

    def __init__(self, text: str = "another application") -> None:
        self.title = f"qp-e2e-other-{os.getpid()}-{time.monotonic_ns()}"
        self.process = subprocess.Popen(
            ["xmessage", "-title", self.title, "-geometry", "+60+400", text],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self.id = wait_until(self._find, 10, "the other window")

    def _find(self) -> Optional[str]:
        out = x(
            "xdotool",
            "search",
            "--onlyvisible",
            "--name",
            f"^{self.title}$",
            check=False,
        ).split()
        return out[0] if out else None

    def focus(self) -> None:
        x("xdotool", "windowactivate", "--sync", self.id, check=False)
        wait_until(
            lambda: active_window() == self.id, 5, "the other window to take focus"
        )

    def close(self) -> None:
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()

    def __enter__(self) -> "OtherWindow":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


# ---- core files -------------------------------------------------------------------


def allow_core_files() -> None:
    """Core files of any size (as far as the hard limit allows) for this
    process and every child it starts from now on: the program inherits the
    limit, and WebKit's processes from it. Set here rather than in a
    preexec_fn, which may deadlock in the child while other threads (the
    output readers) run."""
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    try:
        resource.setrlimit(
            resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY)
        )
    except (ValueError, OSError):
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def core_pattern() -> str:
    try:
        return CORE_PATTERN.read_text().strip()
    except OSError:
        return "core"


def cores_land_in_working_directory() -> bool:
    """True when the kernel writes a core file into the crashing process's
    working directory (a pattern that is no pipe and names no folder)."""
    pattern = core_pattern()
    return not pattern.startswith("|") and "/" not in pattern


allow_core_files()
_runs = 0
_current_test = "run"


def new_cores_folder() -> Path:
    global _runs
    _runs += 1
    script = Path(sys.argv[0]).stem or "e2e"
    folder = CORES / f"{script}.{_current_test}.{os.getpid()}.{_runs}"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


# ---- the program ---------------------------------------------------------------


class Quibblepad:
    """One run of the program with an isolated home; use it as a context manager."""

    def __init__(
        self,
        env: Optional[dict[str, Optional[str]]] = None,
        executable: Path = EXECUTABLE,
        home: Optional[Path] = None,
        first_run: bool = False,
    ) -> None:
        """`home`: another run's home, shared (and left to that run to remove).
        A variable of `env` given None is removed from the program's environment."""
        if not os.environ.get("DISPLAY"):
            raise RuntimeError(
                "no DISPLAY: run under scripts/test.sh or a virtual desktop"
            )
        self.owns_home = home is None
        self.home = Path(tempfile.mkdtemp(prefix="qp-e2e-")) if home is None else home
        self.env = {
            k: v
            for k, v in os.environ.items()
            if k not in ("QP_OPEN_PANEL", "QP_KEEP_PANEL", "QP_DEBUG_ANCHOR")
        }
        self.env.update(
            {
                "HOME": str(self.home),
                "XDG_DATA_HOME": str(self.home / "data"),
                "XDG_CACHE_HOME": str(self.home / "cache"),
                "XDG_CONFIG_HOME": str(self.home / "config"),
                # The pages' requests to the maker's service (the usage statistics
                # sent at start) go to a closed port on this machine, so no name
                # is looked up and nothing leaves it.
                "https_proxy": LOOPBACK_PROXY,
                "HTTPS_PROXY": LOOPBACK_PROXY,
                "http_proxy": LOOPBACK_PROXY,
            }
        )
        for name in ("no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"):
            self.env.pop(name, None)
        for name, value in (env or {}).items():
            if value is None:
                self.env.pop(name, None)
            else:
                self.env[name] = value
        if self.owns_home and not first_run and "XDG_DATA_HOME" not in (env or {}):
            # The welcome was seen in an earlier run, so it leaves the screen
            # to the test; a test of the first run asks for first_run, or
            # brings its own data folder.
            store = self.home / "data" / STORE
            store.parent.mkdir(parents=True)
            store.write_text('{"welcomeSeen":true}')
        self.executable = executable
        self.process: Optional[subprocess.Popen] = None
        self.started_at = 0.0
        self.lines: list[tuple[float, str]] = []  # (seconds since start, stderr line)
        self._lock = threading.Lock()
        self._reader: Optional[threading.Thread] = None
        self.cores: Optional[Path] = None

    # -- life cycle

    def start(self) -> "Quibblepad":
        reserve_tray_band()
        self.cores = new_cores_folder()
        self.started_at = time.monotonic()
        self.process = subprocess.Popen(
            [str(self.executable)],
            env=self.env,
            cwd=self.cores,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
        )
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()
        return self

    def _read_stderr(self) -> None:
        assert self.process and self.process.stderr
        for line in self.process.stderr:
            with self._lock:
                self.lines.append(
                    (time.monotonic() - self.started_at, line.rstrip("\n"))
                )

    def wait_exit(self, timeout: float = 10) -> int:
        assert self.process
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not exit within {timeout} s")

    def stop(self) -> Optional[int]:
        """Ends the program (SIGTERM, then SIGKILL) and removes its home."""
        code = None
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                code = self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                code = self.process.wait(5)
        elif self.process:
            code = self.process.returncode
        if self._reader:
            self._reader.join(2)
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)
        self._keep_core_files()
        return code

    def core_files(self) -> list[Path]:
        return (
            sorted(self.cores.iterdir()) if self.cores and self.cores.is_dir() else []
        )

    def _keep_core_files(self) -> None:
        """Leaves the run's folder only when something dumped core into it."""
        if not self.cores:
            return
        if self.core_files():
            sys.stderr.write(
                f"---- core files kept in {self.cores}: "
                f"{[p.name for p in self.core_files()]}\n"
            )
        else:
            self.cores.rmdir()

    def __enter__(self) -> "Quibblepad":
        return self.start()

    def __exit__(self, *exc) -> None:
        if exc[0] is not None:
            shot = (
                Path(tempfile.gettempdir())
                / f"qp-e2e-failure-{os.getpid()}-{int(time.time())}.png"
            )
            try:
                screenshot(shot)
            except (AssertionError, subprocess.TimeoutExpired):
                shot = None  # the failure is reported without its picture
            sys.stderr.write(
                "---- program output\n"
                + "\n".join(self.stderr())
                + "\n"
                + (f"---- screen: {shot}\n" if shot else "")
            )
        self.stop()

    @property
    def pid(self) -> int:
        assert self.process
        return self.process.pid

    def children(self) -> list[str]:
        """Names of the program's child processes (WebKit's helpers among them)."""
        return sorted(name for _, name in self._children())

    def child_pids(self, name_prefix: str) -> list[int]:
        """The program's running child processes whose name starts with the prefix."""
        return [pid for pid, name in self._children() if name.startswith(name_prefix)]

    def _children(self) -> list[tuple[int, str]]:
        return child_processes(self.pid)

    def elapsed(self) -> float:
        return time.monotonic() - self.started_at

    # -- diagnostics

    def stderr(self) -> list[str]:
        with self._lock:
            return [line for _, line in self.lines]

    def wait_for_line(self, text: str, timeout: float = 30) -> str:
        """Waits for a standard-error line that contains `text`; returns it."""

        def find() -> Optional[str]:
            for line in self.stderr():
                if text in line:
                    return line
            self._check_running()
            return None

        return wait_until(find, timeout, f"the line {text!r}; got {self.stderr()}")

    def _check_running(self) -> None:
        if self.process and self.process.poll() is not None:
            raise AssertionError(
                f"the program ended with {self.process.returncode}; "
                f"output: {self.stderr()}"
            )

    # -- windows

    def windows(self) -> dict[str, str]:
        """The program's windows by label (role), hidden ones included: the
        three pages' and, once made, the one in the tray icon's place."""
        found: dict[str, str] = {}
        for window_id in x(
            "xdotool", "search", "--pid", str(self.pid), check=False
        ).split():
            role = x("xprop", "-id", window_id, "WM_WINDOW_ROLE", check=False)
            match = re.search(r'"([^"]*)"', role)
            if match and match.group(1) in LABELS + (TRAY_STAND_IN,):
                found[match.group(1)] = window_id
        return found

    def wait_for_windows(
        self, labels: Iterable[str] = LABELS, timeout: float = 30
    ) -> dict[str, str]:
        labels = tuple(labels)

        def ready():
            self._check_running()
            found = self.windows()
            return found if all(label in found for label in labels) else None

        return wait_until(ready, timeout, f"windows {labels}")

    def window(self, label: str) -> str:
        return self.wait_for_windows([label])[label]

    def rect(self, label: str) -> Rect:
        return window_rect(self.window(label))

    def visible(self, label: str) -> bool:
        return is_viewable(self.window(label))

    def wait_visible(
        self, label: str, visible: bool = True, timeout: float = 20
    ) -> float:
        """Waits until the window is (or is not) shown; returns the time since start."""
        window_id = self.window(label)
        wait_until(
            lambda: is_viewable(window_id) == visible,
            timeout,
            f"{label} to be {'shown' if visible else 'hidden'}",
            interval=0.02,
        )
        return self.elapsed()

    def stays(self, label: str, visible: bool, seconds: float) -> bool:
        """True if the window keeps its visibility for `seconds`."""
        window_id = self.window(label)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if is_viewable(window_id) != visible:
                return False
            time.sleep(0.05)
        return True

    def keeps_running(self, seconds: float) -> bool:
        """True if the program is still running after `seconds`."""
        assert self.process
        try:
            self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return True
        return False

    def activate(self, label: str) -> None:
        x("xdotool", "windowactivate", "--sync", self.window(label), check=False)

    # -- tray

    def tray_icon(self, timeout: float = 30) -> Rect:
        """The tray icon's rectangle: the program's window embedded in the tray."""
        return self._tray_icon_window(timeout)[1]

    def _tray_icon_window(self, timeout: float = 30) -> tuple[str, Rect]:
        def find() -> Optional[tuple[str, Rect]]:
            self._check_running()
            tree = x("xwininfo", "-root", "-tree", check=False)
            trayer = re.search(TRAY_WINDOW, tree, re.M)
            if not trayer:
                return None
            mine = {
                int(w)
                for w in x(
                    "xdotool", "search", "--pid", str(self.pid), check=False
                ).split()
            }
            # The icon is a window of ours somewhere in trayer's window tree.
            subtree = x("xwininfo", "-tree", "-id", trayer.group(1), check=False)
            for match in re.finditer(r"^\s+(0x[0-9a-f]+) ", subtree, re.M):
                if int(match.group(1), 16) in mine:
                    rect = window_rect(match.group(1))
                    if rect.width > 1 and rect.height > 1:
                        return str(int(match.group(1), 16)), rect
            return None

        return wait_until(find, timeout, "the tray icon in the tray", interval=0.2)

    def click_tray(self, button: int = 1, repeat: int = 1) -> Rect:
        """Clicks the middle of the tray icon; returns the icon's rectangle.

        When one of our windows covers the icon (a tray that reserves no
        space leaves the panel on top of it), the click is sent to the icon's
        window directly."""
        window_id, icon = self._tray_icon_window()
        covered = any(
            is_viewable(w) and _overlaps(window_rect(w), icon)
            for w in self.windows().values()
        )
        if covered:
            x(
                "xdotool",
                "click",
                "--window",
                window_id,
                "--repeat",
                str(repeat),
                "--delay",
                "80",
                str(button),
            )
        else:
            click(icon.x + icon.width / 2, icon.y + icon.height / 2, button, repeat)
        return icon

    def tray_menu(self, *keys: str) -> None:
        """Opens the tray menu with a right click and presses `keys` in it."""
        self.click_tray(button=3)
        wait_until(self._shown_menu, 20, "the tray menu to be shown", interval=0.02)
        key(*keys)

    def _shown_menu(self) -> Optional[str]:
        """The program's shown popup menu: GTK maps it and takes the keyboard
        in one go, so keys sent once it is shown reach the menu."""
        for window_id in x(
            "xdotool", "search", "--onlyvisible", "--pid", str(self.pid), check=False
        ).split():
            kind = x("xprop", "-id", window_id, "_NET_WM_WINDOW_TYPE", check=False)
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind:
                return window_id
        return None


def focus_page(app: Quibblepad, label: str) -> None:
    """Gives the window the focus and clicks its title text, so that the next
    Tab reaches the page's first control."""
    app.activate(label)
    wait_until(lambda: active_window() == app.window(label), 20, f"{label} focused")
    # The window is shown before its page has drawn: a click on no title yet
    # leaves the focus where Tab does not reach the page's controls.
    rect = wait_until(lambda: _title_drawn(app, label), 30, f"{label}'s title drawn")
    click(rect.x + 40, rect.y + 52)


def _title_drawn(app: Quibblepad, label: str) -> Optional[Rect]:
    rect = app.rect(label)
    return rect if darkest_grey(rect.x, rect.y + 24, rect.width, 56) < 128 else None


# ---- running a test file ---------------------------------------------------------


def run_tests(namespace: dict) -> None:
    """Runs every test_* function of a module; exits 1 if any fails."""
    global _current_test
    tests = [
        (name, fn)
        for name, fn in namespace.items()
        if name.startswith("test_") and callable(fn)
    ]
    only = os.environ.get("QP_E2E_ONLY")
    if not cores_land_in_working_directory():
        print(f"core files go where the core pattern says: {core_pattern()}")
    failed = []
    for name, fn in tests:
        if only and only not in name:
            continue
        _current_test = name
        started = time.monotonic()
        try:
            fn()
        except Exception:  # noqa: BLE001 - every failure is reported
            failed.append(name)
            print(f"FAIL {name} ({time.monotonic() - started:.1f} s)")
            traceback.print_exc()
        else:
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
    sys.stdout.flush()
    sys.exit(1 if failed else 0)
