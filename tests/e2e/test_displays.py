"""Which display the program runs on: X always, also on a Wayland desktop
(through its Xwayland), and a clean end where there is no X display."""

from qp_e2e import Quibblepad, cores_land_in_working_directory, run_tests
from weston_desktop import Weston

NEEDS_X = (
    "[quibblepad] error while running Quibblepad: cannot open the display: Quibblepad "
    "needs an X display (Xwayland on a Wayland desktop), and DISPLAY is not set"
)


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
