#!/usr/bin/env python3
"""A stand-in gateway for runs of the real Claude Code: it listens on 127.0.0.1 only,
answers the Messages API with a fixed reply, records each request with its credentials
masked, and stops by itself after a bounded time.

  recording_gateway.py --port-file PATH --record PATH [--lifetime SECONDS]

The chosen port is written to --port-file once the socket listens; each request is one
JSON line in --record: method, path, headers (in arrival order) and a few body fields."""

import argparse
import json
import os
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPLY = "pong, from the recording gateway"
MAX_BODY = 16 * 1024 * 1024

# Header names whose values are credentials. They never reach the record, only that they
# were sent.
SECRET_NAMES = {"authorization", "proxy-authorization", "x-api-key", "cookie"}
SECRET_WORDS = ("token", "secret", "password", "key", "auth")


def masked(name, value):
    lowered = name.lower()
    if lowered in SECRET_NAMES or any(word in lowered for word in SECRET_WORDS):
        return "***"
    return value


def message(model, text):
    return {
        "id": "msg_recording_gateway",
        "type": "message",
        "role": "assistant",
        "model": model,
        "content": [{"type": "text", "text": text}],
        "stop_reason": "end_turn",
        "stop_sequence": None,
        "usage": {"input_tokens": 8, "output_tokens": 8},
    }


def stream_events(model, text):
    """The event sequence of a streamed Messages API reply holding one text block."""
    start = message(model, "")
    start.update(content=[], stop_reason=None, usage={"input_tokens": 8, "output_tokens": 1})
    yield "message_start", {"type": "message_start", "message": start}
    yield "content_block_start", {
        "type": "content_block_start",
        "index": 0,
        "content_block": {"type": "text", "text": ""},
    }
    yield "content_block_delta", {
        "type": "content_block_delta",
        "index": 0,
        "delta": {"type": "text_delta", "text": text},
    }
    yield "content_block_stop", {"type": "content_block_stop", "index": 0}
    yield "message_delta", {
        "type": "message_delta",
        "delta": {"stop_reason": "end_turn", "stop_sequence": None},
        "usage": {"output_tokens": 8},
    }
    yield "message_stop", {"type": "message_stop"}


class Handler(BaseHTTPRequestHandler):
    server_version = "recording-gateway"

    def log_message(self, *args):  # the record is the log
        pass

    def handle_any(self):
        length = min(int(self.headers.get("Content-Length") or 0), MAX_BODY)
        body = self.rfile.read(length) if length else b""
        try:
            request = json.loads(body) if body else {}
        except ValueError:
            request = {}
        if not isinstance(request, dict):
            request = {}
        self.server.record(
            {
                "method": self.command,
                "path": self.path,
                "headers": [[name, masked(name, value)] for name, value in self.headers.items()],
                "model": request.get("model"),
                "stream": request.get("stream"),
            }
        )
        route = self.path.split("?", 1)[0].rstrip("/")
        model = request.get("model") or "claude-recording-gateway"
        if self.command == "POST" and route == "/v1/messages":
            if request.get("stream"):
                self.send_stream(model)
            else:
                self.send_json(200, message(model, REPLY))
        elif self.command == "POST" and route == "/v1/messages/count_tokens":
            self.send_json(200, {"input_tokens": 8})
        else:
            error = {"type": "not_found_error", "message": "not served here: " + route}
            self.send_json(404, {"type": "error", "error": error})

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = do_PATCH = handle_any

    def send_json(self, status, document):
        data = json.dumps(document).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("request-id", "req_recording_gateway")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_stream(self, model):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("request-id", "req_recording_gateway")
        self.end_headers()  # HTTP/1.0: the closed connection ends the stream
        for event, data in stream_events(model, REPLY):
            self.wfile.write(f"event: {event}\ndata: {json.dumps(data)}\n\n".encode())
        self.wfile.flush()


class Gateway(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, record_path):
        super().__init__(("127.0.0.1", 0), Handler)
        self.record_path = record_path
        self.lock = threading.Lock()

    def record(self, entry):
        with self.lock, open(self.record_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()

    gateway = Gateway(args.record)
    open(args.record, "w").close()
    with open(args.port_file + ".partial", "w") as out:
        out.write(str(gateway.server_address[1]))
    os.replace(args.port_file + ".partial", args.port_file)
    stopper = threading.Timer(args.lifetime, gateway.shutdown)
    stopper.daemon = True
    stopper.start()
    gateway.serve_forever(poll_interval=0.2)
    gateway.server_close()


if __name__ == "__main__":
    main()
