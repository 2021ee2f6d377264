"""The hosted assistant's server function "/functions/v1/ai-chat-proxy": the
Gemini-shaped bodies of the hosted AI provider with "stream" true or false,
signed with a live session of the tenant. It answers as the Gemini fake does
(tests/test_server/ai/gemini_fake.py, whose scripts it takes under "ai"),
with the budget figures added: one {"_budgetMetadata": {...}} event first in
a streamed reply, a top-level "_budget" in a complete one. Each user of the
tenant has a monthly budget ("ai_budget_limit", default 1000000) that starts
at "ai_tokens_used" (default 0) and counts every reply's tokens; a used-up
budget is answered 402 with {"tokensUsed", "budgetLimit"}.

A script's "ai" part may also hold "budget": an object reported as it stands
in place of the counted figures (values of any type), or false for none."""

import json
import math

from aiohttp import web

from ai import gemini_fake

PATH = "/functions/v1/ai-chat-proxy"
DEFAULT_LIMIT = 1000000
DEFAULT_STREAM = {"chunks": ["Hello", " from the fake."]}
DEFAULT_WHOLE = {"parts": [{"text": "Hello from the fake."}]}


def text_tokens(text):
    """About four characters a token, at least one for any text."""
    return max(1, math.ceil(len(text) / 4)) if text else 0


def stream_tokens(ai):
    total = 0
    for item in ai.get("chunks", []):
        if isinstance(item, str):
            total += text_tokens(item)
        elif isinstance(item, dict):
            total += text_tokens(item.get("text") or item.get("thought") or "")
    return total


def whole_tokens(ai, body):
    usage = body.get("usageMetadata")
    if isinstance(usage, dict) and isinstance(usage.get("totalTokenCount"), int):
        return usage["totalTokenCount"]
    return sum(text_tokens(p.get("text", "")) for p in ai.get("parts", []) if isinstance(p, dict))


def add_routes(routes, backend, tenant_of, send_script):
    @routes.post("/t/{tenant}" + PATH)
    async def proxy(request):
        tenant = tenant_of(request)
        claims = backend.user_of_token(tenant, request)
        if claims is not None:
            async with tenant.pool.acquire() as db:
                live = await db.fetchval("SELECT NOT banned FROM tw_auth_users WHERE id = $1", claims["sub"])
            claims = claims if live else None
        if claims is None:
            return web.json_response({"error": "Unauthorized"}, status=401)
        try:
            body = json.loads(await request.text())
        except ValueError:
            return web.json_response({"error": "Invalid JSON body"}, status=400)
        if not isinstance(body, dict) or not isinstance(body.get("contents"), list):
            return web.json_response({"error": "contents is not specified"}, status=400)
        streamed = body.get("stream") is True

        uid = claims["sub"]
        limit = int(tenant.settings.get("ai_budget_limit", DEFAULT_LIMIT))
        used = tenant.ai_used.get(uid, int(tenant.settings.get("ai_tokens_used", 0)))
        if used >= limit:
            return web.json_response({"tokensUsed": used, "budgetLimit": limit}, status=402)

        ai = request.get("ai_script") or (DEFAULT_STREAM if streamed else DEFAULT_WHOLE)
        expanded = gemini_fake.scripted(ai)
        whole = expanded["reply"].get("body")
        tokens = stream_tokens(ai) if "chunks" in expanded else whole_tokens(ai, whole or {})
        used += tokens
        tenant.ai_used[uid] = used
        figures = {"tokensUsedThisMonth": used, "budgetLimit": limit, "tokensUsedThisRequest": tokens,
                   "remainingBudget": max(0, limit - used)}
        if "budget" in ai:
            figures = ai["budget"] if ai["budget"] is not False else None
        if "chunks" in expanded:
            if figures is not None:
                opening = {"data": "data: " + json.dumps({"_budgetMetadata": figures}) + "\r\n\r\n"}
                expanded["chunks"] = [opening] + expanded["chunks"]
        elif isinstance(whole, dict) and figures is not None:
            whole["_budget"] = figures
        return await send_script(request, expanded)
