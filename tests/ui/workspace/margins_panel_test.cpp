// The margins section: presets fill and highlight, the fields keep what is
// typed while the theme agrees and drop what is not a number, and the two
// switches change only their own field.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/form_controls.h"
#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/margins_panel.h"
#include "features/workspace/presentation/widgets/page_layout_panel.h"
#include <QComboBox>
#include <QLabel>
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::workspace {
namespace {

// Checks how the margins and page layout panels and a DesignThemeCubit keep each other in step.
// Clicks and typing go through the panel to the cubit, while update() changes the theme behind the
// panel's back, as another panel would. The tests then compare the field texts with the active
// theme, since the two may rightly differ while the writer types. The cubit is loaded before the
// panel is built on it, and must outlive it.
class MarginsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applyTheme(*qApp, AppTheme::lightTheme());
    cubit_ = std::make_unique<DesignThemeCubit>("p", themes_, false, timers_);
    cubit_->load();
    panel_ = std::make_unique<MarginsPanel>(*cubit_);
    panel_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The panel was built on a reference to the cubit, so it has to go first.
    panel_.reset();
    cubit_.reset();
  }
  const DesignTheme& theme() const { return cubit_->state().activeTheme; }
  // Stands for a change made outside the margins panel. Fields left out of changes keep their
  // value, while an empty optional given for a margin or page size clears it.
  void update(const DesignTheme::Changes& changes) {
    cubit_->updateTheme([changes](const DesignTheme& t) { return t.copyWith(changes); });
    QApplication::processEvents();
  }
  QStringList texts() const {
    return {panel_->insideField()->lineEdit()->text(), panel_->outsideField()->lineEdit()->text(),
            panel_->topField()->lineEdit()->text(), panel_->bottomField()->lineEdit()->text()};
  }
  // Types one key at a time, so the panel also sees the stages between: "0.8" passes through an
  // empty field, "0" and "0.". Text that is rewritten along the way would spoil the final result.
  static void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
    QApplication::processEvents();
  }

  // The repository is built on this store and the cubit on the repository, so they are declared in
  // that order and destroyed in reverse.
  InMemoryPreferenceStore preferences_;
  DesignThemeRepository themes_{preferences_};
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::unique_ptr<DesignThemeCubit> cubit_;
  std::unique_ptr<MarginsPanel> panel_;
};

TEST_F(MarginsPanelTest, APresetFillsTheFourFieldsAndIsHighlightedWhileTheyMatch) {
  panel_->presetChoice()->segment(1)->click();
  // Values coming from a preset are written with three decimals, in the order inside, outside,
  // top, bottom.
  EXPECT_EQ(texts(), (QStringList{"0.875", "0.750", "0.750", "0.750"}));
  EXPECT_EQ(theme().marginInside, 0.875);
  EXPECT_EQ(panel_->presetChoice()->selectedIndex(), 1);
  // The match has a small tolerance: 0.7505 is 0.0005 from the preset's 0.750 and still counts,
  // while 0.752 is 0.002 away and does not.
  update({.marginTop = std::optional<double>(0.7505)});
  EXPECT_EQ(panel_->presetChoice()->selectedIndex(), 1);
  update({.marginTop = std::optional<double>(0.752)});
  EXPECT_EQ(panel_->presetChoice()->selectedIndex(), -1);
  update({.marginTop = std::optional<double>()});
  EXPECT_EQ(panel_->presetChoice()->selectedIndex(), -1);
  // A number in the field stays while the theme's margin is emptied elsewhere.
  EXPECT_EQ(panel_->topField()->lineEdit()->text(), QStringLiteral("0.752"));
}

TEST_F(MarginsPanelTest, FieldsKeepWhatIsTypedAndStoreOnlyNumbers) {
  QLineEdit* inside = panel_->insideField()->lineEdit();
  // The fields accept digits and points, so letters and the minus sign never enter: "12px" stores
  // 12 and "-0.5" stores 0.5. What is shown may still be no number, as with "1.2.3", and then the
  // margin is unset. "3." stores 3 without being rewritten as "3.000", which would disturb further
  // typing.
  const struct {
    const char* typed;
    const char* shown;
    std::optional<double> stored;
  } cases[] = {
      {"0.8", "0.8", 0.8}, {"3.", "3.", 3.0}, {".", ".", std::nullopt}, {"", "", std::nullopt},
      {"1.2.3", "1.2.3", std::nullopt}, {"12px", "12", 12.0}, {"-0.5", "0.5", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    retype(inside, QString::fromLatin1(c.typed));
    EXPECT_EQ(inside->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(theme().marginInside, c.stored);
  }
  // Pasted text keeps its digits and points.
  QApplication::clipboard()->setText(QStringLiteral("1.5 in"));
  inside->selectAll();
  inside->paste();
  QApplication::processEvents();
  EXPECT_EQ(inside->text(), QStringLiteral("1.5"));
  // The paste goes through the same filter as typing, so the space and the unit are dropped and
  // the number is stored.
  EXPECT_EQ(theme().marginInside, 1.5);
  // Another value from outside rewrites the field with three decimals.
  update({.marginInside = std::optional<double>(0.25)});
  EXPECT_EQ(inside->text(), QStringLiteral("0.250"));
}

TEST_F(MarginsPanelTest, EachSwitchChangesOnlyItsOwnField) {
  // The compile follows both, so both are offered.
  EXPECT_TRUE(panel_->mirrorSwitch()->isVisible());
  EXPECT_TRUE(panel_->gutterSwitch()->isVisible());
  // The starting value is read and not assumed, so the check holds whichever way the default theme
  // has mirrored margins.
  const bool mirror = theme().mirrorMargins;
  panel_->gutterSwitch()->toggle()->click();
  EXPECT_TRUE(theme().autoKdpGutter);
  EXPECT_EQ(theme().mirrorMargins, mirror);
  panel_->mirrorSwitch()->toggle()->click();
  EXPECT_EQ(theme().mirrorMargins, !mirror);
  // The gutter was switched on earlier and has to survive the change to the mirror switch.
  EXPECT_TRUE(theme().autoKdpGutter);
}

TEST_F(MarginsPanelTest, TheTrimSizeShowsTheFirstMatchingSizeOrTheCustomLine) {
  // A second panel on the same cubit. It is local, so it is gone before TearDown drops the cubit.
  PageLayoutPanel page(*cubit_);
  // 6.001 is close enough to 6 to be named as the 6 x 9 size, and 6.02 is not, so it gets the
  // custom line with two decimals. One missing dimension is enough to fall back to the preset's
  // default.
  const struct {
    std::optional<double> width;
    std::optional<double> height;
    const char* shown;  // the drop-down's text
    const char* line;
  } cases[] = {
      {6.0, 9.0, "6\" x 9\"", "6\" x 9\""},
      {6.001, 9.0, "6\" x 9\"", "6\" x 9\""},
      {6.02, 9.0, "", "Custom: 6.02\" x 9.00\""},
      {std::nullopt, 9.0, "", "Using compile preset default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    update({.pageWidth = c.width, .pageHeight = c.height});
    EXPECT_EQ(page.trimField()->currentText(), QString::fromUtf8(c.shown));
    EXPECT_EQ(page.sizeLine()->text(), QString::fromUtf8(c.line));
  }
  // US Letter under "Manuscript" is the page of the Large Format 8.5 x 11 entry, which the lookup finds first.
  QComboBox* combo = page.trimField()->comboBox();
  const int letter = combo->findText(QStringLiteral("US Letter (8.5\" x 11\")"));
  ASSERT_GE(letter, 0);
  EXPECT_EQ(combo->itemText(letter - 1), QStringLiteral("Manuscript"));
  // Group headings share the list with the sizes, so they are disabled to keep them from being
  // chosen.
  EXPECT_FALSE(combo->model()->flags(combo->model()->index(letter - 1, 0)).testFlag(Qt::ItemIsEnabled));
  // The signal alone does not move the combo's index; the index checked below comes from the panel
  // looking up the new theme size.
  combo->activated(letter);
  QApplication::processEvents();
  EXPECT_EQ(theme().pageWidth, 8.5);
  EXPECT_EQ(theme().pageHeight, 11.0);
  const int large = combo->findText(QStringLiteral("Large Format"));
  // The heading sits at large and its second size at large + 2. Choosing the Manuscript entry
  // therefore ends on that row, because both have the same 8.5 by 11 page.
  EXPECT_EQ(combo->currentIndex(), large + 2);
  EXPECT_EQ(page.sizeLine()->text(), combo->currentText());
}

}  // namespace
}  // namespace tellwick::workspace
