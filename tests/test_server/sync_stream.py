"""The test backend's sync stream: a change log in each tenant's database,
filled by triggers on every synced table with one notification per commit,
and "POST /t/<tenant>/sync/stream", which streams as NDJSON every row the
token's user may read, a checkpoint, then each later change followed by a
checkpoint, with keepalives in between. Control goes through the backend's
scripts (reject, hang, stall, close) and the tenant setting
"sync_keepalive_ms"."""

import asyncio
import json
import time

from aiohttp import web

CHANGES = "tw_changes"
CHANNEL = "tw_changes"
DEFAULT_KEEPALIVE_MS = 20000
STREAM_PATH = "/sync/stream"


def change_log_sql(schema, qi):
    """Statements for the template database."""
    out = [f"CREATE TABLE {CHANGES} (seq bigserial PRIMARY KEY, tbl text NOT NULL, row_id text NOT NULL)"]
    # One log statement per written statement, from its transition table, as a
    # host's replication reads a bulk write; owned by the admin, so rows written
    # under the app role are logged too. Equal notifications of one transaction
    # arrive once, at its commit.
    for kind, rows in (("inserted", "tw_new"), ("updated", "tw_new"), ("deleted", "tw_old")):
        out.append(f"CREATE FUNCTION tw_log_{kind}() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN "
                   f"INSERT INTO {CHANGES} (tbl, row_id) SELECT TG_TABLE_NAME, id FROM {rows}; "
                   f"PERFORM pg_notify('{CHANNEL}', ''); RETURN NULL; END $$")
    for table in schema["tables"]:
        name = qi(table["name"])
        out += [f"CREATE TRIGGER tw_log_inserted AFTER INSERT ON {name} REFERENCING NEW TABLE AS tw_new "
                "FOR EACH STATEMENT EXECUTE FUNCTION tw_log_inserted()",
                f"CREATE TRIGGER tw_log_updated AFTER UPDATE ON {name} REFERENCING NEW TABLE AS tw_new "
                "FOR EACH STATEMENT EXECUTE FUNCTION tw_log_updated()",
                f"CREATE TRIGGER tw_log_deleted AFTER DELETE ON {name} REFERENCING OLD TABLE AS tw_old "
                "FOR EACH STATEMENT EXECUTE FUNCTION tw_log_deleted()"]
    return out


class Feed:
    """One listening connection per tenant; each commit wakes every stream."""

    def __init__(self):
        self.connection = None
        self.changed = asyncio.Event()

    def notified(self, *_):
        woken, self.changed = self.changed, asyncio.Event()
        woken.set()


async def feed_of(backend, tenant):
    feed = getattr(tenant, "sync_feed", None)
    if feed is None:
        feed = Feed()
        tenant.sync_feed = feed
        feed.connection = await backend.connect(tenant.name)
        await feed.connection.add_listener(CHANNEL, feed.notified)
    return feed


async def close_feed(tenant):
    """Before the tenant's database is dropped: it takes no open connection."""
    feed = getattr(tenant, "sync_feed", None)
    if feed is not None and feed.connection is not None:
        tenant.sync_feed = None
        await feed.connection.close()


def line(value):
    return (json.dumps(value, separators=(",", ":")) + "\n").encode()


def add_routes(app, backend, qi, app_role, row_json):
    tables = [t["name"] for t in backend.schema["tables"]]

    async def as_user(db, user_id):
        await db.execute(f"SET LOCAL ROLE {app_role}")
        await db.execute("SELECT set_config('request.jwt.sub', $1, true)", user_id)

    async def full_set(tenant, user_id):
        async with tenant.pool.acquire() as db:
            async with db.transaction(isolation="repeatable_read"):
                cursor = await db.fetchval(f"SELECT coalesce(max(seq), 0) FROM {CHANGES}")
                await as_user(db, user_id)
                out = []
                sent = tenant.streamed.setdefault(user_id, set())
                for table in tables:
                    for record in await db.fetch(f"SELECT * FROM {qi(table)}"):
                        row = row_json(record)
                        sent.add((table, row["id"]))
                        out.append({"put": {"table": table, "id": row["id"], "data": row}, "cursor": str(cursor)})
                return out, cursor

    async def changes_since(tenant, user_id, after):
        async with tenant.pool.acquire() as db:
            async with db.transaction(isolation="repeatable_read"):
                cursor = await db.fetchval(f"SELECT coalesce(max(seq), 0) FROM {CHANGES}")
                if cursor <= after:
                    return [], cursor
                changed = await db.fetch(f"SELECT tbl, row_id, max(seq) AS seq FROM {CHANGES} "
                                         "WHERE seq > $1 AND seq <= $2 GROUP BY tbl, row_id ORDER BY 3", after, cursor)
                await as_user(db, user_id)
                out = []
                sent = tenant.streamed.setdefault(user_id, set())
                for change in changed:
                    if change["tbl"] not in tables:
                        continue
                    key = (change["tbl"], change["row_id"])
                    # The row as it is now, if this user may read it; otherwise it is gone for them,
                    # told only to a user it was ever sent to (on any device, so it is kept after a
                    # remove): another writer's ids never reach a stream.
                    record = await db.fetchrow(f"SELECT * FROM {qi(change['tbl'])} WHERE id = $1", change["row_id"])
                    if record is None:
                        if key in sent:
                            out.append({"remove": {"table": change["tbl"], "id": change["row_id"]},
                                        "cursor": str(cursor)})
                    else:
                        sent.add(key)
                        out.append({"put": {"table": change["tbl"], "id": change["row_id"], "data": row_json(record)},
                                    "cursor": str(cursor)})
                return out, cursor

    async def stream(request):
        tenant = backend.tenants.get(request.match_info["tenant"])
        if tenant is None:
            return web.json_response({"message": "no such tenant"}, status=404)
        claims = backend.user_of_token(tenant, request)
        if claims is None:
            return web.json_response({"message": "invalid token"}, status=401)
        try:
            body = json.loads(await request.text() or "{}")
        except ValueError:
            return web.json_response({"message": "invalid JSON body"}, status=400)
        after = body.get("after") if isinstance(body, dict) else None
        feed = await feed_of(backend, tenant)
        woken = feed.changed
        response = web.StreamResponse(status=200, headers={"content-type": "application/x-ndjson"})
        await response.prepare(request)
        async with tenant.pool.acquire() as db:
            latest_now = await db.fetchval(f"SELECT coalesce(max(seq), 0) FROM {CHANGES}")
        known = isinstance(after, str) and after.isdigit() and int(after) <= latest_now
        if known:
            lines, cursor = await changes_since(tenant, claims["sub"], int(after))
            checkpoint = {"cursor": str(max(cursor, int(after)))}
            cursor = max(cursor, int(after))
        else:
            lines, cursor = await full_set(tenant, claims["sub"])
            checkpoint = {"cursor": str(cursor)}
            if after is not None:
                checkpoint["full"] = True
        try:
            for item in lines:
                await response.write(line(item))
            await response.write(line({"checkpoint_complete": checkpoint}))
            while True:
                keepalive = int(tenant.settings.get("sync_keepalive_ms") or DEFAULT_KEEPALIVE_MS) / 1000
                try:
                    await asyncio.wait_for(woken.wait(), timeout=keepalive)
                except asyncio.TimeoutError:
                    expires = int(claims["exp"] - time.time())
                    await response.write(line({"keepalive": {"token_expires_in": max(expires, 0)}}))
                    continue
                woken = feed.changed
                lines, latest = await changes_since(tenant, claims["sub"], cursor)
                if latest <= cursor:
                    continue
                cursor = latest
                for item in lines:
                    await response.write(line(item))
                await response.write(line({"checkpoint_complete": {"cursor": str(cursor)}}))
        except (ConnectionResetError, asyncio.CancelledError):
            pass
        return response

    app.router.add_post("/t/{tenant}" + STREAM_PATH, stream)
