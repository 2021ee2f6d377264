#!/usr/bin/env python3
"""Refuses an include that crosses a feature's layers the wrong way.

Inside src/features/<feature>/ the layers run domain -> data -> bloc ->
presentation: a file includes only its own layer and those before it, of
its own feature or another. Domain code is Qt Core only, so it includes
neither the SQL layer nor the database. Every library shares the src/
include root, so without this the compiler would accept any of them.

Usage: check_layers.py SRC_DIR EXCEPTIONS [STAMP]. Prints each refused
include as file:line: rule and exits 1 if there is one; writes STAMP when
clean. EXCEPTIONS lists the crossings still to mend, one "file include" a
line: each is let through until it is mended, and a line that no longer
matches an include fails the check, so the list only shrinks.
"""
import os
import re
import sys

RANK = {"domain": 0, "data": 1, "bloc": 2, "presentation": 3}
# Folders beside the four layers, and the layer they count as.
OTHER = {("plotting", "utils"): "domain",
         ("writing_aids", "grammar"): "data",
         ("writing_aids", "style_analysis"): "domain"}
# What domain code may not include beyond the features' upper layers.
DOMAIN_REFUSED = ("platform/sql/", "core/database/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(parts):
    """parts: a path below src/, split. The (feature, layer) it belongs to."""
    if len(parts) < 3 or parts[0] != "features":
        return None
    feature, folder = parts[1], parts[2]
    if folder in RANK:
        return feature, folder
    return feature, OTHER.get((feature, folder))


def check(src):
    faults = []
    for root, _, files in os.walk(os.path.join(src, "features")):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).split(os.sep)
            own = layer_of(rel)
            if own is None or own[1] is None:
                continue
            feature, layer = own
            shown = "src/" + "/".join(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if layer == "domain" and target.startswith(DOMAIN_REFUSED):
                        faults.append((shown, target, f"{shown}:{number}: a domain file may not include "
                                      f"the SQL layer or the database ({target})"))
                        continue
                    theirs = layer_of(target.split("/"))
                    if theirs is None or theirs[1] is None:
                        continue
                    if RANK[theirs[1]] > RANK[layer]:
                        whose = "its own feature's" if theirs[0] == feature else f"the {theirs[0]} feature's"
                        faults.append((shown, target, f"{shown}:{number}: a {layer} file may not include "
                                      f"{whose} {theirs[1]} layer ({target})"))
    return faults


def read_exceptions(path):
    allowed = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                file, include = line.split()
                allowed.add((file, include))
    return allowed


def main():
    src, exceptions = sys.argv[1], sys.argv[2]
    allowed = read_exceptions(exceptions)
    found = check(src)
    faults = [message for file, include, message in found if (file, include) not in allowed]
    seen = {(file, include) for file, include, _ in found}
    faults += [f"{exceptions}: \"{file} {include}\" is mended: take it off the list"
               for file, include in sorted(allowed - seen)]
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("layer check failed: a feature's layers run domain -> data -> bloc -> presentation, "
              "and domain code includes neither the SQL layer nor the database", file=sys.stderr)
        return 1
    if len(sys.argv) > 3:
        with open(sys.argv[3], "w") as f:
            f.write("layers hold\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
