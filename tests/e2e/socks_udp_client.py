"""A SOCKS5 UDP client made of PySocks (Debian's python3-socks), for the tunnel's tests and bench.

    socks_udp_client.py echo  SOCKS_PORT HOST PORT COUNT SIZE WAIT_S   sends COUNT datagrams one at a time,
                                                                    each waiting up to WAIT_S for its echo;
                                                                    prints how many came back
    socks_udp_client.py flood SOCKS_PORT HOST PORT COUNT SIZE          sends COUNT datagrams without waiting
    socks_udp_client.py paced SOCKS_PORT HOST PORT COUNT SIZE RATE     sends COUNT datagrams at RATE a second while
                                                                    counting echoes; prints "sent received seconds"
    socks_udp_client.py rtt   SOCKS_PORT HOST PORT COUNT               prints the median round trip of one small
                                                                    datagram, in microseconds

Exits 2, printing why, when the proxy turns it away.
"""
import socket
import sys
import time

import socks


def connect(socks_port, wait):
    client = socks.socksocket(socket.AF_INET, socket.SOCK_DGRAM)
    client.set_proxy(socks.SOCKS5, "127.0.0.1", socks_port)
    client.settimeout(wait)
    return client


def main():
    mode, socks_port, host, port, count = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    target = (host, port)
    try:
        if mode == "echo":
            size, wait = int(sys.argv[6]), float(sys.argv[7])
            client = connect(socks_port, wait)
            back = 0
            for i in range(count):
                payload = b"%d:" % i + b"x" * size
                client.sendto(payload, target)
                try:
                    for _ in range(100):  # older echoes that came late are skipped
                        data, _source = client.recvfrom(65535)
                        if data == payload:
                            back += 1
                            break
                except socket.timeout:
                    pass
            print(back)
        elif mode == "flood":
            client = connect(socks_port, 5)
            payload = b"f" * int(sys.argv[6])
            for _ in range(count):
                client.sendto(payload, target)
            print(count)
        elif mode == "paced":
            size, rate = int(sys.argv[6]), float(sys.argv[7])
            client = connect(socks_port, 5)
            client.setblocking(False)
            payload = b"p" * size
            start = time.monotonic()
            received = 0
            for i in range(count):
                due = start + i / rate
                while time.monotonic() < due:
                    try:
                        client.recvfrom(65535)
                        received += 1
                    except (BlockingIOError, socket.error):
                        time.sleep(min(0.0005, max(0.0, due - time.monotonic())))
                client.sendto(payload, target)
            end = time.monotonic() + 1.0  # the last echoes' way back
            while time.monotonic() < end:
                try:
                    client.recvfrom(65535)
                    received += 1
                except (BlockingIOError, socket.error):
                    time.sleep(0.001)
            print(count, received, "%.3f" % (count / rate))
        elif mode == "rtt":
            client = connect(socks_port, 2)
            times = []
            for i in range(count):
                payload = b"r%d" % i
                began = time.perf_counter()
                client.sendto(payload, target)
                try:
                    data, _source = client.recvfrom(65535)
                    if data == payload:
                        times.append(time.perf_counter() - began)
                except socket.timeout:
                    pass
            times.sort()
            print(int(times[len(times) // 2] * 1e6) if times else -1)
    except (socks.ProxyError, ConnectionError) as error:
        print("refused:", error)
        sys.exit(2)


main()
