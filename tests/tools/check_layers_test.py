#!/usr/bin/env python3
"""The layer check over small source trees: what it refuses, what it lets
through, the seams and exceptions lists, the links it writes, and the
one-way rules over the libraries' graph.

Usage: check_layers_test.py CHECK_LAYERS_PY QT_INCLUDE_ROOT
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None
QT_ROOT = None

# (file below src/, its include line, the refusal expected or None)
CASES = [
    # Layer order inside and across features.
    ("features/a/domain/x.h", '#include "features/a/data/r.h"', "a domain file may not include its own feature's data layer"),
    ("features/a/data/x.h", '#include "features/a/bloc/s.h"', "a data file may not include its own feature's bloc layer"),
    ("features/a/bloc/x.h", '#include "features/b/presentation/w.h"', "a bloc file may not include the b feature's presentation layer"),
    ("features/a/presentation/x.h", '#include "features/a/bloc/s.h"', None),
    ("features/a/data/x.cpp", '#include "features/a/domain/e.h"', None),
    # Domain code is Qt Core only.
    ("features/a/domain/x.cpp", '#include "core/database/app_database.h"', "a domain file may not include the SQL layer or the database"),
    ("features/a/domain/x.cpp", '#include "platform/sql/sql_database.h"', "a domain file may not include the SQL layer or the database"),
    ("features/a/domain/x.h", '#include <QColor>', "a domain file may use only Qt Core, not QtGui"),
    ("features/a/domain/x.h", '#include <QtGui/QImage>', "a domain file may use only Qt Core, not QtGui"),
    ("features/a/domain/x.h", '#include <QString>', None),
    ("features/a/domain/x.h", '#include <QtConcurrent>', None),
    ("features/a/domain/x.h", '#include "platform/pdf/pdf_document.h"', "a domain file may include only the Qt Core libraries below the features"),
    ("features/a/domain/x.h", '#include "platform/json/json.h"', None),
    ("features/a/domain/x.h", '#include "brava_editor/core/node.h"', None),
    ("features/a/data/x.h", '#include <QColor>', None),
    ("features/a/data/x.cpp", '#include "core/database/app_database.h"', None),
    ("features/a/domain/x.h", '#include "x_parts.h"', None),
    # Other features through their domain or a seam only.
    ("features/a/data/x.cpp", '#include "features/b/domain/e.h"', None),
    ("features/a/data/x.cpp", '#include "features/b/data/b_repository.h"', None),
    ("features/a/data/x.cpp", '#include "features/b/data/b_repository_impl.h"',
     "a data file reaches the b feature only through its domain or a seam it publishes, not its data layer"),
    ("features/a/bloc/x.cpp", '#include "features/b/bloc/b_state.h"',
     "a bloc file reaches the b feature only through its domain or a seam it publishes, not its bloc layer"),
    ("features/a/presentation/x.cpp", '#include "features/b/data/b_repository_impl.h"', None),
    # Folders beside the four layers count as the layer they are given.
    ("features/plotting/utils/x.h", '#include "features/plotting/data/r.h"', "a domain file may not include its own feature's data layer"),
]

SEAMS = "features/b/data/b_repository.h  # the b rows\n"


def make_tree(root, files, seams=SEAMS, exceptions=""):
    src = os.path.join(root, "src")
    for path, text in files.items():
        full = os.path.join(src, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    for path in ("features/b/data/b_repository.h", "features/b/data/b_repository_impl.h"):
        full = os.path.join(src, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if not os.path.exists(full):
            open(full, "w").close()
    with open(os.path.join(root, "seams.txt"), "w", encoding="utf-8") as f:
        f.write(seams)
    with open(os.path.join(root, "exceptions.txt"), "w", encoding="utf-8") as f:
        f.write(exceptions)
    return src


def run(root, src, stamp=True, graph=None):
    args = [sys.executable, CHECK, src, os.path.join(root, "exceptions.txt"), os.path.join(root, "seams.txt"), QT_ROOT]
    if stamp:
        args.append(os.path.join(root, "stamp"))
    if graph is not None:
        with open(os.path.join(root, "graph.txt"), "w", encoding="utf-8") as f:
            f.write(graph)
        args += ["--graph", os.path.join(root, "graph.txt")]
    return subprocess.run(args, capture_output=True, text=True)


# The libraries of the one-way cases: b's model is built over a's, while a's
# screens link b's; c and d link each other. Folders as the build writes them,
# some absolute.
GRAPH = """tellwick_platform platform/result
tellwick_theme core/theme tellwick_platform
tellwick_core_widgets core/widgets tellwick_platform
tellwick_a /somewhere/src/features/a/domain,features/a/data tellwick_platform
tellwick_b features/b/domain tellwick_a
tellwick_b_ui features/b/presentation tellwick_b,tellwick_core_widgets
tellwick_a_ui features/a/presentation tellwick_a,tellwick_b_ui
tellwick_c features/c/domain tellwick_d
tellwick_d features/d/domain tellwick_c
"""

# (file below src/, what it includes, the refusal expected or None)
ONE_WAY_CASES = [
    ("core/widgets/x.h", "features/a/domain/e.h", "core code may not include features code"),
    ("platform/result/x.h", "core/widgets/w.h", "platform code may not include core code"),
    ("features/a/domain/x.h", "platform/result/r.h", None),
    ("features/b/domain/x.h", "features/a/domain/e.h", None),
    ("features/a/data/x.cpp", "features/b/domain/e.h", "tellwick_a does not link tellwick_b, whose header this is"),
    ("features/b/presentation/x.cpp", "features/a/presentation/w.h",
     "tellwick_b_ui does not link tellwick_a_ui, whose header this is"),
    # Linked, and still refused: b's model is built over a's.
    ("features/a/presentation/x.cpp", "features/b/presentation/w.h",
     "the a feature may not include the presentation of the b feature, which is built over it"),
    ("features/b/presentation/x.cpp", "core/widgets/w.h", None),
    # A header-only library needs no link.
    ("features/a/domain/x.h", "core/theme/app_theme_mode.h", None),
]


class CheckLayersTest(unittest.TestCase):
    def test_refusals_name_file_line_and_rule(self):
        for path, include, refusal in CASES:
            with self.subTest(path=path, include=include), tempfile.TemporaryDirectory() as root:
                src = make_tree(root, {path: "#pragma once\n" + include + "\n"})
                result = run(root, src)
                if refusal is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(os.path.exists(os.path.join(root, "stamp")))
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(f"src/{path}:2: {refusal}", result.stderr)
                    self.assertFalse(os.path.exists(os.path.join(root, "stamp")))

    def test_a_library_header_passes_only_when_qt_core_all_the_way_down(self):
        library = {
            "platform/pdf/core_only.h": '#include <QString>\n#include "platform/pdf/inner.h"\n',
            "platform/pdf/inner.h": '#include <QSizeF>\n#include <vector>\n#include "platform/result/result.h"\n',
            "platform/pdf/gui.h": '#include <QString>\n#include "platform/pdf/inner_gui.h"\n',
            "platform/pdf/inner_gui.h": '#include <QColor>\n',
            "platform/pdf/on_sql.h": '#include "platform/sql/sql_database.h"\n',
            "core/database/tables/plain.h": '#include <QString>\n',
        }
        # Two headers in a circle, only where the case reads them (a circle fails the check itself).
        circle = {
            "platform/pdf/circle_a.h": '#include "platform/pdf/circle_b.h"\n',
            "platform/pdf/circle_b.h": '#include "platform/pdf/circle_a.h"\n#include <QImage>\n',
        }
        refusal = "a domain file may include only the Qt Core libraries below the features"
        for include, expected in [("platform/pdf/core_only.h", None), ("platform/pdf/gui.h", refusal),
                                  ("platform/pdf/on_sql.h", refusal), ("platform/pdf/circle_a.h", refusal),
                                  ("platform/pdf/missing.h", refusal),
                                  ("core/database/tables/plain.h",
                                   "a domain file may not include the SQL layer or the database")]:
            with self.subTest(include=include), tempfile.TemporaryDirectory() as root:
                path = "features/a/domain/x.h"
                files = dict(library, **(circle if include.startswith("platform/pdf/circle") else {}))
                src = make_tree(root, dict(files, **{path: f'#pragma once\n#include "{include}"\n'}))
                result = run(root, src)
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(f"src/{path}:2: {expected}", result.stderr)

    def test_a_listed_crossing_passes_and_a_mended_one_fails(self):
        with tempfile.TemporaryDirectory() as root:
            path = "features/a/domain/x.cpp"
            listed = f"# still to mend\nsrc/{path} core/database/app_database.h\n"
            src = make_tree(root, {path: '#include "core/database/app_database.h"\n'}, exceptions=listed)
            self.assertEqual(run(root, src).returncode, 0)
            with open(os.path.join(src, path), "w") as f:
                f.write('#include "features/a/domain/e.h"\n')
            result = run(root, src)
            self.assertEqual(result.returncode, 1)
            self.assertIn(f'"src/{path} core/database/app_database.h" is mended: take it off the list', result.stderr)

    def test_includes_run_down_the_layers_and_the_links(self):
        for path, include, refusal in ONE_WAY_CASES:
            with self.subTest(path=path, include=include), tempfile.TemporaryDirectory() as root:
                src = make_tree(root, {path: f'#pragma once\n#include "{include}"\n', include: "#pragma once\n"})
                result = run(root, src, graph=GRAPH)
                if refusal is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(f"src/{path}:2: {refusal}", result.stderr)
                    self.assertFalse(os.path.exists(os.path.join(root, "stamp")))

    def test_a_circle_of_includes_fails(self):
        cases = [
            # Files, with or without the libraries' graph.
            ({"features/a/domain/x.h": '#include "features/a/domain/y.h"\n',
              "features/a/domain/y.h": '#include "features/a/domain/z.h"\n',
              "features/a/domain/z.h": '#include "features/a/domain/x.h"\n'}, None,
             "src/features/a/domain/x.h: the includes run in a circle through features/a/domain/x.h, "
             "features/a/domain/y.h, features/a/domain/z.h"),
            ({"core/widgets/x.cpp": '#include "core/widgets/x.h"\n',
              "core/widgets/x.h": '#include "core/widgets/x.cpp"\n'}, GRAPH,
             "the includes run in a circle through core/widgets/x.cpp, core/widgets/x.h"),
            # Libraries that include each other, file by file in one direction.
            ({"features/c/domain/x.h": '#include "features/d/domain/y.h"\n',
              "features/d/domain/y.h": "#pragma once\n",
              "features/d/domain/z.h": '#include "features/c/domain/w.h"\n',
              "features/c/domain/w.h": "#pragma once\n"}, GRAPH,
             "the libraries include each other in a circle: tellwick_c, tellwick_d"),
        ]
        for files, graph, refusal in cases:
            with self.subTest(refusal=refusal), tempfile.TemporaryDirectory() as root:
                result = run(root, make_tree(root, files), graph=graph)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(refusal, result.stderr)

    def test_a_listed_upward_include_passes_until_mended(self):
        with tempfile.TemporaryDirectory() as root:
            path = "features/a/presentation/x.cpp"
            listed = f"src/{path} features/b/presentation/w.h\n"
            src = make_tree(root, {path: '#include "features/b/presentation/w.h"\n',
                                   "features/b/presentation/w.h": "#pragma once\n",
                                   "core/widgets/w.h": "#pragma once\n"}, exceptions=listed)
            self.assertEqual(run(root, src, graph=GRAPH).returncode, 0)
            with open(os.path.join(src, path), "w") as f:
                f.write('#include "core/widgets/w.h"\n')
            result = run(root, src, graph=GRAPH)
            self.assertEqual(result.returncode, 1)
            self.assertIn(f'"src/{path} features/b/presentation/w.h" is mended: take it off the list', result.stderr)

    def test_a_seam_that_is_gone_fails(self):
        with tempfile.TemporaryDirectory() as root:
            src = make_tree(root, {"features/a/domain/x.h": "\n"}, seams=SEAMS + "features/b/data/gone.h\n")
            result = run(root, src)
            self.assertEqual(result.returncode, 1)
            self.assertIn('"features/b/data/gone.h" is no header', result.stderr)

    def test_links_follow_the_listed_crossings(self):
        with tempfile.TemporaryDirectory() as root:
            listed = "\n".join([
                "src/features/a/domain/x.cpp core/database/app_database.h",
                "src/features/a/domain/x.h <QColor>",
                "src/features/a/domain/y.cpp features/a/data/r.h",
                "src/features/a/domain/y.cpp features/c/bloc/s.h",
                "src/features/a/data/z.cpp features/a/bloc/s.h",
                "src/features/a/data/z.cpp features/c/bloc/s.h",
                "src/features/d/domain/t.h core/theme/app_theme_mode.h",
            ]) + "\n"
            src = make_tree(root, {}, exceptions=listed)
            out = os.path.join(root, "links.cmake")
            result = subprocess.run([sys.executable, CHECK, "--links", src, os.path.join(root, "exceptions.txt"),
                                     QT_ROOT, out], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            text = open(out).read()
            self.assertIn("set(TELLWICK_CROSSINGS_a_domain tellwick_database Qt6::Gui tellwick_a_data tellwick_c)\n", text)
            # Another feature's layers come with the data library's DEPS already.
            self.assertIn("set(TELLWICK_CROSSINGS_a_data tellwick_a_bloc)\n", text)
            # A header-only crossing links nothing.
            self.assertIn("set(TELLWICK_CROSSINGS_d_domain )\n", text)
            self.assertIn("set(TELLWICK_LAYER_OF_plotting/utils domain)\n", text)

    def test_a_domain_links_the_library_of_a_core_only_header(self):
        with tempfile.TemporaryDirectory() as root:
            src = make_tree(root, {"platform/pdf/pdf_error.h": "#include <QString>\n",
                                   "features/e/domain/x.cpp": '#include "platform/pdf/pdf_error.h"\n'})
            out = os.path.join(root, "links.cmake")
            result = subprocess.run([sys.executable, CHECK, "--links", src, os.path.join(root, "exceptions.txt"),
                                     QT_ROOT, out], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("set(TELLWICK_CROSSINGS_e_domain tellwick_pdf)\n", open(out).read())

    def test_an_unknown_library_stops_the_links(self):
        with tempfile.TemporaryDirectory() as root:
            src = make_tree(root, {}, exceptions="src/features/a/domain/x.cpp core/unknown/thing.h\n")
            result = subprocess.run([sys.executable, CHECK, "--links", src, os.path.join(root, "exceptions.txt"),
                                     QT_ROOT, os.path.join(root, "links.cmake")], capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("no library is known for core/unknown/thing.h", result.stderr)


if __name__ == "__main__":
    CHECK, QT_ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
