"""One short run of the program built with AddressSanitizer and Undefined-
BehaviorSanitizer (build-asan/src/quibblepad, or QP_EXECUTABLE): it starts on
the test desktop, the panel opens from the tray, Plug it in is played to its
end, the program stays quiet for a while, and it quits from the tray menu.
scripts/asan.sh --program runs it with options under which any report ends the
program; the run fails on that end and on any report line in its output.

Not a test_*.py file: tests/e2e/run.sh runs those against the ordinary build."""

import os
import re
from pathlib import Path

from panel_layout import prepare_store
from qp_e2e import ROOT, Quibblepad, run_tests
from test_setting_games import play_plug_it_in

SANITIZED = Path(
    os.environ.get("QP_EXECUTABLE", ROOT / "build-asan" / "src" / "quibblepad")
)
QUIET_SECONDS = 15
REPORT = re.compile(r"runtime error:|ERROR: \w+Sanitizer|SUMMARY: \w+Sanitizer")


def test_the_sanitized_program_plays_a_game_and_quits_without_a_report():
    assert (
        SANITIZED.is_file()
    ), f"no sanitizer build at {SANITIZED}: run scripts/asan.sh --build-only"
    app = Quibblepad(executable=SANITIZED)
    prepare_store(app)
    with app:
        play_plug_it_in(app)
        # WebKit drops the JavaScript context of the pages' messages once none
        # came for about ten seconds; its engine's teardown then calls into
        # the program's code, so the run stays quiet past that.
        assert app.keeps_running(
            QUIET_SECONDS
        ), f"the program ended with {app.process.returncode}"
        app.tray_menu("Up", "Return")  # the last item: "Quit Quibblepad"
        code = app.wait_exit(60)
        reports = [line for line in app.stderr() if REPORT.search(line)]
        # (the whole output is printed when the run fails)
        assert (
            code == 0 and not reports
        ), f"exit {code}; first report line: {reports[:1]}"


if __name__ == "__main__":
    run_tests(globals())
