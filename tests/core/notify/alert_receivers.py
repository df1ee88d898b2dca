#!/usr/bin/python3
"""The far ends of the alert channels for the tests, on 127.0.0.1 or the lab bridge's address: an SMTP server
(aiosmtpd), an HTTP or HTTPS receiver, and a listener that accepts and never answers.
Every mail and POST is written to --dir as it arrives; the process ends after --lifetime s.
The SMTP server refuses the recipients given with --refuse-rcpt for good (550); the HTTP
receiver answers a POST to /status/NNN with that status. Each refusal is written too."""
import argparse
import http.server
import os
import socket
import ssl
import threading
import time

from aiosmtpd.controller import Controller

parser = argparse.ArgumentParser()
parser.add_argument("--dir", required=True)
parser.add_argument("--host", default="127.0.0.1")  # loopback, or the lab's own bridge address
parser.add_argument("--smtp-port", type=int, default=0)
parser.add_argument("--http-port", type=int, default=0)
parser.add_argument("--https-cert", default="")
parser.add_argument("--https-key", default="")
parser.add_argument("--silent-port", type=int, default=0)
parser.add_argument("--starttls-port", type=int, default=0)  # SMTP demanding STARTTLS, --https-cert
parser.add_argument("--refuse-rcpt", action="append", default=[])
parser.add_argument("--lifetime", type=float, default=60)
args = parser.parse_args()

lock = threading.Lock()
count = {"mail": 0, "post": 0, "silent": 0, "mail-refused": 0, "post-refused": 0}


def store(kind, suffix, data):
    with lock:
        count[kind] += 1
        name = os.path.join(args.dir, "%s-%d.%s" % (kind, count[kind], suffix))
    with open(name + ".part", "wb") as f:
        f.write(data)
    os.rename(name + ".part", name)


class Mailbox:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in args.refuse_rcpt:
            store("mail-refused", "txt", address.encode())
            return "550 5.1.1 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        head = "MAIL FROM:%s\nRCPT TO:%s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos))
        store("mail", "eml", head.encode() + b"\n" + envelope.original_content)
        return "250 OK"


class Hook(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        headers = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
        if self.path.startswith("/status/"):
            store("post-refused", "json", headers.encode() + b"\n" + body)
            self.send_response(int(self.path[len("/status/"):]))
        else:
            store("post", "json", headers.encode() + b"\n" + body)
            self.send_response(204)
        self.end_headers()

    def log_message(self, *unused):
        pass


if args.smtp_port:
    Controller(Mailbox(), hostname=args.host, port=args.smtp_port).start()
if args.starttls_port:
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.https_cert, args.https_key)
    Controller(Mailbox(), hostname=args.host, port=args.starttls_port, tls_context=tls,
               require_starttls=True).start()
if args.http_port:
    httpd = http.server.ThreadingHTTPServer((args.host, args.http_port), Hook)
    if args.https_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.https_cert, args.https_key)
        httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
if args.silent_port:
    silent = socket.socket()
    silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    silent.bind((args.host, args.silent_port))
    silent.listen(8)

    def accept():
        held = []
        while True:
            conn, _ = silent.accept()
            held.append(conn)  # kept open, never answered
            store("silent", "txt", b"connected")

    threading.Thread(target=accept, daemon=True).start()

open(os.path.join(args.dir, "ready"), "w").close()
time.sleep(args.lifetime)
os._exit(0)
