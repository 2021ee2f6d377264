"""An Ollama server: POST "/api/chat" streamed as newline-delimited JSON
(the last line carries "done": true and an empty content), GET "/api/tags".
Ollama takes no key."""

import json
import time

from aiohttp import web

from .chunks import stream_chunks

NAME = "ollama"
KEYLESS = True
PREFIX = "/t/{tenant}/ai/ollama"
MODELS = ["llama3:latest", "mistral:7b"]


def new_key():
    return None


def key_of(request):
    return None


def wrong_key(given):
    return None


def known(model):
    return model in MODELS or model + ":latest" in MODELS


def line(content, done=False, model="llama3"):
    entry = {"model": model, "created_at": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
             "message": {"role": "assistant", "content": content}, "done": done}
    if done:
        entry.update({"done_reason": "stop", "total_duration": 1000, "eval_count": 3})
    return json.dumps(entry) + "\n"


def scripted(ai):
    """{"chunks": [text or {"text", "delay_ms"} or {"raw", "delay_ms"} or {"raw_hex"} or {"close": true}],
        "done": false to leave out the last line}."""
    return stream_chunks(ai.get("chunks", []), line, closing=line("", done=True) if ai.get("done", True) else None,
                         content_type="application/x-ndjson")


def add_routes(routes, tenant_of):
    @routes.post(PREFIX + "/api/chat")
    async def chat(request):
        tenant_of(request)
        try:
            body = json.loads(await request.text())
        except ValueError:
            return web.json_response({"error": "invalid character looking for beginning of value"}, status=400)
        model = body.get("model") if isinstance(body, dict) else None
        if not isinstance(model, str) or not isinstance(body.get("messages"), list):
            return web.json_response({"error": "model is required"}, status=400)
        if not known(model):
            return web.json_response({"error": f"model \"{model}\" not found, try pulling it first"}, status=404)
        response = web.StreamResponse(status=200, headers={"content-type": "application/x-ndjson"})
        await response.prepare(request)
        for text in ("Hello", " from Ollama."):
            await response.write(line(text, model=model).encode())
        await response.write(line("", done=True, model=model).encode())
        await response.write_eof()
        return response

    @routes.get(PREFIX + "/api/tags")
    async def tags(request):
        tenant_of(request)
        return web.json_response({"models": [{"name": m, "model": m, "size": 4661224676,
                                              "details": {"family": m.split(":")[0]}} for m in MODELS]})
