"""The test backend's realtime relay: Phoenix-style frames over a WebSocket
under each tenant, private channels "realtime:doc:<document id>" that only a
reader of the document may join, and broadcasts relayed to the other sockets
of a topic. Control actions break channels on purpose, and every frame is
logged per tenant for the tests' assertions."""

import asyncio
import json
import struct

import jwt
from aiohttp import WSMsgType, web

MAX_FRAME = 1024 * 1024
DOC_PREFIX = "realtime:doc:"


class RealtimeState:
    def __init__(self):
        self.sockets = []  # Connection
        self.log = []
        self.stall_join_ms = 0
        self.stall_join_times = 0
        self.held = {}  # topic -> [(connection, text)] while a topic is held
        self.heartbeats_answered = True


class Connection:
    def __init__(self, ws):
        self.ws = ws
        self.topics = {}  # topic -> {"join_ref", "user"}


def state_of(tenant):
    if getattr(tenant, "realtime", None) is None:
        tenant.realtime = RealtimeState()
    return tenant.realtime


def text_frame(text):
    """One unmasked server text frame, so held frames go out in one write."""
    data = text.encode()
    size = len(data)
    if size < 126:
        head = struct.pack("!BB", 0x81, size)
    elif size < 65536:
        head = struct.pack("!BBH", 0x81, 126, size)
    else:
        head = struct.pack("!BBQ", 0x81, 127, size)
    return head + data


def add_realtime_routes(app, backend):
    """Adds the socket route; answers the control handler (GET the log, DELETE
    it, POST an action), which the caller puts behind the control secret."""
    def tenant_of(request):
        tenant = backend.tenants.get(request.match_info["tenant"])
        if tenant is None:
            raise web.HTTPNotFound(text=json.dumps({"message": "no such tenant"}), content_type="application/json")
        return tenant

    def claims_of(tenant, token):
        if not isinstance(token, str):
            return None
        try:
            claims = jwt.decode(token, backend.jwt_secret, algorithms=["HS256"], audience="authenticated")
        except jwt.PyJWTError:
            return None
        return claims if claims.get("tenant") == tenant.name else None

    async def may_read_document(tenant, user_id, document_id):
        async with tenant.pool.acquire() as db:
            async with db.transaction():
                await db.execute("SET LOCAL ROLE tellwick_app_user")
                await db.execute("SELECT set_config('request.jwt.sub', $1, true)", user_id)
                return bool(await db.fetchval("SELECT tw_can_document($1)", document_id))

    def record(state, direction, connection, frame, **extra):
        user = None
        topic = frame.get("topic") if isinstance(frame, dict) else None
        if connection is not None and topic in connection.topics:
            user = connection.topics[topic]["user"]
        entry = {"dir": direction, "user": user, "topic": topic,
                 "event": frame.get("event") if isinstance(frame, dict) else None,
                 "payload": frame.get("payload") if isinstance(frame, dict) else None,
                 "ref": frame.get("ref") if isinstance(frame, dict) else None}
        entry.update(extra)
        state.log.append(entry)

    async def send(state, connection, frame):
        record(state, "out", connection, frame)
        if not connection.ws.closed:
            await connection.ws.send_str(json.dumps(frame))

    def reply(frame, status, response):
        return {"topic": frame.get("topic"), "event": "phx_reply", "payload": {"status": status, "response": response},
                "ref": frame.get("ref"), "join_ref": frame.get("join_ref")}

    async def join(tenant, state, connection, frame):
        payload = frame.get("payload") if isinstance(frame.get("payload"), dict) else {}
        topic = str(frame.get("topic", ""))
        if state.stall_join_times != 0:
            state.stall_join_times -= 1
            await asyncio.sleep(state.stall_join_ms / 1000)
        claims = claims_of(tenant, payload.get("access_token"))
        config = payload.get("config") if isinstance(payload.get("config"), dict) else {}
        if claims is None:
            return await send(state, connection, reply(frame, "error", {"reason": "Invalid token"}))
        if not config.get("private") or not topic.startswith(DOC_PREFIX):
            return await send(state, connection, reply(frame, "error", {"reason": "Only private document channels"}))
        if not await may_read_document(tenant, claims["sub"], topic[len(DOC_PREFIX):]):
            return await send(state, connection, reply(
                frame, "error", {"reason": "Unauthorized: you may not read from this channel topic"}))
        connection.topics[topic] = {"join_ref": frame.get("join_ref") or frame.get("ref"), "user": claims["sub"]}
        await send(state, connection, reply(frame, "ok", {"postgres_changes": []}))

    async def relay(tenant, state, connection, frame):
        topic = frame.get("topic")
        payload = frame.get("payload")
        sender = connection.topics[topic]["user"]
        inner = payload.get("payload") if isinstance(payload, dict) else None
        if not isinstance(inner, dict) or inner.get("userId") != sender:
            record(state, "drop", connection, frame, reason="userId is not the sender's")
            return
        out = {"topic": topic, "event": "broadcast", "payload": payload, "ref": None, "join_ref": None}
        for other in list(state.sockets):
            if other is connection or topic not in other.topics:
                continue
            if topic in state.held:
                state.held[topic].append((other, json.dumps(out)))
                record(state, "held", other, out)
            else:
                await send(state, other, out)

    async def handle(tenant, state, connection, text):
        try:
            frame = json.loads(text)
        except ValueError:
            record(state, "in", connection, {}, size=len(text), unreadable=True)
            return
        if not isinstance(frame, dict):
            record(state, "in", connection, {}, size=len(text), unreadable=True)
            return
        record(state, "in", connection, frame, size=len(text))
        topic, event = frame.get("topic"), frame.get("event")
        if topic == "phoenix" and event == "heartbeat":
            if state.heartbeats_answered:
                await send(state, connection, reply(frame, "ok", {}))
        elif event == "phx_join":
            await join(tenant, state, connection, frame)
        elif topic not in connection.topics:
            await send(state, connection, {"topic": topic, "event": "phx_close", "payload": {}, "ref": frame.get("ref"),
                                           "join_ref": frame.get("join_ref")})
        elif event == "phx_leave":
            await send(state, connection, reply(frame, "ok", {}))
            connection.topics.pop(topic, None)
        elif event == "access_token":
            claims = claims_of(tenant, (frame.get("payload") or {}).get("access_token"))
            if claims is not None and claims["sub"] == connection.topics[topic]["user"]:
                connection.topics[topic]["token_refreshed"] = True
        elif event == "broadcast":
            await relay(tenant, state, connection, frame)

    async def websocket(request):
        tenant = tenant_of(request)
        state = state_of(tenant)
        ws = web.WebSocketResponse(max_msg_size=MAX_FRAME, autoping=True)
        await ws.prepare(request)
        connection = Connection(ws)
        state.sockets.append(connection)
        try:
            async for message in ws:
                if message.type == WSMsgType.TEXT:
                    await handle(tenant, state, connection, message.data)
                elif message.type == WSMsgType.ERROR:
                    break
        finally:
            if connection in state.sockets:
                state.sockets.remove(connection)
        return ws

    # Control ---

    async def control_realtime(request):
        tenant = tenant_of(request)
        state = state_of(tenant)
        if request.method == "GET":
            return web.json_response(state.log)
        if request.method == "DELETE":
            state.log.clear()
            return web.json_response({})
        body = await request.json()
        action = body.get("action")
        topic = body.get("topic")
        if action in ("error", "close"):
            event = "phx_error" if action == "error" else "phx_close"
            for connection in list(state.sockets):
                joined = connection.topics.pop(topic, None)
                if joined is not None:
                    await send(state, connection, {"topic": topic, "event": event, "payload": {}, "ref": None,
                                                   "join_ref": joined["join_ref"]})
        elif action == "abort":
            for connection in list(state.sockets):
                state.sockets.remove(connection)
                transport = connection.ws._req.transport if connection.ws._req else None
                if transport is not None:
                    transport.abort()
        elif action == "stall_join":
            state.stall_join_ms = int(body.get("stall_ms", 15000))
            state.stall_join_times = int(body.get("times", 1))
        elif action == "heartbeats":
            state.heartbeats_answered = bool(body.get("answered", True))
        elif action == "hold":
            state.held.setdefault(topic, [])
        elif action == "release":
            for held_topic, frames in list(state.held.items()):
                by_socket = {}
                for connection, text in frames:
                    by_socket.setdefault(id(connection), (connection, []))[1].append(text)
                for connection, texts in by_socket.values():
                    for text in texts:
                        record(state, "out", connection, json.loads(text))
                    transport = connection.ws._req.transport if connection.ws._req else None
                    if transport is not None and not connection.ws.closed:
                        transport.write(b"".join(text_frame(t) for t in texts))
                del state.held[held_topic]
        elif action == "send":
            # A frame as a peer's relay would send it, written as given (for hostile frames).
            for connection in list(state.sockets):
                if topic in connection.topics:
                    transport = connection.ws._req.transport if connection.ws._req else None
                    if transport is not None and not connection.ws.closed:
                        transport.write(text_frame(str(body.get("text", ""))))
        else:
            return web.json_response({"message": "unknown action"}, status=400)
        return web.json_response({})

    app.router.add_get("/t/{tenant}/realtime/v1/websocket", websocket)
    return control_realtime
