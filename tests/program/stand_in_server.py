"""The stand-in product server (tests/harness/product_server.py) on a test's desktop, and the program's flags
that point a test build at it."""
import json

from conftest import ROOT, wait_until

SCRIPT = ROOT / "tests" / "harness" / "product_server.py"


class StandInServer:
    def __init__(self, desktop):
        self.folder = desktop.folder / "product-server"
        desktop.start(["/usr/bin/python3", str(SCRIPT), str(self.folder)], log_name="product-server.log")
        wait_until(lambda: (self.folder / "ready.json").exists(), timeout=60, what="the stand-in server")
        self.ready = json.loads((self.folder / "ready.json").read_text())

    def program_args(self):
        return [f"--product-server=https://127.0.0.1:{self.ready['port']}",
                f"--product-server-ca={self.ready['ca']}"]

    def routes(self, table):
        (self.folder / "routes.json.tmp").write_text(json.dumps(table))
        (self.folder / "routes.json.tmp").replace(self.folder / "routes.json")

    def requests(self):
        log = self.folder / "requests.jsonl"
        return [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []

    def calls(self):
        return [f"{r['method']} {r['path']}" for r in self.requests()]


def header(request, name):
    return next((value for key, value in request["headers"] if key.lower() == name), None)
