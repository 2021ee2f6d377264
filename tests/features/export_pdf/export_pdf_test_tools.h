#pragma once

// Reading PDF pages back as laid out, for this folder's tests.

#include <QStringList>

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

}  // namespace tellwick::export_pdf::testing
