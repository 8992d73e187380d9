#!/usr/bin/python3
"""A real FTP server for the tests, on one loopback address, port 21.

Started by tests/support/FtpServer.cpp. Prints "READY" on stdout once it
listens, exits with status 3 when the address cannot be bound (the fixture
then tries another address), and exits as soon as its standard input closes,
so a test that dies never leaves a server behind.

Ways to make it misbehave, for the failure tests:
  --drop-after N   close the data and control connections after N bytes of
                   a file transfer (either direction), as a broken link would
  --stall-after N  stop moving data after N bytes of a file transfer, and
                   keep both connections open without a word
  --silent         accept connections and never answer (no greeting)
  --silent-after-login
                   greet and accept the login, then never answer again
  --max-per-ip N   allow N connections per client address at once; more
                   are refused with "421 Too many connections"
  --idle-timeout S drop a control connection that has been idle for S
                   seconds ("421 Control connection timed out.")
  --tls-cert F --tls-key K
                   FTPS: explicit TLS required on the control and the data
                   connections, with certificate F and key K
  --only-from IP   refuse control connections from any other address; with
                   --proxy-port the proxy's outgoing connections come from IP
  --proxy-port P   also run a proxy on the same address, port P, speaking
                   HTTP CONNECT and SOCKS5, that logs each target it opens
"""

import argparse
import errno
import logging
import os
import select
import socket
import socketserver
import struct
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

BIND_FAILED = 3


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--root", required=True, help="the folder served")
    parser.add_argument("--user")
    parser.add_argument("--password", help="read from standard input when '-'")
    parser.add_argument("--anonymous", action="store_true")
    parser.add_argument("--login-dir", default="",
                        help="folder below the root where a login starts")
    parser.add_argument("--command-log", help="file that receives every command")
    parser.add_argument("--drop-after", type=int)
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--silent-after-login", action="store_true")
    parser.add_argument("--max-per-ip", type=int, default=0)
    parser.add_argument("--idle-timeout", type=int, default=0)
    parser.add_argument("--store-only", action="store_true",
                        help="the user may list, read and store, but not rename or delete")
    parser.add_argument("--no-read-in", action="append", default=[],
                        help="a folder below the root whose files the user may list and size, not retrieve")
    parser.add_argument("--no-write-in", action="append", default=[],
                        help="a folder below the root where the user may list and read, not store")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--only-from")
    parser.add_argument("--proxy-port", type=int)
    parser.add_argument("--proxy-log", help="file that receives each proxied target")
    return parser.parse_args()


def exit_when_parent_goes():
    """The parent keeps our stdin open; end of file means it is gone."""
    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def append_line(path, text):
    if path:
        with open(path, "a", encoding="utf-8") as log:
            log.write(text + "\n")


def make_dtp_handler(args):
    class MisbehavingDTP(DTPHandler):
        """Drops or stalls a file transfer once `limit` bytes have moved."""
        limit = args.drop_after if args.drop_after is not None else args.stall_after
        failed = False

        def _fail(self):
            self.failed = True
            if args.drop_after is not None:
                # a broken link: no reply, both connections gone
                cmd_channel = self.cmd_channel
                self.ioloop.call_later(0, cmd_channel.close)
            else:
                # silence: keep the sockets open, never touch them again
                self.ioloop.unregister(self._fileno)

        def _is_file_transfer(self):
            return self.limit is not None and self.cmd in (None, "RETR", "STOR")

        def send(self, data):
            if self.failed:
                return 0
            if self._is_file_transfer() and self.file_obj is not None:
                room = self.limit - self.tot_bytes_sent
                if len(data) >= room:
                    sent = DTPHandler.send(self, data[:room]) if room > 0 else 0
                    self._fail()
                    return sent
            return DTPHandler.send(self, data)

        def handle_read(self):
            if self.failed:
                return
            if not (self._is_file_transfer() and self.receive and self.cmd == "STOR"):
                return DTPHandler.handle_read(self)
            room = self.limit - self.tot_bytes_received
            chunk = self.recv(min(self.ac_in_buffer_size, max(room, 1)))
            if not chunk:
                self.transfer_finished = True
                return
            keep = chunk[:max(room, 0)]
            self.tot_bytes_received += len(keep)
            self.file_obj.write(keep)
            if len(chunk) >= room:
                self._fail()

        handle_read_event = handle_read

    return MisbehavingDTP


class HandshakeFirstTLSDTP(TLS_DTPHandler):
    """pyftpdlib 1.5.7 closes a TLS data connection that starts its
    handshake before the transfer command arrives, as libcurl's does; the
    handshake is let through here."""

    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        return super().readable()


def make_handler(args):
    base = TLS_FTPHandler if args.tls_cert else FTPHandler

    class TestHandler(base):
        banner = "corvane test server"
        use_sendfile = False       # every byte goes through the DTP's send()
        auth_failed_timeout = 0.1  # do not make wrong-password tests wait
        permit_foreign_addresses = False
        timeout = args.idle_timeout or 300

        def handle(self):
            if args.only_from and self.remote_ip != args.only_from:
                self.respond("421 Connections only through the proxy.")
                self.close_when_done()
                return
            base.handle(self)

        def on_login(self, username):
            if args.login_dir:
                self.fs.cwd = "/" + args.login_dir
            if args.silent_after_login:
                self.gone_silent = True

        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ****" if cmd == "PASS" else line
            append_line(args.command_log, shown)
            if getattr(self, "gone_silent", False):
                return  # heard, never answered
            base.pre_process_command(self, line, cmd, arg)

    if args.tls_cert:
        TestHandler.certfile = args.tls_cert
        TestHandler.keyfile = args.tls_key
        TestHandler.tls_control_required = True
        TestHandler.tls_data_required = True
        TestHandler.dtp_handler = HandshakeFirstTLSDTP

    if args.drop_after is not None or args.stall_after is not None:
        TestHandler.dtp_handler = make_dtp_handler(args)
    authorizer = DummyAuthorizer()
    if args.user is not None:
        authorizer.add_user(args.user, args.password or "", args.root, perm="elrw" if args.store_only else "elradfmwMT")
        # pyftpdlib's own permission: RETR there answers "550 Not enough privileges."
        for folder in args.no_read_in:
            authorizer.override_perm(args.user, os.path.join(args.root, folder), perm="eladfmwMT")
        # STOR there answers "550 Not enough privileges."
        for folder in args.no_write_in:
            authorizer.override_perm(args.user, os.path.join(args.root, folder), perm="elr")
    if args.anonymous:
        authorizer.add_anonymous(args.root, perm="elradfmwMT")
    TestHandler.authorizer = authorizer
    return TestHandler


class ProxyHandler(socketserver.BaseRequestHandler):
    """HTTP CONNECT or SOCKS5 (no authentication), told apart by the first byte."""

    def handle(self):
        client = self.request
        first = client.recv(1, socket.MSG_PEEK)
        if not first:
            return
        target = self.socks5(client) if first == b"\x05" else self.http_connect(client)
        if target is None:
            return
        upstream, reply = target
        client.sendall(reply)
        self.pump(client, upstream)

    def open_upstream(self, host, port):
        append_line(self.server.log_path, "%s:%d" % (host, port))
        upstream = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if self.server.source_address:
            upstream.bind((self.server.source_address, 0))
        upstream.connect((host, port))
        return upstream

    def http_connect(self, client):
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = client.recv(4096)
            if not chunk:
                return None
            request += chunk
        words = request.split(b"\r\n", 1)[0].split()
        if len(words) < 2 or words[0] != b"CONNECT":
            client.sendall(b"HTTP/1.1 405 Only CONNECT\r\n\r\n")
            return None
        host, _, port = words[1].decode().rpartition(":")
        try:
            upstream = self.open_upstream(host.strip("[]"), int(port))
        except OSError:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\n\r\n")
            return None
        return upstream, b"HTTP/1.1 200 Connection established\r\n\r\n"

    def socks5(self, client):
        def read(count):
            data = b""
            while len(data) < count:
                chunk = client.recv(count - len(data))
                if not chunk:
                    raise OSError("client went away")
                data += chunk
            return data
        try:
            _, methods = read(2)
            read(methods)
            client.sendall(b"\x05\x00")
            _, command, _, kind = read(4)
            if kind == 1:
                host = socket.inet_ntoa(read(4))
            elif kind == 3:
                host = read(read(1)[0]).decode()
            else:
                client.sendall(b"\x05\x08\x00\x01" + bytes(6))
                return None
            (port,) = struct.unpack("!H", read(2))
            if command != 1:
                client.sendall(b"\x05\x07\x00\x01" + bytes(6))
                return None
            upstream = self.open_upstream(host, port)
        except OSError:
            client.sendall(b"\x05\x05\x00\x01" + bytes(6))
            return None
        bound_ip, bound_port = upstream.getsockname()
        return upstream, b"\x05\x00\x00\x01" + socket.inet_aton(bound_ip) + struct.pack("!H", bound_port)

    @staticmethod
    def pump(client, upstream):
        peers = {client: upstream, upstream: client}
        try:
            while True:
                readable, _, _ = select.select(list(peers), [], [], 60)
                if not readable:
                    return
                for sock in readable:
                    data = sock.recv(65536)
                    if not data:
                        return
                    peers[sock].sendall(data)
        except OSError:
            return
        finally:
            upstream.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_proxy(args):
    proxy = ProxyServer((args.address, args.proxy_port), ProxyHandler)
    proxy.log_path = args.proxy_log
    proxy.source_address = args.only_from
    threading.Thread(target=proxy.serve_forever, daemon=True).start()


def run_silent(args):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.address, args.port))
    listener.listen(16)
    print("READY", flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never answered


def main():
    args = parse_arguments()
    if args.password == "-":
        args.password = sys.stdin.readline().rstrip("\n")
    exit_when_parent_goes()
    try:
        if args.silent:
            run_silent(args)
            return
        FTPServer.max_cons = 64
        FTPServer.max_cons_per_ip = args.max_per_ip
        server = FTPServer((args.address, args.port), make_handler(args))
        if args.proxy_port:
            start_proxy(args)
    except OSError as error:
        print("BIND FAILED: %s" % error, flush=True)
        sys.exit(BIND_FAILED if error.errno in (errno.EADDRINUSE, errno.EADDRNOTAVAIL) else 1)
    config_logging(level=logging.WARNING)  # the tests' output stays readable
    print("READY", flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
