/*
 * Sends the patterns and texts as one JSON document to the standard input of a Node.js child,
 * whose script answers with a flat list of match lists, pattern by pattern and text by text. The
 * same double loop then runs matchAll here and compares row by row. A child that does not start,
 * fails or answers with the wrong number of rows is recorded as a test failure, and the result is
 * 0.
 */
#include "features/import/ecma_pattern_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/json/json.h"

namespace tellwick::importing {

bool nodeIsInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty(); }

int expectMatchesLikeEcmaScript(const std::vector<PatternTranslation>& patterns, const QStringList& corpus) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));

  Json input = Json::object();
  input["patterns"] = Json::array();
  for (const PatternTranslation& p : patterns) {
    // The script puts g in front of these flags, so they must not hold a g themselves: RegExp
    // throws on a repeated flag.
    input["patterns"].push_back(Json{{"source", toStdString(p.ecmaScript)}, {"flags", toStdString(p.flags)}});
  }
  input["corpus"] = Json::array();
  for (const QString& text : corpus) input["corpus"].push_back(toStdString(text));

  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("match.js")));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"js(
const input = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const out = [];
for (const p of input.patterns) {
  for (const text of input.corpus) {
    const re = new RegExp(p.source, 'g' + p.flags);
    const found = [];
    let m;
    while ((m = re.exec(text)) !== null) {
      found.push([m.index, m.index + m[0].length, ...Array.from(m, g => g === undefined ? '' : g)]);
      if (m[0].length === 0) re.lastIndex++;
    }
    out.push(found);
  }
}
process.stdout.write(JSON.stringify(out));
)js");
  file.close();

  QProcess process;
  process.start(node, {file.fileName()});
  if (!process.waitForStarted()) {
    ADD_FAILURE() << "node did not start";
    return 0;
  }
  process.write(QByteArray::fromStdString(dumpJson(input)));
  // The script reads its input to the end before matching, so without this close it would wait
  // until the time limit below.
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "node failed: " << process.readAllStandardError().toStdString();
    return 0;
  }
  const auto expected = parseJson(process.readAllStandardOutput());
  if (!expected.ok() || expected->size() != patterns.size() * static_cast<std::size_t>(corpus.size())) {
    ADD_FAILURE() << "node gave no result for every pattern and text";
    return 0;
  }

  // Rows follow the script's loops: with 3 texts, the third text of the second pattern is row 1 *
  // 3 + 2 = 5.
  std::size_t row = 0;
  int matched = 0;
  for (const PatternTranslation& p : patterns) {
    for (const QString& text : corpus) {
      Json got = Json::array();
      for (const exporting::PatternMatch& m : p.matchAll(text)) {
        Json one = Json::array({m.start, m.start + m.length});
        // The captures must begin with the whole match, as the script's array does; there an unset
        // group is an empty string.
        for (const QString& group : m.captures) one.push_back(toStdString(group));
        got.push_back(std::move(one));
        ++matched;
      }
      EXPECT_EQ(dumpJson(got), dumpJson((*expected)[row++]))
          << p.name.toStdString() << " on \"" << text.toStdString() << "\"";
    }
  }
  return matched;
}

}  // namespace tellwick::importing
