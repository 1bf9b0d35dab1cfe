#!/usr/bin/env python3
"""The maker's update server, as the update check meets it: plain HTTP on port 80 of nine
loopback addresses 127.X.Y.1 to 127.X.Y.9 (X and Y chosen free at start), each answering in one
way (MODES, in address order). Prints "ready 127.X.Y" once listening; logs to stderr.

A request that is not exactly the check's ("GET /VersionTavlo.txt HTTP/1.1", its headers, Host
the address asked) gets a 400 without the version marker, so a wrong request fails the tests that
expect an answer."""
import random
import socket
import sys
import threading
import time

MODES = ["equal", "newer", "older", "pieces", "split", "nomarker", "endless", "silent", "close"]
VERSIONS = {"equal": "2.0 - 05.27.08", "newer": "2.1 - 06.30.08", "older": "1.9 - 01.01.08"}


def log(*words):
    print("update_server:", *words, file=sys.stderr, flush=True)


def answer(version):
    body = "Tavlo Version: %s\r\n" % version
    return ("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
            "Connection: close\r\n\r\n%s" % (len(body), body)).encode()


def read_request(conn):
    data = b""
    conn.settimeout(10)
    while b"\r\n\r\n" not in data and len(data) < 4096:
        piece = conn.recv(1024)
        if not piece:
            break
        data += piece
    return data


def send_pieces(conn, data, size, pause):
    for at in range(0, len(data), size):
        conn.sendall(data[at:at + size])
        time.sleep(pause)


def serve(conn, mode, address):
    if mode == "close":
        return
    request = read_request(conn)
    expected = ("GET /VersionTavlo.txt HTTP/1.1\r\nAccept: */*\r\nUser-Agent: Brisk\r\n"
                "Host: %s\r\nConnection: Close\r\n\r\n" % address).encode()
    if request != expected:
        log(mode, "unexpected request", repr(request))
        conn.sendall(b"HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n")
        return
    if mode in VERSIONS:
        conn.sendall(answer(VERSIONS[mode]))
    elif mode == "pieces":
        # A few bytes at a time: the marker and the version arrive cut into many receives.
        send_pieces(conn, answer(VERSIONS["newer"]), 5, 0.01)
    elif mode == "split":
        # A long first piece that ends inside the marker, then a short one with the rest.
        whole = answer(VERSIONS["newer"])
        cut = whole.index(b"Tavlo Version: ") + len(b"Tavlo Ver")
        send_pieces(conn, whole[:cut], cut, 0.3)
        conn.sendall(whole[cut:])
    elif mode == "nomarker":
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                     b"<html><body>Not Found</body></html>")
    elif mode == "endless":
        # Headers without end (bounded here, in case the client never leaves).
        conn.sendall(b"HTTP/1.1 200 OK\r\n")
        line = b"X-Padding: " + b"a" * 60 + b"\r\n"
        for _ in range(200000):
            conn.sendall(line)
    elif mode == "silent":
        # Keeps the connection open and says nothing until the client goes.
        conn.settimeout(300)
        while conn.recv(1024):
            pass


def handle(conn, mode, address):
    try:
        with conn:
            serve(conn, mode, address)
    except OSError:
        pass  # the client went away


def listen(sock, mode, address):
    while True:
        conn, _ = sock.accept()
        threading.Thread(target=handle, args=(conn, mode, address), daemon=True).start()


def bind_all():
    for _ in range(50):
        net = "127.%d.%d" % (random.randint(1, 254), random.randint(0, 255))
        socks = []
        try:
            for i in range(len(MODES)):
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                socks.append(s)
                s.bind(("%s.%d" % (net, i + 1), 80))
                s.listen(16)
            return net, socks
        except OSError:
            for s in socks:
                s.close()
    sys.exit("update_server: no free loopback net on port 80 (run as root)")


def main():
    net, socks = bind_all()
    for i, s in enumerate(socks):
        threading.Thread(target=listen, args=(s, MODES[i], "%s.%d" % (net, i + 1)),
                         daemon=True).start()
    print("ready", net, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
