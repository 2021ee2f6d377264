"""Anthropic's messages interface: POST "/v1/messages", streamed as typed
server-sent events (message_start, content_block_start, ping,
content_block_delta, content_block_stop, message_delta, message_stop) or
whole with "content" blocks and "usage". The key travels in "x-api-key",
beside "anthropic-version"."""

import json
import secrets

from aiohttp import web

from .chunks import stream_chunks

NAME = "anthropic"
PREFIX = "/t/{tenant}/ai/anthropic"
MODELS = ["claude-sonnet-4-20250514", "claude-opus-4-20250514", "claude-haiku-4-5-20251001"]


def new_key():
    return "sk-ant-test-" + secrets.token_hex(20)


def key_of(request):
    return request.headers.get("x-api-key")


def error(status, kind, message):
    return web.json_response({"type": "error", "error": {"type": kind, "message": message}}, status=status)


def wrong_key(given):
    return error(401, "authentication_error", "invalid x-api-key")


def event(kind, data):
    data = dict(data, type=kind)
    return f"event: {kind}\ndata: {json.dumps(data)}\n\n"


def opening(model="claude-sonnet-4-20250514"):
    return (event("message_start", {"message": {"id": "msg_fake", "type": "message", "role": "assistant",
                                                "model": model, "content": [],
                                                "usage": {"input_tokens": 10, "output_tokens": 1}}}) +
            event("content_block_start", {"index": 0, "content_block": {"type": "text", "text": ""}}) +
            event("ping", {}))


def delta(text):
    return event("content_block_delta", {"index": 0, "delta": {"type": "text_delta", "text": text}})


def closing():
    return (event("content_block_stop", {"index": 0}) +
            event("message_delta", {"delta": {"stop_reason": "end_turn", "stop_sequence": None},
                                    "usage": {"output_tokens": 5}}) +
            event("message_stop", {}))


def message(blocks, usage=None):
    body = {"id": "msg_fake", "type": "message", "role": "assistant", "model": MODELS[0], "content": blocks,
            "stop_reason": "tool_use" if any(b.get("type") == "tool_use" for b in blocks) else "end_turn"}
    if usage is not False:
        body["usage"] = usage or {"input_tokens": 12, "output_tokens": 5}
    return body


def scripted(ai):
    """{"chunks": [text or {"text", "delay_ms"} or {"raw"} or {"raw_hex"} or {"close": true}]} for a stream;
       {"content": [text...], "tool_calls": [{"id", "name", "arguments"}], "usage"} for a whole reply."""
    if "chunks" in ai:
        return stream_chunks(ai["chunks"], delta, opening=opening(), closing=closing() if ai.get("done", True) else None)
    texts = ai.get("content") or []
    blocks = [{"type": "text", "text": t} for t in (texts if isinstance(texts, list) else [texts])]
    for call in ai.get("tool_calls") or []:
        blocks.append({"type": "tool_use", "id": call.get("id", "toolu_" + secrets.token_hex(4)),
                       "name": call["name"], "input": call["arguments"]})
    return {"reply": {"status": 200, "body": message(blocks, ai.get("usage"))}}


def check_messages(messages):
    """The service's own check: every "tool_result" answers a "tool_use" of the message before it."""
    previous_uses = set()
    for index, entry in enumerate(messages):
        if not isinstance(entry, dict) or entry.get("role") not in ("user", "assistant"):
            return f"messages.{index}.role: Input should be 'user' or 'assistant'"
        content = entry.get("content")
        blocks = content if isinstance(content, list) else []
        if entry["role"] == "user":
            for block in blocks:
                if block.get("type") == "tool_result" and block.get("tool_use_id") not in previous_uses:
                    return (f"messages.{index}.content: unexpected `tool_use_id` found in `tool_result` blocks: "
                            f"{block.get('tool_use_id')}. Each `tool_result` block must have a corresponding "
                            "`tool_use` block in the previous message.")
        previous_uses = {b.get("id") for b in blocks if b.get("type") == "tool_use"} if entry["role"] == "assistant" \
            else set()
    return None


def add_routes(routes, tenant_of):
    @routes.post(PREFIX + "/v1/messages")
    async def messages(request):
        tenant_of(request)
        if not request.headers.get("anthropic-version"):
            return error(400, "invalid_request_error", "anthropic-version: header is required")
        try:
            body = json.loads(await request.text())
        except ValueError:
            return error(400, "invalid_request_error", "There was an error parsing the body of your request.")
        if not isinstance(body, dict) or not isinstance(body.get("max_tokens"), int) or \
                not isinstance(body.get("messages"), list):
            return error(400, "invalid_request_error", "max_tokens: Field required")
        if body.get("model") not in MODELS:
            return error(404, "not_found_error", f"model: {body.get('model')}")
        problem = check_messages(body["messages"])
        if problem:
            return error(400, "invalid_request_error", problem)
        if not body.get("stream"):
            return web.json_response(message([{"type": "text", "text": "Hello from the fake."}]))
        response = web.StreamResponse(status=200, headers={"content-type": "text/event-stream"})
        await response.prepare(request)
        await response.write(opening(body["model"]).encode())
        for text in ("Hello", " from the fake."):
            await response.write(delta(text).encode())
        await response.write(closing().encode())
        await response.write_eof()
        return response
