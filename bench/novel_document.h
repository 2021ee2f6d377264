/*
 * Turns the manuscript's Markdown lines into editor paragraph nodes, one for each line that is not
 * blank, in file order. novelDocumentNodes chains the two steps, while a caller that holds lines
 * of its own can go straight to readNovel.
 */
#pragma once

// The shared 100,000-word manuscript as an editor document, for the editing
// benchmarks. `./dev bench` writes it with make_novel.py and names it in
// TELLWICK_BENCH_NOVEL. "# " lines become header1, "## " header2, other
// non-empty lines paragraphs, and "*…*" italics.

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "brava_editor/core/paragraph_node.h"

namespace tellwick::bench {

inline QStringList novelLines() {
  // Without the variable the path is relative, so it depends on the working directory. A file that
  // cannot be opened gives an empty list, and from that readNovel returns no nodes.
  QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

inline std::vector<editor::NodePtr> readNovel(const QStringList& lines) {
  using namespace tellwick::editor;
  // At least one character is required between the stars, so a span is never empty and its
  // inclusive end never falls before its start.
  static const QRegularExpression italic(QStringLiteral("\\*([^*]+)\\*"));
  const auto italics = NamedTextAttribution::make(QStringLiteral("italics"));
  std::vector<NodePtr> nodes;
  int n = 0;
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    // The number moves on only for lines that are kept, so blank lines leave no gap in the ids.
    const QString id = QStringLiteral("n%1").arg(n++);
    auto heading = [&](const char* style, int skip) {
      nodes.push_back(ParagraphNode::make(
          id, SpannedText(line.mid(skip)), 0,
          {{QStringLiteral("blockType"), NamedTextAttribution::make(QString::fromLatin1(style))}}));
    };
    if (line.startsWith(QLatin1String("## "))) {
      heading("header2", 3);
    } else if (line.startsWith(QLatin1String("# "))) {
      heading("header1", 2);
    } else {
      QString plain;
      std::vector<SpanRun> spans;
      int at = 0;
      for (auto it = italic.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        plain += line.mid(at, m.capturedStart() - at);
        const int start = static_cast<int>(plain.size());
        plain += m.captured(1);
        // Offsets count in the text without stars, and the end is inclusive: "a *bc* d" becomes "a
        // bc d" with italics from 2 to 3.
        spans.push_back({italics, start, static_cast<int>(plain.size()) - 1});
        at = static_cast<int>(m.capturedEnd());
      }
      plain += line.mid(at);
      nodes.push_back(ParagraphNode::make(id, SpannedText(plain, SpanSet(std::move(spans)))));
    }
  }
  return nodes;
}

inline std::vector<editor::NodePtr> novelDocumentNodes() { return readNovel(novelLines()); }

}  // namespace tellwick::bench
