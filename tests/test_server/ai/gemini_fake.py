"""Google Gemini's content generation: POST "/v1beta/models/<model>:streamGenerateContent?alt=sse"
(server-sent events of candidates whose parts hold text, thought text or calls), POST
"/v1beta/models/<model>:generateContent" (candidates with parts, finish reasons, prompt feedback,
usage metadata) and GET "/v1beta/models". The key travels in "x-goog-api-key"."""

import json
import secrets

from aiohttp import web

from .chunks import stream_chunks

NAME = "gemini"
PREFIX = "/t/{tenant}/ai/gemini"
MODELS = ["models/gemini-2.0-flash", "models/text-embedding-004", "models/gemini-1.5-pro"]


def new_key():
    return "AIzaTest" + secrets.token_hex(16)


def key_of(request):
    return request.headers.get("x-goog-api-key")


def error(status, message, state, reason=None):
    body = {"error": {"code": status, "message": message, "status": state}}
    if reason:
        body["error"]["details"] = [{"@type": "type.googleapis.com/google.rpc.ErrorInfo", "reason": reason,
                                     "domain": "googleapis.com"}]
    return web.json_response(body, status=status)


def wrong_key(given):
    # The service answers a wrong key with 400 and the reason API_KEY_INVALID.
    return error(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT", "API_KEY_INVALID")


def candidate(parts, finish=None):
    entry = {"content": {"parts": parts, "role": "model"}, "index": 0}
    if finish:
        entry["finishReason"] = finish
    return entry


def event(parts, finish=None):
    return "data: " + json.dumps({"candidates": [candidate(parts, finish)], "modelVersion": "gemini-2.0-flash"}) + \
        "\r\n\r\n"


def usage():
    return {"promptTokenCount": 10, "candidatesTokenCount": 5, "totalTokenCount": 15}


def scripted(ai):
    """{"chunks": [text or {"text", "delay_ms"} or {"thought"} or {"raw"} or {"raw_hex"} or {"close": true}],
        "done": false to leave out the last event (its finish reason)} for a stream;
       {"parts": [part...], "finishReason"?, "no_content"?: true, "blockReason"?, "usage"?: object or false}
       for a whole reply."""
    if "chunks" in ai:
        items = [{"raw": event([{"text": i["thought"], "thought": True}])} if isinstance(i, dict) and "thought" in i
                 else i for i in ai["chunks"]]
        return stream_chunks(items, lambda text: event([{"text": text}]),
                             closing=event([{"text": ""}], "STOP") if ai.get("done", True) else None)
    if "blockReason" in ai:
        body = {"promptFeedback": {"blockReason": ai["blockReason"]}}
    elif ai.get("no_content"):
        entry = {"index": 0}
        if ai.get("finishReason"):
            entry["finishReason"] = ai["finishReason"]
        body = {"candidates": [entry]}
    else:
        body = {"candidates": [candidate(ai.get("parts", []), ai.get("finishReason", "STOP"))]}
    if ai.get("usage", True) is not False:
        body["usageMetadata"] = ai.get("usage") if isinstance(ai.get("usage"), dict) else usage()
    return {"reply": {"status": 200, "body": body}}


def add_routes(routes, tenant_of):
    @routes.post(PREFIX + "/v1beta/models/{target}")
    async def generate(request):
        tenant_of(request)
        model, _, action = request.match_info["target"].partition(":")
        if "models/" + model not in MODELS:
            return error(404, f"models/{model} is not found for API version v1beta, or is not supported for "
                         "generateContent.", "NOT_FOUND")
        try:
            body = json.loads(await request.text())
        except ValueError:
            return error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT")
        if not isinstance(body, dict) or not isinstance(body.get("contents"), list):
            return error(400, "* GenerateContentRequest.contents: contents is not specified", "INVALID_ARGUMENT")
        if action == "streamGenerateContent":
            if request.query.get("alt") != "sse":
                return error(400, "this fake streams only with alt=sse", "INVALID_ARGUMENT")
            response = web.StreamResponse(status=200, headers={"content-type": "text/event-stream"})
            await response.prepare(request)
            for text in ("Hello", " from the fake."):
                await response.write(event([{"text": text}]).encode())
            await response.write(event([{"text": ""}], "STOP").encode())
            await response.write_eof()
            return response
        if action == "generateContent":
            return web.json_response({"candidates": [candidate([{"text": "Hello from the fake."}], "STOP")],
                                      "usageMetadata": usage()})
        return error(404, "Method not found.", "NOT_FOUND")

    @routes.get(PREFIX + "/v1beta/models")
    async def models(request):
        tenant_of(request)
        return web.json_response({"models": [{"name": m, "displayName": m.split("/")[1],
                                              "supportedGenerationMethods": ["generateContent"]} for m in MODELS]})
