#!/usr/bin/env python3
"""The project's RDAP test server: a registry and a registrar over HTTPS on 127.0.0.1.

rdap_test_server.py CERT KEY REPLIES_DIR prints "ports REGISTRY REGISTRAR" once both
listen, then serves until it is ended. The registry serves IANA-style bootstrap files
under /bootstrap/ that map the test TLD, addresses, AS numbers and handle tag to
itself, and the replies below under /rdap/; the registrar (https://localhost:PORT/)
serves the registrar's copy of the domain. "{REGISTRY}" and "{REGISTRAR}" in a reply
become the two servers' base URLs.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

CERT, KEY, REPLIES = sys.argv[1:4]
state = {"bootstrap_down": False, "busy_seen": 0, "requests": []}
lock = threading.Lock()
bases = {}

# path under /rdap/ -> (status, reply file or text, extra headers)
REGISTRY = {
    "domain/example.zembriktest": (200, "domain.json", {}),
    "domain/xn--bcher-kva.zembriktest": (200, "domain-idn.json", {}),
    "domain/missing.zembriktest": (404, "error-404.json", {}),
    "domain/limited.zembriktest": (429, "error-429.json", {"Retry-After": "120"}),
    "domain/notjson.zembriktest": (200, "<html><body>Service page</body></html>\n",
                                   {"Content-Type": "text/html"}),
    "domain/redirect.zembriktest": (302, "", {"Location": "http://127.0.0.1:9/rdap/"}),
    "ip/192.0.2.0/24": (200, "ip.json", {}),
    "ip/192.0.2.1": (200, "ip.json", {}),
    "ip/2001:db8::1": (200, "ip.json", {}),
    "autnum/64496": (200, "autnum.json", {}),
    "entity/ZT-1-ZT": (200, "entity.json", {}),
}
REGISTRAR = {
    "domain/example.zembriktest": (200, "registrar-domain.json", {}),
}


def bootstrap(name):
    base = bases["registry"] + "rdap/"
    services = {
        "dns.json": [[["zembriktest"], ["http://127.0.0.1:9/not-https/", base]],
                     [["other"], ["http://127.0.0.1:9/only-http/"]]],
        "ipv4.json": [[["192.0.2.0/24"], [base]], [["198.51.100.0/24"], [base + "x/"]]],
        "ipv6.json": [[["2001:db8::/32"], [base]]],
        "asn.json": [[["64496-64511"], [base]]],
        "object-tags.json": [[["test@zembrik.invalid"], ["ZT"], [base]]],
    }
    if name not in services:
        return None
    return json.dumps({"version": "1.0", "publication": "2026-12-01T00:00:00Z",
                       "description": "Zembrik test bootstrap", "services": services[name]})


def reply_body(entry):
    body = entry[1]
    path = os.path.join(REPLIES, body)
    if body.endswith(".json") and os.path.exists(path):
        with open(path, encoding="utf-8") as file:
            body = file.read()
        body = body.replace("{REGISTRY}", bases["registry"]).replace(
            "{REGISTRAR}", bases["registrar"])
    return body.encode()


class Handler(http.server.BaseHTTPRequestHandler):
    table = REGISTRY
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, headers):
        self.send_response(status)
        headers = dict(headers)
        headers.setdefault("Content-Type", "application/rdap+json")
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        with lock:
            state["requests"].append(path)
        if path.startswith("/control/"):
            with lock:
                state["bootstrap_down"] = path == "/control/bootstrap-down"
            return self.send(200, b"ok\n", {"Content-Type": "text/plain"})
        if path == "/requests":
            with lock:
                body = ("\n".join(state["requests"]) + "\n").encode()
            return self.send(200, body, {"Content-Type": "text/plain"})
        if path.startswith("/bootstrap/") and self.table is REGISTRY:
            with lock:
                down = state["bootstrap_down"]
            text = bootstrap(path[len("/bootstrap/"):])
            if down or text is None:
                return self.send(503, b"unavailable\n", {"Content-Type": "text/plain"})
            return self.send(200, text.encode(), {"Content-Type": "application/json"})
        key = path[len("/rdap/"):] if path.startswith("/rdap/") else ""
        if key == "domain/busy.zembriktest" and self.table is REGISTRY:
            with lock:
                state["busy_seen"] += 1
                first = state["busy_seen"] % 2 == 1
            if first:
                return self.send(429, reply_body((0, "error-429.json")), {"Retry-After": "1"})
            return self.send(200, reply_body((0, "domain.json")), {})
        if key == "domain/silent.zembriktest":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b'{"objectClassName": "domain", ')
            self.wfile.flush()
            time.sleep(3600)
            return None
        entry = self.table.get(key)
        if entry is None:
            return self.send(404, reply_body((0, "error-404.json")), {})
        return self.send(entry[0], reply_body(entry), entry[2])


class RegistrarHandler(Handler):
    table = REGISTRAR


def serve(handler, host_name, role):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    bases[role] = "https://%s:%d/" % (host_name, server.server_address[1])
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    registry = serve(Handler, "127.0.0.1", "registry")
    registrar = serve(RegistrarHandler, "localhost", "registrar")
    print("ports %d %d" % (registry, registrar), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
