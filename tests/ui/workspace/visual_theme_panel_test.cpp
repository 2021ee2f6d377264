// The visual theme section: texture swatches and the opacity slider, the
// colour rows with their hex dialog and reset button, and the card accent
// shown through the accent colour.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/form_controls.h"
#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/visual_theme_panel.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::workspace {
namespace {

class VisualThemePanelTest : public ::testing::Test {
 protected:
  // The cubit is loaded before the panel is built, so the panel starts from a loaded theme. The
  // window is the panel's parent and deletes it.
  void SetUp() override {
    applyTheme(*qApp, AppTheme::lightTheme());
    cubit_ = std::make_unique<DesignThemeCubit>("p", themes_, false, timers_);
    cubit_->load();
    window_ = std::make_unique<QWidget>();
    window_->resize(420, 900);
    panel_ = new VisualThemePanel(*cubit_, window_.get());
    panel_->resize(400, 880);
    window_->show();
    QApplication::processEvents();
  }
  // The window goes first and takes the panel with it, because the panel was built on a reference
  // to the cubit and must not outlive it.
  void TearDown() override {
    window_.reset();
    cubit_.reset();
  }
  const DesignTheme& theme() const { return cubit_->state().activeTheme; }
  // Changes the theme through the cubit, as an outside change would, and not through the panel's
  // controls. This shows that the panel follows the state. The changes are copied into the
  // callback, so it does not depend on the caller's temporary.
  void update(const DesignTheme::Changes& changes) {
    cubit_->updateTheme([changes](const DesignTheme& t) { return t.copyWith(changes); });
    QApplication::processEvents();
  }
  // Opens the row's dialog, types `text` and presses the button named `press`.
  static QString typeInDialog(ColorRow* row, const QString& text, const QString& press = QStringLiteral("Apply")) {
    QWidget* dialog = row->openDialog();
    QApplication::processEvents();
    auto* edit = dialog->findChild<QLineEdit*>();
    const QString shown = edit ? edit->text() : QString();
    if (edit) edit->setText(text);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == press) button->click();
    }
    QApplication::processEvents();
    return shown;
  }

  InMemoryPreferenceStore preferences_;
  // Built from the preference store, which therefore has to be declared before it.
  DesignThemeRepository themes_{preferences_};
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::unique_ptr<DesignThemeCubit> cubit_;
  std::unique_ptr<QWidget> window_;
  // Not owned here: the window deletes it, so it must not be used after TearDown() resets the
  // window.
  VisualThemePanel* panel_ = nullptr;
};

TEST(ColorText, DialogTextAndAppliedText) {
  const struct {
    // Stored colours have eight digits with the alpha first. The dialog drops a full alpha, so
    // "FF8B0000" shows as "#8B0000", but keeps another one, so "80FF0000" shows as "#80FF0000". A
    // text that already has its # gets no second one.
    std::optional<QString> stored;
    const char* shown;
  } shownCases[] = {
      {std::nullopt, "#"}, {QStringLiteral("FF8B0000"), "#8B0000"}, {QStringLiteral("80FF0000"), "#80FF0000"},
      {QStringLiteral("ff112233"), "#112233"}, {QStringLiteral("#445566"), "#445566"},
  };
  for (const auto& c : shownCases) EXPECT_EQ(colorDialogText(c.stored), QString::fromLatin1(c.shown)) << c.shown;
  const struct {
    // Outer spaces, one leading # and lower case are accepted: "  8b0000 " becomes "FF8B0000",
    // with full alpha put in front of six digits. Eight digits keep their own alpha. Other
    // lengths, letters that are not hex digits and a second # give no value, which means that
    // nothing is to be stored.
    const char* typed;
    std::optional<QString> stored;
  } appliedCases[] = {
      {"#8B0000", QStringLiteral("FF8B0000")},  {"#8b0000", QStringLiteral("FF8B0000")},
      {"  8b0000 ", QStringLiteral("FF8B0000")}, {"#80ff0000", QStringLiteral("80FF0000")},
      {"GGGGGG", std::nullopt},                  {"#12345", std::nullopt},
      {"1234567", std::nullopt},                 {"#", std::nullopt},
      {"", std::nullopt},                        {"##8B0000", std::nullopt},
  };
  for (const auto& c : appliedCases) EXPECT_EQ(appliedColorText(QString::fromLatin1(c.typed)), c.stored) << c.typed;
}

TEST_F(VisualThemePanelTest, ATextureShowsTheOpacitySliderInPercent) {
  const auto& swatches = panel_->textureSwatches();
  // An assertion, because the swatches are used by index below: 0 is None and 1 is Parchment.
  ASSERT_EQ(swatches.size(), 7u);
  QStringList tips;
  for (TextureSwatch* s : swatches) tips << s->toolTip();
  EXPECT_EQ(tips, (QStringList{"None", "Parchment", "Dark Parchment", "Aged Paper", "Slate", "Metallic", "Linen"}));
  // Sets the starting point explicitly, so the test does not depend on the texture of the default
  // theme.
  update({.pageBackgroundTexture = PageBackgroundTexture::none});
  EXPECT_FALSE(panel_->opacityRow()->isVisible());
  swatches[1]->click();
  QApplication::processEvents();
  EXPECT_EQ(theme().pageBackgroundTexture, PageBackgroundTexture::parchment);
  EXPECT_TRUE(swatches[1]->isChecked());
  EXPECT_FALSE(swatches[0]->isChecked());
  EXPECT_TRUE(panel_->opacityRow()->isVisible());
  update({.pageBackgroundOpacity = 0.3});
  EXPECT_EQ(panel_->opacitySlider()->caption(), QStringLiteral("30%"));
  // The slider counts positions, not percent: position 9 is the full opacity of 1.0. The theme and
  // the caption must follow at once, as no events are processed before the checks.
  panel_->opacitySlider()->slider()->setValue(9);
  EXPECT_DOUBLE_EQ(theme().pageBackgroundOpacity, 1.0);
  EXPECT_EQ(panel_->opacitySlider()->caption(), QStringLiteral("100%"));
  // Pressing the chosen swatch again keeps it chosen.
  swatches[1]->click();
  QApplication::processEvents();
  EXPECT_TRUE(swatches[1]->isChecked());
  // None hides the slider; the theme keeps its opacity.
  swatches[0]->click();
  QApplication::processEvents();
  EXPECT_FALSE(panel_->opacityRow()->isVisible());
  EXPECT_DOUBLE_EQ(theme().pageBackgroundOpacity, 1.0);
}

TEST_F(VisualThemePanelTest, TheHexDialogStoresEightDigitsAndKeepsTransparency) {
  // An empty value given on purpose clears the colour, so the row starts with nothing to show or
  // reset.
  update({.bodyTextColorHex = std::optional<QString>()});
  ColorRow* body = panel_->bodyTextRow();
  EXPECT_FALSE(body->swatch()->color());
  // isHidden() asks about the button's own state, while isVisible() would also depend on its
  // parents being shown.
  EXPECT_TRUE(body->resetButton()->isHidden());
  // With no colour stored the dialog opens with just "#", and that is the text returned here. Six
  // typed digits are stored with FF in front.
  EXPECT_EQ(typeInDialog(body, QStringLiteral("#8B0000")), QStringLiteral("#"));
  EXPECT_EQ(theme().bodyTextColorHex, QStringLiteral("FF8B0000"));
  ASSERT_TRUE(body->swatch()->color());
  EXPECT_EQ(*body->swatch()->color(), QColor(0x8B, 0, 0));
  EXPECT_FALSE(body->resetButton()->isHidden());
  // Not six or eight hex digits: nothing changes, the dialog closes.
  for (const char* bad : {"GGGGGG", "#12345"}) {
    typeInDialog(body, QString::fromLatin1(bad));
    EXPECT_EQ(theme().bodyTextColorHex, QStringLiteral("FF8B0000")) << bad;
  }
  // Cancel changes nothing.
  typeInDialog(body, QStringLiteral("#00FF00"), QStringLiteral("Cancel"));
  EXPECT_EQ(theme().bodyTextColorHex, QStringLiteral("FF8B0000"));
  // A half-transparent colour opens with its alpha and survives an unchanged apply.
  update({.headingTextColorHex = std::optional<QString>(QStringLiteral("80FF0000"))});
  ColorRow* headings = panel_->headingsRow();
  ASSERT_TRUE(headings->swatch()->color());
  // The first two digits are the alpha, so 80 gives 0x80, which is 128 of 255.
  EXPECT_EQ(headings->swatch()->color()->alpha(), 0x80);
  // The first argument is what is typed, the second what the dialog showed on opening. They are
  // equal here, so a plain Apply does not lose the transparency.
  EXPECT_EQ(typeInDialog(headings, QStringLiteral("#80FF0000")), QStringLiteral("#80FF0000"));
  EXPECT_EQ(theme().headingTextColorHex, QStringLiteral("80FF0000"));
  // Reset empties only its own field.
  body->resetButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(theme().bodyTextColorHex, std::nullopt);
  EXPECT_EQ(theme().headingTextColorHex, QStringLiteral("80FF0000"));
  EXPECT_TRUE(body->resetButton()->isHidden());
}

TEST_F(VisualThemePanelTest, TheCardAccentFallsBackToTheAccent) {
  // The card accent is empty and the accent is set, so the row has to show a colour that is not
  // its own.
  update({.accentColorHex = std::optional<QString>(QStringLiteral("FF112233")),
          .entityAccentColorHex = std::optional<QString>()});
  ColorRow* card = panel_->cardAccentRow();
  ASSERT_TRUE(card->swatch()->color());
  EXPECT_EQ(*card->swatch()->color(), QColor(0x11, 0x22, 0x33));
  // Unlike the body text row, this one offers its reset button while its own field is empty,
  // because the colour in effect comes from the accent.
  EXPECT_FALSE(card->resetButton()->isHidden());
  // Resetting the card must not reach through to the accent it borrows: the accent stays stored,
  // and the swatch goes on showing it.
  card->resetButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(theme().entityAccentColorHex, std::nullopt);
  EXPECT_EQ(theme().accentColorHex, QStringLiteral("FF112233"));
  EXPECT_EQ(*card->swatch()->color(), QColor(0x11, 0x22, 0x33));
  // Typing gives the card a colour of its own, stored as "FF445566", and leaves the accent as it
  // was.
  typeInDialog(card, QStringLiteral("#445566"));
  EXPECT_EQ(theme().entityAccentColorHex, QStringLiteral("FF445566"));
  EXPECT_EQ(theme().accentColorHex, QStringLiteral("FF112233"));
  typeInDialog(panel_->cardBackgroundRow(), QStringLiteral("#FAFAFA"));
  EXPECT_EQ(theme().entityBackgroundColorHex, QStringLiteral("FFFAFAFA"));
}

}  // namespace
}  // namespace tellwick::workspace
