#!/usr/bin/env python3
"""A LanguageTool server for the checks of the real binary, on 127.0.0.1 at a
port the system picks (written to DIR/port). It answers POST /v2/check in the
documented shape, flagging the first words of four letters or more in turn as
grammar, style and spelling (rules FAKE_RULE_1, _2, _0 in turn, the word in
capitals as the first replacement), leaves out the rules named in
"disabledRules", and logs each request's path, length (never its text),
language and disabled rules to DIR/requests. It stops by itself after LIMIT seconds (default 900).

Usage: fake_language_tool.py DIR [LIMIT]
"""
import http.server
import json
import re
import sys
import threading
import urllib.parse

CATEGORIES = [("GRAMMAR", "Grammar"), ("STYLE", "Style"), ("TYPOS", "Possible Typo")]


def matches_for(text, disabled):
    found = []
    flagged = 0
    # Offsets in UTF-16 units, as the client counts them.
    units = 0
    last = 0
    for word in re.finditer(r"[A-Za-z]{4,}", text):
        units += len(text[last:word.start()].encode("utf-16-le")) // 2
        last = word.start()
        category = CATEGORIES[flagged % 3]
        flagged += 1
        rule = "FAKE_RULE_%d" % (flagged % 3)
        if rule in disabled:
            continue
        found.append({
            "message": "A flagged word.",
            "offset": units,
            "length": len(word.group(0)),
            "replacements": [{"value": word.group(0).upper()}, {"value": word.group(0).lower()}],
            "rule": {"id": rule, "category": {"id": category[0], "name": category[1]}},
        })
        if flagged >= 60:
            break
    return found


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"), keep_blank_values=True)
        text = form.get("text", [""])[0]
        disabled = [r for r in form.get("disabledRules", [""])[0].split(",") if r]
        with open(self.server.folder + "/requests", "a") as log:
            log.write("%s %d %s %s\n" % (self.path, len(text), form.get("language", [""])[0], ",".join(disabled) or "-"))
        if self.path != "/v2/check":
            self.send_response(404)
            self.end_headers()
            return
        body = json.dumps({"software": {"name": "LanguageTool"}, "matches": matches_for(text, disabled)}).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    folder = sys.argv[1]
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 900
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.folder = folder
    threading.Timer(limit, server.shutdown).start()
    with open(folder + "/port.tmp", "w") as out:
        out.write(str(server.server_address[1]))
    import os
    os.replace(folder + "/port.tmp", folder + "/port")
    server.serve_forever()


if __name__ == "__main__":
    main()
