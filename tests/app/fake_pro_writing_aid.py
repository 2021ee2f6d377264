#!/usr/bin/env python3
"""A ProWritingAid text-analysis server for the checks of the real binary, on
127.0.0.1 at a port the system picks (written to DIR/port). POST
/api/async/text with the header "licenseCode" equal to KEY gets a recorded
report in the documented shape; another key gets 401. Each request is logged
to DIR/requests as its path, whether the key matched and the length of its
text (never the text or the key). It stops by itself after LIMIT seconds
(default 900).

Usage: fake_pro_writing_aid.py DIR KEY [LIMIT]
"""
import http.server
import json
import os
import sys
import threading

# Written for these checks in the service's reply shape.
REPORT = {
    "grammar": [
        {"offset": 4, "length": 5, "message": "Did you mean \"their\"?", "replacements": ["their", "there"],
         "ruleId": "THEIR_THERE"},
        {"offset": 60, "length": 3, "message": "Possible missing comma.", "replacements": ["and,"]},
        {"offset": 120, "length": 7, "message": "This sentence is in the passive voice.", "replacements": []},
    ],
    "overused": [
        {"offset": 30, "length": 4, "text": "very", "suggestion": "Cut it, or choose a stronger word"},
        {"offset": 90, "length": 4, "text": "just", "suggestion": "Often filler"},
    ],
    "cliches": [
        {"offset": 150, "length": 22, "text": "a dark and stormy night", "suggestion": "Say what the night was like"},
    ],
    "sticky": [
        {"offset": 200, "length": 48, "text": "It was the kind of thing that it was in the end.",
         "suggestion": "Fewer glue words"},
    ],
    "dialogue_tags": [
        {"offset": 260, "length": 9, "text": "exclaimed", "suggestion": "said"},
    ],
    "pacing": {"segments": [
        {"startOffset": 0, "endOffset": 200, "pace": "slow"},
        {"startOffset": 200, "endOffset": 700, "pace": "medium"},
        {"startOffset": 700, "endOffset": 900, "pace": "fast"},
        {"startOffset": 900, "endOffset": 1200, "pace": "medium"},
    ]},
    "readability": {"flesch_kincaid": 7.46, "gunning_fog": 9.25, "coleman_liau": 8.1,
                    "avg_sentence_length": 14, "avg_word_length": 5},
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        matched = self.headers.get("licenseCode", "") == self.server.key
        try:
            text = json.loads(raw.decode("utf-8")).get("text", "")
        except ValueError:
            text = ""
        with open(self.server.folder + "/requests", "a") as log:
            log.write("%s %s %d\n" % (self.path, "key" if matched else "nokey", len(text)))
        if self.path != "/api/async/text":
            self.answer(404, b"{}")
        elif not matched:
            self.answer(401, b'{"error":"unauthorised"}')
        else:
            self.answer(200, json.dumps(REPORT).encode("utf-8"))

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    folder = sys.argv[1]
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 900
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.folder = folder
    server.key = sys.argv[2]
    threading.Timer(limit, server.shutdown).start()
    with open(folder + "/port.tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(folder + "/port.tmp", folder + "/port")
    server.serve_forever()


if __name__ == "__main__":
    main()
