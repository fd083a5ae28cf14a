"""A small HTTP(S) server for the download tests.

Usage: download_server.py FOLDER [CERT KEY]
Serves the files of FOLDER and a few special paths; writes its port to
FOLDER/port once it listens and every request's headers to FOLDER/requests.
A request by absolute address (through a proxy) must carry the proxy
credentials proxyuser / proxypass.
"""
import base64
import http.server
import os
import ssl
import sys
import time

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, status, ctype, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(os.path.join(folder, "requests"), "a") as log:
            log.write(self.requestline + "\n" + str(self.headers) + "\n")
        path = self.path
        if path.startswith("http://"):
            expected = "Basic " + base64.b64encode(b"proxyuser:proxypass").decode()
            if self.headers.get("Proxy-Authorization") != expected:
                self.send_body(407, "text/html", b"<html>proxy auth</html>",
                               [("Proxy-Authenticate", 'Basic realm="p"')])
                return
            path = "/" + path.split("/", 3)[3]
        if path == "/missing.png":
            self.send_body(404, "text/html", b"<html>not found</html>")
        elif path == "/redirect":
            self.send_body(302, "text/html", b"", [("Location", "/image.png")])
        elif path == "/private.png":
            expected = "Basic " + base64.b64encode(b"webuser:webpass").decode()
            if self.headers.get("Authorization") != expected:
                self.send_body(401, "text/html", b"no", [("WWW-Authenticate", 'Basic realm="w"')])
                return
            self.send_body(200, "image/png", open(os.path.join(folder, "image.png"), "rb").read())
        elif path == "/hostile.jpg":
            data = open(os.path.join(folder, "image.png"), "rb").read()
            self.send_body(200, "image/../../evil", data)
        elif path == "/slow.png":
            data = open(os.path.join(folder, "image.png"), "rb").read()
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(data) + 1000000))
            self.end_headers()
            try:
                self.wfile.write(data[:64])
                self.wfile.flush()
                for _ in range(600):
                    time.sleep(0.1)
                    self.wfile.write(b"\0")
                    self.wfile.flush()
            except OSError:
                pass
        else:
            name = os.path.join(folder, os.path.basename(path))
            if not os.path.isfile(name):
                self.send_body(404, "text/html", b"none")
                return
            ctype = "image/jpeg" if name.endswith(".jpg") else "image/png"
            self.send_body(200, ctype, open(name, "rb").read())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
