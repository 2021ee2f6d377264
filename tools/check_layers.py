#!/usr/bin/env python3
"""Refuses an include that crosses a feature's layers the wrong way.

Inside src/features/<feature>/ the layers run domain -> data -> bloc ->
presentation, and each is a library of its own (cmake/tellwick.cmake):

  1. A file includes only its own layer and those before it, of its own
     feature or another.
  2. Domain code is Qt Core only: besides the domain layers it includes Qt
     Core (and Qt Concurrent) and the Core-only libraries below the features
     (DOMAIN_LIBRARIES), so neither the SQL layer nor the database, Qt Gui or
     a library that needs it.
     A domain may include a header of another library below the features
     whose includes, all the way down, are Qt Core only (CoreOnly).
  3. A feature's domain, data and bloc code reach another feature only
     through its domain or a seam it publishes: a data or bloc header of
     another feature is refused unless SEAMS lists it.

Across the whole of src/ the includes run one way (with --graph):

  4. The layers run platform -> brava_editor -> core -> features -> app: a
     file includes nothing of a layer after its own.
  5. A file includes a header of another library only when its own library
     links that one (GRAPH, written by src/CMakeLists.txt, names each
     library's folders and what it links), so a header-only use cannot
     hide a dependency the build does not know.
  6. A feature never includes the presentation of a feature built over it
     (one whose model libraries link its own): screens are composed upward,
     by the feature above or by the composition root.
  7. No include circle: neither among files nor among libraries.

Every library shares the src/ include root, so without this the compiler
would accept most of these.

Usage:
  check_layers.py SRC_DIR EXCEPTIONS SEAMS QT_INCLUDE_ROOT [STAMP] [--graph GRAPH]
    Prints each refused include as file:line: rule and exits 1 if there is
    one; writes STAMP when clean. Rules 5 and 6 need GRAPH.
  check_layers.py --links SRC_DIR EXCEPTIONS QT_INCLUDE_ROOT OUT
    Writes a CMake file naming the layer of each folder beside the four, and
    per feature what its domain and data libraries link for the crossings
    still listed (a listed crossing still has to link).

EXCEPTIONS lists the crossings still to mend, one "file include" a line:
each is let through until it is mended, and a line that no longer matches
an include fails the check, so the list only shrinks. SEAMS lists the
headers a feature publishes to the others' model code, one a line.
"""
import os
import re
import sys

RANK = {"domain": 0, "data": 1, "bloc": 2, "presentation": 3}
# Folders beside the four layers, and the layer they count as.
OTHER = {("plotting", "utils"): "domain"}
# The libraries below the features that domain code may use: Qt Core and
# plain C++ only (tellwick_platform's folders, the editor's document model,
# ZIP archives, saving a finished file).
DOMAIN_LIBRARIES = tuple(f"platform/{d}/" for d in (
    "result", "stream", "state", "di", "log", "time", "json", "paths", "prefs", "secure", "text",
    "process", "xml", "zip")) + ("brava_editor/core/", "core/export/")
# What a domain library links for a listed crossing into a library below the features.
LIBRARY_TARGETS = {"platform/sql/": "tellwick_sql", "core/database/": "tellwick_database",
                   "platform/pdf/": "tellwick_pdf", "platform/fonts/": "tellwick_fonts",
                   "platform/net/": "tellwick_net", "platform/image/": "tellwick_image",
                   "core/typesetting/": "tellwick_typesetting", "core/theme/": "tellwick_theme",
                   "core/errors/": "tellwick_core_data", "core/sync/": "tellwick_core_data",
                   "core/security/": "tellwick_core_data", "core/backend/": "tellwick_backend",
                   "brava_editor/default_editor/": "tellwick_editor_default",
                   # Header only: nothing to link.
                   "core/theme/app_theme_mode.h": ""}
# The Qt modules domain code may use.
CORE_MODULES = ("QtCore", "QtConcurrent")
INCLUDE = re.compile(r'^\s*#\s*include\s*("([^"]+)"|<(Q[A-Za-z0-9_]*(?:/[A-Za-z0-9_.]+)?)>)')


def layer_of(parts):
    """parts: a path below src/, split. The (feature, layer) it belongs to."""
    if len(parts) < 3 or parts[0] != "features":
        return None
    feature, folder = parts[1], parts[2]
    if folder in RANK:
        return feature, folder
    return feature, OTHER.get((feature, folder))


class QtModules:
    """Finds the Qt module a <QName> or <QtModule/QName> include comes from."""

    def __init__(self, root):
        self.root = root
        self.modules = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))) \
            if root and os.path.isdir(root) else []
        self.cache = {}

    def module(self, name):
        if "/" in name:
            return name.split("/")[0]
        if name not in self.cache:
            found = None
            for module in CORE_MODULES + tuple(self.modules):
                if os.path.isfile(os.path.join(self.root, module, name)):
                    found = module
                    break
            self.cache[name] = found
        return self.cache[name]


class CoreOnly:
    """Whether a header below src/, outside the features, is Qt Core only all the
    way down: every Qt include from Qt Core, every other include of ours a
    DOMAIN_LIBRARIES header or Core only itself, never the SQL layer or the
    database. A header not found is not."""

    def __init__(self, src, qt):
        self.src = src
        self.qt = qt
        self.cache = {}

    def __call__(self, target):
        if target.startswith(DOMAIN_LIBRARIES):
            return True
        if target.startswith(("platform/sql/", "core/database/", "features/")):
            return False
        if target not in self.cache:
            self.cache[target] = False  # an include circle proves nothing
            self.cache[target] = self._reads(target)
        return self.cache[target]

    def _reads(self, target):
        path = os.path.join(self.src, target)
        if not os.path.isfile(path):
            return False
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                if m.group(3):
                    module = self.qt.module(m.group(3))
                    if module and module not in CORE_MODULES:
                        return False
                elif "/" in m.group(2) and not self(m.group(2)):
                    return False
        return True


def check(src, qt, seams):
    core_only = CoreOnly(src, qt)
    faults = []
    for root, dirs, files in os.walk(os.path.join(src, "features")):
        dirs.sort()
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
                    where = f"{shown}:{number}"
                    if m.group(3):
                        target = f"<{m.group(3)}>"
                        module = qt.module(m.group(3))
                        if layer == "domain" and module and module not in CORE_MODULES:
                            faults.append((shown, target, f"{where}: a domain file may use only Qt Core, "
                                          f"not {module} ({target})"))
                        continue
                    target = m.group(2)
                    theirs = layer_of(target.split("/"))
                    if theirs is None or theirs[1] is None:
                        if layer == "domain" and "/" in target and not target.startswith("features/"):
                            if target.startswith(("platform/sql/", "core/database/")):
                                faults.append((shown, target, f"{where}: a domain file may not include "
                                              f"the SQL layer or the database ({target})"))
                            elif not core_only(target):
                                faults.append((shown, target, f"{where}: a domain file may include only "
                                              f"the Qt Core libraries below the features ({target})"))
                        continue
                    if RANK[theirs[1]] > RANK[layer]:
                        whose = "its own feature's" if theirs[0] == feature else f"the {theirs[0]} feature's"
                        faults.append((shown, target, f"{where}: a {layer} file may not include "
                                      f"{whose} {theirs[1]} layer ({target})"))
                    elif (theirs[0] != feature and theirs[1] != "domain" and layer != "presentation"
                          and target not in seams):
                        faults.append((shown, target, f"{where}: a {layer} file reaches the {theirs[0]} "
                                      f"feature only through its domain or a seam it publishes, not its "
                                      f"{theirs[1]} layer ({target})"))
    return faults


# The layers of src/, lowest first.
TIERS = {"platform": 0, "brava_editor": 1, "core": 2, "features": 3, "app": 4}


def our_includes(src):
    """Every .h and .cpp below src/ with the headers of ours it includes, as
    {file: [(line number, include)]}; an include of no file below src/ is left out."""
    found = {}
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = "/".join(os.path.relpath(os.path.join(root, name), src).split(os.sep))
            lines = []
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(2) and os.path.isfile(os.path.join(src, m.group(2))):
                        lines.append((number, m.group(2)))
            found[rel] = lines
    return found


def read_graph(path):
    """GRAPH: one "library folder,folder link,link" a line. The folders below
    src/ by library, and what each library links."""
    folders, links = [], {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2:
                continue
            name = parts[0]
            for folder in parts[1].split(","):
                folder = folder.split("/src/", 1)[1] if os.path.isabs(folder) else folder
                folders.append((folder.rstrip("/") + "/", name))
            links[name] = set(parts[2].split(",")) if len(parts) > 2 else set()
    folders.sort(key=lambda entry: -len(entry[0]))
    return folders, links


def circles(graph):
    """The circles of a {node: [node]} graph: each strongly connected set of
    more than one node, its members sorted."""
    index, low, stack, on, found = {}, {}, [], set(), []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on.add(start)
        while work:
            node, edges = work[-1]
            step = next(edges, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = len(index)
                    stack.append(step)
                    on.add(step)
                    work.append((step, iter(sorted(graph.get(step, ())))))
                elif step in on:
                    low[node] = min(low[node], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return sorted(found)


def one_way(src, graph_path):
    """Rules 4 to 7 as (file, include, message) faults."""
    files = our_includes(src)
    faults = []
    for file, lines in files.items():
        own = TIERS.get(file.split("/")[0])
        for number, target in lines:
            theirs = TIERS.get(target.split("/")[0])
            if own is not None and theirs is not None and theirs > own:
                faults.append((f"src/{file}", target, f"src/{file}:{number}: {file.split('/')[0]} code may not include "
                               f"{target.split('/')[0]} code: the layers run platform -> brava_editor -> core -> "
                               f"features -> app ({target})"))
    for members in circles({file: [t for _, t in lines] for file, lines in files.items()}):
        faults.append((f"src/{members[0]}", "<circle>", f"src/{members[0]}: the includes run in a circle through "
                       f"{', '.join(members)}"))
    if not graph_path:
        return faults
    folders, links = read_graph(graph_path)

    def library(file):
        return next((name for folder, name in folders if file.startswith(folder)), None)

    reach = {}

    def reached(name):
        if name not in reach:
            reach[name] = set()
            for link in links.get(name, ()):
                reach[name] |= {link} | reached(link)
        return reach[name]

    models = {}
    for folder, name in folders:
        parts = folder.split("/")
        if parts[0] == "features" and "presentation" not in parts:
            models.setdefault(parts[1], set()).add(name)

    def built_over(upper, lower):
        return any(theirs in reached(mine) for mine in models.get(upper, ()) for theirs in models.get(lower, ()))

    header_only = {prefix for prefix, target in LIBRARY_TARGETS.items() if target == ""}
    between = {}
    for file, lines in files.items():
        own = library(file)
        if own is None:
            continue
        for number, target in lines:
            theirs = library(target)
            if theirs is None or theirs == own:
                continue
            between.setdefault(own, set()).add(theirs)
            where = f"src/{file}:{number}"
            if theirs not in reached(own) and target not in header_only:
                faults.append((f"src/{file}", target, f"{where}: {own} does not link {theirs}, whose header "
                               f"this is ({target})"))
            parts, their_parts = file.split("/"), target.split("/")
            if (parts[0] == their_parts[0] == "features" and len(parts) > 2 and len(their_parts) > 2
                    and parts[1] != their_parts[1] and their_parts[2] == "presentation"
                    and built_over(their_parts[1], parts[1])):
                faults.append((f"src/{file}", target, f"{where}: the {parts[1]} feature may not include the "
                               f"presentation of the {their_parts[1]} feature, which is built over it ({target})"))
    for members in circles({name: sorted(targets) for name, targets in between.items()}):
        faults.append((members[0], "<circle>", f"the libraries include each other in a circle: {', '.join(members)}"))
    return faults


def read_list(path, fields):
    entries = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                entries.add(tuple(line.split()[:fields]) if fields > 1 else line.split()[0])
    return entries


def links(src, exceptions, qt, out):
    """What each feature's domain and data libraries link for their listed crossings."""
    needed = {}
    for file, include in sorted(exceptions):
        parts = file.split("/")[1:]
        own = layer_of(parts)
        if own is None or own[1] not in ("domain", "data"):
            continue
        feature, layer = own
        target = None
        if include.startswith("<"):
            module = qt.module(include[1:-1])
            if module and module not in CORE_MODULES:
                target = "Qt6::" + module[2:]
        else:
            theirs = layer_of(include.split("/"))
            if theirs and theirs[1] and theirs[0] != feature and layer == "data":
                # A data library links the feature's DEPS already.
                continue
            if theirs and theirs[1]:
                target = f"tellwick_{feature}_{theirs[1]}" if theirs[0] == feature else f"tellwick_{theirs[0]}"
            else:
                target = next((LIBRARY_TARGETS[prefix] for prefix in sorted(LIBRARY_TARGETS, key=len, reverse=True)
                               if include.startswith(prefix)), None)
        if target is None:
            print(f"{file}: no library is known for {include}", file=sys.stderr)
            return 1
        key = f"{feature}_{layer}"
        needed.setdefault(key, [])
        if target and target not in needed[key]:
            needed[key].append(target)
    # A domain links the library of each Core-only header it includes.
    core_only = CoreOnly(src, qt)
    for root, dirs, files in os.walk(os.path.join(src, "features")):
        dirs.sort()
        for name in sorted(files):
            own = layer_of(os.path.relpath(os.path.join(root, name), src).split(os.sep))
            if not name.endswith((".h", ".cpp")) or own is None or own[1] != "domain":
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    target = m.group(2) if m else None
                    if (not target or "/" not in target or target.startswith(("features/",) + DOMAIN_LIBRARIES)
                            or not core_only(target)):
                        continue
                    library = next((LIBRARY_TARGETS[prefix] for prefix in sorted(LIBRARY_TARGETS, key=len, reverse=True)
                                    if target.startswith(prefix)), None)
                    if library is None:
                        print(f"{name}: no library is known for {target}", file=sys.stderr)
                        return 1
                    needed.setdefault(f"{own[0]}_domain", [])
                    if library and library not in needed[f"{own[0]}_domain"]:
                        needed[f"{own[0]}_domain"].append(library)
    text = "# Written by tools/check_layers.py --links from tools/layer_exceptions.txt.\n"
    for (feature, folder), layer in sorted(OTHER.items()):
        text += f"set(TELLWICK_LAYER_OF_{feature}/{folder} {layer})\n"
    for key in sorted(needed):
        text += f"set(TELLWICK_CROSSINGS_{key} {' '.join(needed[key])})\n"
    old = open(out, encoding="utf-8").read() if os.path.exists(out) else None
    if old != text:
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


def main():
    if sys.argv[1] == "--links":
        src, exceptions, qt_root, out = sys.argv[2:6]
        return links(src, read_list(exceptions, 2), QtModules(qt_root), out)
    args = sys.argv[1:]
    graph = None
    if "--graph" in args:
        at = args.index("--graph")
        graph = args[at + 1]
        del args[at:at + 2]
    src, exceptions, seams_file, qt_root = args[0:4]
    allowed = read_list(exceptions, 2)
    seams = read_list(seams_file, 1)
    faults = [f"{seams_file}: \"{seam}\" is no header" for seam in sorted(seams)
              if not os.path.isfile(os.path.join(src, seam))]
    found = check(src, QtModules(qt_root), seams) + one_way(src, graph)
    faults += [message for file, include, message in found if (file, include) not in allowed]
    seen = {(file, include) for file, include, _ in found}
    faults += [f"{exceptions}: \"{file} {include}\" is mended: take it off the list"
               for file, include in sorted(allowed - seen)]
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("layer check failed: a feature's layers run domain -> data -> bloc -> presentation, "
              "domain code uses only Qt Core, other features are reached through their domain "
              "or a seam, and every include runs one way, down the layers and the libraries' links "
              "(docs/ARCHITECTURE.md)", file=sys.stderr)
        return 1
    if len(args) > 4:
        with open(args[4], "w") as f:
            f.write("layers hold\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
