#pragma once

// Reading PDF pages back as laid out, for this folder's tests.

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pdf/pdf_tools.h"

namespace tellwick::export_pdf::testing {

// The page's non-empty lines (pdftotext -layout), each with its spaces simplified.
inline QStringList pdfLayoutLines(const QByteArray& pdf, int page) {
  const auto text = pdf::testing::runPdfTool(
      QStringLiteral("pdftotext"),
      {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)},
      pdf);
  QStringList out;
  for (const QString& line : text.value_or(QString()).split(QLatin1Char('\n'))) {
    if (!line.trimmed().isEmpty()) out << line.simplified();
  }
  return out;
}

// One line of a page as drawn: its top and its edges (points from the page's
// top left) and its words joined by single spaces.
struct PdfDrawnLine {
  double top, left, right;
  QString text;
};

// Every page's lines (pdftotext -bbox), top to bottom; words whose tops lie
// within 2 points form one line.
inline std::vector<std::vector<PdfDrawnLine>> pdfDrawnLines(const QByteArray& pdf) {
  const auto bbox = pdf::testing::runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}, pdf);
  static const QRegularExpression page(QStringLiteral("<page "));
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
  std::vector<std::vector<PdfDrawnLine>> pages;
  for (const QString& chunk : bbox.value_or(QString()).split(page).mid(1)) {
    std::vector<PdfDrawnLine> words;
    auto it = word.globalMatch(chunk);
    while (it.hasNext()) {
      const auto m = it.next();
      words.push_back({m.captured(2).toDouble(), m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(4)});
    }
    std::stable_sort(words.begin(), words.end(), [](const PdfDrawnLine& a, const PdfDrawnLine& b) {
      return std::abs(a.top - b.top) > 2 ? a.top < b.top : a.left < b.left;
    });
    std::vector<PdfDrawnLine> lines;
    for (const PdfDrawnLine& w : words) {
      if (lines.empty() || std::abs(w.top - lines.back().top) > 2) {
        lines.push_back(w);
      } else {
        lines.back().text += QLatin1Char(' ') + w.text;
        lines.back().right = w.right;
      }
    }
    pages.push_back(std::move(lines));
  }
  return pages;
}

}  // namespace tellwick::export_pdf::testing
