/*
 * Checks how the scratchpad editor tints blocks, underlines a block's last line and styles headers
 * and field keys. Two sources are read: colours come from a picture of the viewport, while
 * underlines and font weights come from the line's text layout. The picture is a snapshot, so a
 * test that changes the editor must grab it again before it reads colours, but can read formats
 * straight away.
 */
#include "features/scratchpad/presentation/widgets/scratchpad_highlighter.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "features/scratchpad/presentation/widgets/scratchpad_editor.h"

namespace tellwick::scratchpad {
namespace {

class ScratchpadHighlighterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = std::make_unique<ScratchpadEditor>(false, QColor(0x33, 0x55, 0x99));
    QPalette palette = editor->palette();
    // over() mixes a tint with 255 in each channel, so expected and painted colours agree only on
    // a white base.
    palette.setColor(QPalette::Base, Qt::white);
    editor->setPalette(palette);
    editor->resize(400, 300);
    editor->show();
  }

  void setText(const QString& text) {
    editor->setPlainText(text);
    // Lets the highlighting and layout that the new text has queued finish before the picture is
    // taken.
    QApplication::processEvents();
    picture = editor->viewport()->grab().toImage();
  }
  QTextBlock line(int n) const { return editor->document()->findBlockByNumber(n); }
  QRectF box(int n) const { return editor->lineBox(line(n)); }
  // The colour far right of the line, past its text.
  QColor besideText(int n, qreal atHeight = 0.5) const {
    const QRectF r = box(n);
    // The height is a fraction of the line: with its top at 20 and a height of 16, 0.01 reads row
    // 20 and 0.99 reads row 35. The upper bound keeps the row inside the picture when a line ends
    // below it.
    const int y = std::min(int(r.top() + r.height() * atHeight), picture.height() - 1);
    return picture.pixelColor(picture.width() - 4, y);
  }
  bool underlined(int n) const {
    // The layout's formats are laid over the text for display and are not part of the document's
    // own character formats, so the document would not show them.
    for (const QTextLayout::FormatRange& range : line(n).layout()->formats()) {
      if (range.format.underlineStyle() == QTextCharFormat::DashUnderline) return true;
    }
    return false;
  }
  // The opaque colour that a translucent tint gives on white. With an alpha of 0.2 a red of 100
  // becomes 100 * 0.2 + 255 * 0.8 = 224.
  static QColor over(const QColor& tint) {
    const double a = tint.alphaF();
    return QColor(int(std::round(tint.red() * a + 255 * (1 - a))), int(std::round(tint.green() * a + 255 * (1 - a))),
                  int(std::round(tint.blue() * a + 255 * (1 - a))));
  }
  // Painting and over() may round differently, so a channel may be off by up to 2.
  static bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
  }

  std::unique_ptr<ScratchpadEditor> editor;
  QImage picture;
};

TEST_F(ScratchpadHighlighterTest, ABlockIsTintedWithoutAGapDownToItsUnderlinedLastLine) {
  setText(QStringLiteral("Character: Elena\nRetired detective\nTags: protagonist\n\nLoose note"));
  const QColor blue = over(ScratchpadHighlighter::tint(ConversionTarget::character, false));
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(near(besideText(n), blue)) << besideText(n).name().toStdString();
    EXPECT_TRUE(near(besideText(n, 0.99), blue)) << "the line's whole height";
    EXPECT_TRUE(near(besideText(n, 0.01), blue));
  }
  EXPECT_TRUE(near(besideText(3), Qt::white));
  EXPECT_TRUE(near(besideText(4), Qt::white));
  EXPECT_FALSE(underlined(0));
  EXPECT_FALSE(underlined(1));
  EXPECT_TRUE(underlined(2));
  EXPECT_FALSE(underlined(4));
  // The header is bold in the primary colour; the field key is bold, its value is not.
  const auto formatAt = [&](int n, int at) {
    for (const QTextLayout::FormatRange& range : line(n).layout()->formats()) {
      if (at >= range.start && at < range.start + range.length) return range.format;
    }
    return QTextCharFormat();
  };
  EXPECT_EQ(formatAt(0, 2).fontWeight(), QFont::Bold);
  EXPECT_EQ(formatAt(0, 2).foreground().color(), QColor(0x33, 0x55, 0x99));
  EXPECT_EQ(formatAt(2, 1).fontWeight(), QFont::Bold);
  // In "Tags: protagonist" position 1 is inside the key and position 8 inside the value.
  EXPECT_NE(formatAt(2, 8).fontWeight(), QFont::Bold);
}

TEST_F(ScratchpadHighlighterTest, TwoBlocksWithoutABlankLineChangeTintAtTheSecondHeader) {
  setText(QStringLiteral("Character: A\nabout A\nlocation: B\nabout B"));
  const QColor blue = over(ScratchpadHighlighter::tint(ConversionTarget::character, false));
  const QColor green = over(ScratchpadHighlighter::tint(ConversionTarget::location, false));
  EXPECT_TRUE(near(besideText(1, 0.99), blue));
  EXPECT_TRUE(near(besideText(2, 0.01), green));
  EXPECT_FALSE(underlined(0));
  EXPECT_FALSE(underlined(1)) << "the first block has no last line";
  EXPECT_TRUE(underlined(3));

  // Typing below a block's last line moves the underline down.
  QTextCursor cursor(editor->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("\nmore"));
  EXPECT_FALSE(underlined(3));
  EXPECT_TRUE(underlined(4));
  cursor.insertText(QStringLiteral("\n"));
  EXPECT_TRUE(underlined(4));
}

TEST_F(ScratchpadHighlighterTest, NothingIsStyledWhileAnInputMethodComposes) {
  setText(QStringLiteral("Character: Elena\nRetired"));
  editor->setFocus();
  editor->moveCursor(QTextCursor::End);
  const auto styled = [&](int n) {
    for (const QTextLayout::FormatRange& range : line(n).layout()->formats()) {
      if (range.format.fontWeight() == QFont::Bold || range.format.underlineStyle() == QTextCharFormat::DashUnderline) {
        return true;
      }
    }
    return false;
  };
  QInputMethodEvent composing(QStringLiteral("ka"), {});
  QApplication::sendEvent(editor.get(), &composing);
  // setText's picture still shows the tinted block, so the viewport is grabbed again during the
  // composition.
  picture = editor->viewport()->grab().toImage();
  EXPECT_TRUE(near(besideText(0), Qt::white));
  EXPECT_FALSE(styled(0));
  EXPECT_FALSE(styled(1));
  // An empty preedit with a commit string ends the composition, after which the tint and formats
  // must return.
  QInputMethodEvent done(QString(), {});
  done.setCommitString(QStringLiteral("ka"));
  QApplication::sendEvent(editor.get(), &done);
  picture = editor->viewport()->grab().toImage();
  EXPECT_FALSE(near(besideText(0), Qt::white));
  EXPECT_TRUE(styled(0));
  EXPECT_EQ(editor->toPlainText(), "Character: Elena\nRetiredka");
}

}  // namespace
}  // namespace tellwick::scratchpad
