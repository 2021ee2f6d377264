#include "features/import/data/parsers/markdown_patterns.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/json/json.h"

namespace tellwick::importing::markdown_patterns {
namespace {

// Every listed pattern runs in Node.js as written and here as the reader runs
// it, over the same texts; every match's offsets and groups must agree.
TEST(MarkdownImportPatterns, MatchLikeEcmaScript) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) GTEST_SKIP() << "node is not installed";

  const QStringList corpus = {
      // headings
      QStringLiteral("# One"),
      QStringLiteral("## Scene A"),
      QStringLiteral("#tag"),
      QStringLiteral("  # indented"),
      QStringLiteral("#\tTabbed"),
      QStringLiteral("# Title ##"),
      QStringLiteral("#  "),
      QStringLiteral("# "),
      QStringLiteral("#"),
      QStringLiteral("### deep"),
      QStringLiteral("## "),
      QStringLiteral("##  x"),
      QString::fromUtf8("# A\u2028B"),
      QString::fromUtf8("#\u2028 Title"),
      QString::fromUtf8("# \u00a0x"),
      QString::fromUtf8("#\u00a0"),
      QString::fromUtf8("##\u3000S"),
      QStringLiteral("# A\nB"),
      QStringLiteral("# A\r"),
      QString::fromUtf8("#\u2029"),
      QString::fromUtf8("# x\u2029 "),
      QString::fromUtf8("#\u2028\u2028"),
      QString::fromUtf8("# \U0001F600 title"),
      // Quarto elements
      QStringLiteral("::: {.callout-note}"),
      QStringLiteral(":::{#y}"),
      QStringLiteral(":::\n{"),
      QStringLiteral("x\n::: {\n:::  {"),
      QStringLiteral("::: note"),
      QStringLiteral(" ::: {"),
      QStringLiteral("a\r::: {"),
      QString::fromUtf8("x\u2028::: {"),
      QStringLiteral("```{r}"),
      QStringLiteral("```{python}\n# comment\n```"),
      QStringLiteral("a\r```{js}"),
      QStringLiteral("```{R}"),
      QStringLiteral("``` {r}"),
      QStringLiteral("```{r, echo=FALSE}"),
      QStringLiteral("@fig-map."),
      QStringLiteral("@sec-one-two_3 and @tbl-x"),
      QStringLiteral("@eq-"),
      QStringLiteral("ann@figs.org"),
      QStringLiteral("@FIG-x @fig-\u00e9"),
      QStringLiteral("[@smith2020; @lee2021]"),
      QStringLiteral("[@a]"),
      QStringLiteral("[@]"),
      QStringLiteral("[@a b] [ @a] [@a_b-c, @d]"),
      QStringLiteral("[@a\nb]"),
      // file names
      QStringLiteral("notes.tar.gz"),
      QStringLiteral(".md"),
      QStringLiteral("draft."),
      QStringLiteral("My Novel.docx"),
      QStringLiteral("a.b-c"),
      QString::fromUtf8("x.\u00e9"),
      QStringLiteral("x.md\n"),
  };
  const std::vector<PatternTranslation> patterns = patternTranslations();

  Json input = Json::object();
  input["patterns"] = Json::array();
  for (const PatternTranslation& p : patterns) {
    input["patterns"].push_back(Json{{"source", toStdString(p.ecmaScript)}, {"flags", toStdString(p.flags)}});
  }
  input["corpus"] = Json::array();
  for (const QString& text : corpus) input["corpus"].push_back(toStdString(text));

  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("match.js")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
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
  ASSERT_TRUE(process.waitForStarted());
  process.write(QByteArray::fromStdString(dumpJson(input)));
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const auto expected = parseJson(process.readAllStandardOutput());
  ASSERT_TRUE(expected.ok());
  ASSERT_EQ(expected->size(), patterns.size() * static_cast<std::size_t>(corpus.size()));

  std::size_t row = 0;
  int matched = 0;
  for (const PatternTranslation& p : patterns) {
    for (const QString& text : corpus) {
      Json got = Json::array();
      for (const exporting::PatternMatch& m : p.matchAll(text)) {
        Json one = Json::array({m.start, m.start + m.length});
        for (const QString& group : m.captures) one.push_back(toStdString(group));
        got.push_back(std::move(one));
        ++matched;
      }
      EXPECT_EQ(dumpJson(got), dumpJson((*expected)[row++]))
          << p.name.toStdString() << " on \"" << text.toStdString() << "\"";
    }
  }
  EXPECT_GT(matched, 20);
}

}  // namespace
}  // namespace tellwick::importing::markdown_patterns
