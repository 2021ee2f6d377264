// The design workspace over a theme store in memory: its layouts by width,
// the theme palette's cards and chips, the style panel with its save dialog,
// and the typography and running-content panels, driven as a writer would.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/app_theme_mode.h"
#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"
#include "features/export/presentation/compile_wrapper.h"
#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/screens/design_wrapper.h"
#include "features/workspace/presentation/widgets/design_panel.h"
#include "features/workspace/presentation/widgets/running_content_panel.h"
#include "features/workspace/presentation/widgets/theme_palette.h"
#include "features/workspace/presentation/widgets/typography_panel.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::workspace {
namespace {

// Drives the design workspace headlessly and checks what the writer would see, what the cubit
// holds and what reaches the preference store. Each test calls open(), which builds a
// DesignWrapper over the fixture's in-memory repository, then finds cards, chips and dialogs by
// walking the live widgets. Edits travel from a widget to the cubit and on to the repository.
// stored() reads the raw saved JSON back, so an edit is checked at its far end and not just on
// screen. Widgets catch up through events, so tests settle() before reading layout or rebuilt
// cards.
std::vector<QString> names(const std::vector<ThemeCard*>& cards) {
  std::vector<QString> out;
  for (ThemeCard* card : cards) out.push_back(card->nameLabel()->text());
  return out;
}

// Holds one project, "p", with its store and repository. These outlive the wrapper, so a test can
// put a theme in before open() and read the result after the wrapper is gone.
class DesignWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ThemeData theme = AppTheme::lightTheme();
    applyTheme(*qApp, theme);
    // The provider captures the theme by value because it stays registered after SetUp returns and
    // its local is gone.
    setAppSnackBarColorSchemeProvider([theme] { return theme.colorScheme; });
  }
  void TearDown() override {
    // The wrapper goes while the repository, timers and askedProject_ it uses still exist. Events
    // left over from its destruction are then run before the next test starts.
    wrapper_.reset();
    QApplication::processEvents();
  }

  // Builds, sizes and shows a fresh workspace. A second call in one test replaces the first
  // wrapper but keeps the same store, so saved themes carry over. The look reaches just the
  // wrapper's services; a test that needs the application palette to match applies that theme
  // itself first.
  DesignWrapper& open(bool tabletop = false, int width = 1400, AppThemeMode look = AppThemeMode::light) {
    DesignWrapperServices services;
    services.themes = repository_;
    // Recording the id proves which project the wrapper asked about. The lambda holds the fixture
    // pointer, so the wrapper must not outlive the fixture.
    services.isTabletop = [tabletop, this](const QString& id) {
      askedProject_ = id;
      return tabletop;
    };
    services.timers = timers_;
    services.theme = [look] { return AppTheme::getTheme(look); };
    wrapper_ = std::make_unique<DesignWrapper>(QStringLiteral("p"), std::move(services));
    wrapper_->resize(width, 800);
    wrapper_->show();
    settle();
    return *wrapper_;
  }
  void resizeTo(int width) {
    wrapper_->resize(width, 800);
    settle();
  }
  static void settle() {
    // One round can post new events, such as a layout request after a rebuild, so a few rounds are
    // run to let widget changes reach their final geometry.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  DesignPanel& panel() const { return *wrapper_->panel(); }
  DesignThemeCubit& cubit() const { return *wrapper_->themeCubit(); }
  ThemePalette& cardsPalette() const { return *panel().verticalPalette(); }
  StylePropertiesPanel& style() const { return *panel().styleProperties(); }

  // Matches on the entry's theme name and not on the label, so "Modern" is still found while its
  // label reads "Modern *". Returns null when no card has the name. Look a card up again after an
  // edit instead of keeping the old pointer, since the list may have been rebuilt.
  ThemeCard* card(const QString& themeName) const {
    for (ThemeCard* c : cardsPalette().cards()) {
      if (c->entry().theme.name == themeName) return c;
    }
    return nullptr;
  }
  // The counterpart of card() for the horizontal palette, which is the one on show in the mobile
  // layout. It also matches the plain theme name.
  ThemeChip* chip(const QString& themeName) const {
    for (ThemeChip* c : panel().horizontalPalette()->chips()) {
      if (c->entry().theme.name == themeName) return c;
    }
    return nullptr;
  }
  // Skips hidden dialogs, so one that was closed but not yet destroyed counts as gone. Tests rely
  // on that when they expect null after a save.
  QDialog* dialog(const char* objectName) const {
    for (QDialog* d : wrapper_->window()->findChildren<QDialog*>(QLatin1String(objectName))) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  // Gives the text of the first visible snack bar, or an empty string when none shows, which is
  // how a test checks that nothing was announced.
  QString snackText() const {
    for (AppSnackBar* bar : wrapper_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }
  // Compares the exact button text and returns null when nothing matches, so callers must name a
  // button the dialog is known to have.
  static QPushButton* button(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  // Reads the active theme straight from the preference store, past the repository and the cubit.
  // A failed read, a missing key and text that does not parse as a theme all come back as nullopt,
  // so check for a value first where absence is possible.
  std::optional<DesignTheme> stored() const {
    auto text = preferences_.getString(activeDesignThemeKey("p"));
    if (!text.ok() || !text.value()) return std::nullopt;
    auto theme = DesignTheme::fromJsonString(QString::fromStdString(*text.value()));
    return theme.ok() ? std::optional<DesignTheme>(theme.value()) : std::nullopt;
  }
  void dragFontSizeTo(double size) {
    QSlider* slider = style().typography()->fontSizeRow()->slider();
    // The slider counts half points from 8 pt, and this inverts that: 12 pt gives (12 - 8) * 2 =
    // 8, 13 pt gives 10. Sizes off the half-point grid would be truncated by the cast.
    slider->setValue(static_cast<int>((size - 8) * 2));
    settle();
  }
  // Runs the whole save from the vertical palette: open the dialog, type the name, press Save. The
  // dialog must not block in click(), as the next line looks for it. A failing ASSERT here leaves
  // only this helper, not the calling test.
  void saveThroughPalette(const QString& name) {
    cardsPalette().saveButton()->click();
    QDialog* d = dialog("saveCustomThemeDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>()->setText(name);
    button(d, QStringLiteral("Save"))->click();
    settle();
  }

  // Declaration order matters: the repository is built on this store, and members are destroyed in
  // reverse, so the wrapper goes first and the store last.
  InMemoryPreferenceStore preferences_;
  std::shared_ptr<DesignThemeRepository> repository_ = std::make_shared<DesignThemeRepository>(preferences_);
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::unique_ptr<DesignWrapper> wrapper_;
  QString askedProject_;
};

TEST_F(DesignWorkspaceTest, TheWidthChoosesTheLayoutAndTheStateSurvivesTheSwitch) {
  // 1400 is well inside the desktop range, so both side columns show and the horizontal palette
  // stays hidden although it exists.
  open(false, 1400);
  EXPECT_EQ(askedProject_, QStringLiteral("p"));
  EXPECT_EQ(panel().currentLayoutKey(), QStringLiteral("desktop"));
  EXPECT_TRUE(cardsPalette().isVisible());
  EXPECT_EQ(cardsPalette().width(), 220);
  EXPECT_FALSE(panel().horizontalPalette()->isVisible());
  EXPECT_TRUE(style().isVisible());
  // The order is part of the check, since a QStringList compares element by element.
  EXPECT_EQ(style().sectionTitles(), (QStringList{"Page Layout", "Typography", "Visual Theme", "Margins", "Chapter Headings", "Ornaments", "Running Content"}));
  EXPECT_TRUE(style().section("Typography")->isExpanded());
  EXPECT_FALSE(style().section("Running Content")->isExpanded());

  // cardsWidth is compared only when cards is true, so the 0 in the mobile case is a filler.
  struct Case {
    int width;
    const char* layout;
    bool cards;
    int cardsWidth;
  };
  // Going back to 1400 last checks that the mobile layout can be undone: the cards must reappear
  // at 220 and the chips must hide again.
  for (const Case& c : {Case{700, "tablet", true, 200}, Case{500, "mobile", false, 0}, Case{1400, "desktop", true, 220}}) {
    SCOPED_TRACE(c.width);
    resizeTo(c.width);
    EXPECT_EQ(panel().currentLayoutKey(), QLatin1String(c.layout));
    EXPECT_EQ(cardsPalette().isVisible(), c.cards);
    EXPECT_EQ(panel().horizontalPalette()->isVisible(), !c.cards);
    if (c.cards) {
      EXPECT_EQ(cardsPalette().width(), c.cardsWidth);
    }
    EXPECT_TRUE(style().isVisible());
  }

  // A chosen theme and a name typed into the open save dialog outlive the switch.
  card("Modern")->clicked();
  settle();
  // An edit away from the preset is needed so that the star and "(modified)" have something to
  // show after the switch.
  dragFontSizeTo(12);
  style().saveChip()->click();
  QDialog* d = dialog("saveAsCustomThemeDialog");
  ASSERT_NE(d, nullptr);
  d->findChild<QLineEdit*>()->setText(QStringLiteral("Half typed"));
  resizeTo(500);
  // Compares pointers, so the same dialog must have stayed open. A dialog closed and opened again
  // would lose the half-typed name.
  ASSERT_EQ(dialog("saveAsCustomThemeDialog"), d);
  EXPECT_EQ(d->findChild<QLineEdit*>()->text(), QStringLiteral("Half typed"));
  ASSERT_NE(chip("Modern"), nullptr);
  EXPECT_TRUE(chip("Modern")->isSelected());
  EXPECT_EQ(chip("Modern")->text(), QStringLiteral("Modern *"));
  EXPECT_EQ(style().titleLabel()->text(), QStringLiteral("Modern (modified)"));
}

// At the narrowest desktop width every control of every open section of
// the style panel is in its view or can be scrolled to.
TEST_F(DesignWorkspaceTest, EveryStyleControlCanBeReachedAtTheNarrowestDesktopWidth) {
  open(false, 900);
  ASSERT_EQ(panel().currentLayoutKey(), QStringLiteral("desktop"));
  panel().setPreviewColumn(new QWidget);  // the preview takes its three shares of the row
  // Controls inside a collapsed section would be skipped as not visible, so each section is opened
  // before measuring.
  for (const QString& title : style().sectionTitles()) style().section(title)->setExpanded(true);
  settle();
  auto* scroll = style().findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QWidget* content = scroll->widget();
  // Reach is the furthest x in content coordinates that a writer can bring into view. With the
  // horizontal bar turned off nothing can scroll sideways, so it is just the viewport width;
  // otherwise the scroll range is added, for instance 300 + 40 = 340.
  const int reach = scroll->viewport()->width() + (scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                                       ? 0
                                                       : scroll->horizontalScrollBar()->maximum());
  int controls = 0;
  for (QWidget* control : content->findChildren<QWidget*>()) {
    const bool interactive = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                             qobject_cast<QLineEdit*>(control) || qobject_cast<QSlider*>(control);
    // isVisibleTo(content) asks whether the control would show if the content did. Controls
    // scrolled out of the viewport still count, while those a panel has hidden do not.
    if (!interactive || !control->isVisibleTo(content)) continue;
    ++controls;
    // The right edge is taken in the content's coordinates, because controls sit at different
    // depths and their own x() values are relative to different parents.
    const int right = control->mapTo(content, QPoint(control->width(), 0)).x();
    EXPECT_LE(right, reach) << control->metaObject()->className() << " " << control->accessibleName().toStdString()
                            << " " << control->objectName().toStdString();
  }
  // Guards against an empty pass: if the sections failed to open or the search found nothing, the
  // loop above would have checked nothing.
  EXPECT_GT(controls, 20);
}

// The selected card's tint leaves its name and description readable in every look.
TEST_F(DesignWorkspaceTest, TheSelectedThemeCardReadsInEveryLook) {
  for (AppThemeMode look : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::sepia, AppThemeMode::highContrast}) {
    SCOPED_TRACE(toString(look).toStdString());
    // open() does not restyle the application, so the palette is applied here before the widgets
    // are built and must use the same look as the wrapper.
    applyTheme(*qApp, AppTheme::getTheme(look));
    open(false, 1400, look);
    ThemeCard* selected = card("Classic");
    ASSERT_NE(selected, nullptr);
    // Nothing has been stored for the project, so Classic is the active theme and its card carries
    // the tint.
    ASSERT_TRUE(selected->entry().selected);
    const QColor tint = AppTheme::getTheme(look).colorScheme.primaryContainer;
    for (QLabel* label : selected->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      // The ratio is measured against the tint and not the normal surface colour. 4.5 to 1 is the
      // WCAG AA minimum for text of normal size.
      EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText), tint), 4.5) << label->text().toStdString();
    }
    // Closes this window before the next look is applied, so two differently styled workspaces do
    // not stand side by side.
    wrapper_.reset();
  }
  // The palette belongs to the application, which outlives this test, so the light look is put
  // back.
  applyTheme(*qApp, AppTheme::lightTheme());
}

// The palette's save button shows a label that fits it at each palette
// width: whole when there is room, else its short form, cut with an
// ellipsis only in the narrowest column, and whole in its tooltip and
// accessible name.
TEST_F(DesignWorkspaceTest, TheSaveButtonsLabelFitsThePalette) {
  open(false, 1400);
  const QString label = QStringLiteral("Save Current as Custom");
  // 1400 comes again at the end so that an ellipsis picked up at 700 has to go once there is room.
  for (int width : {1400, 1280, 700, 1400}) {
    SCOPED_TRACE(width);
    resizeTo(width);
    QAbstractButton* save = cardsPalette().saveButton();
    ASSERT_NE(save, nullptr);
    // A size hint no wider than the button means the chosen text is drawn unclipped.
    EXPECT_LE(save->sizeHint().width(), save->width()) << save->text().toStdString();
    EXPECT_EQ(save->accessibleName(), label);
    // From 1280 up the label may be whole or in its short form, but must not be cut.
    if (width >= 1280) {
      EXPECT_FALSE(save->text().endsWith(QChar(0x2026))) << save->text().toStdString();
    }
    // Once the text is shortened, the tooltip has to give the full wording.
    if (save->text() != label) {
      EXPECT_TRUE(save->text() == QStringLiteral("Save as Custom") || save->text().endsWith(QChar(0x2026)))
          << save->text().toStdString();
      EXPECT_EQ(save->toolTip(), label);
    }
  }
}

TEST_F(DesignWorkspaceTest, TheDescriptionLineNamesFontSizeAndOrnament) {
  // The table holds pointers so that a preset looked up by id fits in it too. The lookup can come
  // back null, hence the ASSERT before the dereference.
  struct Case {
    const DesignTheme* theme;
    const char* line;
  };
  const Case cases[] = {
      {&classicTheme(), "Garamond 11.0pt \u00B7 \u2767 Fleuron"},
      {&fantasyModuleTheme(), "Garamond 10.5pt \u00B7 \u2767 Fleuron"},
      {findThemePreset("builtin_modern"), "Source Serif 11.0pt \u00B7 \u2014\u2014\u2014"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.theme, nullptr);
    // The size has one decimal even when it is whole, so 11 reads "11.0pt" and sits alongside
    // 10.5.
    EXPECT_EQ(themeDescription(*c.theme), QString::fromUtf8(c.line)) << c.theme->name.toStdString();
  }
  open();
  EXPECT_EQ(card("Classic")->descriptionLabel()->toolTip(), QString::fromUtf8("Garamond 11.0pt \u00B7 \u2767 Fleuron"));
}

TEST_F(DesignWorkspaceTest, TheListShowsTheProjectsPresetsThenTheAccessibilityOnes) {
  struct Case {
    bool tabletop;
    std::vector<DesignTheme> presets;
  };
  // The same repository serves both rounds and no theme is chosen, so only the isTabletop answer
  // can change the list.
  for (const Case& c : {Case{false, proseThemePresets()}, Case{true, tabletopThemePresets()}}) {
    SCOPED_TRACE(c.tabletop);
    open(c.tabletop);
    std::vector<QString> expected;
    for (const DesignTheme& t : c.presets) expected.push_back(t.name);
    expected.push_back(QStringLiteral("Large Print"));
    expected.push_back(QStringLiteral("Dyslexic-Friendly"));
    EXPECT_EQ(names(cardsPalette().cards()), expected);
    ASSERT_NE(cardsPalette().accessibilityHeading(), nullptr);
    // The heading stands between the presets and the accessibility cards.
    const auto cards = cardsPalette().cards();
    const int headingY = cardsPalette().accessibilityHeading()->y();
    // Cards run presets first, so index size() - 1 is the last preset and size() is the first
    // accessibility card. With three presets the heading must lie between cards[2] and cards[3].
    EXPECT_GT(headingY, cards[c.presets.size() - 1]->y());
    EXPECT_LT(headingY, cards[c.presets.size()]->y());
    // With nothing stored, the first preset of the list is the active one, for prose and tabletop
    // projects alike.
    EXPECT_TRUE(cards[0]->isSelected());
    // Presets have no delete button; a theme without a page colour has no strip.
    for (ThemeCard* card : cards) {
      EXPECT_EQ(card->deleteButton(), nullptr);
      // Comparing the two booleans checks both directions: a strip where there is a page colour
      // and none where there is not.
      EXPECT_EQ(card->strip() != nullptr, card->entry().theme.pageBackgroundColorHex.has_value());
    }
    // The chips are hidden at this width, yet must already cover the same themes so that a switch
    // of layout has them ready.
    EXPECT_EQ(panel().horizontalPalette()->chips().size(), expected.size());
  }
}

TEST_F(DesignWorkspaceTest, AnEditedPresetShowsAsModifiedUntilReset) {
  open();
  card("Modern")->clicked();
  settle();
  EXPECT_EQ(style().titleLabel()->text(), QStringLiteral("Modern"));
  EXPECT_FALSE(style().resetChip()->isVisible());
  // The palette has no reset button at all while the theme is unmodified, whereas the style panel
  // keeps its reset chip and hides it. That is why one check is for null and the other for
  // visibility.
  EXPECT_EQ(cardsPalette().resetButton(), nullptr);

  dragFontSizeTo(13);
  ASSERT_NE(card("Modern"), nullptr);
  EXPECT_EQ(card("Modern")->nameLabel()->text(), QStringLiteral("Modern *"));
  EXPECT_TRUE(card("Modern")->entry().modified);
  ASSERT_NE(cardsPalette().resetButton(), nullptr);
  EXPECT_EQ(cardsPalette().resetButton()->text(), QStringLiteral("Reset"));
  EXPECT_EQ(style().titleLabel()->text(), QStringLiteral("Modern (modified)"));
  EXPECT_TRUE(style().resetChip()->isVisible());
  EXPECT_TRUE(style().saveChip()->isVisible());
  // An edit keeps the preset's id and changes just the values, so the theme is still tied to
  // Modern and can be compared with it and reset.
  EXPECT_EQ(stored()->id, QStringLiteral("builtin_modern"));
  EXPECT_EQ(stored()->fontSize, 13);
  // The star belongs to the active card; an inactive preset keeps its plain name.
  EXPECT_EQ(card("Classic")->nameLabel()->text(), QStringLiteral("Classic"));

  cardsPalette().resetButton()->click();
  settle();
  EXPECT_EQ(card("Modern")->nameLabel()->text(), QStringLiteral("Modern"));
  EXPECT_EQ(cardsPalette().resetButton(), nullptr);
  EXPECT_EQ(style().titleLabel()->text(), QStringLiteral("Modern"));
  EXPECT_FALSE(style().resetChip()->isVisible());
  // The whole theme is compared, so a reset that restored the size but left another field changed
  // would fail.
  EXPECT_EQ(*stored(), *findThemePreset("builtin_modern"));

  // The chip's menu resets as well; choosing the active card again does too.
  resizeTo(500);
  dragFontSizeTo(14);
  ThemeChip* modern = chip("Modern");
  ASSERT_NE(modern, nullptr);
  // A context menu event needs both the local and the global position. sendEvent delivers it at
  // once, so the menu must open without blocking for the next line to find it.
  QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(5, 5), modern->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(modern, &press);
  QMenu* menu = panel().horizontalPalette()->openMenu();
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Reset to Default", "Save as Custom"}));
  // Index 0 is "Reset to Default", as the item list just checked shows.
  menu->actions().at(0)->trigger();
  settle();
  EXPECT_EQ(cubit().state().activeTheme, *findThemePreset("builtin_modern"));
  dragFontSizeTo(15);
  // Clicking the chip that is already active is not ignored: it applies the preset afresh and
  // drops the 15 pt edit.
  chip("Modern")->click();
  settle();
  EXPECT_EQ(cubit().state().activeTheme, *findThemePreset("builtin_modern"));
  EXPECT_FALSE(cubit().state().isModifiedFromPreset);
}

TEST_F(DesignWorkspaceTest, AnAccessibilityPresetAppliesAsAnEditOfTheActivePreset) {
  open();
  card("Large Print")->clicked();
  settle();
  // The active theme takes the accessibility preset's id, but the preset chosen before it stays
  // the base for a reset.
  EXPECT_EQ(cubit().state().activeTheme.id, QStringLiteral("builtin_large_print"));
  ThemeCard* large = card("Large Print");
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(large->isSelected());
  // Modified here means different from Classic, not from Large Print, so the mark shows without
  // any manual edit.
  EXPECT_TRUE(large->entry().modified);
  ASSERT_NE(cardsPalette().resetButton(), nullptr);
  cardsPalette().resetButton()->click();
  settle();
  // Reset goes back to Classic, the preset in force before Large Print was chosen.
  EXPECT_EQ(cubit().state().activeTheme, classicTheme());
}

TEST_F(DesignWorkspaceTest, CustomThemesAreSavedAnnouncedAndDeleted) {
  open();
  // Blanks only: nothing saved, nothing said.
  saveThroughPalette(QStringLiteral("   "));
  // Three prose presets and two accessibility ones make five, so the blank name added no card.
  EXPECT_EQ(cardsPalette().cards().size(), 5u);
  EXPECT_EQ(snackText(), QString());

  saveThroughPalette(QStringLiteral("  My Theme "));
  // The name is trimmed before it is stored and announced, so the card is also found under "My
  // Theme".
  EXPECT_EQ(snackText(), QStringLiteral("Theme \"My Theme\" saved"));
  ThemeCard* mine = card("My Theme");
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->isSelected());
  ASSERT_NE(mine->deleteButton(), nullptr);
  EXPECT_EQ(mine->deleteButton()->toolTip(), QStringLiteral("Delete theme"));
  EXPECT_EQ(repository_->getCustomThemes("p").size(), 1u);
  // An edited custom theme is never shown as modified.
  dragFontSizeTo(12);
  // A custom theme has no preset to differ from. Editing it changes the theme itself, and no star
  // appears.
  EXPECT_EQ(card("My Theme")->nameLabel()->text(), QStringLiteral("My Theme"));

  card("My Theme")->deleteButton()->click();
  QDialog* confirm = dialog("deleteThemeDialog");
  ASSERT_NE(confirm, nullptr);
  // The confirmation names the theme and says that deletion is final, so Cancel below must leave
  // the card in place.
  EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("dialogContent"))->text(),
            QStringLiteral("Delete \"My Theme\"? This cannot be undone."));
  button(confirm, QStringLiteral("Cancel"))->click();
  settle();
  EXPECT_NE(card("My Theme"), nullptr);

  card("My Theme")->deleteButton()->click();
  button(dialog("deleteThemeDialog"), QStringLiteral("Delete"))->click();
  settle();
  EXPECT_EQ(snackText(), QStringLiteral("Theme \"My Theme\" deleted"));
  EXPECT_EQ(card("My Theme"), nullptr);
  // The card's absence alone would not show that the saved theme is gone, so the repository is
  // asked as well.
  EXPECT_TRUE(repository_->getCustomThemes("p").empty());
}

TEST_F(DesignWorkspaceTest, FailedSavesAreReportedFromBothDialogs) {
  open();
  card("Modern")->clicked();
  // This edit is made before the writes are set to fail. It makes Modern modified, which the title
  // check further down relies on.
  dragFontSizeTo(12);
  // From here on writes fail until the error is cleared again, so both dialogs meet the same
  // failure.
  preferences_.failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  saveThroughPalette(QStringLiteral("Mine"));
  EXPECT_EQ(snackText(), QStringLiteral("Failed to save theme. Please try again."));

  style().saveChip()->click();
  QDialog* d = dialog("saveAsCustomThemeDialog");
  ASSERT_NE(d, nullptr);
  auto* field = d->findChild<QLineEdit*>();
  // The suggested name is built from the active theme's name, without the star or "(modified)".
  EXPECT_EQ(field->text(), QStringLiteral("Modern (custom)"));
  // Blanks only keep the dialog open.
  field->setText(QStringLiteral("  "));
  button(d, QStringLiteral("Save"))->click();
  settle();
  // The same dialog is still open after a blank name, so the field pointer taken earlier can go on
  // being used.
  EXPECT_EQ(dialog("saveAsCustomThemeDialog"), d);
  field->setText(QStringLiteral("Modern (custom)"));
  button(d, QStringLiteral("Save"))->click();
  settle();
  // A failed store still closes the dialog, unlike a blank name. The writer learns of it from the
  // snack bar.
  EXPECT_EQ(dialog("saveAsCustomThemeDialog"), nullptr);
  EXPECT_EQ(snackText(), QStringLiteral("Failed to save theme. Please try again."));
  // Nothing failed to store is offered as saved.
  EXPECT_EQ(card("Mine"), nullptr);
  EXPECT_EQ(card("Modern (custom)"), nullptr);
  // The failed save must not switch to a new theme or lose the edit.
  EXPECT_EQ(style().titleLabel()->text(), QStringLiteral("Modern (modified)"));

  // Clearing the error lets the next save succeed in the same session, without reopening the
  // workspace.
  preferences_.failWrites(std::nullopt);
  style().saveChip()->click();
  d = dialog("saveAsCustomThemeDialog");
  d->findChild<QLineEdit*>()->setText(QStringLiteral("  Night "));
  button(d, QStringLiteral("Save"))->click();
  settle();
  ASSERT_FALSE(repository_->getCustomThemes("p").empty());
  // A new custom theme is added at the end of the list, and its name is trimmed here as it is from
  // the palette.
  EXPECT_EQ(repository_->getCustomThemes("p").back().name, QStringLiteral("Night"));
  EXPECT_EQ(style().titleLabel()->text(), QStringLiteral("Night"));
  ASSERT_NE(card("Night"), nullptr);
  EXPECT_TRUE(card("Night")->isSelected());
}

TEST_F(DesignWorkspaceTest, CardsAndSectionsAnnounceThemselves) {
  open();
  QAccessibleInterface* classic = QAccessible::queryAccessibleInterface(card("Classic"));
  ASSERT_NE(classic, nullptr);
  // The accessible name puts the state in words after the theme name, so it can be heard without
  // seeing the tint. The selected state flag is checked separately.
  EXPECT_EQ(classic->text(QAccessible::Name), QStringLiteral("Classic theme, selected"));
  EXPECT_EQ(classic->role(), QAccessible::Button);
  EXPECT_TRUE(classic->state().selected);
  QAccessibleInterface* modern = QAccessible::queryAccessibleInterface(card("Modern"));
  EXPECT_EQ(modern->text(QAccessible::Name), QStringLiteral("Modern theme"));
  EXPECT_FALSE(modern->state().selected);

  // Presses the card through its accessibility action, as a screen reader would. This must choose
  // the theme just as a click does.
  modern->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  dragFontSizeTo(12);
  // The mobile layout swaps cards for chips, so the chip's wording is checked with both selected
  // and modified in place.
  resizeTo(500);
  QAccessibleInterface* chipFace = QAccessible::queryAccessibleInterface(chip("Modern"));
  EXPECT_EQ(chipFace->text(QAccessible::Name), QStringLiteral("Modern theme, selected, modified"));
  EXPECT_TRUE(chipFace->state().selected);
  EXPECT_EQ(style().section("Typography")->accessibleName(), QStringLiteral("Typography settings section"));
}

TEST_F(DesignWorkspaceTest, TypographyShowsTheThemeAndSendsEachStep) {
  // Stored before open() so that loading meets values the controls cannot show: a font that is not
  // in the list and a size past the end of the slider.
  ASSERT_TRUE(repository_->saveActiveTheme(
      "p", classicTheme().copyWith({.bodyFontFamily = QStringLiteral("Comic Mono"), .fontSize = 30})));
  open();
  TypographyPanel& typo = *style().typography();
  // The caption tells the true 30 pt, while the slider can only rest at its maximum and the font
  // field falls back to Garamond.
  EXPECT_EQ(typo.fontSizeRow()->caption(), QStringLiteral("Font Size: 30.0 pt"));
  EXPECT_EQ(typo.fontSizeRow()->slider()->value(), typo.fontSizeRow()->slider()->maximum());
  EXPECT_EQ(typo.fontSizeRow()->accessibleName(), QStringLiteral("Font size: 30.0 pt"));
  EXPECT_EQ(typo.fontField()->currentText(), QStringLiteral("Garamond"));
  // Showing changes nothing stored.
  EXPECT_EQ(stored()->fontSize, 30);
  EXPECT_EQ(stored()->bodyFontFamily, QStringLiteral("Comic Mono"));

  // The font list: eight fonts, the disabled heading, two accessibility fonts.
  auto* model = qobject_cast<QStandardItemModel*>(typo.fontField()->comboBox()->model());
  ASSERT_NE(model, nullptr);
  // 8 fonts + 1 heading + 2 accessibility fonts = 11 rows, so the heading is row 8 and the
  // accessibility fonts are rows 9 and 10.
  ASSERT_EQ(model->rowCount(), 11);
  EXPECT_EQ(model->item(8)->text(), QStringLiteral("Accessibility"));
  EXPECT_FALSE(model->item(8)->isEnabled());
  EXPECT_TRUE(model->item(8)->font().bold());
  EXPECT_EQ(model->item(10)->text(), QStringLiteral("OpenDyslexic"));
  EXPECT_FALSE(model->item(10)->icon().isNull());
  // Emits the signal a writer's choice would send without moving the combo's own index. The field
  // can then show OpenDyslexic only by following the theme.
  typo.fontField()->comboBox()->activated(10);
  settle();
  EXPECT_EQ(stored()->bodyFontFamily, QStringLiteral("OpenDyslexic"));
  EXPECT_EQ(typo.fontField()->currentText(), QStringLiteral("OpenDyslexic"));

  // Each step passed while dragging is one edit; the end gives exactly 2.0.
  QSlider* line = typo.lineHeightRow()->slider();
  // Marks the handle as held, so the setValue calls below count as a drag and the value bubble
  // shows.
  line->setSliderDown(true);
  int edits = 0;
  // Listening starts here, after loading and the font change, so the counter sees the line-height
  // steps alone.
  auto counting = cubit().stream().listen([&edits](const DesignThemeState&) { ++edits; });
  // Starts one step above the current value, because setting a slider to the value it already has
  // emits nothing.
  for (int step = line->value() + 1; step <= line->maximum(); ++step) {
    line->setValue(step);
    EXPECT_TRUE(typo.bubble()->isVisible());
    // The bubble shows the caption without its prefix, so "Line Height: 1.6" leaves "1.6" and its
    // unit or format follows the row.
    EXPECT_EQ(typo.bubble()->text(), typo.lineHeightRow()->caption().mid(QStringLiteral("Line Height: ").size()));
  }
  line->setSliderDown(false);
  EXPECT_EQ(edits, 5);  // 1.5 to 2.0 in steps of 0.1
  // An exact comparison, so a height built up by adding 0.1 again and again could drift and miss
  // it.
  EXPECT_EQ(cubit().state().activeTheme.lineHeight, 2.0);
  EXPECT_FALSE(typo.bubble()->isVisible());

  // The indent slider only goes with first-line indents, and keeps its value.
  EXPECT_TRUE(typo.indentRow()->isVisible());
  // Segment 1 is the block style. The row is hidden rather than reset, so going back to segment 0
  // finds the indent still at 24.
  typo.paragraphStyleChoice()->segment(1)->click();
  settle();
  EXPECT_EQ(cubit().state().activeTheme.paragraphStyle, ParagraphStyle::blockParagraph);
  EXPECT_FALSE(typo.indentRow()->isVisible());
  typo.paragraphStyleChoice()->segment(0)->click();
  settle();
  EXPECT_TRUE(typo.indentRow()->isVisible());
  EXPECT_EQ(typo.indentRow()->caption(), QStringLiteral("Paragraph Indent: 24 pt"));

  typo.spacingRow()->slider()->setValue(0);
  typo.alignmentChoice()->segment(1)->click();
  settle();
  EXPECT_EQ(stored()->textAlignment, BodyTextAlignment::left);
  EXPECT_EQ(typo.spacingRow()->caption(), QStringLiteral("Paragraph Spacing: 0 pt"));
}

TEST_F(DesignWorkspaceTest, RunningContentFollowsTheThemeAndEditsIt) {
  open();
  RunningContentPanel& running = *style().runningContent();
  EXPECT_EQ(running.headerLeftField()->currentText(), QStringLiteral("Author Name"));
  EXPECT_EQ(running.headerRightField()->currentText(), QStringLiteral("Chapter Title"));
  // isVisible() is false inside a collapsed section, so the section is opened before the note is
  // checked.
  style().section("Running Content")->setExpanded(true);
  settle();
  EXPECT_TRUE(running.romanNumeralNote()->isVisible());

  // Row 1 of the footer list is the empty footer. The numeral note belongs to page numbers, so it
  // goes as well.
  running.footerField()->comboBox()->activated(1);
  settle();
  EXPECT_EQ(stored()->footer, FooterContentType::none);
  EXPECT_FALSE(running.romanNumeralNote()->isVisible());
  running.headerLeftField()->comboBox()->activated(1);
  running.suppressRow()->toggle()->click();
  settle();
  EXPECT_EQ(stored()->headerLeft, RunningContentType::chapterTitle);
  // The right header already held the chapter title; changing the left one must leave it as it
  // was.
  EXPECT_EQ(stored()->headerRight, RunningContentType::chapterTitle);
  EXPECT_FALSE(stored()->suppressHeaderOnChapterOpening);

  // A preset applied shows its own values.
  card("Modern")->clicked();
  settle();
  const DesignTheme& modern = *findThemePreset("builtin_modern");
  // The field carries the enum as an integer, which is compared with the preset's value so that
  // the test does not depend on the display text.
  EXPECT_EQ(running.footerField()->currentValue().toInt(), static_cast<int>(modern.footer));
  EXPECT_EQ(running.suppressRow()->isChecked(), modern.suppressHeaderOnChapterOpening);
  EXPECT_EQ(running.romanNumeralNote()->isVisible(), modern.footer == FooterContentType::pageNumber);
}

TEST_F(DesignWorkspaceTest, TheNextCompileUsesTheEditedTheme) {
  open();
  card("Modern")->clicked();
  dragFontSizeTo(14);
  // Steps of 0.1 from 1.0, so step 8 gives 1.0 + 0.8 = 1.8.
  style().typography()->lineHeightRow()->slider()->setValue(8);  // 1.8
  settle();
  // Destroying the workspace first shows that the edits were already saved and do not rest on the
  // live cubit.
  wrapper_.reset();
  // What the Export tab reads when it compiles, as a fresh opening would.
  const std::optional<DesignTheme> theme = repository_->getActiveTheme("p");
  ASSERT_TRUE(theme.has_value());
  // The studio's font and size differ from the theme's, so the checks below can pass only if the
  // theme wins over them.
  exporting::CompileSettings studio;
  studio.fontFamily = QStringLiteral("Times New Roman");
  studio.fontSize = 12;
  const exporting::CompileSettings compiled = exporting::compileHandOffSettings(theme, studio);
  EXPECT_EQ(compiled.fontFamily, QStringLiteral("Source Serif"));
  EXPECT_DOUBLE_EQ(compiled.fontSize, 14);
  EXPECT_DOUBLE_EQ(compiled.lineHeight, 1.8);
}

}  // namespace
}  // namespace tellwick::workspace
