"""The sign-up and the usage statistics of the real program, end to end,
against an HTTPS server of this test on loopback: the program's loopback
build (build-loopback/, or QP_LOOPBACK_EXECUTABLE, whose HTTP client trusts
the test's own certificate authority) sends its requests there, and the
server checks what arrived, byte for byte. Each build folder's program has its
own service host, an address of 127.0.0.0/8 written beside it in
service-host, so the tests of two checkouts can run at once."""

import os
import re
import shutil
import ssl
import subprocess
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from qp_e2e import (
    ROOT,
    Quibblepad,
    focus_page,
    key,
    pixels_apart,
    run_tests,
    settled_shot,
    wait_until,
    x,
)

LOOPBACK_BUILD = Path(
    os.environ.get(
        "QP_LOOPBACK_EXECUTABLE", ROOT / "build-loopback" / "src" / "quibblepad"
    )
)


def service_address() -> tuple[str, int]:
    """The loopback program's service host, as its build wrote it."""
    address, port = (
        (LOOPBACK_BUILD.parent / "service-host").read_text().strip().rsplit(":", 1)
    )
    return address, int(port)


def make_certificates(folder: Path, address: str) -> tuple[Path, Path, Path]:
    """A certificate authority of the test and a server certificate for the address."""
    ca_key, ca, key_file, csr, cert = (
        folder / n
        for n in ("ca.key", "ca.pem", "server.key", "server.csr", "server.pem")
    )
    ext = folder / "server.ext"
    ext.write_text(
        f"subjectAltName=IP:{address}\nbasicConstraints=CA:FALSE\n"
        "extendedKeyUsage=serverAuth\n"
    )

    def run(*args):
        return subprocess.run(
            ["openssl", *args], check=True, capture_output=True, timeout=60
        )

    run(
        "req",
        "-x509",
        "-newkey",
        "rsa:2048",
        "-nodes",
        "-keyout",
        str(ca_key),
        "-out",
        str(ca),
        "-days",
        "1",
        "-subj",
        "/CN=Quibblepad test CA",
        "-addext",
        "basicConstraints=critical,CA:TRUE",
        "-addext",
        "keyUsage=critical,keyCertSign,cRLSign",
    )
    run(
        "req",
        "-newkey",
        "rsa:2048",
        "-nodes",
        "-keyout",
        str(key_file),
        "-out",
        str(csr),
        "-subj",
        f"/CN={address}",
    )
    run(
        "x509",
        "-req",
        "-in",
        str(csr),
        "-CA",
        str(ca),
        "-CAkey",
        str(ca_key),
        "-CAcreateserial",
        "-out",
        str(cert),
        "-days",
        "1",
        "-extfile",
        str(ext),
    )
    return ca, cert, key_file


class Received:
    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.requests: list[tuple[str, str, bytes]] = []  # (path, content type, body)

    def of(self, path: str) -> list[tuple[str, str, bytes]]:
        with self.lock:
            return [r for r in self.requests if r[0] == path]


def serve(
    received: Received, address: tuple[str, int], cert: Path, key_file: Path
) -> ThreadingHTTPServer:
    class Handler(BaseHTTPRequestHandler):
        def do_POST(self) -> None:  # noqa: N802 - the handler's own name
            body = self.rfile.read(int(self.headers.get("content-length", "0")))
            with received.lock:
                received.requests.append(
                    (self.path, self.headers.get("content-type", ""), body)
                )
            self.send_response(200)
            self.send_header("content-length", "0")
            self.end_headers()

        def log_message(self, *args) -> None:
            pass

    server = ThreadingHTTPServer(address, Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(cert), str(key_file))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


STATS_BODY = re.compile(
    rb'\{"api_key":"phc_0{44}","event":"promo_view",'
    rb'"timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z",'
    rb'"properties":\{"distinct_id":"qp-[0-9a-z]{6,}","\$process_person_profile":false,'
    rb'"product_id":"quibblepad","app_environment":"production",'
    rb'"app_version":"0\.3\.0",'
    rb'"tracking_version":"2026-09-15","surface":"app_settings","milestone":"settings",'
    rb'"cards":\["pebblecast","fern_step","line_waiter","cobbleway"\]\}\}'
)


def test_the_sign_up_and_a_statistics_event_reach_the_service_as_sent():
    assert (
        LOOPBACK_BUILD.exists()
    ), f"no loopback build at {LOOPBACK_BUILD} (scripts/build.sh)"
    folder = Path(tempfile.mkdtemp(prefix="qp-e2e-loopback-"))
    try:
        address = service_address()
        ca, cert, key_file = make_certificates(folder, address[0])
        received = Received()
        server = serve(received, address, cert, key_file)
        try:
            env = {"QP_TEST_CA_BUNDLE": str(ca), "no_proxy": address[0]}
            with Quibblepad(env=env, executable=LOOPBACK_BUILD, first_run=True) as app:
                app.wait_for_windows()
                # The settings page counts its promotion card's view at start.
                wait_until(
                    lambda: any(
                        r[2].find(b'"surface":"app_settings"') > 0
                        for r in received.of("/ingest/i/v0/e/")
                    ),
                    60,
                    "the settings card's view at the server",
                )
                ((path, content_type, body),) = [
                    r
                    for r in received.of("/ingest/i/v0/e/")
                    if b'"app_settings"' in r[2]
                ]
                assert content_type == "application/json", content_type
                assert STATS_BODY.fullmatch(body), body

                app.wait_visible("welcome")
                focus_page(app, "welcome")
                key("Tab", "Tab")  # past "Open Quibblepad": "sign up for new releases"
                # The form replaces the button: type once it is drawn, not into
                # the button.
                lower = app.rect("welcome").height // 2
                shot = folder / "signup.png"
                button = settled_shot(
                    app, "welcome", folder / "button.png", top=lower, height=lower - 20
                )
                key("Return")
                wait_until(
                    lambda: pixels_apart(
                        button,
                        settled_shot(
                            app, "welcome", shot, top=lower, height=lower - 20
                        ),
                    )
                    > 0,
                    60,
                    "the sign-up form",
                )
                x("xdotool", "type", "--delay", "40", "  Me@Example.com ")
                key("Return")
                wait_until(
                    lambda: received.of("/api/subscribe"),
                    60,
                    "the sign-up at the server",
                )
                assert received.of("/api/subscribe") == [
                    (
                        "/api/subscribe",
                        "application/json",
                        b'{"email":"me@example.com","source":"quibblepad-app"}',
                    )
                ], received.requests
        finally:
            server.shutdown()
            server.server_close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    run_tests(globals())
