#!/usr/bin/env python3
"""A network link on loopback: a TCP proxy with a bandwidth and a round-trip
time that every connection through it shares, for timing downloads as a
player's line would carry them (this machine's kernel has no netem).

Each direction is one bottleneck: a chunk leaves when the link has sent what
came before it (bytes / bandwidth) and arrives half a round trip later. A new
connection costs one round trip before its first byte, as a TCP handshake
does. Each connection queues at most a little over a bandwidth-delay product
before it stops reading, so the server feels the link as TCP would.

    link_emulator.py LISTEN_PORT UPSTREAM_PORT MBIT RTT_MS

Prints "ready" once listening, and on SIGTERM or SIGINT the bytes it
carried each way.
"""
import asyncio
import signal
import sys
import time


class Link:
    def __init__(self, bytes_per_second, one_way_seconds):
        self.rate = bytes_per_second
        self.delay = one_way_seconds
        self.free_at = 0.0
        self.carried = 0

    def schedule(self, size):
        """When `size` bytes sent now arrive at the other end."""
        start = max(time.monotonic(), self.free_at)
        self.free_at = start + size / self.rate
        self.carried += size
        return self.free_at + self.delay


async def relay(reader, writer, link, limit):
    queue = asyncio.Queue()
    queued = 0
    room = asyncio.Event()
    room.set()

    async def deliver():
        nonlocal queued
        while True:
            due, data = await queue.get()
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                break
            writer.write(data)
            await writer.drain()
            queued -= len(data)
            if queued < limit:
                room.set()
        if writer.can_write_eof():
            writer.write_eof()

    delivering = asyncio.create_task(deliver())
    try:
        while True:
            await room.wait()
            data = await reader.read(65536)
            if not data:
                break
            queued += len(data)
            if queued >= limit:
                room.clear()
            queue.put_nowait((link.schedule(len(data)), data))
    except (ConnectionError, asyncio.CancelledError):
        pass
    queue.put_nowait((max(link.free_at, time.monotonic()) + link.delay, None))
    try:
        await delivering
    except ConnectionError:
        pass


async def main():
    listen_port, upstream_port = int(sys.argv[1]), int(sys.argv[2])
    rate = float(sys.argv[3]) * 1e6 / 8
    rtt = float(sys.argv[4]) / 1000
    down, up = Link(rate, rtt / 2), Link(rate, rtt / 2)
    limit = max(64 * 1024, int(rate * rtt * 2))

    async def serve(client_reader, client_writer):
        await asyncio.sleep(rtt)  # the handshake
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", upstream_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(relay(client_reader, server_writer, up, limit),
                             relay(server_reader, client_writer, down, limit))
        for w in (client_writer, server_writer):
            w.close()

    server = await asyncio.start_server(serve, "127.0.0.1", listen_port)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    print("ready", flush=True)
    async with server:
        await stop.wait()
    print(f"carried {down.carried} bytes down, {up.carried} up", flush=True)


if __name__ == "__main__":
    asyncio.run(main())
