"""The test command's desktop (scripts/desktop.sh) ends the processes it
started and no other: on a busy machine the number of a process that ended
comes round again within minutes, as another program's."""

import subprocess
from pathlib import Path

from qp_e2e import run_tests

DESKTOP_SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "desktop.sh"


def stop_with(kept: str) -> str:
    """Starts a sleeping process, keeps it in the desktop's list as `kept`
    says (a shell expression of its number, `$stranger`), stops the desktop
    and says whether the stop ended the process."""
    script = f"""
        source {DESKTOP_SCRIPT}
        sleep 60 & stranger=$!
        # Until it runs sleep, the child is the shell's, which may hold off
        # signals while it starts the program.
        until [[ $(cat /proc/$stranger/comm) == sleep ]]; do sleep 0.01; done
        {kept}
        qp_desktop_stop
        # Ended here in any case: a process reports the first signal that
        # ended it, the stop's SIGTERM (143) if it sent one, else SIGKILL (137).
        kill -KILL "$stranger" 2>/dev/null
        wait "$stranger"
        echo $?
    """
    done = subprocess.run(
        ["bash", "-c", script], capture_output=True, text=True, timeout=60
    )
    assert done.returncode == 0, done.stderr
    return {"143": "ended", "137": "running"}.get(done.stdout.strip(), done.stdout)


def test_a_process_it_started_is_ended():
    assert stop_with('qp_desktop_keep "$stranger"') == "ended"


def test_a_process_that_took_a_kept_number_keeps_running():
    # The kept start time is not the one this process started at: it is
    # another process under a number that came round again.
    kept = 'start=$(qp_started_at "$stranger"); '
    kept += 'qp_desktop_pids=("$stranger $((start - 1))")'
    assert stop_with(kept) == "running"


def test_a_kept_process_that_has_ended_is_passed_over():
    kept = 'qp_desktop_pids=("$stranger ")'
    assert stop_with(kept) == "running"


if __name__ == "__main__":
    run_tests(globals())
