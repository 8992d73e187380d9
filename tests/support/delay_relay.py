#!/usr/bin/env python3
"""A TCP relay on loopback that holds every chunk for a while each way, as a
slow link would: a server behind it answers each command in time, but a
login of many replies takes many times the delay. Prints the port it
listens on, then relays until killed."""
import argparse
import asyncio


async def pump(reader, writer, delay):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        # Each chunk leaves `delay` after it arrived, in order: latency, not a queue of sleeps.
        while True:
            due, data = await queue.get()
            if data is None:
                break
            await asyncio.sleep(max(0.0, due - loop.time()))
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(send())
    try:
        while data := await reader.read(65536):
            queue.put_nowait((loop.time() + delay, data))
    finally:
        queue.put_nowait((loop.time() + delay, None))
        await sender


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target-host", required=True, help="a loopback address")
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--delay", type=float, required=True, help="seconds each way")
    args = parser.parse_args()

    async def relay(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection(args.target_host, args.target_port)
        await asyncio.gather(pump(client_reader, server_writer, args.delay),
                             pump(server_reader, client_writer, args.delay), return_exceptions=True)

    server = await asyncio.start_server(relay, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
