#!/usr/bin/env python3
"""Draws the order of the libraries from the build's own dependency graph.

    tools/feature_graph.py [--build build] [--out docs/feature-order.svg]

Runs `cmake --graphviz` over a configured build folder, keeps the tellwick_*
libraries, and fails when they form a cycle or when a feature's model library
depends on a screen library (_ui). The picture is the transitive reduction
(graphviz's tred), so an arrow is drawn only where no longer path says the
same, laid out by dot.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Build helpers that are targets but not parts of the application.
IGNORED = re.compile(r"^tellwick_(pch_\w+|test_support|qt_test|seed|module_world|sync_peer|schema_dump"
                     r"|fuzz_file_runner|\w+_resources_\d+)$")
LAYER = re.compile(r"^tellwick_(\w+?)_(domain|data|bloc)$")
FEATURES = os.path.join(ROOT, "src", "features")
# tellwick_feature makes a library of each layer; tellwick_ttrpg_data is a library of its own.
FEATURES_WITH_LAYERS = set(os.listdir(FEATURES)) - {"ttrpg"} if os.path.isdir(FEATURES) else set()


def read_graph(build):
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "targets.dot")
        subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True,
                       stdout=subprocess.DEVNULL)
        text = open(dot, encoding="utf-8").read()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    # A feature's layer libraries (cmake/tellwick.cmake) are drawn as the feature;
    # a label names a library's aliases on lines of their own.
    for node, name in names.items():
        name = names[node] = name.split("\\n")[0]
        m = LAYER.match(name)
        if m and m.group(1) in FEATURES_WITH_LAYERS:
            names[node] = "tellwick_" + m.group(1)
    nodes = {n for n in names.values() if n.startswith("tellwick_") and not IGNORED.match(n)
             and n != "tellwick"}
    edges = set()
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        if names.get(a) in nodes and names.get(b) in nodes and names[a] != names[b]:
            edges.add((names[a], names[b]))
    return nodes, edges


def find_cycle(nodes, edges):
    out = {n: sorted(b for a, b in edges if a == n) for n in nodes}
    state, path = {}, []

    def visit(n):
        state[n] = 1
        path.append(n)
        for m in out[n]:
            if state.get(m) == 1:
                return path[path.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        state[n] = 2
        path.pop()
        return None

    for n in sorted(nodes):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def reachable(start, edges):
    seen, todo = set(), [start]
    while todo:
        n = todo.pop()
        for a, b in edges:
            if a == n and b not in seen:
                seen.add(b)
                todo.append(b)
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "feature-order.svg"))
    args = parser.parse_args()
    for tool in ("cmake", "tred", "dot"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install graphviz and cmake (./dev setup does)")
    if not os.path.exists(os.path.join(args.build, "CMakeCache.txt")):
        sys.exit(f"{args.build} is not a configured build folder (run ./dev build first)")

    nodes, edges = read_graph(args.build)
    cycle = find_cycle(nodes, edges)
    if cycle:
        sys.exit("the libraries form a cycle: " + " -> ".join(cycle))
    features = set(os.listdir(os.path.join(ROOT, "src", "features")))
    wrong = []
    for f in sorted(features):
        model = f"tellwick_{f}"
        if model in nodes:
            wrong += [f"{model} -> {t}" for t in sorted(reachable(model, edges))
                      if t.endswith("_ui") and t[len("tellwick_"):-3] in features]
    if wrong:
        sys.exit("a feature's model depends on screens: " + ", ".join(wrong))

    def label(n):
        return n[len("tellwick_"):]

    lines = ["digraph features {", "  rankdir=BT;", "  node [fontname=\"Helvetica\", fontsize=10, shape=box];"]
    for n in sorted(nodes):
        name = label(n)
        base = name[:-3] if name.endswith("_ui") else name
        if base in features:
            style = "style=filled, fillcolor=\"#dbe8f5\"" if name.endswith("_ui") else "style=filled, fillcolor=\"#f5ecd8\""
        else:
            style = "style=rounded"
        lines.append(f'  "{name}" [{style}];')
    for a, b in sorted(edges):
        lines.append(f'  "{label(a)}" -> "{label(b)}";')
    lines.append("}")
    graph = "\n".join(lines) + "\n"
    reduced = subprocess.run(["tred"], input=graph, capture_output=True, text=True, check=True).stdout
    svg = subprocess.run(["dot", "-Tsvg"], input=reduced, capture_output=True, text=True, check=True).stdout
    # The picture should not change with the machine that drew it.
    svg = re.sub(r"<!-- Generated by graphviz[^>]*-->\n", "", svg)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(svg)
    print(f"{len(nodes)} libraries, {len(edges)} dependencies, no cycle: {os.path.relpath(args.out, ROOT)}")


if __name__ == "__main__":
    main()
