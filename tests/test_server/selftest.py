#!/usr/bin/python3
"""The test backend keeps docs/backend-contract.md: auth, tables, functions
and scripted faults, against a started server (TELLWICK_TEST_SERVER_FILE
names its address file)."""

import base64
import hashlib
import http.client
import json
import os
import secrets
import socket
import subprocess
import sys
import time
import unittest
import urllib.parse
import uuid

import jwt


def server_address():
    path = os.environ.get("TELLWICK_TEST_SERVER_FILE", "")
    if not path or not os.path.exists(path):
        sys.exit("the test backend is not running: TELLWICK_TEST_SERVER_FILE names no address file "
                 "(start it with tests/test_server/start.sh; it needs postgresql-15, python3-aiohttp, "
                 "python3-asyncpg and python3-jwt)")
    with open(path) as f:
        return json.load(f)


ADDRESS = server_address()
PORT = urllib.parse.urlsplit(ADDRESS["url"]).port


def call(method, path, body=None, headers=None, raw=None, timeout=10):
    """One request to 127.0.0.1: (status, headers, parsed body or text)."""
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=timeout)
    data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
    all_headers = {"content-type": "application/json"}
    all_headers.update(headers or {})
    connection.request(method, path, body=data, headers=all_headers)
    response = connection.getresponse()
    text = response.read().decode()
    connection.close()
    try:
        parsed = json.loads(text) if text else None
    except ValueError:
        parsed = text
    return response.status, {k.lower(): v for k, v in response.getheaders()}, parsed


def control(method, path, body=None):
    status, _, parsed = call(method, "/__control" + path, body, {"x-control-secret": ADDRESS["secret"]})
    assert status == 200, (status, parsed)
    return parsed


class Tenant:
    def __init__(self):
        made = control("POST", "/tenants")
        self.name = made["tenant"]
        self.key = made["anon_key"]
        self.prefix = "/t/" + self.name

    def call(self, method, path, body=None, token=None, headers=None, raw=None, timeout=10):
        all_headers = {"apikey": self.key}
        if token:
            all_headers["authorization"] = "Bearer " + token
        all_headers.update(headers or {})
        return call(method, self.prefix + path, body, all_headers, raw, timeout)

    def control(self, method, path, body=None):
        return control(method, f"/tenants/{self.name}{path}", body)

    def user(self, email):
        made = self.control("POST", "/users", {"email": email, "password": "pass-word-1"})
        return made["id"], made["session"]["access_token"]

    def drop(self):
        control("DELETE", f"/tenants/{self.name}")


def rid(name):
    """A row id: every synced id is a UUID. The same name gives the same id."""
    return str(uuid.uuid5(uuid.NAMESPACE_URL, "tellwick-selftest:" + name))


COLUMNS_SQL = ("SELECT table_name, column_name, data_type FROM information_schema.columns "
               "WHERE table_schema = 'public'")


def schema_dump():
    path = os.environ.get("TELLWICK_SYNC_SCHEMA_JSON", "")
    if not path or not os.path.exists(path):
        raise AssertionError("TELLWICK_SYNC_SCHEMA_JSON names no schema dump (ctest sets it to the build's "
                             "sync_schema.json)")
    with open(path) as f:
        return json.load(f)


def template_gaps(schema, present):
    """The "table.column" of the dump that the database lacks or holds with another type."""
    types = {"text": "text", "integer": "bigint", "real": "double precision", "uuid": "uuid"}
    gaps = []
    for table in schema["tables"]:
        for column in [{"name": "id", "type": "uuid"}] + table["columns"]:
            if present.get((table["name"], column["name"])) != types[column["type"]]:
                gaps.append(f"{table['name']}.{column['name']}")
    return gaps


class BackendTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tenant = Tenant()

    @classmethod
    def tearDownClass(cls):
        cls.tenant.drop()

    def setUp(self):
        self.tenant.control("POST", "/reset")

    def test_health_and_the_api_key(self):
        self.assertEqual(self.tenant.call("GET", "/auth/v1/health")[0], 200)
        status, _, _ = call("GET", self.tenant.prefix + "/auth/v1/health", headers={"apikey": "wrong"})
        self.assertEqual(status, 401)
        status, _, _ = call("POST", "/__control/tenants", headers={"x-control-secret": "guess"})
        self.assertEqual(status, 403)

    def test_auth(self):
        t = self.tenant
        status, _, signed_up = t.call("POST", "/auth/v1/signup", {"email": "Ann@example.test", "password": "secret-1"})
        self.assertEqual(status, 200)
        status, _, session = t.call("POST", "/auth/v1/token?grant_type=password",
                                    {"email": "ann@example.test", "password": "secret-1"})
        self.assertEqual(status, 200)
        claims = jwt.decode(session["access_token"], options={"verify_signature": False})
        self.assertEqual(claims["sub"], session["user"]["id"])
        self.assertEqual(claims["sub"], signed_up["user"]["id"])

        cases = [
            ("wrong password", {"email": "ann@example.test", "password": "nope"}, 400, "invalid_credentials"),
            ("unknown user", {"email": "bob@example.test", "password": "nope"}, 400, "invalid_credentials"),
        ]
        for name, body, status_wanted, code in cases:
            with self.subTest(name):
                status, _, error = t.call("POST", "/auth/v1/token?grant_type=password", body)
                self.assertEqual((status, error["error_code"]), (status_wanted, code))

        # A refresh rotates; the old token is refused afterwards, and logout ends the new one.
        status, _, renewed = t.call("POST", "/auth/v1/token?grant_type=refresh_token",
                                    {"refresh_token": session["refresh_token"]})
        self.assertEqual(status, 200)
        self.assertNotEqual(renewed["refresh_token"], session["refresh_token"])
        status, _, _ = t.call("POST", "/auth/v1/token?grant_type=refresh_token",
                              {"refresh_token": session["refresh_token"]})
        self.assertEqual(status, 400)
        self.assertEqual(t.call("POST", "/auth/v1/logout", token=renewed["access_token"])[0], 204)
        status, _, _ = t.call("POST", "/auth/v1/token?grant_type=refresh_token",
                              {"refresh_token": renewed["refresh_token"]})
        self.assertEqual(status, 400)

        # Metadata merges.
        token = renewed["access_token"]
        t.call("PUT", "/auth/v1/user", {"data": {"a": 1}}, token=token)
        status, _, user = t.call("PUT", "/auth/v1/user", {"data": {"b": 2}}, token=token)
        self.assertEqual(user["user_metadata"], {"a": 1, "b": 2})

        # Recovery always answers {} and fills the mailbox.
        self.assertEqual(t.call("POST", "/auth/v1/recover", {"email": "nobody@example.test"})[2], {})
        self.assertEqual(t.control("GET", "/mailbox")[-1]["to"], "nobody@example.test")

    def test_app_config_value(self):
        t = self.tenant
        self.assertIsNone(t.call("POST", "/rest/v1/rpc/get_app_config_value", {"p_key": "minimum_version"})[2])
        t.control("PUT", "/settings", {"config": {"minimum_version": {"version": "2.0.0"}}})
        status, _, value = t.call("POST", "/rest/v1/rpc/get_app_config_value", {"p_key": "minimum_version"})
        self.assertEqual((status, value), (200, {"version": "2.0.0"}))
        self.assertEqual(t.call("POST", "/rest/v1/rpc/no_such_function", {})[0], 404)

    def test_token_lifetime(self):
        t = self.tenant
        t.control("PUT", "/settings", {"token_lifetime": 90})
        _, session = t.user("l@example.test")
        claims = jwt.decode(session, options={"verify_signature": False})
        self.assertEqual(claims["exp"] - claims["iat"], 90)

    def test_sign_up_with_and_without_confirmation(self):
        t = self.tenant
        credentials = {"email": "c@example.test", "password": "secret-1"}

        def sign_in():
            status, _, answer = t.call("POST", "/auth/v1/token?grant_type=password", credentials)
            return status, answer

        # (tenant asks for confirmation, sign-up answers a session)
        for confirmation, answers_session in [(False, True), (True, False)]:
            with self.subTest(confirmation=confirmation):
                t.control("POST", "/reset")
                t.control("PUT", "/settings", {"confirmation": confirmation})
                status, _, answer = t.call("POST", "/auth/v1/signup", credentials)
                self.assertEqual(status, 200)
                user = answer["user"] if answers_session else answer
                self.assertEqual(user["email"], "c@example.test")
                self.assertEqual("access_token" in answer, answers_session)
                mails = [m for m in t.control("GET", "/mailbox") if m["kind"] == "confirmation"]
                if answers_session:
                    self.assertEqual(mails, [])
                    self.assertEqual(jwt.decode(answer["access_token"], options={"verify_signature": False})["sub"],
                                     user["id"])
                    self.assertEqual(sign_in()[0], 200)
                    continue

                status, error = sign_in()
                self.assertEqual((status, error["error_code"]), (400, "email_not_confirmed"))
                self.assertEqual([m["to"] for m in mails], ["c@example.test"])
                # The writer opens the mail's link in a browser: no key, and it lands on the site page.
                link = urllib.parse.urlsplit(mails[0]["link"])
                self.assertEqual((link.hostname, link.port), ("127.0.0.1", PORT))
                status, headers, _ = call("GET", link.path + "?" + link.query)
                self.assertEqual(status, 302)
                self.assertTrue(headers["location"].endswith(t.prefix + "/site"))
                status, session = sign_in()
                self.assertEqual((status, session["user"]["id"]), (200, user["id"]))
                status, _, error = call("GET", link.path + "?" + link.query)
                self.assertEqual((status, error["error_code"]), (403, "otp_expired"))

    def test_browser_sign_in(self):
        t = self.tenant
        t.control("PUT", "/settings", {"oauth_user": {"email": "o@example.test"}})
        verifier = secrets.token_urlsafe(32)
        challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).decode().rstrip("=")

        def authorize(redirect):
            query = urllib.parse.urlencode({"provider": "google", "redirect_to": redirect, "code_challenge": challenge,
                                            "code_challenge_method": "s256"})
            status, headers, _ = t.call("GET", "/auth/v1/authorize?" + query)
            self.assertEqual(status, 302)
            return headers["location"]

        location = authorize("http://localhost:9298/callback")
        self.assertTrue(location.startswith("http://localhost:9298/callback?code="))
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(location).query)["code"][0]
        status, _, _ = t.call("POST", "/auth/v1/token?grant_type=pkce", {"auth_code": code, "code_verifier": "wrong"})
        self.assertEqual(status, 400)
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(authorize("http://localhost:9298/callback")).query)["code"][0]
        status, _, session = t.call("POST", "/auth/v1/token?grant_type=pkce",
                                    {"auth_code": code, "code_verifier": verifier})
        self.assertEqual(status, 200)
        self.assertEqual(session["user"]["email"], "o@example.test")

        elsewhere = authorize("http://localhost:1234/callback")
        self.assertNotIn("code=", elsewhere)
        self.assertTrue(elsewhere.endswith("/site"))

    def test_tables(self):
        t = self.tenant
        a, token_a = t.user("a@example.test")
        b, token_b = t.user("b@example.test")
        stranger, token_s = t.user("s@example.test")
        self.assertEqual(t.call("POST", "/rest/v1/projects", {"id": rid("p1"), "user_id": a, "title": "A's"},
                                token=token_a)[0], 201)
        self.assertEqual(t.call("POST", "/rest/v1/documents", {"id": rid("d1"), "project_id": rid("p1"), "title": "One"},
                                token=token_a)[0], 201)

        # B's patch of A's document changes no row.
        t.call("PATCH", "/rest/v1/documents?id=eq." + rid("d1"), {"title": "B was here"}, token=token_b)
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*&id=eq." + rid("d1"), token=token_a)[2][0]["title"], "One")

        cases = [
            ("B's insert into A's project", "/rest/v1/documents", {"id": rid("d2"), "project_id": rid("p1")}, token_b, {},
             403, "42501"),
            ("a text into an integer column", "/rest/v1/documents", {"id": rid("d3"), "project_id": rid("p1"),
                                                                     "word_count": "many"}, token_a, {}, 400, "22P02"),
        ]
        for name, path, body, token, headers, status_wanted, code in cases:
            with self.subTest(name):
                status, _, error = t.call("POST", path, body, token=token, headers=headers)
                self.assertEqual((status, error["code"]), (status_wanted, code))

        # The bulk forms: an array of rows lands whole or not at all, and a filtered delete.
        rows = [{"id": rid(f"b{i}"), "project_id": rid("p1"), "title": "B"} for i in range(3)]
        self.assertEqual(t.call("POST", "/rest/v1/documents", rows, token=token_a,
                                headers={"prefer": "resolution=merge-duplicates"})[0], 201)
        status, _, error = t.call("POST", "/rest/v1/documents", rows + [{"id": rid("b9"), "project_id": rid("p1"),
                                                                          "word_count": "many"}], token=token_a)
        self.assertEqual((status, error["code"]), (400, "PGRST102"))
        status, _, error = t.call("POST", "/rest/v1/documents",
                                  [{"id": rid("b8"), "project_id": rid("p1"), "title": "B"}, {"id": rid("b9"), "project_id": rid("p2"),
                                                                                    "title": "B"}], token=token_a)
        self.assertEqual(error["code"], "42501")
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*&id=eq." + rid("b8"), token=token_a)[2], [])
        self.assertEqual(t.call("DELETE", "/rest/v1/documents?id=in.(" + ",".join(f'"{rid(f"b{i}")}"' for i in range(3)) + ")", token=token_a)[0], 204)
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*&id=eq." + rid("b0"), token=token_a)[2], [])

        tag = {"id": rid("dt1"), "document_id": rid("d1"), "tag_id": "t1", "project_id": rid("p1")}
        self.assertEqual(t.call("POST", "/rest/v1/document_tags", tag, token=token_a)[0], 201)
        status, _, error = t.call("POST", "/rest/v1/document_tags", dict(tag, id=rid("dt2")), token=token_a)
        self.assertEqual((status, error["code"]), (409, "23505"))
        status, _, _ = t.call("POST", "/rest/v1/document_tags?on_conflict=document_id,tag_id",
                              dict(tag, id=rid("dt2"), created_at="later"), token=token_a,
                              headers={"prefer": "resolution=merge-duplicates"})
        self.assertEqual(status, 201)
        rows = t.call("GET", "/rest/v1/document_tags?select=*", token=token_a)[2]
        self.assertEqual([(r["id"], r["created_at"]) for r in rows], [(rid("dt2"), "later")])

        # A table with keys of its own takes a put without "id".
        status, _, _ = t.call("POST", "/rest/v1/scratchpad_entries?on_conflict=project_id",
                              {"project_id": rid("p1"), "content": "one"}, token=token_a,
                              headers={"prefer": "resolution=merge-duplicates,return=minimal"})
        self.assertEqual(status, 201)
        t.call("POST", "/rest/v1/scratchpad_entries?on_conflict=project_id", {"project_id": rid("p1"), "content": "two"},
               token=token_a, headers={"prefer": "resolution=merge-duplicates,return=minimal"})
        rows = t.call("GET", "/rest/v1/scratchpad_entries?select=*", token=token_a)[2]
        self.assertEqual([r["content"] for r in rows], ["two"])

        # A member reads the project's documents; a stranger gets an empty list.
        t.control("POST", "/members", {"project_id": rid("p1"), "user_id": b})
        self.assertEqual(len(t.call("GET", "/rest/v1/documents?select=*", token=token_b)[2]), 1)
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*", token=token_s)[2], [])

        # The project rule over bulk writes: the writer's projects, owned or joined, and no others.
        self.assertEqual(t.call("POST", "/rest/v1/projects", {"id": rid("ps"), "user_id": stranger, "title": "S's"},
                                token=token_s)[0], 201)
        merge = {"prefer": "resolution=merge-duplicates"}
        cases = [
            ("a member's rows in the project", token_b, [("m1", "p1"), ("m2", "p1")], 201, None),
            ("a stranger's rows in it", token_s, [("s1", "p1"), ("s2", "p1")], 403, "42501"),
            ("a member moving a row to a project not its own", token_b, [("m3", "p1"), ("m1", "ps")], 403, "42501"),
            ("a member's row in the stranger's project", token_b, [("m4", "ps")], 403, "42501"),
        ]
        for name, token, wanted_rows, status_wanted, code in cases:
            with self.subTest(name):
                body = [{"id": rid(i), "project_id": rid(p), "title": "M"} for i, p in wanted_rows]
                status, _, error = t.call("POST", "/rest/v1/documents", body, token=token, headers=merge)
                self.assertEqual((status, (error or {}).get("code") if status >= 400 else None),
                                 (status_wanted, code))
        ids = ",".join(rid(i) for i in ("m1", "m2", "m3", "m4", "s1", "s2"))
        rows = t.call("GET", f"/rest/v1/documents?select=*&id=in.({ids})", token=token_a)[2]
        self.assertEqual(sorted((r["id"], r["project_id"]) for r in rows),
                         sorted([(rid("m1"), rid("p1")), (rid("m2"), rid("p1"))]))
        self.assertEqual(t.call("GET", f"/rest/v1/documents?select=*&id=in.({rid('m1')},{rid('m4')})",
                                token=token_s)[2], [])
        # A boolean reaches an integer column as 1 or 0, in a bulk body too.
        status = t.call("POST", "/rest/v1/documents", [{"id": rid("m5"), "project_id": rid("p1"), "is_folder": True},
                                                       {"id": rid("m6"), "project_id": rid("p1"), "is_folder": False}],
                        token=token_a)[0]
        self.assertEqual(status, 201)
        rows = t.call("GET", f"/rest/v1/documents?select=*&id=in.({rid('m5')},{rid('m6')})", token=token_a)[2]
        self.assertEqual(sorted((r["id"], r["is_folder"]) for r in rows), sorted([(rid("m5"), 1), (rid("m6"), 0)]))

        # A dropped column answers PGRST204 with the exact message.
        t.control("POST", "/drop_column", {"table": "documents", "column": "folder_type"})
        status, _, error = t.call("POST", "/rest/v1/documents", {"id": rid("d4"), "project_id": rid("p1"), "folder_type": "x"},
                                  token=token_a)
        self.assertEqual((status, error["code"]), (400, "PGRST204"))
        self.assertEqual(error["message"], "Could not find the 'folder_type' column of 'documents' in the schema cache")

        # user_profiles by the user's own id; a single read answers an array.
        t.call("POST", "/rest/v1/user_profiles", {"id": a, "display_name": "Ann"}, token=token_a)
        self.assertEqual(len(t.call("GET", f"/rest/v1/user_profiles?select=*&id=eq.{a}&limit=1", token=token_a)[2]), 1)
        self.assertEqual(t.call("GET", f"/rest/v1/user_profiles?select=*&id=eq.{a}&limit=1", token=token_b)[2], [])
        status, _, error = t.call("POST", "/rest/v1/user_profiles", {"id": a, "display_name": "Not Ann"},
                                  token=token_b)
        self.assertEqual(error["code"], "42501")

        # Tables without an owner column keep the owner to themselves.
        t.call("POST", "/rest/v1/user_templates", {"id": rid("u1"), "name": "Mine"}, token=token_a)
        rows = t.call("GET", "/rest/v1/user_templates?select=*", token=token_a)[2]
        self.assertEqual([sorted(r) for r in rows], [sorted(["id", "name", "description", "content", "block_type",
                                                             "created_at", "updated_at"])])
        self.assertEqual(t.call("GET", "/rest/v1/user_templates?select=*", token=token_b)[2], [])

    def test_a_session_past_its_expiry_or_badly_signed_is_refused_on_every_table_call(self):
        t = self.tenant
        _, good = t.user("g@example.test")
        t.control("PUT", "/settings", {"token_lifetime": -60})
        _, expired = t.user("e@example.test")
        forged = good[:-2] + ("AA" if not good.endswith("AA") else "BB")
        calls = [("GET", "/rest/v1/documents?select=*", None), ("POST", "/rest/v1/projects", {"id": rid("px"), "title": "x"}),
                 ("PATCH", "/rest/v1/projects?id=eq." + rid("px"), {"title": "y"}), ("DELETE", "/rest/v1/projects?id=eq." + rid("px"), None)]
        for token, code in ((expired, "PGRST303"), (forged, "PGRST301")):
            for method, path, body in calls:
                with self.subTest(method=method, code=code):
                    status, _, error = t.call(method, path, body, token=token)
                    self.assertEqual((status, error["code"]), (401, code))
        # The key alone is the anonymous user, as before.
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*", token=t.key)[:3:2], (200, []))
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*", token=good)[0], 200)

    def test_a_member_may_not_take_a_project_and_a_stream_tells_no_other_writers_ids(self):
        t = self.tenant
        a, token_a = t.user("a@example.test")
        b, token_b = t.user("b@example.test")
        t.call("POST", "/rest/v1/projects", {"id": rid("p1"), "user_id": a, "title": "A's"}, token=token_a)
        t.control("POST", "/members", {"project_id": rid("p1"), "user_id": b})
        for method, path, body, headers in [
                ("PATCH", "/rest/v1/projects?id=eq." + rid("p1"), {"user_id": b}, {}),
                ("POST", "/rest/v1/projects", {"id": rid("p1"), "user_id": b, "title": "B's"},
                 {"prefer": "resolution=merge-duplicates"})]:
            with self.subTest(method):
                status, _, error = t.call(method, path, body, token=token_b, headers=headers)
                self.assertEqual((status, error["code"]), (403, "42501"))
        # The member still writes the project's other columns; the owner stays.
        self.assertEqual(t.call("PATCH", "/rest/v1/projects?id=eq." + rid("p1"), {"title": "Ours"}, token=token_b)[0], 204)
        row = t.call("GET", "/rest/v1/projects?select=*&id=eq." + rid("p1"), token=token_a)[2][0]
        self.assertEqual((row["user_id"], row["title"]), (a, "Ours"))

        connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
        connection.request("POST", t.prefix + "/sync/stream", body=json.dumps({"after": None}),
                           headers={"authorization": "Bearer " + token_a, "content-type": "application/json"})
        stream = connection.getresponse()

        def lines_to_checkpoint():
            out = []
            while True:
                item = json.loads(stream.readline())
                if "keepalive" in item:
                    continue
                out.append(item)
                if "checkpoint_complete" in item:
                    return out
        first = lines_to_checkpoint()
        self.assertIn(rid("p1"), [i["put"]["id"] for i in first if "put" in i])
        # B's own project comes and goes; A's stream is not told of it. A's own row's removal is.
        t.call("POST", "/rest/v1/projects", {"id": rid("p-b"), "user_id": b, "title": "B's own"}, token=token_b)
        t.call("DELETE", "/rest/v1/projects?id=eq." + rid("p-b"), token=token_b)
        t.call("POST", "/rest/v1/documents", {"id": rid("d1"), "project_id": rid("p1"), "title": "One"}, token=token_a)
        seen = []
        while not any(i.get("put", {}).get("id") == rid("d1") for i in seen):
            seen += lines_to_checkpoint()
        t.call("DELETE", "/rest/v1/documents?id=eq." + rid("d1"), token=token_a)
        while not any("remove" in i for i in seen):
            seen += lines_to_checkpoint()
        connection.close()
        self.assertNotIn(rid("p-b"), json.dumps(seen))
        self.assertEqual([i["remove"]["id"] for i in seen if "remove" in i], [rid("d1")])

    def test_only_the_owner_deletes_a_project_and_ids_are_uuids(self):
        t = self.tenant
        a, token_a = t.user("a@example.test")
        b, token_b = t.user("b@example.test")
        t.call("POST", "/rest/v1/projects", {"id": rid("p1"), "user_id": a, "title": "A's"}, token=token_a)
        t.call("POST", "/rest/v1/documents", {"id": rid("d1"), "project_id": rid("p1"), "title": "One"}, token=token_a)
        t.control("POST", "/members", {"project_id": rid("p1"), "user_id": b})
        for name, method, path, body in [
                ("a delete", "DELETE", "/rest/v1/projects?id=eq." + rid("p1"), None),
                ("a move to the deleted ones", "PATCH", "/rest/v1/projects?id=eq." + rid("p1"),
                 {"deleted_at": "2026-03-01T10:00:00Z"})]:
            with self.subTest(name):
                status, _, error = t.call(method, path, body, token=token_b)
                self.assertEqual((status, error["code"]), (403, "42501"))
        self.assertEqual([r["deleted_at"] for r in t.call("GET", "/rest/v1/projects?select=*", token=token_a)[2]], [None])
        # The member keeps writing the project's rows.
        self.assertEqual(t.call("POST", "/rest/v1/documents", {"id": rid("d2"), "project_id": rid("p1"),
                                                               "title": "Two"}, token=token_b)[0], 201)
        self.assertEqual(t.call("DELETE", "/rest/v1/projects?id=eq." + rid("p1"), token=token_a)[0], 204)
        self.assertEqual(t.call("GET", "/rest/v1/projects?select=*", token=token_a)[2], [])

        for name, method, path, body in [
                ("a put", "POST", "/rest/v1/notifications", {"id": "n1", "user_id": a, "title": "x"}),
                ("a bulk put", "POST", "/rest/v1/projects", [{"id": rid("p3"), "user_id": a},
                                                             {"id": "p4", "user_id": a}]),
                ("a patch", "PATCH", "/rest/v1/projects?id=eq.p1", {"title": "y"}),
                ("a delete", "DELETE", "/rest/v1/documents?id=eq.d1", None)]:
            with self.subTest(name):
                status, _, error = t.call(method, path, body, token=token_a)
                self.assertEqual((status, error["code"]), (400, "22P02"))
        self.assertEqual(t.call("GET", "/rest/v1/projects?select=*", token=token_a)[2], [])

    def test_a_comment_by_someone_else_tells_the_documents_owner(self):
        t = self.tenant
        owner, token_o = t.user("owner@example.test")
        member, token_m = t.user("member@example.test")
        _, token_s = t.user("stranger@example.test")
        t.call("PATCH", f"/rest/v1/user_profiles?id=eq.{member}", {"display_name": "Rin"}, token=token_m)
        t.call("POST", "/rest/v1/projects", {"id": rid("p1"), "user_id": owner, "title": "Book"}, token=token_o)
        t.call("POST", "/rest/v1/documents", {"id": rid("d1"), "project_id": rid("p1"), "title": "The First Road"},
               token=token_o)
        t.control("POST", "/members", {"project_id": rid("p1"), "user_id": member})
        long_body = "The bridge scene runs long " + "and longer " * 20

        def comment(token, row_id, table="comments", **extra):
            row = {"id": rid(row_id), "document_id": rid("d1"), "project_id": rid("p1"),
                   "created_at": "2026-03-01T10:00:00Z"}
            row.update(extra)
            return t.call("POST", "/rest/v1/" + table, row, token=token)[0]
        self.assertEqual(comment(token_m, "c1", body=long_body, author_name="ignored"), 201)
        self.assertEqual(comment(token_m, "c2", body="Agreed", parent_comment_id=rid("c0")), 201)
        self.assertEqual(comment(token_m, "e1", "external_comments", text="Lovely", author_name="Jo"), 201)
        self.assertEqual(comment(token_o, "c3", body="My own note"), 201)
        self.assertEqual(comment(token_s, "c4", body="Let me in"), 403)

        rows = t.call("GET", "/rest/v1/notifications?select=*", token=token_o)[2]
        got = sorted((r["comment_id"], r["type"], r["title"], r["actor_name"], r["document_id"], r["user_id"],
                      r["is_read"], r["created_at"]) for r in rows)
        self.assertEqual(got, sorted([
            (rid("c1"), "externalComment", "Rin commented on The First Road", "Rin", rid("d1"), owner, 0,
             "2026-03-01T10:00:00Z"),
            (rid("c2"), "reply", "Rin replied on The First Road", "Rin", rid("d1"), owner, 0, "2026-03-01T10:00:00Z"),
            (rid("e1"), "externalComment", "Jo commented on The First Road", "Jo", rid("d1"), owner, 0,
             "2026-03-01T10:00:00Z")]))
        first = next(r["body"] for r in rows if r["comment_id"] == rid("c1"))
        # The first words, cut after a whole word.
        self.assertTrue(first.endswith("…") and long_body.startswith(first[:-1] + " "), first)
        self.assertLessEqual(len(first), 81)
        # The member's own notifications hold none of the owner's.
        self.assertEqual(t.call("GET", "/rest/v1/notifications?select=*", token=token_m)[2], [])

    def test_delete_account(self):
        t = self.tenant
        a, token_a = t.user("a@example.test")
        b, token_b = t.user("b@example.test")
        t.call("POST", "/rest/v1/projects", {"id": rid("pa"), "user_id": a, "title": "A"}, token=token_a)
        t.call("POST", "/rest/v1/documents", {"id": rid("da"), "project_id": rid("pa")}, token=token_a)
        t.call("POST", "/rest/v1/projects", {"id": rid("pb"), "user_id": b, "title": "B"}, token=token_b)
        t.call("POST", "/rest/v1/documents", {"id": rid("db"), "project_id": rid("pb")}, token=token_b)
        t.control("POST", "/members", {"project_id": rid("pb"), "user_id": a})
        self.assertEqual(t.call("POST", "/functions/v1/delete-account", token=token_a)[0], 200)
        rows = t.control("POST", "/sql", {"sql": "SELECT id FROM documents ORDER BY id"})["rows"]
        self.assertEqual(rows, [{"id": rid("db")}])
        self.assertEqual(t.control("POST", "/sql", {"sql": "SELECT count(*) AS n FROM tw_auth_users"})["rows"],
                         [{"n": 1}])
        for status_wanted in (204, 500):
            with self.subTest(status_wanted):
                t.control("POST", "/scripts", {"path": "/functions/v1/delete-account", "times": 1,
                                               "reply": {"status": status_wanted}})
                self.assertEqual(t.call("POST", "/functions/v1/delete-account", token=token_b)[0], status_wanted)

    def test_ai_chat_proxy(self):
        t = self.tenant
        uid, token = t.user("writer@example.test")
        path = "/functions/v1/ai-chat-proxy"
        asked = {"contents": [{"role": "user", "parts": [{"text": "Hi"}]}], "stream": True}
        status, _, text = t.call("POST", path, asked, token=token)
        events = [json.loads(line[6:]) for line in text.split("\r\n") if line.startswith("data: ")]
        self.assertEqual(status, 200)
        self.assertEqual(events[0]["_budgetMetadata"]["budgetLimit"], 1000000)
        used = events[0]["_budgetMetadata"]["tokensUsedThisMonth"]
        self.assertGreater(used, 0)
        self.assertEqual([e["candidates"][0]["content"]["parts"][0]["text"] for e in events[1:]],
                         ["Hello", " from the fake.", ""])
        status, _, whole = t.call("POST", path, dict(asked, stream=False), token=token)
        self.assertEqual(whole["_budget"]["tokensUsedThisMonth"], used + 15)
        self.assertEqual(whole["candidates"][0]["content"]["parts"], [{"text": "Hello from the fake."}])

        cases = [
            ("no session", {}, None, 401),
            ("a session of no user", {"authorization": "Bearer x.y.z"}, None, 401),
            ("a wrong key", {"apikey": "wrong"}, token, 401),
            ("no key at all", {"apikey": ""}, token, 200),
        ]
        for name, headers, signed, wanted in cases:
            with self.subTest(name):
                all_headers = {"authorization": "Bearer " + signed} if signed else {}
                all_headers.update(headers)
                if headers.get("apikey") == "":
                    status = call("POST", t.prefix + path, asked, {"authorization": "Bearer " + signed})[0]
                else:
                    status = t.call("POST", path, asked, headers=all_headers)[0]
                self.assertEqual(status, wanted)

        t.control("POST", "/scripts", {"path": path, "times": 1,
                                       "ai": {"chunks": ["[]"], "budget": {"tokensUsedThisMonth": "many"}}})
        text = t.call("POST", path, asked, token=token)[2]
        self.assertIn('{"_budgetMetadata": {"tokensUsedThisMonth": "many"}}', text)
        t.control("PUT", "/settings", {"ai_budget_limit": 10})
        status, _, refused = t.call("POST", path, asked, token=token)
        self.assertEqual((status, refused["budgetLimit"]), (402, 10))
        self.assertGreater(refused["tokensUsed"], 10)

    def test_faults(self):
        t = self.tenant
        t.control("POST", "/scripts", {"path": "/auth/v1/health", "times": 1,
                                       "reply": {"status": 503, "headers": {"retry-after": "5"}, "body": {"x": 1}}})
        status, headers, _ = t.call("GET", "/auth/v1/health")
        self.assertEqual((status, headers.get("retry-after")), (503, "5"))
        self.assertEqual(t.call("GET", "/auth/v1/health")[0], 200)

        t.control("POST", "/scripts", {"path": "/rest/v1/close", "times": 1, "close": True})
        with self.assertRaises((http.client.HTTPException, ConnectionError)):
            t.call("GET", "/rest/v1/close")

        t.control("POST", "/scripts", {"path": "/rest/v1/stall", "times": 1, "stall": "nothing", "stall_ms": 3000})
        started = time.monotonic()
        with self.assertRaises((socket.timeout, TimeoutError)):
            t.call("GET", "/rest/v1/stall", timeout=0.5)
        self.assertLess(time.monotonic() - started, 2)

        t.control("POST", "/scripts", {"path": "/rest/v1/headers", "times": 1, "stall": "headers", "stall_ms": 3000,
                                       "reply": {"status": 200}})
        connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=0.5)
        connection.request("GET", t.prefix + "/rest/v1/headers", headers={"apikey": t.key})
        response = connection.getresponse()
        self.assertEqual(response.status, 200)
        with self.assertRaises((socket.timeout, TimeoutError)):
            response.read(1)
        connection.close()

        t.control("POST", "/scripts", {"path": "/rest/v1/chunks", "times": 1, "reply": {"status": 200},
                                       "chunks": [{"data": "a"}, {"data": "b", "delay_ms": 50}]})
        self.assertEqual(t.call("GET", "/rest/v1/chunks")[2], "ab")

        logged = t.control("GET", "/requests")
        self.assertEqual(logged[0]["path"], "/auth/v1/health")
        self.assertEqual(logged[0]["headers"]["apikey"], t.key)

    def test_the_template_holds_every_table_of_the_schema(self):
        schema = schema_dump()
        rows = self.tenant.control("POST", "/sql", {"sql": COLUMNS_SQL})["rows"]
        present = {(r["table_name"], r["column_name"]): r["data_type"] for r in rows}
        self.assertEqual(template_gaps(schema, present), [])

        # The check itself: a dump that gained what the template lacks fails it.
        first = schema["tables"][0]
        cases = [
            ("a new table", {"name": "new_things", "columns": [{"name": "title", "type": "text"}]}, None,
             ["new_things.id", "new_things.title"]),
            ("a new column", None, {"name": "new_column", "type": "integer"}, [f"{first['name']}.new_column"]),
            ("a changed type", None, dict(first["columns"][0],
                                          type="real" if first["columns"][0]["type"] != "real" else "text"),
             [f"{first['name']}.{first['columns'][0]['name']}"]),
        ]
        for name, table, column, wanted in cases:
            with self.subTest(name):
                grown = json.loads(json.dumps(schema))
                if table:
                    grown["tables"].append(table)
                if column:
                    grown["tables"][0]["columns"] = [c for c in grown["tables"][0]["columns"]
                                                     if c["name"] != column["name"]] + [column]
                self.assertEqual(template_gaps(grown, present), wanted)

        # Row-level security guards every table, and the conflict keys are unique.
        guarded = self.tenant.control("POST", "/sql", {"sql": """
            SELECT c.relname, c.relrowsecurity, count(p.policyname) AS policies FROM pg_class c
            LEFT JOIN pg_policies p ON p.tablename = c.relname AND p.schemaname = 'public'
            WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' GROUP BY 1, 2"""})["rows"]
        guarded = {r["relname"]: (r["relrowsecurity"], r["policies"] > 0) for r in guarded}
        for table in schema["tables"]:
            self.assertEqual(guarded.get(table["name"]), (True, True), table["name"])
        keys = self.tenant.control("POST", "/sql", {"sql": """
            SELECT conrelid::regclass::text AS table_name,
                   array_to_string(array(SELECT attname FROM pg_attribute
                                         WHERE attrelid = conrelid AND attnum = ANY(conkey) ORDER BY attnum), ',')
                   AS columns
            FROM pg_constraint WHERE contype = 'u' AND connamespace = 'public'::regnamespace"""})["rows"]
        self.assertEqual(sorted((k["table_name"], k["columns"]) for k in keys if not k["table_name"].startswith("tw_")),
                         [("chat_messages", "row_id"), ("document_tags", "document_id,tag_id"),
                          ("scratchpad_entries", "project_id")])

    def test_the_host_rules_are_the_whole_schema_and_load_again(self):
        own = {"tw_auth_users", "tw_refresh_tokens", "tw_pkce_codes", "tw_changes"}
        listed = "SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relkind = 'r'"
        before = {r["relname"] for r in self.tenant.control("POST", "/sql", {"sql": listed})["rows"]}
        self.assertEqual(before - own, {t["name"] for t in schema_dump()["tables"]} | {"tw_members", "feedback"})
        # Loaded a second time over a tenant with rows, the rules change nothing.
        a, token_a = self.tenant.user("a@example.test")
        self.tenant.call("POST", "/rest/v1/projects", {"id": rid("p1"), "user_id": a, "title": "Kept"}, token=token_a)
        self.tenant.control("POST", "/migrate")
        rows = self.tenant.call("GET", "/rest/v1/projects?select=*", token=token_a)[2]
        self.assertEqual([r["title"] for r in rows], ["Kept"])
        after = {r["relname"] for r in self.tenant.control("POST", "/sql", {"sql": listed})["rows"]}
        self.assertEqual(after, before)

    def test_a_tenant_is_a_copy_of_the_template_not_a_replay_of_the_schema(self):
        # Tables made again would get new object ids from the cluster; a copy of
        # the template's files keeps the template's, so two tenants share them.
        other = Tenant()
        try:
            sql = {"sql": "SELECT relname, oid::bigint AS oid FROM pg_class "
                          "WHERE relnamespace = 'public'::regnamespace AND relkind = 'r' ORDER BY relname"}
            mine = self.tenant.control("POST", "/sql", sql)["rows"]
            theirs = other.control("POST", "/sql", sql)["rows"]
        finally:
            other.drop()
        self.assertLessEqual({t["name"] for t in schema_dump()["tables"]}, {r["relname"] for r in mine})
        self.assertEqual(mine, theirs)


HERE = os.path.dirname(os.path.abspath(__file__))


def alive(pid):
    """A process that runs; a zombie nobody reaped yet counts as gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


class LifecycleTest(unittest.TestCase):
    """A second run of its own, in a scratch build folder: whichever way it
    ends, no server or PostgreSQL process of it is left and its folders are gone."""

    def test_a_run_leaves_nothing_behind(self):
        import shutil
        import tempfile
        # (how the run ends, started through a shell that exits at once)
        cases = [("stop.sh", False), ("the process that started it is gone", True)]
        for name, through_shell in cases:
            with self.subTest(name):
                build = tempfile.mkdtemp(prefix="tellwick-selftest-")
                try:
                    with open(build + "/sync_schema.json", "w") as f:
                        json.dump(schema_dump(), f)
                    start = [HERE + "/start.sh", build]
                    subprocess.run(["sh", "-c", '"$0" "$1"; true'] + start if through_shell else start, check=True,
                                   capture_output=True, timeout=120)
                    with open(build + "/test_server/address.json") as f:
                        address = json.load(f)
                    with open(build + "/test_server/run_dir") as f:
                        run_dir = f.read().strip()
                    self.assertTrue(run_dir.startswith(tempfile.gettempdir()) and os.path.isdir(run_dir))
                    self.assertNotIn(os.path.realpath(build), os.path.realpath(run_dir))
                    self.assertEqual(os.stat(build + "/test_server/address.json").st_mode & 0o777, 0o600)
                    if not through_shell:
                        subprocess.run([HERE + "/stop.sh", build], check=True, timeout=60)
                    deadline = time.monotonic() + 30
                    while time.monotonic() < deadline and (alive(address["pid"]) or os.path.exists(run_dir)):
                        time.sleep(0.2)
                    self.assertFalse(alive(address["pid"]), "the test server is still running")
                    self.assertFalse(alive(address["postgres_pid"]), "its PostgreSQL is still running")
                    self.assertFalse(os.path.exists(run_dir))
                    self.assertFalse(os.path.exists(build + "/test_server/address.json"))
                finally:
                    subprocess.run([HERE + "/stop.sh", build], timeout=60)
                    shutil.rmtree(build, ignore_errors=True)


class LoopbackOnlyTest(unittest.TestCase):
    def test_health_answers_200_to_curl(self):
        tenant = Tenant()
        try:
            printed = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                      ADDRESS["url"] + tenant.prefix + "/auth/v1/health", "-H", "apikey: " + tenant.key],
                                     capture_output=True, text=True, timeout=10).stdout
        except FileNotFoundError:
            self.skipTest("curl is not installed")
        finally:
            tenant.drop()
        self.assertEqual(printed, "200")

    def test_the_server_listens_on_loopback_and_postgres_has_no_tcp_socket(self):
        try:
            listing = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True, timeout=10).stdout
        except FileNotFoundError:
            self.skipTest("ss (iproute2) is not installed")
        mine = [line for line in listing.splitlines() if f"pid={ADDRESS['pid']}," in line]
        self.assertTrue(mine)
        for line in mine:
            self.assertIn(f"127.0.0.1:{PORT}", line)
        self.assertNotIn(f"pid={ADDRESS['postgres_pid']},", listing)


if __name__ == "__main__":
    unittest.main()
