#!/usr/bin/python3
"""The loopback test backend: auth, tables and functions over a real
PostgreSQL, in the forms docs/backend-contract.md fixes. Test equipment only:
it binds 127.0.0.1, takes its PostgreSQL over a Unix socket, and every
password, token and secret it knows was made for this run.

Started by start.sh, which gives it the cluster; it removes the cluster when
it stops, when the process that started the run is gone, or after 30
minutes without a request."""

import argparse
import asyncio
import base64
import hashlib
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import time
import uuid

import asyncpg
import jwt
from aiohttp import web

import ai
import ai_proxy
import sync_stream
from realtime import add_realtime_routes

ADMIN_USER = "tellwick_admin"
APP_ROLE = "tellwick_app_user"
TEMPLATE_DB = "tenant_template"
# The tables, access rules and triggers a host loads, in number order.
MIGRATIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "backend")
IDLE_LIMIT_S = 30 * 60
PARENT_POLL_S = 3
DEFAULT_ALLOW_LIST = ["http://localhost:9298/callback"]
PG_TYPES = {"text": "text", "integer": "bigint", "real": "double precision"}
# Conflict keys the upload connector uses besides "id".
UNIQUE_KEYS = {"scratchpad_entries": ["project_id"], "chat_messages": ["row_id"],
               "document_tags": ["document_id", "tag_id"]}
# Tables whose rows belong to a user directly.
USER_TABLES = {"projects", "series", "goals", "calendar_systems", "notifications"}
SERIES_TABLES = {"series_books", "shared_characters", "continuity_facts"}
OWNER_COLUMN = "tw_owner_id"  # added where a table has no owner column; never sent back
AUTH_TABLES = ["tw_auth_users", "tw_refresh_tokens", "tw_pkce_codes", "tw_members"]
# Backend tables outside the synced schema that users may only insert into.
INSERT_ONLY_TABLES = ["feedback"]


def now_iso():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


def qi(name):
    """A quoted identifier; names come from the schema dump or were checked against it."""
    return '"' + name.replace('"', '""') + '"'


def password_hash(password, salt):
    return hashlib.pbkdf2_hmac("sha256", password.encode(), salt.encode(), 20000).hex()


def b64url_sha256(text):
    return base64.urlsafe_b64encode(hashlib.sha256(text.encode()).digest()).decode().rstrip("=")


class Tenant:
    def __init__(self, name, pool):
        self.name = name
        self.pool = pool
        self.anon_key = "anon-" + secrets.token_hex(16)
        self.ai_keys = ai.new_keys()
        self.reset_state()

    def reset_state(self):
        self.settings = {"confirmation": False, "token_lifetime": 3600, "allow_list": list(DEFAULT_ALLOW_LIST),
                         "oauth_user": None, "config": {}}
        self.scripts = []
        self.requests = []
        self.mailbox = []
        self.confirmations = {}  # the token of a confirmation mail -> the user it confirms
        self.ai_used = {}  # the hosted assistant's tokens this month, per user
        self.columns_cache = None
        self.realtime = None
        self.streamed = {}  # user id -> the (table, id) pairs the sync stream ever sent that user


class Backend:
    def __init__(self, args):
        self.args = args
        self.jwt_secret = secrets.token_hex(32)
        self.control_secret = secrets.token_hex(24)
        self.schema = json.load(open(args.schema))
        self.tenants = {}
        self.admin = None
        # One admin connection runs one statement at a time; tenants are made
        # and dropped by tests that run side by side.
        self.admin_lock = asyncio.Lock()
        self.last_request = time.monotonic()
        self.stopping = False

    # The cluster -----------------------------------------------------------

    async def connect(self, database):
        return await asyncpg.connect(host=self.args.socket_dir, port=self.args.pg_port, user=ADMIN_USER,
                                     database=database)

    async def make_template(self):
        self.admin = await self.connect("postgres")
        await self.admin.execute(f"CREATE DATABASE {TEMPLATE_DB}")
        db = await self.connect(TEMPLATE_DB)
        try:
            # The host's rules, as a host loads them, then what only this backend keeps.
            await apply_migrations(db)
            await db.execute(self.own_sql())
        finally:
            await db.close()

    def own_sql(self):
        """The test backend's own tables: its auth service and its sync stream's change log."""
        out = [
            "CREATE TABLE tw_auth_users (id text PRIMARY KEY, email text UNIQUE NOT NULL, salt text NOT NULL, "
            "password_hash text NOT NULL, confirmed boolean NOT NULL DEFAULT false, metadata jsonb NOT NULL "
            "DEFAULT '{}', banned boolean NOT NULL DEFAULT false, created_at text NOT NULL)",
            "CREATE TABLE tw_refresh_tokens (token text PRIMARY KEY, user_id text NOT NULL, revoked boolean NOT NULL "
            "DEFAULT false)",
            "CREATE TABLE tw_pkce_codes (code text PRIMARY KEY, user_id text NOT NULL, challenge text NOT NULL, "
            "used boolean NOT NULL DEFAULT false)",
        ]
        out += sync_stream.change_log_sql(self.schema, qi)
        return ";\n".join(out) + ";"

    async def add_tenant(self):
        name = "t" + secrets.token_hex(6)
        async with self.admin_lock:
            # A copy of the template's files, not a replay of the schema: that is what makes a tenant quick.
            await self.admin.execute(f"CREATE DATABASE {name} TEMPLATE {TEMPLATE_DB} STRATEGY FILE_COPY")
        pool = await asyncpg.create_pool(host=self.args.socket_dir, port=self.args.pg_port, user=ADMIN_USER,
                                         database=name, min_size=1, max_size=4)
        tenant = Tenant(name, pool)
        self.tenants[name] = tenant
        return tenant

    async def drop_tenant(self, tenant):
        self.tenants.pop(tenant.name, None)
        await sync_stream.close_feed(tenant)
        await tenant.pool.close()
        async with self.admin_lock:
            await self.admin.execute(f"DROP DATABASE IF EXISTS {tenant.name}")

    async def reset_tenant(self, tenant):
        names = ", ".join([qi(t["name"]) for t in self.schema["tables"]] + AUTH_TABLES + INSERT_ONLY_TABLES)
        async with tenant.pool.acquire() as db:
            # Columns a test dropped come back with the template's shape.
            for table in self.schema["tables"]:
                for column in table["columns"]:
                    await db.execute(f"ALTER TABLE {qi(table['name'])} ADD COLUMN IF NOT EXISTS "
                                     f"{qi(column['name'])} {PG_TYPES[column['type']]}")
            await db.execute(f"TRUNCATE {names} RESTART IDENTITY")
        tenant.reset_state()

    async def table_columns(self, tenant):
        if tenant.columns_cache is None:
            async with tenant.pool.acquire() as db:
                rows = await db.fetch("SELECT table_name, column_name, data_type FROM information_schema.columns "
                                      "WHERE table_schema = 'public'")
            cache = {}
            for row in rows:
                cache.setdefault(row["table_name"], {})[row["column_name"]] = row["data_type"]
            tenant.columns_cache = cache
        return tenant.columns_cache

    # Tokens ----------------------------------------------------------------

    def access_token(self, tenant, user):
        issued = int(time.time())
        # Each session its own id, so a refreshed token differs from the one it replaces.
        claims = {"sub": user["id"], "email": user["email"], "role": "authenticated", "aud": "authenticated",
                  "iat": issued, "exp": issued + int(tenant.settings["token_lifetime"]), "tenant": tenant.name,
                  "session_id": str(uuid.uuid4())}
        return jwt.encode(claims, self.jwt_secret, algorithm="HS256"), claims["exp"]

    def token_refusal(self, tenant, request):
        """A bearer that is neither the key nor a valid session of this tenant answers 401, as the
        hosted service does: an expired session is never read as the anonymous user."""
        header = request.headers.get("authorization", "")
        if not header.lower().startswith("bearer "):
            return None
        token = header[7:]
        if token == tenant.anon_key:
            return None
        try:
            claims = jwt.decode(token, self.jwt_secret, algorithms=["HS256"], audience="authenticated")
        except jwt.ExpiredSignatureError:
            return rest_error(401, "PGRST303", "JWT expired")
        except jwt.PyJWTError:
            return rest_error(401, "PGRST301", "JWT could not be decoded")
        if claims.get("tenant") != tenant.name:
            return rest_error(401, "PGRST301", "JWT could not be decoded")
        return None

    def user_of_token(self, tenant, request):
        header = request.headers.get("authorization", "")
        if not header.lower().startswith("bearer "):
            return None
        try:
            claims = jwt.decode(header[7:], self.jwt_secret, algorithms=["HS256"], audience="authenticated")
        except jwt.PyJWTError:
            return None
        return claims if claims.get("tenant") == tenant.name else None

    async def session(self, tenant, db, user):
        token, expires_at = self.access_token(tenant, user)
        refresh = secrets.token_urlsafe(24)
        await db.execute("INSERT INTO tw_refresh_tokens (token, user_id) VALUES ($1, $2)", refresh, user["id"])
        return {"access_token": token, "token_type": "bearer", "expires_in": int(tenant.settings["token_lifetime"]),
                "expires_at": expires_at, "refresh_token": refresh, "user": user_json(user)}


def user_json(user):
    metadata = user["metadata"]
    if isinstance(metadata, str):
        metadata = json.loads(metadata)
    return {"id": user["id"], "aud": "authenticated", "role": "authenticated", "email": user["email"],
            "email_confirmed_at": user["created_at"] if user["confirmed"] else None, "user_metadata": metadata,
            "app_metadata": {"provider": "email"}, "created_at": user["created_at"]}


def auth_error(status, code, message):
    return web.json_response({"code": status, "error_code": code, "msg": message}, status=status)


def rest_error(status, code, message, details=None, hint=None):
    return web.json_response({"code": code, "message": message, "details": details, "hint": hint}, status=status)


def status_of_sqlstate(state):
    if state == "42501":
        return 403
    if state.startswith("23"):
        return 409
    if state.startswith("22"):
        return 400
    return 400 if state.startswith("42") else 500


def as_param(value):
    """Values travel as text and are cast to the column's type, so the
    database raises what it raises (a text into an integer: 22P02)."""
    if value is None:
        return None
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (dict, list)):
        return json.dumps(value)
    return str(value)


def row_json(record):
    row = {k: str(v) if isinstance(v, uuid.UUID) else v for k, v in dict(record).items()}
    row.pop(OWNER_COLUMN, None)
    return row


# The HTTP side -------------------------------------------------------------


def make_app(backend):
    routes = web.RouteTableDef()

    def tenant_of(request):
        tenant = backend.tenants.get(request.match_info["tenant"])
        if tenant is None:
            raise web.HTTPNotFound(text=json.dumps({"message": "no such tenant"}), content_type="application/json")
        return tenant

    async def body_json(request):
        text = await request.text()
        if not text:
            return {}
        try:
            return json.loads(text)
        except ValueError:
            raise web.HTTPBadRequest(text=json.dumps({"code": "PGRST102", "message": "Invalid JSON body"}),
                                     content_type="application/json")

    @web.middleware
    async def tenant_gate(request, handler):
        backend.last_request = time.monotonic()
        if not request.path.startswith("/t/"):
            return await handler(request)
        parts = request.path.split("/", 3)
        tenant = backend.tenants.get(parts[2]) if len(parts) > 2 else None
        if tenant is None:
            return web.json_response({"message": "no such tenant"}, status=404)
        local = "/" + (parts[3] if len(parts) > 3 else "")
        text = await request.text()
        entry = {"method": request.method, "path": local, "query": dict(request.query),
                 "headers": {k.lower(): v for k, v in request.headers.items()}, "body": text}
        tenant.requests.append(entry)
        # A WebSocket carries the key in its address.
        key = request.query.get("apikey") if local == "/realtime/v1/websocket" else request.headers.get("apikey")
        if local.startswith("/ai/") or local == ai_proxy.PATH:
            # The AI fakes check their own service's key, and the log shows their bodies parsed, in order.
            try:
                entry["json"] = json.loads(text) if text else None
            except ValueError:
                entry["json"] = None
        if local.startswith("/ai/"):
            refusal = ai.key_refusal(tenant, local, request)
            if refusal is not None:
                return refusal
        elif local == ai_proxy.PATH:
            # The proxy checks the key when one is sent; the session is what it relies on.
            if key is not None and key != tenant.anon_key:
                return web.json_response({"message": "Invalid API key"}, status=401)
        # A browser opens the authorize address and the site page without the key, as with the hosted service.
        elif key != tenant.anon_key and local not in ("/auth/v1/authorize", "/auth/v1/verify", "/site",
                                                          sync_stream.STREAM_PATH):
            return web.json_response({"message": "Invalid API key"}, status=401)
        script = next((s for s in tenant.scripts if s["remaining"] != 0 and s.get("method", request.method) ==
                       request.method and local.startswith(s["path"])), None)
        if script is None:
            return await handler(request)
        if script["remaining"] > 0:
            script["remaining"] -= 1
        if local == ai_proxy.PATH and "ai" in script:
            # The proxy answers in the Gemini fake's terms itself, adding the budget.
            request["ai_script"] = script["ai"]
            return await handler(request)
        return await scripted(request, ai.expand_script(local, script))

    async def scripted(request, script):
        if script.get("delay_ms"):
            await asyncio.sleep(script["delay_ms"] / 1000)
        if script.get("close"):
            request.transport.abort()
            return web.Response(status=500)
        stall = script.get("stall")
        hold = min(script.get("stall_ms", 60000), 300000) / 1000
        if stall == "nothing":
            await asyncio.sleep(hold)
            request.transport.abort()
            return web.Response(status=500)
        reply = script.get("reply", {})
        headers = reply.get("headers", {})
        body = reply.get("body", "")
        if not isinstance(body, str):
            body = json.dumps(body)
            headers.setdefault("content-type", "application/json")
        if stall == "headers" or script.get("chunks"):
            response = web.StreamResponse(status=reply.get("status", 200), headers=headers)
            await response.prepare(request)
            if stall == "headers":
                await asyncio.sleep(hold)
                request.transport.abort()
                return response
            for chunk in script["chunks"]:
                await asyncio.sleep(min(chunk.get("delay_ms", 0), 300000) / 1000)
                if chunk.get("close"):
                    # A connection lost mid-body: a chunk promised and cut short, then the close
                    # (after what was written went out).
                    request.transport.write(b"40\r\ndata: {")
                    request.transport.close()
                    return response
                data = bytes.fromhex(chunk["data_hex"]) if "data_hex" in chunk else chunk["data"].encode()
                await response.write(data)
            await response.write_eof()
            return response
        return web.Response(status=reply.get("status", 200), headers=headers, text=body)

    # Auth ---

    @routes.get("/t/{tenant}/auth/v1/health")
    async def health(request):
        return web.json_response({"version": "test", "name": "GoTrue", "description": "loopback test backend"})

    @routes.post("/t/{tenant}/auth/v1/signup")
    async def signup(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        email, password = str(body.get("email", "")).strip().lower(), str(body.get("password", ""))
        if "@" not in email:
            return auth_error(400, "validation_failed", "Unable to validate email address: invalid format")
        if len(password) < 6:
            return auth_error(422, "weak_password", "Password should be at least 6 characters.")
        confirmed = not tenant.settings["confirmation"]
        async with tenant.pool.acquire() as db:
            if await db.fetchval("SELECT 1 FROM tw_auth_users WHERE email = $1", email):
                return auth_error(422, "user_already_exists", "User already registered")
            user = await insert_user(db, email, password, confirmed, body.get("data") or {})
            if not confirmed:
                # The mail's link is what the writer's browser opens to confirm.
                mail_token = secrets.token_urlsafe(12)
                tenant.confirmations[mail_token] = user["id"]
                tenant.mailbox.append({"to": email, "kind": "confirmation", "token": mail_token,
                                       "link": f"http://127.0.0.1:{backend.port}/t/{tenant.name}/auth/v1/verify?"
                                               f"token={mail_token}&type=signup"})
                return web.json_response(user_json(user))
            return web.json_response(await backend.session(tenant, db, user))

    @routes.post("/t/{tenant}/auth/v1/token")
    async def token(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        grant = request.query.get("grant_type")
        async with tenant.pool.acquire() as db:
            if grant == "password":
                user = await db.fetchrow("SELECT * FROM tw_auth_users WHERE email = $1",
                                         str(body.get("email", "")).strip().lower())
                if user is None or password_hash(str(body.get("password", "")), user["salt"]) != user["password_hash"]:
                    return auth_error(400, "invalid_credentials", "Invalid login credentials")
                if user["banned"]:
                    return auth_error(400, "user_banned", "User is banned")
                if not user["confirmed"]:
                    return auth_error(400, "email_not_confirmed", "Email not confirmed")
                return web.json_response(await backend.session(tenant, db, user))
            if grant == "refresh_token":
                async with db.transaction():
                    row = await db.fetchrow("UPDATE tw_refresh_tokens SET revoked = true WHERE token = $1 AND NOT "
                                            "revoked RETURNING user_id", str(body.get("refresh_token", "")))
                    if row is None:
                        return auth_error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found")
                    user = await db.fetchrow("SELECT * FROM tw_auth_users WHERE id = $1", row["user_id"])
                    if user is None:
                        return auth_error(404, "user_not_found", "User not found")
                    return web.json_response(await backend.session(tenant, db, user))
            if grant == "pkce":
                async with db.transaction():
                    row = await db.fetchrow("UPDATE tw_pkce_codes SET used = true WHERE code = $1 AND NOT used "
                                            "RETURNING user_id, challenge", str(body.get("auth_code", "")))
                    if row is None or b64url_sha256(str(body.get("code_verifier", ""))) != row["challenge"]:
                        return auth_error(400, "bad_code_verifier", "code challenge does not match previously saved code verifier")
                    user = await db.fetchrow("SELECT * FROM tw_auth_users WHERE id = $1", row["user_id"])
                    return web.json_response(await backend.session(tenant, db, user))
        return auth_error(400, "unsupported_grant_type", "unsupported_grant_type")

    @routes.post("/t/{tenant}/auth/v1/recover")
    async def recover(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        email = str(body.get("email", "")).strip().lower()
        letter = {"to": email, "kind": "recovery", "token": secrets.token_urlsafe(12)}
        challenge = str(body.get("code_challenge", ""))
        if challenge:
            # The link's code, as a browser following it would bring back.
            async with tenant.pool.acquire() as db:
                user = await db.fetchrow("SELECT * FROM tw_auth_users WHERE email = $1", email)
                if user is not None:
                    letter["code"] = secrets.token_urlsafe(16)
                    await db.execute("INSERT INTO tw_pkce_codes (code, user_id, challenge) VALUES ($1, $2, $3)",
                                     letter["code"], user["id"], challenge)
        tenant.mailbox.append(letter)
        return web.json_response({})

    @routes.post("/t/{tenant}/auth/v1/logout")
    async def logout(request):
        tenant = tenant_of(request)
        claims = backend.user_of_token(tenant, request)
        if claims is None:
            return auth_error(401, "bad_jwt", "invalid JWT")
        async with tenant.pool.acquire() as db:
            await db.execute("UPDATE tw_refresh_tokens SET revoked = true WHERE user_id = $1", claims["sub"])
        return web.Response(status=204)

    @routes.get("/t/{tenant}/auth/v1/user")
    async def get_user(request):
        tenant = tenant_of(request)
        claims = backend.user_of_token(tenant, request)
        if claims is None:
            return auth_error(401, "bad_jwt", "invalid JWT")
        async with tenant.pool.acquire() as db:
            user = await db.fetchrow("SELECT * FROM tw_auth_users WHERE id = $1", claims["sub"])
        if user is None:
            return auth_error(404, "user_not_found", "User not found")
        return web.json_response(user_json(user))

    @routes.put("/t/{tenant}/auth/v1/user")
    async def update_user(request):
        tenant = tenant_of(request)
        claims = backend.user_of_token(tenant, request)
        if claims is None:
            return auth_error(401, "bad_jwt", "invalid JWT")
        body = await body_json(request)
        data = body.get("data") if isinstance(body.get("data"), dict) else {}
        async with tenant.pool.acquire() as db:
            user = await db.fetchrow("UPDATE tw_auth_users SET metadata = metadata || $2::jsonb WHERE id = $1 "
                                     "RETURNING *", claims["sub"], json.dumps(data))
        if user is None:
            return auth_error(404, "user_not_found", "User not found")
        return web.json_response(user_json(user))

    @routes.get("/t/{tenant}/auth/v1/authorize")
    async def authorize(request):
        tenant = tenant_of(request)
        redirect_to = request.query.get("redirect_to", "")
        challenge = request.query.get("code_challenge", "")
        oauth = tenant.settings["oauth_user"]
        if redirect_to not in tenant.settings["allow_list"] or not oauth or not challenge:
            # As the hosted service does: an address not allowed goes to the site.
            raise web.HTTPFound(f"http://127.0.0.1:{backend.port}/t/{tenant.name}/site")
        async with tenant.pool.acquire() as db:
            user = await db.fetchrow("SELECT * FROM tw_auth_users WHERE email = $1", oauth["email"])
            if user is None:
                user = await insert_user(db, oauth["email"], secrets.token_hex(16), True, oauth.get("metadata", {}))
            code = secrets.token_urlsafe(16)
            await db.execute("INSERT INTO tw_pkce_codes (code, user_id, challenge) VALUES ($1, $2, $3)", code,
                             user["id"], challenge)
        raise web.HTTPFound(redirect_to + "?code=" + code)

    @routes.get("/t/{tenant}/auth/v1/verify")
    async def verify(request):
        """The confirmation mail's link: confirms the account once, then lands on the site page."""
        tenant = tenant_of(request)
        uid = tenant.confirmations.pop(request.query.get("token", ""), None) \
            if request.query.get("type") == "signup" else None
        if uid is None:
            return auth_error(403, "otp_expired", "Email link is invalid or has expired")
        async with tenant.pool.acquire() as db:
            await db.execute("UPDATE tw_auth_users SET confirmed = true WHERE id = $1", uid)
        raise web.HTTPFound(f"http://127.0.0.1:{backend.port}/t/{tenant.name}/site")

    @routes.get("/t/{tenant}/site")
    async def site(request):
        return web.Response(text="<html><body>Test backend site</body></html>", content_type="text/html")

    # Tables ---

    async def table_of(request):
        """The tenant, the table and its actual columns; an unknown table answers 404 "42P01"."""
        tenant = tenant_of(request)
        table = request.match_info["table"]
        columns = (await backend.table_columns(tenant)).get(table)
        if columns is None or table.startswith("tw_"):
            raise web.HTTPNotFound(text=json.dumps({"code": "42P01", "message": f'relation "public.{table}" does '
                                                    "not exist", "details": None, "hint": None}),
                                   content_type="application/json")
        return tenant, table, columns

    def filters_of(request, columns):
        where, params = [], []
        for key, value in request.query.items():
            if key in ("select", "limit", "order", "on_conflict", "offset"):
                continue
            listed = in_list(value) if value.startswith("in.") else None
            if (not value.startswith("eq.") and listed is None) or key not in columns:
                raise web.HTTPBadRequest(text=json.dumps({"code": "PGRST100", "message": f"bad filter {key}",
                                                          "details": None, "hint": None}),
                                         content_type="application/json")
            if listed is not None:
                params.append(listed)
                where.append(f"{qi(key)} = ANY(${len(params)}::text[]::{columns[key]}[])")
                continue
            params.append(value[3:])
            where.append(f"{qi(key)} = ${len(params)}::text::{columns[key]}")
        return where, params

    def in_list(value):
        """The values of an in.(a,"b",...) filter; None when it is not one."""
        text = value[3:]
        if not (text.startswith("(") and text.endswith(")")):
            return None
        if '"' not in text:
            # Nothing quoted (a batch's ids): the plain split reads it as the walk below would.
            return text[1:-1].split(",") if len(text) > 2 else []
        items, current, quoted, escaped, was_quoted = [], "", False, False, False
        for char in text[1:-1]:
            if escaped:
                current, escaped = current + char, False
            elif quoted and char == "\\":
                escaped = True
            elif char == '"':
                quoted, was_quoted = not quoted, True
            elif char == "," and not quoted:
                items.append(current)
                current, was_quoted = "", False
            else:
                current += char
        if quoted or escaped:
            return None
        if current or was_quoted or items:
            items.append(current)
        return items

    async def in_user_transaction(tenant, request, work):
        if (refusal := backend.token_refusal(tenant, request)) is not None:
            return refusal
        claims = backend.user_of_token(tenant, request)
        async with tenant.pool.acquire() as db:
            try:
                async with db.transaction():
                    # The role and the subject in one round trip (set_config of "role" is SET LOCAL ROLE).
                    await db.execute("SELECT set_config('role', $1, true), set_config('request.jwt.sub', $2, true)",
                                     APP_ROLE, claims["sub"] if claims else "")
                    return await work(db)
            except asyncpg.PostgresError as error:
                state = error.sqlstate or "XX000"
                return rest_error(status_of_sqlstate(state), state, error.message or str(error),
                                  getattr(error, "detail", None), getattr(error, "hint", None))

    def missing_column(table, columns, payload_rows):
        for row in payload_rows:
            for key in row:
                if key not in columns:
                    return rest_error(400, "PGRST204",
                                      f"Could not find the '{key}' column of '{table}' in the schema cache")
        return None

    def representation(request):
        return "return=representation" in request.headers.get("prefer", "")

    @routes.get("/t/{tenant}/rest/v1/{table}")
    async def rest_get(request):
        tenant, table, columns = await table_of(request)
        where, params = filters_of(request, columns)
        sql = f"SELECT * FROM {qi(table)}" + (" WHERE " + " AND ".join(where) if where else "")
        if request.query.get("limit", "").isdigit():
            sql += f" LIMIT {int(request.query['limit'])}"

        async def work(db):
            return web.json_response([row_json(r) for r in await db.fetch(sql, *params)])
        return await in_user_transaction(tenant, request, work)

    @routes.post("/t/{tenant}/rest/v1/{table}")
    async def rest_post(request):
        tenant, table, columns = await table_of(request)
        body = await body_json(request)
        rows = body if isinstance(body, list) else [body]
        if not all(isinstance(row, dict) for row in rows):
            return rest_error(400, "PGRST102", "Invalid body")
        if any(set(row) != set(rows[0]) for row in rows):
            return rest_error(400, "PGRST102", "All object keys must match")
        # Every row has the first row's keys (checked above), so its keys are all there is to check.
        if (problem := missing_column(table, columns, rows[:1])) is not None:
            return problem
        merge = "resolution=merge-duplicates" in request.headers.get("prefer", "")
        conflict = [c for c in request.query.get("on_conflict", "id").split(",") if c]
        if any(c not in columns for c in conflict):
            return rest_error(400, "42703", "on_conflict names a column the table lacks")

        names = list(rows[0].keys()) if rows else []
        # As the hosted backend does, the rows of one request in one statement: the
        # body as one JSON parameter, each value read as text and cast to its column's type.
        records = ", ".join(f"{qi(n)} text" for n in names)
        sql = (f"INSERT INTO {qi(table)} ({', '.join(qi(n) for n in names)}) "
               f"SELECT {', '.join(f'r.{qi(n)}::{columns[n]}' for n in names)} "
               f"FROM json_to_recordset($1::json) AS r({records})")
        if merge:
            updates = [n for n in names if n not in conflict]
            sql += f" ON CONFLICT ({', '.join(qi(c) for c in conflict)}) DO " + (
                "UPDATE SET " + ", ".join(f"{qi(n)} = EXCLUDED.{qi(n)}" for n in updates) if updates else "NOTHING")
        raw = await request.text()
        # A body without the words true and false holds no boolean: the walk over every value is skipped.
        if ("true" in raw or "false" in raw) and any(isinstance(v, bool) for row in rows for v in row.values()):
            values = json.dumps([{n: as_param(row[n]) for n in names} for row in rows], ensure_ascii=False)
        else:
            # Strings, numbers, nulls and nested JSON read as text just as as_param writes them.
            values = raw if isinstance(body, list) else json.dumps(rows, ensure_ascii=False)

        async def work(db):
            if table in INSERT_ONLY_TABLES or not representation(request):
                # Nobody may read these rows back (or nobody asked): nothing is returned.
                await db.execute(sql, values)
                return web.Response(status=201)
            written = await db.fetch(sql + " RETURNING *", values)
            return web.json_response([row_json(r) for r in written], status=201)
        return await in_user_transaction(tenant, request, work)

    @routes.post("/t/{tenant}/rest/v1/rpc/{function}")
    async def rest_rpc(request):
        tenant = tenant_of(request)
        if request.match_info["function"] != "get_app_config_value":
            return rest_error(404, "PGRST202", "Could not find the function in the schema cache")
        body = await body_json(request)
        key = next(iter(body.values()), None) if isinstance(body, dict) else None
        return web.json_response(tenant.settings["config"].get(key) if key is not None else None)

    @routes.patch("/t/{tenant}/rest/v1/{table}")
    async def rest_patch(request):
        tenant, table, columns = await table_of(request)
        body = await body_json(request)
        if not isinstance(body, dict):
            return rest_error(400, "PGRST102", "Invalid body")
        if (problem := missing_column(table, columns, [body])) is not None:
            return problem
        where, params = filters_of(request, columns)
        names = list(body.keys())
        if not names:
            return web.Response(status=204)
        sets = ", ".join(f"{qi(n)} = ${len(params) + i + 1}::text::{columns[n]}" for i, n in enumerate(names))
        sql = f"UPDATE {qi(table)} SET {sets}" + (" WHERE " + " AND ".join(where) if where else "") + " RETURNING *"

        async def work(db):
            rows = await db.fetch(sql, *params, *[as_param(body[n]) for n in names])
            if representation(request):
                return web.json_response([row_json(r) for r in rows])
            return web.Response(status=204)
        return await in_user_transaction(tenant, request, work)

    @routes.delete("/t/{tenant}/rest/v1/{table}")
    async def rest_delete(request):
        tenant, table, columns = await table_of(request)
        where, params = filters_of(request, columns)
        sql = f"DELETE FROM {qi(table)}" + (" WHERE " + " AND ".join(where) if where else "") + " RETURNING *"

        async def work(db):
            rows = await db.fetch(sql, *params)
            if representation(request):
                return web.json_response([row_json(r) for r in rows])
            return web.Response(status=204)
        return await in_user_transaction(tenant, request, work)

    # Functions ---

    @routes.post("/t/{tenant}/functions/v1/delete-account")
    async def delete_account(request):
        tenant = tenant_of(request)
        claims = backend.user_of_token(tenant, request)
        if claims is None:
            return web.json_response({"error": "Unauthorized"}, status=401)
        uid = claims["sub"]
        async with tenant.pool.acquire() as db:
            async with db.transaction():
                # What the user owns, not what the user may read as a member.
                owned = {"uid": [uid]}
                owned["series"] = [str(r["id"]) for r in await db.fetch("SELECT id FROM series WHERE user_id = $1", uid)]
                owned["projects"] = [str(r["id"]) for r in await db.fetch("SELECT id FROM projects WHERE user_id = $1", uid)]
                owned["documents"] = [str(r["id"]) for r in await db.fetch(
                    "SELECT id FROM documents WHERE project_id = ANY($1::text[])", owned["projects"])]
                owned["boards"] = [str(r["id"]) for r in await db.fetch(
                    "SELECT id FROM idea_boards WHERE project_id = ANY($1::text[])", owned["projects"])]
                for table in backend.schema["tables"]:
                    column, key = owner_key(table["name"], {c["name"] for c in table["columns"]})
                    await db.execute(f"DELETE FROM {qi(table['name'])} WHERE {qi(column)}::text = ANY($1::text[])",
                                     owned[key])
                await db.execute("DELETE FROM tw_members WHERE user_id = $1", uid)
                await db.execute("DELETE FROM tw_refresh_tokens WHERE user_id = $1", uid)
                await db.execute("DELETE FROM tw_pkce_codes WHERE user_id = $1", uid)
                await db.execute("DELETE FROM tw_auth_users WHERE id = $1", uid)
        return web.json_response({})

    # Control ---

    def control(handler):
        async def checked(request):
            if not secrets.compare_digest(request.headers.get("x-control-secret", ""), backend.control_secret):
                return web.json_response({"message": "control secret required"}, status=403)
            return await handler(request)
        return checked

    async def add_tenant(request):
        tenant = await backend.add_tenant()
        base = f"http://127.0.0.1:{backend.port}/t/{tenant.name}"
        return web.json_response({"tenant": tenant.name, "anon_key": tenant.anon_key, "base_url": base,
                                  "powersync_url": base, "ai_keys": tenant.ai_keys})

    async def drop_tenant(request):
        await backend.drop_tenant(tenant_of(request))
        return web.json_response({})

    async def reset(request):
        await backend.reset_tenant(tenant_of(request))
        return web.json_response({})

    async def add_user(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        async with tenant.pool.acquire() as db:
            user = await insert_user(db, str(body["email"]).lower(), str(body.get("password", "password-1")),
                                     bool(body.get("confirmed", True)), body.get("metadata") or {})
            session = await backend.session(tenant, db, user)
        return web.json_response({"id": user["id"], "session": session})

    async def add_member(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        async with tenant.pool.acquire() as db:
            await db.execute("INSERT INTO tw_members (project_id, user_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                             str(body["project_id"]), str(body["user_id"]))
        return web.json_response({})

    async def settings(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        for key in ("confirmation", "token_lifetime", "allow_list", "oauth_user", "config", "sync_keepalive_ms",
                    "ai_budget_limit", "ai_tokens_used"):
            if key in body:
                tenant.settings[key] = body[key]
        return web.json_response(tenant.settings)

    async def drop_column(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        columns = (await backend.table_columns(tenant)).get(str(body.get("table")), {})
        if body.get("column") not in columns or body.get("column") == "id":
            return web.json_response({"message": "no such column"}, status=400)
        async with tenant.pool.acquire() as db:
            await db.execute(f"ALTER TABLE {qi(body['table'])} DROP COLUMN {qi(body['column'])}")
        tenant.columns_cache = None
        return web.json_response({})

    async def add_script(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        body["remaining"] = int(body.get("times", -1))
        tenant.scripts.append(body)
        return web.json_response({})

    async def clear_scripts(request):
        tenant_of(request).scripts.clear()
        return web.json_response({})

    async def requests_log(request):
        tenant = tenant_of(request)
        if request.method == "DELETE":
            tenant.requests.clear()
            return web.json_response({})
        return web.json_response(tenant.requests)

    async def migrate(request):
        tenant = tenant_of(request)
        async with tenant.pool.acquire() as db:
            await apply_migrations(db)
        tenant.columns_cache = None
        return web.json_response({})

    async def mailbox(request):
        return web.json_response(tenant_of(request).mailbox)

    async def run_sql(request):
        tenant = tenant_of(request)
        body = await body_json(request)
        async with tenant.pool.acquire() as db:
            try:
                rows = await db.fetch(str(body["sql"]), *[as_param(p) for p in body.get("params", [])])
            except asyncpg.PostgresError as error:
                return rest_error(400, error.sqlstate or "XX000", error.message or str(error))
        tenant.columns_cache = None
        return web.json_response({"rows": [{k: v for k, v in dict(r).items()} for r in rows]}, dumps=lambda v:
                                 json.dumps(v, default=str))

    ai.add_routes(routes, tenant_of)
    ai_proxy.add_routes(routes, backend, tenant_of, scripted)
    app = web.Application(middlewares=[tenant_gate], client_max_size=64 * 1024 * 1024)
    app.add_routes(routes)
    realtime_control = add_realtime_routes(app, backend)
    app.router.add_route("*", "/__control/tenants/{tenant}/realtime", control(realtime_control))
    sync_stream.add_routes(app, backend, qi, APP_ROLE, row_json)
    app.router.add_post("/__control/tenants", control(add_tenant))
    app.router.add_delete("/__control/tenants/{tenant}", control(drop_tenant))
    app.router.add_post("/__control/tenants/{tenant}/reset", control(reset))
    app.router.add_post("/__control/tenants/{tenant}/users", control(add_user))
    app.router.add_post("/__control/tenants/{tenant}/members", control(add_member))
    app.router.add_put("/__control/tenants/{tenant}/settings", control(settings))
    app.router.add_post("/__control/tenants/{tenant}/drop_column", control(drop_column))
    app.router.add_post("/__control/tenants/{tenant}/scripts", control(add_script))
    app.router.add_delete("/__control/tenants/{tenant}/scripts", control(clear_scripts))
    app.router.add_get("/__control/tenants/{tenant}/requests", control(requests_log))
    app.router.add_delete("/__control/tenants/{tenant}/requests", control(requests_log))
    app.router.add_get("/__control/tenants/{tenant}/mailbox", control(mailbox))
    app.router.add_post("/__control/tenants/{tenant}/migrate", control(migrate))
    app.router.add_post("/__control/tenants/{tenant}/sql", control(run_sql))
    return app


def owner_key(table, columns):
    """The column that ties a row to its owner, and what it holds: the
    user's id, or the ids of the user's series, projects, documents or boards."""
    if table == "user_profiles":
        return "id", "uid"
    if table in USER_TABLES:
        return "user_id", "uid"
    if table in SERIES_TABLES:
        return "series_id", "series"
    if "project_id" in columns:
        return "project_id", "projects"
    if "document_id" in columns:
        return "document_id", "documents"
    if "board_id" in columns:
        return "board_id", "boards"
    return OWNER_COLUMN, "uid"


async def insert_user(db, email, password, confirmed, metadata):
    """A new auth user and, as on the hosted backend, their row of user_profiles."""
    salt = secrets.token_hex(8)
    async with db.transaction():
        user = await db.fetchrow(
            "INSERT INTO tw_auth_users (id, email, salt, password_hash, confirmed, metadata, created_at) "
            "VALUES ($1, $2, $3, $4, $5, $6::jsonb, $7) RETURNING *", str(uuid.uuid4()), email, salt,
            password_hash(password, salt), confirmed, json.dumps(metadata), now_iso())
        display_name = metadata.get("display_name") if isinstance(metadata, dict) else None
        await db.execute("INSERT INTO user_profiles (id, email, display_name, created_at, updated_at) "
                         "VALUES ($1, $2, $3, $4, $4)", user["id"], email,
                         display_name if isinstance(display_name, str) else None, user["created_at"])
    return user


# Lifetime ------------------------------------------------------------------


async def apply_migrations(db):
    for name in sorted(os.listdir(MIGRATIONS)):
        if name.endswith(".sql"):
            with open(os.path.join(MIGRATIONS, name)) as f:
                await db.execute(f.read())


def stop_cluster(args):
    command = [os.path.join(args.pg_bin, "pg_ctl"), "stop", "-m", "immediate", "-D", args.data_dir]
    if os.geteuid() == 0:
        command = ["runuser", "-u", "postgres", "--"] + command
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=False)
    shutil.rmtree(args.run_dir, ignore_errors=True)


async def watchdog(backend, stop):
    while not stop.is_set():
        await asyncio.sleep(PARENT_POLL_S)
        try:
            os.kill(backend.args.parent_pid, 0)
        except ProcessLookupError:
            print("test server: the run that started it is gone; stopping", flush=True)
            stop.set()
        except PermissionError:
            pass
        if time.monotonic() - backend.last_request > IDLE_LIMIT_S:
            print("test server: 30 minutes without a request; stopping", flush=True)
            stop.set()


async def main(args):
    backend = Backend(args)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    runner = None
    try:
        await backend.make_template()
        runner = web.AppRunner(make_app(backend), access_log=None)
        await runner.setup()
        site = web.TCPSite(runner, "127.0.0.1", 0)
        await site.start()
        backend.port = site._server.sockets[0].getsockname()[1]
        with open(os.path.join(args.data_dir, "postmaster.pid")) as f:
            postgres_pid = int(f.readline())
        address = {"url": f"http://127.0.0.1:{backend.port}", "secret": backend.control_secret,
                   "pid": os.getpid(), "postgres_pid": postgres_pid}
        fd = os.open(args.address_file + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as out:
            json.dump(address, out)
        os.replace(args.address_file + ".tmp", args.address_file)
        print(f"test server: listening on 127.0.0.1:{backend.port}", flush=True)
        watching = asyncio.create_task(watchdog(backend, stop))
        await stop.wait()
        watching.cancel()
    finally:
        if runner:
            await runner.cleanup()
        for tenant in list(backend.tenants.values()):
            await sync_stream.close_feed(tenant)
            await tenant.pool.close()
        if backend.admin:
            await backend.admin.close()
        stop_cluster(args)
        try:
            os.remove(args.address_file)
        except OSError:
            pass


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--schema", required=True)
    parser.add_argument("--socket-dir", required=True)
    parser.add_argument("--pg-port", type=int, default=5432)
    parser.add_argument("--pg-bin", required=True)
    parser.add_argument("--data-dir", required=True)
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--address-file", required=True)
    parser.add_argument("--parent-pid", type=int, required=True)
    asyncio.run(main(parser.parse_args()))
    sys.exit(0)
