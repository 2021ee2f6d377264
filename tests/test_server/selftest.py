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
        status, _, session = t.call("POST", "/auth/v1/signup", {"email": "Ann@example.test", "password": "secret-1"})
        self.assertEqual(status, 200)
        status, _, session = t.call("POST", "/auth/v1/token?grant_type=password",
                                    {"email": "ann@example.test", "password": "secret-1"})
        self.assertEqual(status, 200)
        claims = jwt.decode(session["access_token"], options={"verify_signature": False})
        self.assertEqual(claims["sub"], session["user"]["id"])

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

    def test_confirmation(self):
        t = self.tenant
        t.control("PUT", "/settings", {"confirmation": True})
        status, _, user = t.call("POST", "/auth/v1/signup", {"email": "c@example.test", "password": "secret-1"})
        self.assertEqual(status, 200)
        self.assertNotIn("access_token", user)
        status, _, error = t.call("POST", "/auth/v1/token?grant_type=password",
                                  {"email": "c@example.test", "password": "secret-1"})
        self.assertEqual(error["error_code"], "email_not_confirmed")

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
        self.assertEqual(t.call("POST", "/rest/v1/projects", {"id": "p1", "user_id": a, "title": "A's"},
                                token=token_a)[0], 201)
        self.assertEqual(t.call("POST", "/rest/v1/documents", {"id": "d1", "project_id": "p1", "title": "One"},
                                token=token_a)[0], 201)

        # B's patch of A's document changes no row.
        t.call("PATCH", "/rest/v1/documents?id=eq.d1", {"title": "B was here"}, token=token_b)
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*&id=eq.d1", token=token_a)[2][0]["title"], "One")

        cases = [
            ("B's insert into A's project", "/rest/v1/documents", {"id": "d2", "project_id": "p1"}, token_b, {},
             403, "42501"),
            ("a text into an integer column", "/rest/v1/documents", {"id": "d3", "project_id": "p1",
                                                                     "word_count": "many"}, token_a, {}, 400, "22P02"),
        ]
        for name, path, body, token, headers, status_wanted, code in cases:
            with self.subTest(name):
                status, _, error = t.call("POST", path, body, token=token, headers=headers)
                self.assertEqual((status, error["code"]), (status_wanted, code))

        tag = {"id": "dt1", "document_id": "d1", "tag_id": "t1", "project_id": "p1"}
        self.assertEqual(t.call("POST", "/rest/v1/document_tags", tag, token=token_a)[0], 201)
        status, _, error = t.call("POST", "/rest/v1/document_tags", dict(tag, id="dt2"), token=token_a)
        self.assertEqual((status, error["code"]), (409, "23505"))
        status, _, _ = t.call("POST", "/rest/v1/document_tags?on_conflict=document_id,tag_id",
                              dict(tag, id="dt2", created_at="later"), token=token_a,
                              headers={"prefer": "resolution=merge-duplicates"})
        self.assertEqual(status, 201)
        rows = t.call("GET", "/rest/v1/document_tags?select=*", token=token_a)[2]
        self.assertEqual([(r["id"], r["created_at"]) for r in rows], [("dt2", "later")])

        # A table with keys of its own takes a put without "id".
        status, _, _ = t.call("POST", "/rest/v1/scratchpad_entries?on_conflict=project_id",
                              {"project_id": "p1", "content": "one"}, token=token_a,
                              headers={"prefer": "resolution=merge-duplicates,return=minimal"})
        self.assertEqual(status, 201)
        t.call("POST", "/rest/v1/scratchpad_entries?on_conflict=project_id", {"project_id": "p1", "content": "two"},
               token=token_a, headers={"prefer": "resolution=merge-duplicates,return=minimal"})
        rows = t.call("GET", "/rest/v1/scratchpad_entries?select=*", token=token_a)[2]
        self.assertEqual([r["content"] for r in rows], ["two"])

        # A member reads the project's documents; a stranger gets an empty list.
        t.control("POST", "/members", {"project_id": "p1", "user_id": b})
        self.assertEqual(len(t.call("GET", "/rest/v1/documents?select=*", token=token_b)[2]), 1)
        self.assertEqual(t.call("GET", "/rest/v1/documents?select=*", token=token_s)[2], [])

        # A dropped column answers PGRST204 with the exact message.
        t.control("POST", "/drop_column", {"table": "documents", "column": "folder_type"})
        status, _, error = t.call("POST", "/rest/v1/documents", {"id": "d4", "project_id": "p1", "folder_type": "x"},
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
        t.call("POST", "/rest/v1/user_templates", {"id": "u1", "name": "Mine"}, token=token_a)
        rows = t.call("GET", "/rest/v1/user_templates?select=*", token=token_a)[2]
        self.assertEqual([sorted(r) for r in rows], [sorted(["id", "name", "description", "content", "block_type",
                                                             "created_at", "updated_at"])])
        self.assertEqual(t.call("GET", "/rest/v1/user_templates?select=*", token=token_b)[2], [])

    def test_delete_account(self):
        t = self.tenant
        a, token_a = t.user("a@example.test")
        b, token_b = t.user("b@example.test")
        t.call("POST", "/rest/v1/projects", {"id": "pa", "user_id": a, "title": "A"}, token=token_a)
        t.call("POST", "/rest/v1/documents", {"id": "da", "project_id": "pa"}, token=token_a)
        t.call("POST", "/rest/v1/projects", {"id": "pb", "user_id": b, "title": "B"}, token=token_b)
        t.call("POST", "/rest/v1/documents", {"id": "db", "project_id": "pb"}, token=token_b)
        t.control("POST", "/members", {"project_id": "pb", "user_id": a})
        self.assertEqual(t.call("POST", "/functions/v1/delete-account", token=token_a)[0], 200)
        rows = t.control("POST", "/sql", {"sql": "SELECT id FROM documents ORDER BY id"})["rows"]
        self.assertEqual(rows, [{"id": "db"}])
        self.assertEqual(t.control("POST", "/sql", {"sql": "SELECT count(*) AS n FROM tw_auth_users"})["rows"],
                         [{"n": 1}])
        for status_wanted in (204, 500):
            with self.subTest(status_wanted):
                t.control("POST", "/scripts", {"path": "/functions/v1/delete-account", "times": 1,
                                               "reply": {"status": status_wanted}})
                self.assertEqual(t.call("POST", "/functions/v1/delete-account", token=token_b)[0], status_wanted)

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
        schema_file = os.environ.get("TELLWICK_SYNC_SCHEMA_JSON")
        if not schema_file:
            self.skipTest("TELLWICK_SYNC_SCHEMA_JSON is not set")
        with open(schema_file) as f:
            schema = json.load(f)
        rows = self.tenant.control("POST", "/sql", {
            "sql": "SELECT table_name, column_name, data_type FROM information_schema.columns "
                   "WHERE table_schema = 'public'"})["rows"]
        present = {(r["table_name"], r["column_name"]): r["data_type"] for r in rows}
        types = {"text": "text", "integer": "bigint", "real": "double precision"}
        for table in schema["tables"]:
            self.assertEqual(present.get((table["name"], "id")), "text", table["name"])
            for column in table["columns"]:
                self.assertEqual(present.get((table["name"], column["name"])), types[column["type"]],
                                 f"{table['name']}.{column['name']}")


class LoopbackOnlyTest(unittest.TestCase):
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
