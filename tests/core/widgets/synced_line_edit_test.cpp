// A field fed back its own edits keeps the caret and the text; a value that
// really changed replaces the text.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "core/widgets/synced_line_edit.h"

namespace tellwick {
namespace {

TEST(SyncedLineEdit, TypingRoundTripsWithoutResettingAndAPresetReplaces) {
  QLineEdit field;
  SyncedLineEdit synced(&field, QString());
  // Every keystroke goes up as the settings' new marker and comes back down.
  QObject::connect(&field, &QLineEdit::textEdited, [&](const QString& text) { synced.update(text); });
  field.setFocus();
  for (QChar c : QStringLiteral("* * *")) {
    QTest::keyClicks(&field, QString(c));
    EXPECT_EQ(field.cursorPosition(), field.text().size());
  }
  EXPECT_EQ(field.text(), QStringLiteral("* * *"));
  // Moving the caret back and typing there keeps it there.
  field.setCursorPosition(1);
  QTest::keyClicks(&field, QStringLiteral("x"));
  EXPECT_EQ(field.text(), QStringLiteral("*x * *"));
  EXPECT_EQ(field.cursorPosition(), 2);
  // A loaded preset with another marker replaces the field's text.
  synced.update(QStringLiteral("#"));
  EXPECT_EQ(field.text(), QStringLiteral("#"));
  // The same value given again leaves what the user typed since.
  field.setText(QStringLiteral("#!"));
  synced.update(QStringLiteral("#"));
  EXPECT_EQ(field.text(), QStringLiteral("#!"));
}

TEST(SyncedLineEdit, TheFieldOnlyVariantComparesWithTheField) {
  QLineEdit field;
  field.setText(QStringLiteral("Draft"));
  field.setCursorPosition(2);
  SyncedLineEdit::updateFromFieldOnly(&field, QStringLiteral("Draft"));
  EXPECT_EQ(field.cursorPosition(), 2);
  SyncedLineEdit::updateFromFieldOnly(&field, QStringLiteral("Final"));
  EXPECT_EQ(field.text(), QStringLiteral("Final"));
}

}  // namespace
}  // namespace tellwick
