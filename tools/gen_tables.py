#!/usr/bin/env python3
"""Writes the typed table code of the local database from its descriptions.

Every table is described once in src/core/database/tables/<sqlName>_table.json;
registry.json beside them lists the SQL names in the order AppDatabase declares
its getters. For each table this writes <sqlName>_table.h/.cpp (companion, row
record, table class), and for all of them rows_json.cpp, all_tables.h and
app_database_tables.h/.cpp (the getters).

Usage: gen_tables.py --descriptions DIR --out DIR [--packs N]

The per-table sources are compiled through N pack files (table_pack_<n>.cpp)
that include them, so the build list stays fixed while tables come and go.

A description holds these keys (the optional ones marked):
  declaredName, sqlName, getter, rowClass, companion (a name or null), synced,
  aliasable, rowCopyWith, rowToCompanion, insertFactory, primaryKey (fields),
  columns, uniqueKeys (optional, lists of fields), customConstraints
  (optional, texts), notes (optional), rowWritten (optional: rows are written
  from the row record itself, for tables without a companion),
  requiredOnInsert (optional: the fields an insert reports as missing, when
  they are not simply the non-nullable columns without a default).
A column holds field, sql, kind (text, integer, boolean, real, datetime),
nullable, and optionally default ({"text": …}, {"int": …}, {"bool": …},
{"real": …} or {"currentTimestamp": true}), length ([min, max], texts only) and
nullReadsDefault (true: a NULL stored in the non-nullable column reads as its
constant default, for synced rows written without the column).

Only the standard library is used. Files are rewritten only when their text
changes, so an unchanged description does not rebuild anything.
"""

import argparse
import json
import math
import os
import re
import sys

KINDS = {
    "text": ("std::string", "ColumnKind::Text"),
    "integer": ("std::int64_t", "ColumnKind::Integer"),
    "boolean": ("bool", "ColumnKind::Boolean"),
    "real": ("double", "ColumnKind::Real"),
    "datetime": ("DateTime", "ColumnKind::DateTime"),
}

DEFAULT_KEYS = {"text": "text", "int": "integer", "bool": "boolean", "real": "real", "currentTimestamp": "datetime"}

TABLE_KEYS = {
    "declaredName": str, "sqlName": str, "getter": str, "rowClass": str, "companion": (str, type(None)),
    "synced": bool, "aliasable": bool, "rowCopyWith": bool, "rowToCompanion": bool, "insertFactory": bool,
    "primaryKey": list, "columns": list,
}
OPTIONAL_TABLE_KEYS = {
    "uniqueKeys": list, "customConstraints": list, "notes": str, "rowWritten": bool, "requiredOnInsert": list,
    "missingValuesRepaired": bool,
}
COLUMN_KEYS = {"field": str, "sql": str, "kind": str, "nullable": bool}
OPTIONAL_COLUMN_KEYS = {"default": dict, "length": list, "nullReadsDefault": bool}

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class
compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template
this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
while xor xor_eq
""".split())

# Members of the generated classes and their base; a field of the same name
# would hide them.
RESERVED_FIELDS = {
    "info", "attachedDatabase", "entityName", "aliasedName", "alias", "column", "columns", "columnBySqlName",
    "primaryKey", "uniqueKeys", "customConstraints", "createTableStatement", "createTable", "validateColumns",
    "invalidData", "insertColumns", "upsertColumns", "updateColumns", "updateColumnsByKey", "deleteWhere",
    "selectStatement", "fromClause", "selectRows", "watchRows", "hash", "map", "insert", "upsert", "update",
    "updateByKey", "select", "selectOne", "watch", "createAlias", "validateIntegrity", "tableInfo",
    "selectMapped", "watchMapped", "Row", "Companion", "Changes", "toJson", "toString", "toColumns",
    "fieldValues", "copyWith", "toCompanion", "rowid",
}

IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
SQL_NAME = re.compile(r"^[a-z_][a-z0-9_]*$")


class DescriptionError(Exception):
    pass


def check_keys(where, obj, required, optional):
    if not isinstance(obj, dict):
        raise DescriptionError(f"{where}: expected an object")
    for key in obj:
        if key not in required and key not in optional:
            raise DescriptionError(f"{where}: unknown key '{key}'")
    for key, types in required.items():
        if key not in obj:
            raise DescriptionError(f"{where}: missing key '{key}'")
    for key, types in {**required, **optional}.items():
        if key in obj:
            value = obj[key]
            allowed = types if isinstance(types, tuple) else (types,)
            # JSON true/false must not pass for a number and vice versa.
            ok = any((isinstance(value, t) and not (t is not bool and isinstance(value, bool))) for t in allowed)
            if not ok:
                names = " or ".join("null" if t is type(None) else t.__name__ for t in allowed)
                raise DescriptionError(f"{where}: '{key}' must be {names}, not {json.dumps(value)}")


def check_identifier(where, name, what):
    if not IDENTIFIER.match(name) or name in CPP_KEYWORDS:
        raise DescriptionError(f"{where}: {what} '{name}' is not a usable C++ name")


def sql_literal(kind, default):
    (key, value), = default.items()
    if key == "text":
        return "'" + value.replace("'", "''") + "'"
    if key == "int":
        return str(value)
    if key == "bool":
        return "1" if value else "0"
    if key == "real":
        text = repr(float(value))
        if "." not in text and "e" not in text:
            text += ".0"
        return text
    return "(CURRENT_TIMESTAMP)"


def validate_default(where, kind, default):
    if len(default) != 1:
        raise DescriptionError(f"{where}: 'default' must hold exactly one of {', '.join(DEFAULT_KEYS)}")
    (key, value), = default.items()
    if key not in DEFAULT_KEYS:
        raise DescriptionError(f"{where}: unknown default '{key}'")
    if DEFAULT_KEYS[key] != kind:
        raise DescriptionError(f"{where}: a column of kind {kind} cannot have a '{key}' default")
    if key == "text" and not isinstance(value, str):
        raise DescriptionError(f"{where}: a text default must be a string")
    if key == "int" and (isinstance(value, bool) or not isinstance(value, int)):
        raise DescriptionError(f"{where}: an int default must be an integer")
    if key == "bool" and not isinstance(value, bool):
        raise DescriptionError(f"{where}: a bool default must be true or false")
    if key == "real":
        if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
            raise DescriptionError(f"{where}: a real default must be a finite number")
    if key == "currentTimestamp" and value is not True:
        raise DescriptionError(f"{where}: 'currentTimestamp' must be true")


def load_description(path):
    where = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
    except json.JSONDecodeError as e:
        raise DescriptionError(f"{where}: not valid JSON: {e}")
    check_keys(where, d, TABLE_KEYS, OPTIONAL_TABLE_KEYS)

    if where != d["sqlName"] + "_table.json":
        raise DescriptionError(f"{where}: the file must be named {d['sqlName']}_table.json")
    if not SQL_NAME.match(d["sqlName"]):
        raise DescriptionError(f"{where}: sqlName '{d['sqlName']}' must be snake case")
    for key in ("declaredName", "getter", "rowClass"):
        check_identifier(where, d[key], key)
    if d["companion"] is not None:
        check_identifier(where, d["companion"], "companion")
    elif d["rowToCompanion"] or d["insertFactory"]:
        raise DescriptionError(f"{where}: rowToCompanion and insertFactory need a companion")
    if d.get("rowWritten") and d["companion"] is not None:
        raise DescriptionError(f"{where}: rowWritten is for tables without a companion")

    if not d["columns"]:
        raise DescriptionError(f"{where}: a table needs columns")
    fields, sqls = [], []
    for i, c in enumerate(d["columns"]):
        cw = f"{where}: columns[{i}]"
        check_keys(cw, c, COLUMN_KEYS, OPTIONAL_COLUMN_KEYS)
        cw = f"{where}: column '{c['field']}'"
        check_identifier(cw, c["field"], "field")
        if c["field"] in RESERVED_FIELDS:
            raise DescriptionError(f"{cw}: the field name would hide a member of the generated classes")
        if not SQL_NAME.match(c["sql"]):
            raise DescriptionError(f"{cw}: sql name '{c['sql']}' must be snake case")
        if c["kind"] not in KINDS:
            raise DescriptionError(f"{cw}: kind '{c['kind']}' is not one of {', '.join(KINDS)}")
        if "default" in c:
            validate_default(cw, c["kind"], c["default"])
        constant_default = "default" in c and "currentTimestamp" not in c["default"]
        if c.get("nullReadsDefault") and (c["nullable"] or not constant_default or c["kind"] not in ("text", "integer")):
            raise DescriptionError(
                f"{cw}: nullReadsDefault needs a non-nullable text or integer column with a constant default")
        if "length" in c:
            length = c["length"]
            if c["kind"] != "text":
                raise DescriptionError(f"{cw}: only text columns have a length check")
            if (len(length) != 2 or any(isinstance(x, bool) or not isinstance(x, int) for x in length)
                    or length[0] < 0 or length[0] > length[1]):
                raise DescriptionError(f"{cw}: 'length' must be [min, max] with 0 <= min <= max")
        fields.append(c["field"])
        sqls.append(c["sql"])
    for names, what in ((fields, "field"), (sqls, "sql name")):
        dupes = sorted({n for n in names if names.count(n) > 1})
        if dupes:
            raise DescriptionError(f"{where}: duplicate {what} {', '.join(dupes)}")

    def field_list(key_where, lst):
        if not isinstance(lst, list) or not lst or not all(isinstance(x, str) for x in lst):
            raise DescriptionError(f"{key_where}: expected a non-empty list of field names")
        for name in lst:
            if name not in fields:
                raise DescriptionError(f"{key_where}: no column with field '{name}'")
        if len(set(lst)) != len(lst):
            raise DescriptionError(f"{key_where}: a field is listed twice")
        return [fields.index(name) for name in lst]

    d["_pk"] = field_list(f"{where}: primaryKey", d["primaryKey"])
    d["_unique"] = [field_list(f"{where}: uniqueKeys[{i}]", k) for i, k in enumerate(d.get("uniqueKeys", []))]
    for i, text in enumerate(d.get("customConstraints", [])):
        if not isinstance(text, str) or not text.strip():
            raise DescriptionError(f"{where}: customConstraints[{i}] must be a non-empty text")

    natural = [c["field"] for c in d["columns"] if not c["nullable"] and "default" not in c]
    if "requiredOnInsert" in d:
        req = d["requiredOnInsert"]
        if not all(isinstance(x, str) for x in req):
            raise DescriptionError(f"{where}: requiredOnInsert must list field names")
        for name in req:
            if name not in natural:
                raise DescriptionError(
                    f"{where}: requiredOnInsert: '{name}' is not a non-nullable column without a default")
        d["_required"] = set(req)
    else:
        d["_required"] = set(natural)
    d["className"] = d["declaredName"] + "Table"
    return d


def load_all(descriptions_dir):
    registry_path = os.path.join(descriptions_dir, "registry.json")
    try:
        with open(registry_path, encoding="utf-8") as f:
            registry = json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        raise DescriptionError(f"registry.json: {e}")
    if not isinstance(registry, list) or not all(isinstance(x, str) for x in registry):
        raise DescriptionError("registry.json: expected a list of SQL table names")
    dupes = sorted({n for n in registry if registry.count(n) > 1})
    if dupes:
        raise DescriptionError(f"registry.json: listed twice: {', '.join(dupes)}")

    tables = {}
    for name in sorted(os.listdir(descriptions_dir)):
        if name.endswith("_table.json"):
            d = load_description(os.path.join(descriptions_dir, name))
            tables[d["sqlName"]] = d
    missing = [n for n in registry if n not in tables]
    if missing:
        raise DescriptionError(f"registry.json: no description for {', '.join(missing)}")
    unlisted = sorted(n for n in tables if n not in registry)
    if unlisted:
        raise DescriptionError(f"registry.json: does not list {', '.join(unlisted)}")
    ordered = [tables[n] for n in registry]
    for key in ("getter", "className", "rowClass"):
        seen = {}
        for d in ordered:
            if d[key] in seen:
                raise DescriptionError(f"{d['sqlName']}_table.json: {key} '{d[key]}' is also used by {seen[d[key]]}")
            seen[d[key]] = d["sqlName"]
    companions = {}
    for d in ordered:
        if d["companion"]:
            if d["companion"] in companions:
                raise DescriptionError(f"{d['sqlName']}_table.json: companion '{d['companion']}' is also used by "
                                       f"{companions[d['companion']]}")
            companions[d["companion"]] = d["sqlName"]
    return ordered


# --- code -------------------------------------------------------------------

def cstr(text):
    out = ['"']
    for ch in text.encode("utf-8"):
        c = chr(ch)
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif 0x20 <= ch < 0x7F:
            out.append(c)
        else:
            out.append("\\%03o" % ch)
    out.append('"')
    return "".join(out)


def cpp_type(c):
    return KINDS[c["kind"]][0]


def row_type(c):
    t = cpp_type(c)
    return f"std::optional<{t}>" if c["nullable"] else t


def default_init(c):
    d = c.get("default")
    if d is None:
        return "{}"
    (key, value), = d.items()
    kind = "ColumnDefault::Kind::CurrentTimestamp" if key == "currentTimestamp" else "ColumnDefault::Kind::Constant"
    text = value if key == "text" else ""
    integer = value if key == "int" else 0
    real = repr(float(value)) if key == "real" else "0.0"
    boolean = "true" if key == "bool" and value else "false"
    return (f"{{.kind = {kind}, .sqlLiteral = {cstr(sql_literal(c['kind'], d))}, .text = {cstr(text)}, "
            f".integer = {integer}, .real = {real}, .boolean = {boolean}}}")


def header_comment(d):
    return f"// Generated by tools/gen_tables.py from {d['sqlName']}_table.json. Do not edit.\n"


def gen_header(d):
    cols = d["columns"]
    cls, row, comp = d["className"], d["rowClass"], d["companion"]
    L = [header_comment(d), "#pragma once\n",
         "#include <cstddef>", "#include <cstdint>", "#include <functional>", "#include <optional>",
         "#include <string>", "#include <string_view>", "#include <vector>", "",
         "#include <nlohmann/json_fwd.hpp>", "",
         '#include "core/database/tables/table_base.h"', '#include "core/database/tables/value.h"',
         '#include "platform/time/date_time.h"', "", "namespace tellwick::database {", ""]

    if comp:
        L.append(f"struct {comp} {{")
        for c in cols:
            L.append(f"  Value<{cpp_type(c)}> {c['field']}{{}};")
        L.append("  Value<std::int64_t> rowid{};")
        L.append("")
        if d["insertFactory"]:
            params = []
            for c in cols:
                if c["field"] in d["_required"]:
                    params.append(f"{cpp_type(c)} {c['field']}")
            for c in cols:
                if c["field"] not in d["_required"]:
                    params.append(f"Value<{cpp_type(c)}> {c['field']} = {{}}")
            params.append("Value<std::int64_t> rowid = {}")
            L.append("  // The required columns as plain values; every other column absent unless given.")
            L.append(f"  static {comp} insert(" + ",\n      ".join(params) + ");")
        L.append("  // Column name -> value for every present value, in column order.")
        L.append("  ColumnMap toColumns() const;")
        L.append("  std::string toString() const;")
        L.append(f"  friend bool operator==(const {comp}&, const {comp}&) = default;")
        L.append("};")
        L.append("")

    L.append(f"struct {row} {{")
    for c in cols:
        L.append(f"  {row_type(c)} {c['field']}{{}};")
    L.append("")
    if d["rowCopyWith"]:
        L.append("  // Fields to replace; a nullable field is emptied by a present NULL.")
        L.append("  struct Changes {")
        for c in cols:
            t = f"Value<{cpp_type(c)}>" if c["nullable"] else f"std::optional<{cpp_type(c)}>"
            L.append(f"    {t} {c['field']}{{}};")
        L.append("  };")
        L.append(f"  {row} copyWith(const Changes& changes) const;")
    if d["rowToCompanion"]:
        L.append("  // Every column present (an empty field as a present NULL), rowid absent.")
        L.append(f"  {comp} toCompanion() const;")
    if d.get("rowWritten"):
        L.append("  // Every non-null field; empty nullable fields are left out.")
        L.append("  ColumnMap toColumns() const;")
    L.append("  std::vector<FieldValue> fieldValues() const;")
    L.append("  nlohmann::ordered_json toJson() const;")
    L.append("  std::string toString() const;")
    L.append("  std::size_t hash() const;")
    L.append(f"  friend bool operator==(const {row}&, const {row}&) = default;")
    L.append("};")
    L.append("")

    L.append(f"class {cls} final : public TableBase {{")
    L.append(" public:")
    L.append(f"  using Row = {row};")
    if comp:
        L.append(f"  using Companion = {comp};")
    L.append("")
    L.append("  static const TableInfo& tableInfo();")
    if d["aliasable"]:
        L.append(f"  explicit {cls}(AppDatabase& db, std::optional<std::string> alias = std::nullopt);")
    else:
        L.append(f"  explicit {cls}(AppDatabase& db);")
    L.append("")
    for i, c in enumerate(cols):
        L.append(f"  const GeneratedColumn& {c['field']}() const {{ return column({i}); }}")
    L.append("")
    if d["aliasable"]:
        L.append(f"  {cls} createAlias(std::string alias) const;")
    L.append("  // Reads a result row; with a prefix each column is looked up as <prefix>.<column>.")
    L.append(f"  Result<{row}, DatabaseError> map(const sql::Row& row, std::string_view tablePrefix = {{}}) const;")
    written = comp or (row if d.get("rowWritten") else None)
    if written:
        L.append(f"  std::vector<IntegrityFailure> validateIntegrity(const {written}& value, bool isInserting = false) const;")
        L.append(f"  Result<std::int64_t, DatabaseError> insert(const {written}& value, InsertMode mode = InsertMode::insert) const;")
        L.append(f"  Result<sql::UpsertOutcome, DatabaseError> upsert(const {written}& value) const;")
        L.append(f"  Result<int, DatabaseError> update(const {written}& value, const Where& where) const;")
        L.append(f"  Result<int, DatabaseError> updateByKey(const {written}& value) const;")
    else:
        L.append("  std::vector<IntegrityFailure> validateIntegrity(const ColumnMap& value, bool isInserting = false) const;")
    L.append(f"  Result<std::vector<{row}>, DatabaseError> select(const Query& query = {{}}) const;")
    L.append("  // None for no row; more than one row is an error.")
    L.append(f"  Result<std::optional<{row}>, DatabaseError> selectOne(const Query& query) const;")
    L.append(f"  Stream<std::vector<{row}>> watch(const Query& query = {{}}) const;")
    L.append("};")
    L.append("")
    L.append("}  // namespace tellwick::database")
    L.append("")
    L.append("template <>")
    L.append(f"struct std::hash<tellwick::database::{row}> {{")
    L.append(f"  std::size_t operator()(const tellwick::database::{row}& r) const noexcept {{ return r.hash(); }}")
    L.append("};")
    return "\n".join(L) + "\n"


def gen_source(d):
    cols = d["columns"]
    cls, row, comp = d["className"], d["rowClass"], d["companion"]
    ns = d["sqlName"] + "_table_detail"
    L = [header_comment(d), f'#include "core/database/tables/{d["sqlName"]}_table.h"', "",
         '#include "core/database/tables/row_support.h"', "", "namespace tellwick::database {",
         "// Named per table: several tables' code may be compiled together.",
         f"namespace {ns} {{", ""]
    L.append("constexpr ColumnInfo kColumns[] = {")
    for c in cols:
        length = f"LengthCheck{{{c['length'][0]}, {c['length'][1]}}}" if "length" in c else "std::nullopt"
        L.append(f"    {{.field = {cstr(c['field'])}, .sqlName = {cstr(c['sql'])}, .kind = {KINDS[c['kind']][1]}, "
                 f".nullable = {'true' if c['nullable'] else 'false'}, .defaultValue = {default_init(c)}, "
                 f".length = {length}, .required = {'true' if c['field'] in d['_required'] else 'false'}}},")
    L.append("};")
    L.append("constexpr std::size_t kPrimaryKey[] = {" + ", ".join(str(i) for i in d["_pk"]) + "};")
    for n, key in enumerate(d["_unique"]):
        L.append(f"constexpr std::size_t kUnique{n}[] = {{" + ", ".join(str(i) for i in key) + "};")
    if d["_unique"]:
        L.append("constexpr std::span<const std::size_t> kUniqueKeys[] = {" +
                 ", ".join(f"kUnique{n}" for n in range(len(d["_unique"]))) + "};")
    constraints = d.get("customConstraints", [])
    if constraints:
        L.append("constexpr std::string_view kConstraints[] = {" + ", ".join(cstr(t) for t in constraints) + "};")
    L.append("")
    L.append("constexpr TableInfo kInfo{")
    L.append(f"    .declaredName = {cstr(d['declaredName'])},")
    L.append(f"    .className = {cstr(cls)},")
    L.append(f"    .sqlName = {cstr(d['sqlName'])},")
    L.append(f"    .getter = {cstr(d['getter'])},")
    L.append(f"    .rowClass = {cstr(row)},")
    L.append(f"    .companion = {cstr(comp or '')},")
    L.append(f"    .synced = {'true' if d['synced'] else 'false'},")
    L.append(f"    .aliasable = {'true' if d['aliasable'] else 'false'},")
    L.append(f"    .rowWritten = {'true' if d.get('rowWritten') else 'false'},")
    L.append(f"    .missingValuesRepaired = {'true' if d.get('missingValuesRepaired') else 'false'},")
    L.append("    .columns = kColumns,")
    L.append("    .primaryKey = kPrimaryKey,")
    L.append(f"    .uniqueKeys = {'kUniqueKeys' if d['_unique'] else '{}'},")
    L.append(f"    .customConstraints = {'kConstraints' if constraints else '{}'},")
    L.append("};")
    L.append("")
    L.append(f"static Result<{row}, DatabaseError> mapRow(const ColumnIndex& index, const sql::Row& row) {{")
    L.append("  RowReader r(kInfo, index, row);")
    L.append(f"  {row} e;")
    reads = [f"r.{'readOrDefault' if c.get('nullReadsDefault') else 'read'}({i}, e.{c['field']})"
             for i, c in enumerate(cols)]
    L.append("  const bool ok = " + " &&\n                  ".join(reads) + ";")
    by_sql = {c["sql"]: c for c in cols if c["kind"] == "text"}
    id_col = by_sql.get("id")
    project_col = id_col if d["sqlName"] == "projects" else by_sql.get("project_id")
    if id_col:
        project = "std::string_view()"
        if project_col and project_col["nullable"]:
            f = project_col["field"]
            project = f"e.{f} ? std::string_view(*e.{f}) : std::string_view()"
        elif project_col:
            project = f"e.{project_col['field']}"
        L.append(f"  if (!ok) return fail(r.failedRow(e.{id_col['field']}, {project}));")
    else:
        L.append("  if (!ok) return fail(r.error());")
    L.append("  return e;")
    L.append("}")
    L.append("")
    L.append("static Result<void, DatabaseError> appendRow(void* out, const ColumnIndex& index, const sql::Row& row) {")
    L.append("  auto mapped = mapRow(index, row);")
    L.append("  if (!mapped) return fail(mapped.error());")
    L.append(f"  static_cast<std::vector<{row}>*>(out)->push_back(std::move(mapped).value());")
    L.append("  return {};")
    L.append("}")
    L.append("")
    L.append(f"}}  // namespace {ns}")
    L.append("")
    body_start = len(L)

    if comp:
        if d["insertFactory"]:
            params = []
            for c in cols:
                if c["field"] in d["_required"]:
                    params.append(f"{cpp_type(c)} {c['field']}")
            for c in cols:
                if c["field"] not in d["_required"]:
                    params.append(f"Value<{cpp_type(c)}> {c['field']}")
            params.append("Value<std::int64_t> rowid")
            L.append(f"{comp} {comp}::insert(" + ",\n    ".join(params) + ") {")
            L.append(f"  {comp} c;")
            for c in cols:
                L.append(f"  c.{c['field']} = std::move({c['field']});")
            L.append("  c.rowid = std::move(rowid);")
            L.append("  return c;")
            L.append("}")
            L.append("")
        L.append(f"ColumnMap {comp}::toColumns() const {{")
        L.append("  ColumnMap m;")
        for c in cols:
            f = c["field"]
            L.append(f"  if ({f}.present()) m.add({cstr(c['sql'])}, toField({f}.valueOrNull()));")
        L.append("  return m;")
        L.append("}")
        L.append("")
        L.append(f"std::string {comp}::toString() const {{")
        L.append(f"  CompanionFormatter f({cstr(comp)});")
        for c in cols:
            L.append(f"  f.add({cstr(c['field'])}, {c['field']});")
        L.append('  f.add("rowid", rowid);')
        L.append("  return f.finish();")
        L.append("}")
        L.append("")

    if d["rowCopyWith"]:
        L.append(f"{row} {row}::copyWith(const Changes& changes) const {{")
        L.append(f"  {row} r = *this;")
        for c in cols:
            f = c["field"]
            if c["nullable"]:
                L.append(f"  if (changes.{f}.present()) r.{f} = changes.{f}.valueOrNull();")
            else:
                L.append(f"  if (changes.{f}) r.{f} = *changes.{f};")
        L.append("  return r;")
        L.append("}")
        L.append("")
    if d["rowToCompanion"]:
        L.append(f"{comp} {row}::toCompanion() const {{")
        L.append(f"  {comp} c;")
        for c in cols:
            L.append(f"  c.{c['field']} = {c['field']};")
        L.append("  return c;")
        L.append("}")
        L.append("")
    if d.get("rowWritten"):
        L.append(f"ColumnMap {row}::toColumns() const {{ return rowColumns(kInfo, fieldValues()); }}")
        L.append("")
    L.append(f"std::vector<FieldValue> {row}::fieldValues() const {{")
    L.append("  return {" + ", ".join(f"toField({c['field']})" for c in cols) + "};")
    L.append("}")
    L.append("")
    L.append(f"std::string {row}::toString() const {{ return formatRecord({cstr(row)}, kInfo, fieldValues()); }}")
    L.append("")
    L.append(f"std::size_t {row}::hash() const {{")
    L.append("  std::size_t h = 0;")
    for c in cols:
        L.append(f"  hashCombine(h, hashOf({c['field']}));")
    L.append("  return h;")
    L.append("}")
    L.append("")

    L.append(f"const TableInfo& {cls}::tableInfo() {{ return kInfo; }}")
    L.append("")
    if d["aliasable"]:
        L.append(f"{cls}::{cls}(AppDatabase& db, std::optional<std::string> alias) : TableBase(db, kInfo, std::move(alias)) {{}}")
        L.append("")
        L.append(f"{cls} {cls}::createAlias(std::string alias) const {{ return {cls}(attachedDatabase(), std::move(alias)); }}")
    else:
        L.append(f"{cls}::{cls}(AppDatabase& db) : TableBase(db, kInfo, std::nullopt) {{}}")
    L.append("")
    L.append(f"Result<{row}, DatabaseError> {cls}::map(const sql::Row& row, std::string_view tablePrefix) const {{")
    L.append("  // The rows of one result share their column names: a list read row by row")
    L.append("  // finds the columns once, not once a row. The list last seen is held, so")
    L.append("  // its address names it alone; another list is compared by names.")
    L.append("  thread_local std::optional<ColumnIndex> index;")
    L.append("  thread_local std::shared_ptr<const sql::Row::Columns> names;")
    L.append("  thread_local std::string prefix;")
    L.append("  if (!index || prefix != tablePrefix ||")
    L.append("      (names != row.sharedColumns() && *names != row.columnNames())) {")
    L.append("    index.emplace(kInfo, row, tablePrefix);")
    L.append("    prefix.assign(tablePrefix);")
    L.append("  }")
    L.append("  if (names != row.sharedColumns()) names = row.sharedColumns();")
    L.append("  return mapRow(*index, row);")
    L.append("}")
    L.append("")
    written = comp or (row if d.get("rowWritten") else None)
    if written:
        L.append(f"std::vector<IntegrityFailure> {cls}::validateIntegrity(const {written}& value, bool isInserting) const {{")
        L.append("  return validateColumns(value.toColumns(), isInserting);")
        L.append("}")
        L.append("")
        L.append(f"Result<std::int64_t, DatabaseError> {cls}::insert(const {written}& value, InsertMode mode) const {{")
        L.append("  return insertColumns(value.toColumns(), mode, [&] { return value.toString(); });")
        L.append("}")
        L.append("")
        L.append(f"Result<sql::UpsertOutcome, DatabaseError> {cls}::upsert(const {written}& value) const {{")
        L.append("  return upsertColumns(value.toColumns(), [&] { return value.toString(); });")
        L.append("}")
        L.append("")
        L.append(f"Result<int, DatabaseError> {cls}::update(const {written}& value, const Where& where) const {{")
        L.append("  return updateColumns(value.toColumns(), where, [&] { return value.toString(); });")
        L.append("}")
        L.append("")
        L.append(f"Result<int, DatabaseError> {cls}::updateByKey(const {written}& value) const {{")
        L.append("  return updateColumnsByKey(value.toColumns(), [&] { return value.toString(); });")
        L.append("}")
        L.append("")
    else:
        L.append(f"std::vector<IntegrityFailure> {cls}::validateIntegrity(const ColumnMap& value, bool isInserting) const {{")
        L.append("  return validateColumns(value, isInserting);")
        L.append("}")
        L.append("")
    L.append(f"Result<std::vector<{row}>, DatabaseError> {cls}::select(const Query& query) const {{")
    L.append(f"  std::vector<{row}> rows;")
    L.append(f"  if (auto done = selectInto(query, &rows, &{ns}::appendRow); !done) return fail(done.error());")
    L.append("  return rows;")
    L.append("}")
    L.append("")
    L.append(f"Result<std::optional<{row}>, DatabaseError> {cls}::selectOne(const Query& query) const {{")
    L.append(f"  std::vector<{row}> rows;")
    L.append(f"  if (auto done = selectInto(query, &rows, &{ns}::appendRow, RowFailure::fail); !done) return fail(done.error());")
    L.append(f"  if (rows.empty()) return std::optional<{row}>();")
    L.append("  if (rows.size() > 1) {")
    L.append(f"    return fail(DatabaseError(ArgumentError{{\"Expected at most one row of {d['sqlName']}, got \" +")
    L.append("                                            std::to_string(rows.size())}));")
    L.append("  }")
    L.append(f"  return std::optional<{row}>(std::move(rows.front()));")
    L.append("}")
    L.append("")
    L.append(f"Stream<std::vector<{row}>> {cls}::watch(const Query& query) const {{")
    L.append(f"  return watchMapped<{row}>(query, &{ns}::appendRow);")
    L.append("}")
    L.append("")
    # Below the detail namespace its names are used qualified.
    for n in range(body_start, len(L)):
        L[n] = re.sub(r"(?<![:\w])(kInfo|mapRow)\b", ns + r"::\1", L[n])
    L.append("}  // namespace tellwick::database")
    return "\n".join(L) + "\n"


GENERATED_ALL = "// Generated by tools/gen_tables.py from the table descriptions. Do not edit.\n"


def gen_rows_json(tables):
    L = [GENERATED_ALL, "// Every row record's JSON form, kept in one file so that only one translation",
         "// unit compiles the JSON library for them.", "", "#include <nlohmann/json.hpp>", "",
         '#include "core/database/tables/all_tables.h"', '#include "core/database/tables/row_support.h"', "",
         "namespace tellwick::database {", ""]
    for d in tables:
        L.append(f"nlohmann::ordered_json {d['rowClass']}::toJson() const {{")
        L.append(f"  return rowJson({d['className']}::tableInfo(), fieldValues());")
        L.append("}")
        L.append("")
    L.append("}  // namespace tellwick::database")
    return "\n".join(L) + "\n"


def gen_all_tables(tables):
    L = [GENERATED_ALL, "#pragma once", "", "#include <tuple>", ""]
    for d in tables:
        L.append(f'#include "core/database/tables/{d["sqlName"]}_table.h"')
    L += ["", "namespace tellwick::database {", "",
          "// Every table class in declaration order, as a type list for code that",
          "// must visit each table with its own types (never made as a value).",
          "using AllTableClasses = std::tuple<"]
    L.append(",\n".join(f"    {d['className']}" for d in tables) + ">;")
    L += ["", "}  // namespace tellwick::database"]
    return "\n".join(L) + "\n"


def gen_app_tables_header(tables):
    L = [GENERATED_ALL, "#pragma once", "", "#include <memory>", "#include <span>", "#include <string_view>",
         "#include <vector>", "", "namespace tellwick::database {", "", "class AppDatabase;", "class TableBase;",
         "struct TableInfo;"]
    for d in tables:
        L.append(f"class {d['className']};")
    L += ["", "// Every table's description, in the order the database declares its tables.",
          "std::span<const TableInfo* const> allTableInfos();", "",
          "// One getter per table; each makes its table object on first use and returns",
          "// that same object for the rest of the database's life.",
          "class AppDatabaseTables {", " public:"]
    for d in tables:
        L.append(f"  {d['className']}& {d['getter']}();")
    L += ["",
          "  // Every table object, in declaration order (making those not made yet).",
          "  std::vector<const TableBase*> allTables();",
          "  // The table object of that SQL table, or null.",
          "  const TableBase* tableNamed(std::string_view sqlName);", "",
          "  AppDatabaseTables(const AppDatabaseTables&) = delete;",
          "  AppDatabaseTables& operator=(const AppDatabaseTables&) = delete;", "",
          " protected:", "  explicit AppDatabaseTables(AppDatabase& self);", "  ~AppDatabaseTables();", "",
          " private:", "  AppDatabase& self_;"]
    for d in tables:
        L.append(f"  std::unique_ptr<{d['className']}> {d['getter']}_;")
    L += ["};", "", "}  // namespace tellwick::database"]
    return "\n".join(L) + "\n"


def gen_app_tables_source(tables):
    L = [GENERATED_ALL, '#include "core/database/app_database_tables.h"', "",
         '#include "core/database/tables/all_tables.h"', "", "namespace tellwick::database {", "",
         "std::span<const TableInfo* const> allTableInfos() {",
         "  static const TableInfo* const kTables[] = {"]
    for d in tables:
        L.append(f"      &{d['className']}::tableInfo(),")
    L += ["  };", "  return kTables;", "}", "",
          "AppDatabaseTables::AppDatabaseTables(AppDatabase& self) : self_(self) {}", "",
          "AppDatabaseTables::~AppDatabaseTables() = default;", ""]
    for d in tables:
        g, c = d["getter"], d["className"]
        L.append(f"{c}& AppDatabaseTables::{g}() {{")
        L.append(f"  if (!{g}_) {g}_ = std::make_unique<{c}>(self_);")
        L.append(f"  return *{g}_;")
        L.append("}")
        L.append("")
    L.append("std::vector<const TableBase*> AppDatabaseTables::allTables() {")
    L.append("  return {" + ", ".join(f"&{d['getter']}()" for d in tables) + "};")
    L.append("}")
    L.append("")
    L.append("const TableBase* AppDatabaseTables::tableNamed(std::string_view sqlName) {")
    for d in tables:
        L.append(f"  if (sqlName == {cstr(d['sqlName'])}) return &{d['getter']}();")
    L.append("  return nullptr;")
    L.append("}")
    L.append("")
    L.append("}  // namespace tellwick::database")
    return "\n".join(L) + "\n"


def gen_pack(index, chunk):
    L = [GENERATED_ALL, "// Several tables compiled as one unit: the per-table files are small, and", 
         "// compiling each alone would spend most of the time on the shared headers.", ""]
    for d in chunk:
        L.append(f'#include "core/database/tables/{d["sqlName"]}_table.cpp"')
    return "\n".join(L) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--descriptions", required=True, help="folder with *_table.json and registry.json")
    parser.add_argument("--out", required=True, help="folder that becomes core/database in the include path")
    parser.add_argument("--packs", type=int, default=1, help="how many units compile the per-table sources")
    parser.add_argument("--list", action="store_true", help="print the files that would be written, and stop")
    args = parser.parse_args(argv)
    try:
        tables = load_all(args.descriptions)
    except DescriptionError as e:
        print(f"gen_tables.py: {e}", file=sys.stderr)
        return 1

    files = {}
    for d in tables:
        files[os.path.join("tables", d["sqlName"] + "_table.h")] = gen_header(d)
        files[os.path.join("tables", d["sqlName"] + "_table.cpp")] = gen_source(d)
    packs = max(1, args.packs)
    size = -(-len(tables) // packs)
    for n in range(packs):
        files[os.path.join("tables", f"table_pack_{n}.cpp")] = gen_pack(n, tables[n * size:(n + 1) * size])
    files[os.path.join("tables", "rows_json.cpp")] = gen_rows_json(tables)
    files[os.path.join("tables", "all_tables.h")] = gen_all_tables(tables)
    files["app_database_tables.h"] = gen_app_tables_header(tables)
    files["app_database_tables.cpp"] = gen_app_tables_source(tables)
    if args.list:
        for name in files:
            print(os.path.join(args.out, name))
        return 0
    for name, text in files.items():
        write_if_changed(os.path.join(args.out, name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
