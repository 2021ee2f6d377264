// The consistency check's two dialogs over a window, driven as the writer
// uses them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/color_style.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/presentation/widgets/consistency_check_loading_dialog.h"
#include "features/ai/presentation/widgets/consistency_results_dialog.h"
#include "core/widgets/elided_label.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::ai {
namespace {

// Opens each dialog over a shown 1200 by 800 window, sends it mouse and key events, and reads back
// its labels, its tiles and the layer that is still open. The fixture applies the light theme and
// shows the window first, since the dialogs are laid over it. `results` hands back the content of
// the layer it opened, and `ModalLayer::openOver` later tells whether a layer is left. A step that
// opens or closes a layer is followed by `settle`, so the work it queued is done before the
// checks.
class ConsistencyDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built once, in the first SetUp, and kept until the process ends, so later tests reuse it.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, theme);
    window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    window->show();
  }
  static void settle() {
    // Handling one event can post others, so a single pass may not be enough. This is a fixed
    // number of passes, not a wait for a condition.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  ConsistencyResultsDialog* results(std::vector<ConsistencyFinding> findings) {
    ModalLayer* layer = showConsistencyResultsDialog(window.get(), std::move(findings), theme);
    settle();
    // Gives null when the content is of another type, which is why the tests assert the pointer
    // before using it.
    return qobject_cast<ConsistencyResultsDialog*>(layer->content());
  }
  static QStringList visibleTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
      // `isVisibleTo` looks for hidden parents up to the window, so labels inside a closed part
      // are left out. The texts keep the order of `findChildren`, which the list comparisons rely
      // on.
      if (label->isVisibleTo(widget->window()) && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
  }

  // Declared before `window`, so it is destroyed after it.
  ThemeData theme = AppTheme::lightTheme();
  std::unique_ptr<QWidget> window;
};

// The only error comes third in the input, so a list left in input order would fail.
TEST_F(ConsistencyDialogsTest, FindingsAreListedErrorsFirstUnderOneChipPerSeverity) {
  ConsistencyResultsDialog* dialog =
      results({{FindingSeverity::warning, "<b>Noon</b> at dawn", "Say when", "the noon sun"},
               {FindingSeverity::warning, "Second warning", "", ""},
               {FindingSeverity::error, "Kara's eyes", "", "grey eyes"},
               {FindingSeverity::warning, "Third warning", "Fix it", ""}});
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->summaryLabels(), (QStringList{"1 Errors", "3 Warnings"}));
  const std::vector<FindingTile*> tiles = dialog->tiles();
  ASSERT_EQ(tiles.size(), 4u);
  QStringList order;
  for (FindingTile* tile : tiles) order << tile->findChild<projects::ElidedLabel*>("description")->text();
  // Equal severities keep the reply's order.
  EXPECT_EQ(order, (QStringList{"Kara's eyes", "<b>Noon</b> at dawn", "Second warning", "Third warning"}));
  EXPECT_EQ(tiles[0]->findChild<projects::ElidedLabel*>("description")->maxLines(), 3);

  // The chip's fill and outline are its colour at alpha 25 and 50.
  const QWidget* chip = dialog->findChildren<QWidget*>("severityBadge").front();
  // Errors lead, so the first badge found must carry the error colour. The style sheet's text is
  // compared, not painted pixels.
  EXPECT_TRUE(chip->styleSheet().contains(cssColor(withAlpha(theme.colorScheme.error, 25))));
  EXPECT_TRUE(chip->styleSheet().contains(cssColor(withAlpha(theme.colorScheme.error, 50))));

  // A tile opens to the parts it has, as plain text.
  QTest::mouseClick(tiles[1]->header(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(tiles[1]->isExpanded());
  EXPECT_EQ(visibleTexts(tiles[1]->body()), (QStringList{"Suggestion", "Say when", "Reference", "the noon sun"}));
  // With its default format a QLabel takes text with tags for rich text, and a reply's markup
  // would then be rendered.
  for (const QLabel* label : tiles[1]->body()->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  // No events run between `setExpanded` and the check, so the body must have its labels at once.
  // An empty suggestion leaves out its heading too.
  tiles[0]->setExpanded(true);
  EXPECT_EQ(visibleTexts(tiles[0]->body()), (QStringList{"Reference", "grey eyes"}));
  tiles[2]->setExpanded(true);
  EXPECT_TRUE(visibleTexts(tiles[2]->body()).isEmpty());

  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(ModalLayer::openOver(window.get()));
}

TEST_F(ConsistencyDialogsTest, NoFindingsSayTheDocumentLooksConsistentAndTheLoadingDialogWaits) {
  ConsistencyResultsDialog* dialog = results({});
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->summaryLabels(), QStringList{"No issues found"});
  EXPECT_TRUE(dialog->tiles().empty());
  const QStringList texts = visibleTexts(dialog);
  EXPECT_TRUE(texts.contains("Your document looks consistent!"));
  EXPECT_TRUE(texts.contains("No contradictions or continuity errors detected."));
  EXPECT_TRUE(texts.contains("Consistency Check Results"));
  // The list takes what the window leaves.
  EXPECT_GT(dialog->height(), 600);
  // A press beside the results closes them.
  ModalLayer* layer = ModalLayer::openOver(window.get());
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  EXPECT_FALSE(ModalLayer::openOver(window.get()));

  // The results layer is gone by now, so `openOver` can only report the loading layer from here
  // on.
  ModalLayer* loading = showConsistencyCheckLoadingDialog(window.get(), theme);
  settle();
  EXPECT_TRUE(visibleTexts(loading).contains("Checking consistency..."));
  EXPECT_TRUE(visibleTexts(loading).contains(
      "Analyzing your document against characters, locations,\nplot points, and previous chapters."));
  EXPECT_TRUE(loading->findChildren<QAbstractButton*>().isEmpty());
  // The press that closed the results, and Escape as well, must leave this layer open; `finish` is
  // what ends it.
  QTest::mouseClick(loading, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::keyClick(loading, Qt::Key_Escape);
  settle();
  EXPECT_EQ(ModalLayer::openOver(window.get()), loading);
  loading->finish();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(window.get()));
}

}  // namespace
}  // namespace tellwick::ai
