/*
 * Turns export blocks into text by appending each optional part only when the block has it, and
 * reads fixtures from the Qt resources.
 */
#include "features/import/screenplay_blocks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace tellwick::importing {

std::string describeBlock(const exporting::ExportBlock& block) {
  QString out = exporting::exportBlockTypeName(block.type);
  // An empty text drops its quotes too, so a dualDialogueStart block prints as the bare type name.
  if (!block.text.isEmpty()) out += QStringLiteral(" '") + block.text + QLatin1Char('\'');
  if (block.characterName) out += QStringLiteral(" @") + *block.characterName;
  for (const exporting::InlineSpan& span : block.spans) {
    out += QStringLiteral(" [%1-%2 %3]").arg(span.start).arg(span.end).arg(exporting::inlineStyleName(span.style));
  }
  return out.toStdString();
}

std::string describeBlocks(const std::vector<exporting::ExportBlock>& blocks) {
  std::string out;
  for (const exporting::ExportBlock& block : blocks) {
    if (!out.empty()) out += "; ";
    out += describeBlock(block);
  }
  return out;
}

QByteArray importFixture(const QString& path) {
  QFile file(QStringLiteral(":/fixtures/") + path);
  // A missing fixture records a failure, but the function goes on.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

}  // namespace tellwick::importing
