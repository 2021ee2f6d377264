"""OpenAI's chat completions and model list: POST "/v1/chat/completions",
streamed as "data: {...}" events closed by "data: [DONE]", or whole for a
request without "stream"; GET "/v1/models". The key travels as
"Authorization: Bearer <key>"."""

import json
import secrets
import time

from aiohttp import web

from .chunks import stream_chunks

NAME = "openai"
PREFIX = "/t/{tenant}/ai/openai"
MODELS = ["gpt-4o", "dall-e-3", "gpt-3.5-turbo", "tts-1"]


def new_key():
    return "sk-test-" + secrets.token_hex(20)


def key_of(request):
    header = request.headers.get("authorization", "")
    return header[len("Bearer "):] if header.startswith("Bearer ") else None


def error(status, message, kind, code=None, param=None):
    return web.json_response({"error": {"message": message, "type": kind, "param": param, "code": code}},
                             status=status)


def wrong_key(given):
    if given is None:
        return error(401, "You didn't provide an API key. You need to provide your API key in an Authorization "
                     "header using Bearer auth (i.e. Authorization: Bearer YOUR_KEY).", "invalid_request_error")
    # The service names the key it was given, which a client must never show.
    return error(401, f"Incorrect API key provided: {given}. You can find your API key at "
                 "https://platform.openai.com/account/api-keys.", "invalid_request_error", "invalid_api_key")


def event(delta, finish=None):
    chunk = {"id": "chatcmpl-fake", "object": "chat.completion.chunk", "created": int(time.time()),
             "model": "gpt-4o", "choices": [{"index": 0, "delta": delta, "finish_reason": finish}]}
    return "data: " + json.dumps(chunk) + "\n\n"


def completion(content, tool_calls=None, usage=None):
    message = {"role": "assistant", "content": content}
    if tool_calls:
        message["tool_calls"] = [{"id": c.get("id", "call_" + secrets.token_hex(4)), "type": "function",
                                  "function": {"name": c["name"], "arguments": c["arguments"]
                                               if isinstance(c["arguments"], str) else json.dumps(c["arguments"])}}
                                 for c in tool_calls]
    body = {"id": "chatcmpl-fake", "object": "chat.completion", "created": int(time.time()), "model": "gpt-4o",
            "choices": [{"index": 0, "message": message, "finish_reason": "tool_calls" if tool_calls else "stop"}]}
    if usage is not False:
        body["usage"] = usage or {"prompt_tokens": 12, "completion_tokens": 5, "total_tokens": 17}
    return body


def scripted(ai):
    """{"chunks": [text or {"text", "delay_ms"} or {"raw", "delay_ms"} or {"raw_hex"} or {"close": true}],
        "done": false to leave out "data: [DONE]"} for a stream;
       {"content", "tool_calls": [{"id", "name", "arguments": object or text}], "usage"} for a whole reply."""
    if "chunks" in ai:
        return stream_chunks(ai["chunks"], lambda text: event({"content": text}),
                             closing=event({}, "stop") + "data: [DONE]\n\n" if ai.get("done", True) else None)
    return {"reply": {"status": 200, "body": completion(ai.get("content"), ai.get("tool_calls"), ai.get("usage"))}}


def check_messages(messages):
    """The service's own checks of a conversation: a "tool" message answers a call of an earlier message."""
    asked = set()
    for message in messages:
        if not isinstance(message, dict) or "role" not in message:
            return "Invalid type for 'messages': expected an array of objects."
        if message["role"] == "assistant":
            for call in message.get("tool_calls") or []:
                asked.add(call.get("id"))
                if not isinstance(call.get("function", {}).get("arguments"), str):
                    return "Invalid type for 'messages.tool_calls.function.arguments': expected a string."
        if message["role"] == "tool" and message.get("tool_call_id") not in asked:
            return ("Invalid parameter: messages with role 'tool' must be a response to a preceeding message "
                    "with 'tool_calls'.")
    return None


def add_routes(routes, tenant_of):
    @routes.post(PREFIX + "/v1/chat/completions")
    async def chat_completions(request):
        tenant_of(request)
        try:
            body = json.loads(await request.text())
        except ValueError:
            return error(400, "We could not parse the JSON body of your request.", "invalid_request_error")
        if not isinstance(body, dict) or not isinstance(body.get("model"), str) or \
                not isinstance(body.get("messages"), list):
            return error(400, "you must provide a model parameter", "invalid_request_error")
        problem = check_messages(body["messages"])
        if problem:
            return error(400, problem, "invalid_request_error", param="messages")
        if not body.get("stream"):
            return web.json_response(completion("Hello from the fake."))
        response = web.StreamResponse(status=200, headers={"content-type": "text/event-stream"})
        await response.prepare(request)
        await response.write(event({"role": "assistant", "content": ""}).encode())
        for text in ("Hello", " from the fake."):
            await response.write(event({"content": text}).encode())
        await response.write((event({}, "stop") + "data: [DONE]\n\n").encode())
        await response.write_eof()
        return response

    @routes.get(PREFIX + "/v1/models")
    async def models(request):
        tenant_of(request)
        return web.json_response({"object": "list", "data": [
            {"id": m, "object": "model", "created": 1700000000, "owned_by": "system"} for m in MODELS]})
