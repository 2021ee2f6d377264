#pragma once

// Driving the block edit dialogs (names kept apart from the other tests of
// this folder, which share one unity file): the frame open over a window, typing into
// its fields, and its buttons.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs_core.h"

namespace tellwick::quick_insert {

inline void settleDialogs() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline ThemeData dialogTheme() { return AppTheme::themeFor(AppThemeMode::light, false); }

inline BlockEditDialogFrame* openFrame(QWidget& window) {
  settleDialogs();
  ModalLayer* layer = ModalLayer::openOver(&window);
  return layer ? qobject_cast<BlockEditDialogFrame*>(layer->content()) : nullptr;
}

// Replaces the field's text as a writer would: select all, then type or paste.
inline void typeInto(BlockEditTextField* field, const QString& text, bool paste = false) {
  QWidget* editor = field->editor();
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Delete);
  if (paste) {
    if (field->lineEdit()) {
      field->lineEdit()->insert(text);
    } else {
      field->textEdit()->textCursor().insertText(text);
    }
  } else {
    QTest::keyClicks(editor, text);
  }
}

inline void pressButton(QAbstractButton* button) {
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  settleDialogs();
}

// The answer of a dialog that has closed.
inline BlockEditResult answered(const QFuture<BlockEditResult>& future) {
  settleDialogs();
  EXPECT_TRUE(future.isFinished());
  return future.isFinished() ? future.result() : std::nullopt;
}

}  // namespace tellwick::quick_insert
