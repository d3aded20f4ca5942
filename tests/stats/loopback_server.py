#!/usr/bin/env python3
"""Loopback HTTP and HTTPS servers for the HTTP client tests.

    loopback_server.py --state DIR -- COMMAND [ARGS...]

Makes a test certificate authority and server certificates with openssl in DIR, serves on
127.0.0.1 until COMMAND ends, and exits with COMMAND's exit code. COMMAND finds the servers
in its environment:

    H5_HTTP_PORT             plain HTTP
    H5_HTTPS_PORT            HTTPS, certificate for 127.0.0.1 and localhost issued by the CA
    H5_HTTPS_WRONGHOST_PORT  HTTPS, certificate issued by the CA for another host name
    H5_HTTPS_UNTRUSTED_PORT  HTTPS, self-signed certificate for 127.0.0.1
    H5_UDP_PORT              UDP; each datagram is recorded as RECORDS/udp-<n>.txt (n from 1)
    H5_CLOSED_PORT           a port nothing listens on
    H5_HTTP_CA               the CA certificate (PEM), as a Windows path
    H5_HTTP_RECORDS          folder of the requests received, as a Windows path

Each request is recorded as RECORDS/<last path segment>.txt: the request line, the headers
and, after an empty line, the body bytes. The path decides the answer: ".../status/500"
answers 500, ".../chunked" sends the body in three chunks, ".../silent" never answers (the
connection stays open until the client gives up, or two minutes pass), ".../endless" sends a
chunked body without end until the client hangs up (RECORDS/endless-sent.txt then holds the
number of body bytes sent), anything else 200 "ok".
"""
import argparse
import http.server
import itertools
import os
import shutil
import socket
import ssl
import subprocess
import sys
import threading
import time


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """ca.pem, server.pem (127.0.0.1/localhost), wronghost.pem, untrusted.pem (self-signed)."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
            "-days", "2", "-subj", "/CN=H5 Loopback Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, alt in (("server", "IP:127.0.0.1,DNS:localhost"), ("wronghost", "DNS:h5.invalid")):
        key, csr = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".csr")
        ext = os.path.join(folder, name + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=%s\nextendedKeyUsage=serverAuth\n" % alt)
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                "-subj", "/CN=" + alt.split(",")[0].split(":")[1])
        openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                "-out", os.path.join(folder, name + ".pem"), "-days", "2", "-extfile", ext)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes",
            "-keyout", os.path.join(folder, "untrusted.key"),
            "-out", os.path.join(folder, "untrusted.pem"), "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    records = None

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        name = self.path.rstrip("/").rsplit("/", 1)[-1] or "root"
        with open(os.path.join(self.records, name + ".txt"), "wb") as f:
            f.write(self.requestline.encode("latin-1") + b"\r\n")
            for key, value in self.headers.items():
                f.write(("%s: %s\r\n" % (key, value)).encode("latin-1"))
            f.write(b"\r\n" + body)
        if self.path.endswith("/status/500"):
            self.answer(500, b"server error")
        elif self.path.endswith("/silent"):
            self.close_connection = True
            self.connection.settimeout(120)
            try:
                while self.connection.recv(4096):
                    pass
            except OSError:
                pass
        elif self.path.endswith("/endless"):
            self.send_endless()
        elif self.path.endswith("/chunked"):
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for chunk in (b"alpha-", b"beta-", b"gamma"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.answer(200, b"ok")

    def send_endless(self):
        """A chunked body with no end: 64 KiB chunks until the client hangs up (or 1 GiB,
        or a minute, so a client without a cap cannot keep the server going); the bytes sent
        go into RECORDS/endless-sent.txt."""
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b"x" * 65536
        sent, deadline = 0, time.monotonic() + 60
        self.close_connection = True
        try:
            while sent < (1 << 30) and time.monotonic() < deadline:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                sent += len(chunk)
        except OSError:
            pass
        with open(os.path.join(self.records, "endless-sent.txt"), "w") as f:
            f.write(str(sent))

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(context=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def tls(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context


def record_datagrams(records):
    """A UDP socket on a free loopback port; each datagram becomes RECORDS/udp-<n>.txt."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))

    def receive():
        for n in itertools.count(1):
            data = sock.recv(65536)
            with open(os.path.join(records, "udp-%d.txt" % n), "wb") as f:
                f.write(data)

    threading.Thread(target=receive, daemon=True).start()
    return sock.getsockname()[1]


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    shutil.rmtree(args.state, ignore_errors=True)
    records = os.path.join(args.state, "records")
    os.makedirs(records)
    Handler.records = records
    make_certificates(args.state)
    servers = {
        "H5_HTTP_PORT": serve(),
        "H5_HTTPS_PORT": serve(tls(args.state, "server")),
        "H5_HTTPS_WRONGHOST_PORT": serve(tls(args.state, "wronghost")),
        "H5_HTTPS_UNTRUSTED_PORT": serve(tls(args.state, "untrusted")),
    }
    env = dict(os.environ)
    for key, server in servers.items():
        env[key] = str(server.server_address[1])
    env["H5_UDP_PORT"] = str(record_datagrams(records))
    env["H5_CLOSED_PORT"] = str(closed_port())
    env["H5_HTTP_CA"] = wine_path(os.path.join(args.state, "ca.pem"))
    env["H5_HTTP_RECORDS"] = wine_path(records)
    code = subprocess.call(command, env=env)
    for server in servers.values():
        server.shutdown()
    return code


if __name__ == "__main__":
    sys.exit(main())
