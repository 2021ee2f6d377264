/*
 * Feeds small configuration texts to the parser and looks up one key in each result. The rows fix
 * the rules for trimming, comments, quotes, escapes, references and duplicate keys; a row either
 * gives the value expected or says that the key must be missing.
 */
#include "core/backend/env_file.h"

#include <gtest/gtest.h>

namespace tellwick {
namespace {

struct EnvCase {
  const char* name;
  QString text;
  const char* key;
  std::optional<QString> expected;  // none: the key is not defined
};

TEST(EnvFileTest, ReadsEachLineAsItsKeyAndValue) {
  // References look backwards: with B=base above it, A=$B/x gives base/x, while A=[$B] above
  // B=late gives []. The C++ literals add a layer of escaping, so a doubled backslash here is a
  // single one in the parsed text.
  const EnvCase cases[] = {
      {"plain value", "A=1", "A", "1"},
      {"blanks around key and value", "  A  =  some value  ", "A", "some value"},
      {"line without equals sign", "JUSTTEXT\nB=2", "JUSTTEXT", std::nullopt},
      {"empty key", "=x", "", std::nullopt},
      {"whole-line comment", "# A=1", "A", std::nullopt},
      {"comment after an unquoted value", "A=abc # note", "A", "abc"},
      {"hash inside an unquoted value ends it", "A=abc#def", "A", "abc"},
      {"double-quoted value keeps its hash", "A=\"abc#def\"", "A", "abc#def"},
      {"comment after a quoted value", "A=\"abc\" # note", "A", "abc"},
      {"text after the closing quote is dropped", "A='x' y", "A", "x"},
      {"export word", "export A=1", "A", "1"},
      {"two quotes alone are a plain value", "A=\"\"", "A", "\"\""},
      {"single quotes are literal", "A='a\\nb $B \\'q\\''", "A", "a\\nb $B 'q'"},
      {"double quotes turn escapes", "A=\"line\\nnext \\\"q\\\"\"", "A", "line\nnext \"q\""},
      {"escaped quote does not close", "A=\"a\\\"b\"", "A", "a\"b"},
      {"reference to an earlier key", "B=base\nA=$B/x", "A", "base/x"},
      {"braced reference", "B=base\nA=\"${B}x\"", "A", "basex"},
      {"reference to a later key is empty", "A=[$B]\nB=late", "A", "[]"},
      {"reference to an unknown key is empty", "A=[${NOPE}]", "A", "[]"},
      {"escaped dollar stays a dollar", "B=x\nA=\\$B", "A", "$B"},
      {"first occurrence wins", "A=first\nA=second", "A", "first"},
      {"carriage returns are trimmed", "A=1\r\nB=2\r\n", "A", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvValues values = parseEnvFile(c.text);
    const QString key = QString::fromLatin1(c.key);
    // Absence is tested with contains, because an empty result from value() would not show whether
    // the key is defined.
    if (!c.expected) {
      EXPECT_FALSE(values.contains(key)) << values.value(key).toStdString();
    } else {
      EXPECT_EQ(values.value(key).toStdString(), c.expected->toStdString());
    }
  }
}

}  // namespace
}  // namespace tellwick
