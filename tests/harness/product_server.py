"""A stand-in product server for tests: HTTPS on 127.0.0.1 with a throw-away certificate authority.

    python3 product_server.py FOLDER

Makes FOLDER/ca.pem (the authority to trust) and a server certificate for 127.0.0.1 and localhost with
openssl, then serves HTTPS on two ports ("main" and "other", to test redirects to another port) and runs a
plain proxy that tunnels CONNECT requests ("proxy"). When ready it writes FOLDER/ready.json:
{"port", "other_port", "proxy_port", "ca"}.

What each request gets comes from FOLDER/routes.json, read afresh for every request: an object whose keys
are "METHOD /path" (or "/path" for any method) and whose values say
    status   the HTTP status (200)
    body     a JSON value to send, or raw (text) or raw_hex (bytes) as they are, or file (the bytes of a
             file, read when asked for: update archives), or filler (a number of spaces followed by "{}")
    headers  a list of [name, value] pairs (or an object of them); a value's characters up to U+00FF go out as single bytes
    delay    seconds to wait before anything is sent
    stall    seconds to wait after the head and the first half of the body, then close the connection
    trickle  seconds over which the body is sent, in twenty even pieces (a slow link)
    drop     close the connection without any reply
    keep     store the request's body as the backup (answers 200 {})
    kept     send the stored backup (an empty body when there is none)
A request without a route gets 404 {"error": "no_route"}.

Every request is appended to FOLDER/requests.jsonl as {"port", "method", "path", "headers": [[name, value]],
"body"}, "port" being "main", "other" or "proxy" (a CONNECT's target is its path).
"""
import json
import os
import select
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

FOLDER = Path(sys.argv[1])
LOG_LOCK = threading.Lock()
KEPT = {"backup": None}


def make_certificates():
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=FOLDER)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Vellumtide stand-in CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    (FOLDER / "server.ext").write_text("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                       "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def log(entry):
    with LOG_LOCK, open(FOLDER / "requests.jsonl", "a") as out:
        out.write(json.dumps(entry) + "\n")


def routes():
    try:
        return json.loads((FOLDER / "routes.json").read_text())
    except (OSError, ValueError):
        return {}


def payload_of(route):
    if "file" in route:
        return Path(route["file"]).read_bytes()
    if "raw_hex" in route:
        return bytes.fromhex(route["raw_hex"])
    if "raw" in route:
        return route["raw"].encode()
    if "filler" in route:
        return b" " * route["filler"] + b"{}"
    if "body" in route:
        return json.dumps(route["body"]).encode()
    return b""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        log({"port": self.server.kind, "method": self.command, "path": self.path,
             "headers": [[k, v] for k, v in self.headers.items()], "body": body.decode("utf-8", "replace")})
        table = routes()
        route = table.get(f"{self.command} {self.path}", table.get(self.path))
        if route is None:
            route = {"status": 404, "body": {"error": "no_route"}}
        time.sleep(route.get("delay", 0))
        if route.get("drop"):
            self.close_connection = True
            return
        if route.get("keep"):
            KEPT["backup"] = body
            route = {**route, "body": {}}
        payload = (KEPT["backup"] or b"") if route.get("kept") else payload_of(route)
        headers = route.get("headers", [])
        if isinstance(headers, dict):
            headers = list(headers.items())
        self.send_response_only(route.get("status", 200))
        for name, value in headers:
            # Straight into the head, so values keep bytes that send_header would re-encode.
            self._headers_buffer.append(f"{name}: {value}\r\n".encode("latin-1"))
        self.send_header("Content-Length", str(len(payload)))
        if not any(name.lower() == "content-type" for name, _ in headers):
            self.send_header("Content-Type", "application/json")
        self.end_headers()
        if "trickle" in route:
            piece = max(1, -(-len(payload) // 20))
            for start in range(0, len(payload), piece):
                time.sleep(route["trickle"] / 20)
                self.wfile.write(payload[start:start + piece])
                self.wfile.flush()
            return
        if "stall" in route:
            self.wfile.write(payload[: len(payload) // 2])
            self.wfile.flush()
            time.sleep(route["stall"])
            self.close_connection = True
            return
        self.wfile.write(payload)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = handle_any


class QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up mid-reply (time limits, size limits) are what the tests make


def serve_https(kind, context):
    server = QuietServer(("127.0.0.1", 0), Handler)
    server.kind = kind
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def tunnel(client):
    with client:
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = client.recv(4096)
            if not chunk:
                return
            head += chunk
        target = head.split(b" ")[1].decode()
        log({"port": "proxy", "method": "CONNECT", "path": target, "headers": [], "body": ""})
        host, port = target.rsplit(":", 1)
        with socket.create_connection((host, int(port))) as upstream:
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            ends = [client, upstream]
            while True:
                ready, _, _ = select.select(ends, [], [], 30)
                if not ready:
                    return
                for end in ready:
                    data = end.recv(65536)
                    if not data:
                        return
                    (upstream if end is client else client).sendall(data)


def serve_proxy():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def accept():
        while True:
            client, _ = listener.accept()
            threading.Thread(target=tunnel, args=(client,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def main():
    FOLDER.mkdir(parents=True, exist_ok=True)
    make_certificates()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(FOLDER / "server.pem", FOLDER / "server.key")
    ready = {"port": serve_https("main", context), "other_port": serve_https("other", context),
             "proxy_port": serve_proxy(), "ca": str(FOLDER / "ca.pem")}
    (FOLDER / "ready.json.tmp").write_text(json.dumps(ready))
    os.replace(FOLDER / "ready.json.tmp", FOLDER / "ready.json")
    print("READY", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
