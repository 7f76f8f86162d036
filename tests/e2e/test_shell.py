"""The program on the test desktop: start-up, tray, panel placement and the
window rules, seen from outside through its windows and its diagnostics."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
from pathlib import Path

from panel_layout import LIST_TOP, ROOT_SIDE, ROOT_TOP, ROW, ROWS_HEIGHT
from qp_e2e import (
    LABELS,
    TRAY_STAND_IN,
    BareDisplay,
    OtherWindow,
    Quibblepad,
    active_window,
    child_processes,
    cores_land_in_working_directory,
    darkest_grey,
    key,
    run_tests,
    wait_until,
    work_area,
)

MARGIN = 12  # points between the panel and the work area's edge (scale 1)
BLUR_GRACE = 0.4  # seconds after opening in which the panel ignores losing the focus


def wait_for_focused_panel_past_the_grace(app: Quibblepad) -> None:
    """Waits until the shown panel has the focus and its grace is over, so
    that the next focus change is one the focus rule acts on. The program
    starts the grace before the window is mapped, so the grace counted from
    the moment the test sees the window shown is over for the program too."""
    app.wait_visible("panel", timeout=20)
    shown = time.monotonic()
    panel = app.window("panel")
    wait_until(
        lambda: active_window() == panel and time.monotonic() - shown >= BLUR_GRACE,
        20,
        "the panel to have the focus past its grace",
    )


def test_start_up_lines_and_three_hidden_windows():
    with Quibblepad() as app:
        app.wait_for_line("[quibblepad] tray icon installed")
        windows = app.wait_for_windows()
        assert sorted(windows) == ["panel", "settings", "welcome"], windows
        for label in windows:
            assert not app.visible(label), f"{label} is visible at start"
        # Nothing becomes visible by itself.
        for label in windows:
            assert app.stays(label, visible=False, seconds=0.7), f"{label} appeared"
        # One web process serves the three pages.
        web = [name for name in app.children() if name.startswith("WebKitWebProces")]
        assert len(web) == 1, app.children()
        own = [line for line in app.stderr() if line.startswith("[quibblepad] ")]
        assert own == [
            "[quibblepad] tray icon installed",
            "[quibblepad] tray icon shown in the XEmbed system tray",
        ], own


def test_open_panel_variable_shows_the_panel_after_the_delay():
    with Quibblepad(env={"QP_OPEN_PANEL": ""}) as app:
        app.wait_for_windows()
        # Nothing but the variable opens it; how late it comes on a loaded
        # machine is no fault.
        shown_at = app.wait_visible("panel", timeout=60)
        # The delay runs from the setup hook, so never earlier than 700 ms after exec.
        assert shown_at >= 0.7, shown_at
        area = work_area()
        rect = app.rect("panel")
        assert rect.y == area.y, (rect, area)
        assert area.x + MARGIN <= rect.x and rect.right <= area.right - MARGIN, (
            rect,
            area,
        )


def test_left_click_on_the_tray_toggles_the_panel_under_the_icon():
    with Quibblepad() as app:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.wait_for_windows()
        icon = app.click_tray()
        app.wait_visible("panel")
        area = work_area()
        rect = app.rect("panel")
        assert rect.y == area.y, (rect, area)
        assert rect.x >= area.x + MARGIN, (rect, area)
        assert rect.right <= area.right - MARGIN, (rect, area)
        # Centred under the icon unless the work area's margin stops it.
        centred = round(icon.center_x - rect.width / 2)
        assert rect.x == min(centred, area.right - MARGIN - rect.width), (
            rect,
            icon,
            area,
        )
        app.click_tray()
        app.wait_visible("panel", visible=False)
        app.click_tray()
        app.wait_visible("panel")


def test_focus_elsewhere_hides_the_panel_after_the_grace():
    with Quibblepad() as app, OtherWindow() as other:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.click_tray()
        wait_for_focused_panel_past_the_grace(app)
        other.focus()
        app.wait_visible("panel", visible=False, timeout=20)


def test_keep_panel_variable_keeps_the_panel_on_focus_loss():
    with Quibblepad(env={"QP_KEEP_PANEL": ""}) as app, OtherWindow() as other:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.click_tray()
        wait_for_focused_panel_past_the_grace(app)
        other.focus()
        assert app.stays("panel", visible=True, seconds=1.5), "the panel was hidden"


def test_settings_from_the_tray_menu_and_closing_it_hides_it():
    with Quibblepad() as app:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.wait_for_windows()
        app.tray_menu("Down", "Down", "Return")  # "Settings…"
        app.wait_visible("settings")
        settings = app.window("settings")
        app.activate("settings")
        wait_until(
            lambda: active_window() == settings,
            20,
            "the settings window to take the focus",
        )
        key("alt+F4")  # the window manager's close
        app.wait_visible("settings", visible=False)
        # Hidden, not destroyed: it can be opened again.
        assert "settings" in app.windows()
        app.tray_menu("Down", "Down", "Return")
        app.wait_visible("settings")


def test_closing_the_panel_hides_it_and_the_tray_opens_it_again():
    with Quibblepad(env={"QP_KEEP_PANEL": ""}) as app:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.wait_for_windows()
        for reopen in ("tray click", "Open Quibblepad"):
            if reopen == "tray click":
                app.click_tray()
            else:
                app.tray_menu("Down", "Return")  # the first item
            app.wait_visible("panel")
            panel = app.window("panel")
            app.activate("panel")
            wait_until(
                lambda: active_window() == panel, 5, "the panel to take the focus"
            )
            key("alt+F4")  # the window manager's close
            app.wait_visible("panel", visible=False)
            # Hidden, not destroyed: the same window comes back.
            assert app.windows().get("panel") == panel, (reopen, app.windows())
        app.click_tray()
        app.wait_visible("panel")
        assert app.windows()["panel"] == panel


HANDED_OVER = (
    "[quibblepad] Quibblepad is already running on this data folder; it was asked to "
    "open its panel, and this copy exits"
)


def test_without_a_system_tray_a_window_in_its_place_opens_the_panel_and_quits():
    # A desktop with a window manager and no tray, as stock GNOME is.
    with BareDisplay(["openbox"]), Quibblepad() as app:
        line = app.wait_for_line("[quibblepad] tray icon not shown", timeout=60)
        assert line == (
            "[quibblepad] tray icon not shown: "
            "no system tray has taken it within 5 s"
        ), line
        assert "[quibblepad] tray icon installed" not in app.stderr(), app.stderr()
        app.wait_visible(TRAY_STAND_IN)
        stand_in = app.window(TRAY_STAND_IN)

        def focus_stand_in() -> None:
            app.activate(TRAY_STAND_IN)
            wait_until(
                lambda: active_window() == stand_in,
                20,
                "the window in the icon's place to take the focus",
            )

        focus_stand_in()
        key("Return")  # its first button, "Open Quibblepad"
        app.wait_visible("panel")
        wait_for_focused_panel_past_the_grace(app)
        focus_stand_in()
        app.wait_visible("panel", visible=False)
        # A second start, from a launcher say, hands over to this one.
        with Quibblepad(home=app.home) as second:
            assert second.wait_exit(20) == 0
            assert second.stderr() == [HANDED_OVER], second.stderr()
        app.wait_visible("panel")
        wait_for_focused_panel_past_the_grace(app)
        focus_stand_in()
        key("Tab", "Return")  # "Quit Quibblepad"
        assert app.wait_exit(10) == 0


def test_one_copy_per_data_folder_whatever_the_runtime_folder_says():
    runtimes = [tempfile.mkdtemp(prefix="qp-e2e-runtime-") for _ in range(2)]
    for runtime in runtimes:
        os.chmod(runtime, 0o700)
    with Quibblepad(env={"XDG_RUNTIME_DIR": runtimes[0]}) as first:
        first.wait_for_line("[quibblepad] tray icon installed")
        first.wait_for_windows()
        # Started from su -, ssh or cron there is no runtime folder; from
        # another session, another one. Either way the data folder is shared.
        for runtime in (None, runtimes[1]):
            with Quibblepad(
                env={"XDG_RUNTIME_DIR": runtime}, home=first.home
            ) as second:
                assert second.wait_exit(20) == 0, runtime
                assert second.stderr() == [HANDED_OVER], (runtime, second.stderr())
            first.wait_visible("panel")
            first.click_tray()
            first.wait_visible("panel", visible=False)
        assert first.process.poll() is None
        os.kill(first.pid, signal.SIGKILL)
        first.wait_exit(10)
        # The kernel released the lock with the process.
        with Quibblepad(home=first.home) as third:
            third.wait_for_line("[quibblepad] tray icon installed")
            third.wait_for_windows()
    for runtime in runtimes:
        shutil.rmtree(runtime, ignore_errors=True)


def test_a_data_folder_that_cannot_be_locked_is_never_written_by_two():
    data = Path(tempfile.mkdtemp(prefix="qp-e2e-data-"))
    # The program's folder is a file: neither its lock nor its store can be made.
    (data / "fun.quibblepad.app").write_text("in the way")
    try:
        with Quibblepad(env={"XDG_DATA_HOME": str(data)}) as app:
            assert app.wait_exit(30) == 1
            lock = data / "fun.quibblepad.app" / "instance.lock"
            assert app.stderr() == [
                f"[quibblepad] cannot take the data folder's lock (cannot open {lock}: "
                "Not a directory); this copy exits, "
                "so that two copies never write one store"
            ], app.stderr()
    finally:
        shutil.rmtree(data, ignore_errors=True)


UNANSWERED = (
    "[quibblepad] Quibblepad is already running on this data folder, but it does not "
    "answer: it was asked to open its panel, and it did not answer within 5 s; this "
    "copy exits"
)
HOLDER_SILENT_EXIT = 3  # README, "What it needs on Linux"


def program_folder(app: Quibblepad) -> Path:
    return app.home / "data" / "fun.quibblepad.app"


def is_pipe(path: Path) -> bool:
    try:
        return stat.S_ISFIFO(os.lstat(path).st_mode)
    except FileNotFoundError:
        return False


def hand_over_to(first: Quibblepad, what: str) -> None:
    """A second start opens the running copy's panel and exits 0."""
    with Quibblepad(home=first.home) as second:
        assert second.wait_exit(20) == 0, (what, second.stderr())
        assert second.stderr() == [HANDED_OVER], (what, second.stderr())
    first.wait_visible("panel")
    first.click_tray()
    first.wait_visible("panel", visible=False)


def test_a_replaced_hand_over_pipe_is_made_again_and_later_starts_reach_the_copy():
    outside = Path(tempfile.mkdtemp(prefix="qp-e2e-outside-"))
    target = outside / "not-the-programs"
    target.write_text("untouched")
    first = Quibblepad()
    pipe = program_folder(first) / "instance.pipe"
    # Before the first start: a folder with something in it.
    pipe.mkdir()
    (pipe / "inside").write_text("kept")
    # What stands in the pipe's place, and what the copy says it did with it.
    replacements = [
        (
            "a plain file",
            lambda: pipe.write_text("in the way"),
            f"(moved what was in its place to {pipe}.aside-2)",
        ),
        ("a folder", pipe.mkdir, "(removed an empty folder in its place)"),
        (
            "a link out of the data folder",
            lambda: pipe.symlink_to(target),
            "(removed a link in its place)",
        ),
    ]
    try:
        with first:
            first.wait_for_line("[quibblepad] tray icon installed")
            first.wait_for_windows()
            assert is_pipe(pipe)
            hand_over_to(first, "a folder there before the start")
            for what, put, repair in replacements:
                os.unlink(pipe)
                put()
                hand_over_to(first, what)
                first.wait_for_line(repair)
            assert target.read_text() == "untouched"
            assert not target.is_symlink() and is_pipe(pipe)
            kept = sorted(
                p.name for p in program_folder(first).glob("instance.pipe.aside-*")
            )
            assert kept == ["instance.pipe.aside-1", "instance.pipe.aside-2"], kept
            assert (
                program_folder(first) / "instance.pipe.aside-1" / "inside"
            ).read_text() == "kept"
            assert (
                program_folder(first) / "instance.pipe.aside-2"
            ).read_text() == "in the way"
            assert not list(program_folder(first).glob("instance.answer.*"))
    finally:
        shutil.rmtree(outside, ignore_errors=True)


def test_a_second_start_against_a_copy_that_does_not_answer_says_so():
    with Quibblepad() as first:
        first.wait_for_line("[quibblepad] tray icon installed")
        first.wait_for_windows()
        os.kill(first.pid, signal.SIGSTOP)
        try:
            with Quibblepad(home=first.home) as second:
                assert second.wait_exit(30) == HOLDER_SILENT_EXIT, second.stderr()
                assert second.stderr() == [UNANSWERED], second.stderr()
        finally:
            os.kill(first.pid, signal.SIGCONT)
        assert not list(program_folder(first).glob("instance.answer.*"))
        # Woken up, it is reached again.
        hand_over_to(first, "after it was woken up")


def test_quit_from_the_tray_menu_ends_with_code_zero():
    with Quibblepad() as app:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.wait_for_windows()
        app.tray_menu("Up", "Return")  # the last item: "Quit Quibblepad"
        assert app.wait_exit(10) == 0


def test_the_systems_request_to_quit_ends_with_code_zero():
    with Quibblepad() as app:
        app.wait_for_line("[quibblepad] tray icon installed")
        app.wait_for_windows()
        app.process.terminate()
        assert app.wait_exit(10) == 0


# Ends of a web process that WebKit reports as a crash: (signal, leaves a core file).
WEB_PROCESS_DEATHS = [
    ("SIGABRT", True),
    ("SIGKILL", False),
]  # SIGKILL as the OOM killer's


def rows_drawn(app: Quibblepad) -> bool:
    """The panel's rows are drawn: ink on the first row's label."""
    panel = app.rect("panel")
    return (
        darkest_grey(panel.x + ROOT_SIDE, panel.y + ROOT_TOP + LIST_TOP, 120, ROW) < 128
    )


def test_child_processes_are_found_whatever_bytes_their_names_hold():
    with tempfile.TemporaryDirectory() as folder:
        oddly_named = Path(os.fsdecode(os.path.join(folder.encode(), b"caf\xe9")))
        oddly_named.symlink_to(shutil.which("sleep"))
        child = subprocess.Popen([oddly_named, "30"])
        # Popen returns once the child has started the program, under its name.
        try:
            found = [
                name for pid, name in child_processes(os.getpid()) if pid == child.pid
            ]
        finally:
            child.kill()
            child.wait()
    assert found == ["caf\ufffd"], found


def test_a_web_process_that_dies_is_named_and_its_pages_are_loaded_once_again():
    for death, dumps_core in WEB_PROCESS_DEATHS:
        with Quibblepad() as app:
            app.wait_for_line("[quibblepad] tray icon installed")
            app.wait_for_windows()
            # Once the panel's page has drawn, the web process has launched:
            # one that dies while launching takes the program with it
            # (WebKit's launcher ends the program when the process it starts
            # never reports back).
            app.click_tray()
            wait_until(
                lambda: app.visible("panel") and rows_drawn(app), 60, "the panel's rows"
            )
            app.click_tray()
            app.wait_visible("panel", visible=False)
            [web] = app.child_pids("WebKitWebProces")
            os.kill(web, getattr(signal, death))
            for label in LABELS:
                app.wait_for_line(
                    f"[quibblepad] page of {label}: its web process crashed; "
                    "loading it again",
                    timeout=30,
                )
            # The pages work again: the panel opens with its rows drawn.
            app.click_tray()
            app.wait_visible("panel")
            wait_until(
                lambda: app.rect("panel").height == ROWS_HEIGHT and rows_drawn(app),
                60,
                f"the panel's rows after {death}",
            )
            # Each page was loaded once: nothing took the new process's slow
            # start for a second loss.
            again = [line for line in app.stderr() if "page of" in line]
            assert len(again) == len(LABELS), (death, again)
            if dumps_core and cores_land_in_working_directory():
                cores = wait_until(app.core_files, 30, f"a core file in {app.cores}")
                assert any(
                    b"WebKitWebProces" in core.open("rb").read(1 << 20)
                    for core in cores
                ), cores
                for core in cores:  # expected: nothing to keep
                    core.unlink()


if __name__ == "__main__":
    run_tests(globals())
