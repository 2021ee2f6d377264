/*
 * Checks the combo box a writer uses to pick the type of the current block, built directly and
 * without an editor around it. The box is given a current type, a writing layout that decides
 * which types it offers, and a callback, so the tests vary these and read back the shown text, the
 * entries and the calls. A fixture loads the application's fonts first, because the icon test and
 * the drawing test depend on real glyphs. The last test renders the widget to an image and looks
 * for dark pixels in fixed columns.
 */
#include "features/editor/presentation/block_type_switcher.h"

#include <QAbstractItemView>
#include <QGlyphRun>
#include <QTextLayout>

#include "core/theme/app_theme.h"
#include "platform/fonts/font_registry.h"
#include "platform/fonts/icon_font.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using L = WritingLayoutType;
using T = ExportBlockType;

class BlockTypeSwitcherTest : public ::testing::Test {
 protected:
  // The registry is a function-local static, so it is built on the first call and lives until the
  // program ends. The fonts are therefore there for every test of the suite.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }
};

QStringList entries(const QComboBox& box) {
  QStringList out;
  for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
  return out;
}

TEST_F(BlockTypeSwitcherTest, ShowsTheOfferedTypesAndTheCurrentOrFirst) {
  struct Case {
    L layout;
    T current;
    QString shown;
    QStringList offered;
  };
  // In the stage play row the current type, action, is not among the offered ones, so the box
  // falls back to the first entry, "Act Break". The other two rows hold a current type that is
  // offered.
  const std::vector<Case> cases = {
      {L::stagePlay, T::action, "Act Break",
       {"Act Break", "Scene Heading", "Character", "Dialogue", "Parenthetical", "Stage Direction", "At Rise", "Setting",
        "End of Act"}},
      {L::screenplay, T::dialogue, "Dialogue",
       {"Scene Heading", "Action", "Character", "Dialogue", "Parenthetical", "Transition", "Shot", "Centered", "Note"}},
      {L::prose, T::heading3, "Heading 3", {"Paragraph", "Heading 1", "Heading 2", "Heading 3"}},
  };
  for (const auto& c : cases) {
    BlockTypeSwitcher box(c.current, c.layout, {}, AppTheme::lightTheme());
    EXPECT_EQ(box.currentText(), c.shown);
    EXPECT_EQ(entries(box), c.offered);
  }
}

TEST_F(BlockTypeSwitcherTest, OnlyTheWritersChoiceCallsBack) {
  std::vector<T> chosen;
  BlockTypeSwitcher box(T::action, L::screenplay, [&](T t) { chosen.push_back(t); }, AppTheme::lightTheme());
  box.setCurrentType(T::shot);
  EXPECT_EQ(box.currentText(), "Shot");
  box.setLayoutType(L::stagePlay);  // shot is not offered there
  EXPECT_EQ(box.currentText(), "Act Break");
  EXPECT_TRUE(chosen.empty());
  // QComboBox emits activated only for a user's pick, so the test emits it by hand. Index 5 of the
  // stage play list, counted from 0, is "Stage Direction".
  emit box.activated(5);
  emit box.activated(-1);  // nothing chosen
  EXPECT_EQ(chosen, std::vector<T>{T::stageDirection});
  EXPECT_EQ(box.currentType(), T::stageDirection);
}

TEST_F(BlockTypeSwitcherTest, EveryIconIsOneGlyphOfTheIconFont) {
  const QFont font = fonts::iconFont(true, 16);
  for (int i = 0; i < exporting::kExportBlockTypeCount; ++i) {
    const QString name = blockTypeIconName(static_cast<T>(i));
    // An icon is written as its name, which the font's ligature turns into one glyph. A name the
    // font does not know is laid out letter by letter and gives several glyphs.
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) glyphs += static_cast<int>(run.glyphIndexes().size());
    EXPECT_EQ(glyphs, 1) << name.toStdString() << " is not an icon of the font";
  }
}

TEST_F(BlockTypeSwitcherTest, DrawsIconAndLabelInAThinFrame) {
  BlockTypeSwitcher box(T::sceneHeading, L::screenplay, {}, AppTheme::lightTheme());
  box.resize(box.sizeHint());
  const QImage image = box.grab().toImage();
  ASSERT_FALSE(image.isNull());
  if (const QByteArray out = qgetenv("TELLWICK_SCREENSHOT_DIR"); !out.isEmpty()) {
    image.save(QString::fromLocal8Bit(out) + QStringLiteral("/block_type_switcher.png"));
  }
  // Ink inside the frame: the icon's column and the label's.
  const auto inked = [&](int x0, int x1) {
    // The range is half open: x1 itself is not looked at. Three rows at the top and bottom are
    // left out so that the frame's own lines do not count as ink.
    for (int x = x0; x < x1; ++x) {
      for (int y = 3; y < image.height() - 3; ++y) {
        if (qGray(image.pixel(x, y)) < 160) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(8, 24)) << "no icon";
  EXPECT_TRUE(inked(30, 60)) << "no label";
  EXPECT_FALSE(inked(25, 29)) << "icon and label run together";
}

}  // namespace
}  // namespace tellwick::editor
