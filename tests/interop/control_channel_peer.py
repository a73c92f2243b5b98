#!/usr/bin/python3
"""A control-channel peer on a standard WebSocket server library (Debian's
python3-websockets), written from the wire format alone.

Like an ordinary HTTP server it answers 400 to a request target that is not
origin-form, and like a receiver it refuses an upgrade whose query is not
signed. An accepted channel gets "channel-connected", one sequenced
"display-status" and then a "heartbeat"; every frame the sender writes is
reported on standard output:

    listening <port>
    target <request target>
    frame <text>
    refused <status> <reason>
"""
import argparse
import asyncio
import hashlib
import hmac
import http
import json
import ssl
import sys
from urllib.parse import parse_qsl, urlsplit

import websockets


def report(*words):
    print(*words, flush=True)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def refuse(status, reason):
    report("refused", int(status), reason)
    return status, [], (reason + "\n").encode()


async def check_request(path, _headers):
    """Runs before the upgrade: None lets it go on, a response refuses it."""
    report("target", path)
    if not path.startswith("/"):
        return refuse(http.HTTPStatus.BAD_REQUEST, "request target is not origin-form")
    target = urlsplit(path)
    params = dict(parse_qsl(target.query, keep_blank_values=True))
    timestamp = params.pop("x-timestamp", "")
    signature = params.pop("x-signature", "")
    if not timestamp or not signature:
        return refuse(http.HTTPStatus.FORBIDDEN, "request is not signed")
    # The key is the path the sender signed: empty for a direct address.
    key = b"" if target.path == "/" else target.path.encode()
    message = timestamp + "#" + compact(dict(sorted(params.items())))
    expected = hmac.new(key, message.encode(), hashlib.sha256).hexdigest()
    if not hmac.compare_digest(expected, signature):
        return refuse(http.HTTPStatus.FORBIDDEN, "bad signature")
    return None


async def channel(ws):
    await ws.send(compact({"action": "channel-connected",
                           "data": {"heartbeatInterval": 3000, "heartbeatTimeout": 6000,
                                    "reconnectionToken": "interop-token", "ack": 0}}))
    await ws.send(compact({"action": "display-status", "seq": 0,
                           "data": {"name": "Interop Peer", "version": "1", "platform": "python",
                                    "configuration": {}, "status": {"moderator": False, "authorize": False}}}))
    heartbeat_sent = False
    async for text in ws:
        report("frame", text)
        if not heartbeat_sent and json.loads(text).get("action") == "client-connected":
            await ws.send(compact({"action": "heartbeat", "data": {"ack": 0}}))
            heartbeat_sent = True


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.cert, args.key)
    async with websockets.serve(channel, args.address, args.port, ssl=tls, process_request=check_request):
        report("listening", args.port)
        await asyncio.Future()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
