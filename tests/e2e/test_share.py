"""Sharing from the welcome window in the real program: this desktop has no
share picker, so the share button puts the product page's address on the X
clipboard (read back with xclip, as another program would paste it) and
reads "copied" for a moment.

The button is pressed from the keyboard, so the pointer never hovers it: a
hovered button is drawn inverted, just like the copied mark."""

import subprocess

from qp_e2e import Quibblepad, Rect, focus_page, key, run_tests, screen_grey, wait_until

PRODUCT_PAGE = "https://quibblepad.example/quibblepad"
INK = 96  # grey levels below this are ink


def clipboard() -> str | None:
    """The X clipboard's text, or None while nobody holds it."""
    result = subprocess.run(
        ["xclip", "-o", "-selection", "clipboard"],
        capture_output=True,
        text=True,
        timeout=20,
    )
    return result.stdout if result.returncode == 0 else None


def take_clipboard(text: str) -> subprocess.Popen:
    """Makes another program the clipboard's owner, holding `text`; xclip
    stays to serve it until someone else takes the clipboard."""
    holder = subprocess.Popen(
        ["xclip", "-i", "-selection", "clipboard", "-quiet"],
        stdin=subprocess.PIPE,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        text=True,
    )
    assert holder.stdin
    holder.stdin.write(text)
    holder.stdin.close()
    wait_until(
        lambda: clipboard() == text, 10, "the other program to hold the clipboard"
    )
    return holder


def settled(rect: Rect) -> bytes:
    """The picture inside `rect` once two in a row are the same."""
    previous = screen_grey(rect)

    def same():
        nonlocal previous
        current = screen_grey(rect)
        if current == previous:
            return current
        previous = current
        return None

    return wait_until(same, 15, "the window to stop changing")


def changed_box(before: bytes, after: bytes, width: int) -> tuple[Rect, int] | None:
    """Where `after` differs from `before` (the box around every changed
    pixel), and how many of the changed pixels turned to ink."""
    xs, ys, inked = [], [], 0
    for at, (old, new) in enumerate(zip(before, after)):
        if old != new:
            xs.append(at % width)
            ys.append(at // width)
            inked += new < INK <= old
    if not xs:
        return None
    return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1), inked


def test_share_copies_the_product_page_to_the_clipboard_and_marks_it():
    holder = take_clipboard("held by another program")
    try:
        with Quibblepad(first_run=True) as app:
            app.wait_visible("welcome")
            focus_page(app, "welcome")
            # "Open Quibblepad", "sign up for new releases", then the share button.
            key("Tab", "Tab", "Tab")
            window = app.rect("welcome")
            focused = settled(window)
            assert clipboard() == "held by another program"

            key("Return")

            # The mark: the share button turns to ink, and nothing else changes.
            def marked():
                change = changed_box(focused, screen_grey(window), window.width)
                return change if change and change[1] > 0 else None

            box, inked = wait_until(marked, 20, "the copied mark on the share button")
            assert 40 <= box.width <= 64 and 24 <= box.height <= 48, f"changed: {box}"
            assert (
                inked >= box.width * box.height // 2
            ), f"{inked} pixels inked in {box}"
            assert clipboard() == PRODUCT_PAGE
            assert holder.wait(10) == 0, "the other program kept the clipboard"

            # The mark goes again; the address stays on the clipboard.
            wait_until(
                lambda: screen_grey(window) == focused, 20, "the copied mark to clear"
            )
            assert clipboard() == PRODUCT_PAGE
    finally:
        if holder.poll() is None:
            holder.terminate()
            holder.wait(5)


if __name__ == "__main__":
    run_tests(globals())
