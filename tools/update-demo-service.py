#!/usr/bin/env python3
"""A stand-in update service on https://127.0.0.1:PORT/api/ for trying the settings
window and for the README's pictures. It makes its own CA and certificate (openssl)
in FOLDER and prints the two program settings that point Tivrel at it:

    tools/update-demo-service.py FOLDER [PORT]

It offers a newer mouse updater (0107) and application (1.0.6); the other devices
are up to date. The offered files are placeholders: do not confirm the update.
"""
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys

folder = sys.argv[1]
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8443
os.makedirs(folder, exist_ok=True)


def openssl(*args):
    subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)


ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
if not os.path.exists(os.path.join(folder, "service.crt")):
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.crt", "-days", "30",
            "-subj", "/CN=Tivrel demo CA")
    with open(os.path.join(folder, "service.ext"), "w") as ext:
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("req", *ec, "-keyout", "service.key", "-out", "service.csr", "-subj", "/CN=127.0.0.1")
    openssl("x509", "-req", "-in", "service.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "service.crt", "-days", "30", "-extfile", "service.ext")

base = f"https://127.0.0.1:{port}"
files = {"/files/mouse-0107.updater": b"\x7fELF placeholder", "/files/tivrel_1.0.6_amd64.deb": b"!<arch>\n"}


def offer(path, **answer):
    body = files[path]
    answer.update(path=base + path, size=len(body), sha256=hashlib.sha256(body).hexdigest())
    return answer


answers = {
    "KAVRO_1_MT42Q09B_": offer("/files/mouse-0107.updater", name="mouse", version="0107",
                               version_name="0107", device_id=2),
    "KAVRO_0_ALL_": offer("/files/tivrel_1.0.6_amd64.deb", name="Tivrel", version="106",
                          version_name="1.0.6", device_id=1),
}


class Service(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8", "replace")
        answer = {"version": "0001", "name": "", "path": ""}
        for key, offered in answers.items():
            if key in body:
                answer = offered
        data = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        data = files.get(self.path)
        if data is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = http.server.HTTPServer(("127.0.0.1", port), Service)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "service.crt"), os.path.join(folder, "service.key"))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(f"[Update]\nUrl={base}/api/\nCaFile={os.path.abspath(os.path.join(folder, 'ca.crt'))}", flush=True)
server.serve_forever()
