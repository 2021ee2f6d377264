// The compile studio screen driven as a writer does: its steps and controls,
// the Format step's panels by format and layout, the Preview step's output
// name, and the hand-off to the compile callback. Pictures of it for the
// documentation are written only when TELLWICK_SCREENSHOT_DIR names a folder.

#include "features/export/presentation/compile_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/vertical_stepper.h"
#include "features/export/presentation/compile_editors.h"
#include "features/export/presentation/compile_preset_step.h"
#include "features/export/presentation/format_option_panels.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::exporting {
namespace {

// Sets no inclusion flag, so the tests that expect "2 selected" rest on the entity's default.
binder::DocumentEntity screenDocument(const char* id, const char* title, int words) {
  binder::DocumentEntity d;
  d.id = id;
  d.projectId = "p1";
  d.title = title;
  d.wordCount = words;
  return d;
}

// The compile callback captures this, so a harness must stay where it was built; the tests keep it
// as a local.
struct ScreenHarness {
  // Declared before the screen, so it is destroyed after it and the callback has a live vector for
  // as long as the screen exists.
  std::vector<CompileSettings> compiled;
  std::unique_ptr<CompileScreen> screen;

  ScreenHarness() {
    CompileScreenArgs args;
    args.projectId = "p1";
    args.projectTitle = "Night Train";
    args.projectType = "novel";
    args.documents = {screenDocument("d1", "One", 1200), screenDocument("d2", "Two", 800)};
    args.onCompile = [this](const CompileSettings& s) { compiled.push_back(s); };
    screen = std::make_unique<CompileScreen>(std::move(args));
    screen->resize(1000, 900);
    screen->show();
  }
  // Asks whether the widget would show if the screen did, so a control in a closed step counts as
  // hidden while the screen's own window state plays no part.
  bool shows(const QWidget* w) const { return w->isVisibleTo(screen.get()); }
  // Starts from the current settings, so fields a test does not name keep their values from
  // earlier updates. Several checks below depend on that.
  void update(const CompileSettings::Changes& changes) {
    screen->updateSettings(screen->settings().copyWith(changes));
  }
};

TEST(CompileScreenTest, StepsControlsAndExport) {
  ScreenHarness h;
  CompileScreen& s = *h.screen;
  EXPECT_EQ(s.currentStep(), 0);
  EXPECT_TRUE(h.shows(s.continueButton()));
  EXPECT_FALSE(h.shows(s.backButton()));
  EXPECT_FALSE(h.shows(s.exportButton()));
  // There is no step before the first, so going back must leave the index at 0 and not reach -1.
  s.stepCancel();
  EXPECT_EQ(s.currentStep(), 0);

  // A header can be clicked out of order: this goes from step 0 straight to 2. Indexes count from
  // 0 while the spoken name counts from 1, hence "step 3" for index 2.
  QTest::mouseClick(s.stepper()->header(2), Qt::LeftButton);
  EXPECT_EQ(s.currentStep(), 2);
  EXPECT_TRUE(h.shows(s.formatSelector()));
  EXPECT_EQ(s.stepper()->accessibleName(),
            "Export wizard with 4 steps: Preset, Documents, Format, Preview. Currently on step 3.");

  QTest::mouseClick(s.continueButton(), Qt::LeftButton);
  EXPECT_EQ(s.currentStep(), 3);
  EXPECT_TRUE(h.shows(s.exportButton()));
  EXPECT_EQ(s.exportButton()->text(), "Export");
  EXPECT_EQ(s.exportButton()->objectName(), "downloadIcon");
  EXPECT_FALSE(s.exportButton()->icon().isNull());
  EXPECT_TRUE(h.shows(s.backButton()));
  EXPECT_FALSE(h.shows(s.continueButton()));
  // Called directly because the button is hidden here; past the last step the index must stay at
  // 3.
  s.stepContinue();
  EXPECT_EQ(s.currentStep(), 3);

  QTest::mouseClick(s.exportButton(), Qt::LeftButton);
  // ASSERT and not EXPECT, since the next line reads the first element. A count of exactly one
  // also shows that a single click does not compile twice.
  ASSERT_EQ(h.compiled.size(), 1u);
  EXPECT_EQ(h.compiled[0], s.settings());
  // The summary adds up the harness's two documents: 1200 + 800 = 2000 words.
  EXPECT_EQ(s.summaryValue("Word Count"), "2000 words");
  EXPECT_EQ(s.summaryValue("Documents"), "2 selected");
  QTest::mouseClick(s.backButton(), Qt::LeftButton);
  EXPECT_EQ(s.currentStep(), 2);
}

TEST(CompileScreenTest, QuartoSubtitleAndOutputName) {
  ScreenHarness h;
  CompileScreen& s = *h.screen;
  s.openStep(3);
  // The name the file is saved under.
  EXPECT_EQ(s.outputName()->text(), "Night_Train.pdf");
  EXPECT_EQ(s.outputBox()->accessibleName(), "Output file: Night_Train.pdf");
  // Quarto is a flavor of the Markdown format and not a format of its own, so the extension has to
  // come from both fields: Markdown alone does not decide between .md and .qmd.
  h.update({.format = ExportFormat::markdown, .markdownFlavor = MarkdownFlavor::quarto});
  EXPECT_EQ(s.summaryValue("Format"), "Quarto (.qmd)");
  EXPECT_EQ(s.stepper()->header(2)->accessibleName(), "Format, Quarto (.qmd)");
  EXPECT_EQ(s.outputName()->text(), "Night_Train.qmd");
  EXPECT_EQ(s.summaryValue("Flavor"), "Quarto (.qmd)");

  // Only the format changes back; the flavor is still Quarto in the settings and must have no say
  // in a PDF's name.
  h.update({.format = ExportFormat::pdf});
  s.titleField()->selectAll();
  s.titleField()->setFocus();
  // With the title emptied the name falls back to "export", but the settings keep the empty string
  // as the writer's choice and do not return to the project's title.
  QTest::keyClick(s.titleField(), Qt::Key_Delete);
  EXPECT_EQ(s.outputName()->text(), "export.pdf");
  EXPECT_EQ(s.settings().customTitle, QString(""));
  // Each key changes the settings, which come back to the field. Both letters in order, with the
  // caret at 2, show that this round trip does not disturb typing.
  QTest::keyClicks(s.authorField(), "Al");
  EXPECT_EQ(s.settings().authorName, QString("Al"));
  EXPECT_EQ(s.authorField()->cursorPosition(), 2);
}

TEST(CompileScreenTest, PanelsFollowLayoutAndFormat) {
  ScreenHarness h;
  CompileScreen& s = *h.screen;
  s.openStep(2);
  // The project is a novel, so it is the layout and not the project type that brings up the script
  // options.
  h.update({.layoutPresetId = "stage_play"});
  EXPECT_TRUE(h.shows(s.screenplayOptions()));
  // Final Draft output with a prose layout: the script options follow the layout and disappear,
  // and page size and page numbers go because of the format.
  h.update({.format = ExportFormat::fdx, .layoutPresetId = "prose_manuscript_us"});
  EXPECT_FALSE(h.shows(s.screenplayOptions()));
  EXPECT_FALSE(h.shows(s.markdownOptions()));
  EXPECT_FALSE(h.shows(s.formattingOptions()->pageSizeField()));
  EXPECT_FALSE(h.shows(s.contentOptions()->row("Include Page Numbers")));

  h.update({.format = ExportFormat::pdf, .showRevisionMarks = true});
  EXPECT_EQ(s.summaryValue("Revision Marks"), "Pass 1+");
  // EPUB only hides the value. The flag itself stays on, so going back to PDF would show the marks
  // again without the writer setting them a second time.
  h.update({.format = ExportFormat::epub});
  EXPECT_EQ(s.summaryValue("Revision Marks"), "");
  EXPECT_TRUE(s.settings().showRevisionMarks);

  h.update({.includeTitlePage = false});
  EXPECT_FALSE(h.shows(s.titlePageEditor()));
  h.update({.includeTitlePage = true});
  EXPECT_TRUE(h.shows(s.titlePageEditor()));
}

// The summary after a quick start reads what that compile will write; a
// script's Word document stays a script.
TEST(CompileScreenTest, QuickStartSummaryReadsTheCompilesOwnSettings) {
  // One project type and quick start chip, with the summary texts expected after it. An empty
  // fontUsed means the summary names no substitute font.
  struct Case {
    const char* projectType;
    const char* chip;
    const char* layout;
    const char* font;
    const char* fontUsed;
    const char* spacing;
  };
  // The first row expects a machine without Times New Roman where Liberation Serif takes its
  // place; with other fonts installed that text would differ. The last two rows share a project
  // type, so only the chip accounts for their different fonts.
  const std::vector<Case> cases = {
      {"novel", "Manuscript (PDF)", "prose_manuscript_us", "Times New Roman, 12pt",
       "Times New Roman is not installed: Liberation Serif will be used", "2.0"},
      {"screenplay", "Screenplay (PDF)", "screenplay", "Courier Prime, 12pt", "", "1.0"},
      {"screenplay", "Word Doc", "screenplay", "Courier, 12pt", "", "1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.projectType) + " " + c.chip);
    CompileScreenArgs args;
    args.projectId = "p1";
    args.projectTitle = "Night Train";
    args.projectType = QString::fromLatin1(c.projectType);
    args.documents = {screenDocument("d1", "One", 1200)};
    CompileScreen screen(std::move(args));
    // The writer asked for contents once: no PDF and no script has them.
    screen.updateSettings(screen.settings().copyWith({.includeTableOfContents = true}));
    const auto chips = quickStartPresets(false);
    const auto chip = std::find_if(chips.begin(), chips.end(), [&](const QuickStartPreset& p) { return p.label == c.chip; });
    // The chip is found by its label, so a renamed label stops here and the end iterator is never
    // dereferenced.
    ASSERT_NE(chip, chips.end());
    screen.applyQuickStartChip(*chip);
    EXPECT_EQ(screen.settings().layoutPresetId, QString::fromLatin1(c.layout));
    EXPECT_EQ(screen.summaryValue("Font"), QString::fromLatin1(c.font));
    EXPECT_EQ(screen.summaryValue("Font Used"), QString::fromLatin1(c.fontUsed));
    EXPECT_EQ(screen.summaryValue("Line Spacing"), QString::fromLatin1(c.spacing));
    EXPECT_EQ(screen.summaryValue("Table of Contents"), "No");
  }
}

// Under a design theme the studio names the type the file will have: the
// theme's, which the Format step shows locked under a note; a script keeps
// its own type and its controls.
TEST(CompileScreenTest, ADesignThemesTypeIsWhatTheStudioShows) {
  // 11pt and 1.4 differ from the studio's own 12pt and from the spacings of both layouts, so each
  // value in the summary tells which source it came from.
  workspace::DesignTheme theme;
  theme.name = QStringLiteral("Harbour");
  theme.bodyFontFamily = QStringLiteral("Lora");
  theme.fontSize = 11;
  theme.lineHeight = 1.4;
  struct Case {
    const char* layout;
    const char* font;
    const char* spacing;
    bool locked;
  };
  // The project type is "novel" in both rows, so the layout alone decides whether the theme's type
  // applies and the controls are locked.
  for (const Case& c : std::vector<Case>{{"prose_manuscript_us", "Lora, 11pt", "1.4", true},
                                         {"screenplay", "Times New Roman, 12pt", "1.0", false}}) {
    SCOPED_TRACE(c.layout);
    CompileScreenArgs args;
    args.projectId = "p1";
    args.projectTitle = "Night Train";
    args.projectType = "novel";
    args.documents = {screenDocument("d1", "One", 1200)};
    args.designThemeName = theme.name;
    args.designTheme = theme;
    CompileScreen screen(std::move(args));
    screen.resize(1000, 900);
    screen.show();
    // The layout is set before the summary is read, because the theme's effect depends on it and
    // the screen starts with the layout of its project type.
    screen.updateSettings(screen.settings().copyWith({.layoutPresetId = QString::fromLatin1(c.layout)}));
    EXPECT_EQ(screen.summaryValue("Font"), QString::fromLatin1(c.font));
    EXPECT_EQ(screen.summaryValue("Line Spacing"), QString::fromLatin1(c.spacing));
    screen.openStep(2);
    FormattingOptions* formatting = screen.formattingOptions();
    EXPECT_EQ(formatting->fontField()->isEnabled(), !c.locked);
    EXPECT_EQ(formatting->fontSizeSlider()->isEnabled(), !c.locked);
    EXPECT_EQ(formatting->lineSpacingSlider()->isEnabled(), !c.locked);
    EXPECT_EQ(formatting->themeNote()->isVisibleTo(&screen), c.locked);
    if (c.locked) {
      EXPECT_TRUE(formatting->themeNote()->text().contains(QStringLiteral("Harbour")));
      EXPECT_TRUE(formatting->themeNote()->text().contains(QStringLiteral("Lora")));
      EXPECT_EQ(formatting->fontSizeSlider()->caption(), QStringLiteral("Font Size: 11pt"));
      // The writer's own values stay in the settings for a compile without the theme.
      EXPECT_EQ(screen.settings().fontFamily, QStringLiteral("Times New Roman"));
    }
  }
}

// A quick start moves the studio to its Preview step: the keyboard stays in
// the studio, on a control that is shown, not on the window's first button.
TEST(CompileScreenTest, AQuickStartLeavesTheFocusInTheStudio) {
  // On the stack, and it owns the screen and the button through its layout, so neither needs
  // deleting here.
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* back = new QPushButton(QStringLiteral("Back to Projects"), &window);
  column->addWidget(back);
  CompileScreenArgs args;
  args.projectId = "p1";
  args.projectTitle = "Night Train";
  args.projectType = "novel";
  args.documents = {screenDocument("d1", "One", 1200)};
  auto* screen = new CompileScreen(std::move(args));
  column->addWidget(screen);
  window.resize(1000, 900);
  window.show();
  // Qt reports no focus widget while the application has no active window, so the window has to be
  // active before a focus check means anything.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ChoiceChip* chip = screen->presetStep()->chip(QStringLiteral("Manuscript (PDF)"));
  ASSERT_TRUE(chip);
  chip->setFocus();
  // Space presses the chip while it has the focus. The chip sits on the first step, which the jump
  // to step 3 hides, so the focus has to find a new place.
  QTest::keyClick(chip, Qt::Key_Space);
  // Handling one posted event can post another, so a single pass might stop before the focus has
  // settled.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(screen->currentStep(), 3);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  // Three separate ways to fail: the focus falls to the window's first button, leaves the studio,
  // or stays on a control that is now hidden.
  EXPECT_NE(focused, back);
  EXPECT_TRUE(screen->isAncestorOf(focused));
  EXPECT_TRUE(focused->isVisibleTo(&window));
}

// After a theme change the summary's rows are drawn in the new theme's colours.
TEST(CompileScreenTest, TheSummaryFollowsAThemeChange) {
  // The theme belongs to the application, which outlives this test, so it is set before the screen
  // is built and put back to light at the end.
  applyTheme(*qApp, AppTheme::getTheme(AppThemeMode::sepia));
  ScreenHarness h;
  h.screen->openStep(3);
  // Finds the label by the text of its value and reads the colour from its palette. The search is
  // repeated at each call because a theme change may replace the labels; with no match the colour
  // is invalid and the comparison fails.
  const auto valueColor = [&] {
    QColor found;
    for (QLabel* label : h.screen->findChildren<QLabel*>()) {
      if (label->text() == h.screen->summaryValue("Word Count")) found = label->palette().color(QPalette::WindowText);
    }
    return found;
  };
  EXPECT_EQ(valueColor(), AppTheme::getTheme(AppThemeMode::sepia).textTheme.bodyMedium.color);
  applyTheme(*qApp, AppTheme::getTheme(AppThemeMode::dark));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  // Plain event processing at this level does not carry out deleteLater, so rows that were
  // replaced would still be found by the search, in their old colours. This delivers those
  // deletions.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(valueColor(), AppTheme::getTheme(AppThemeMode::dark).textTheme.bodyMedium.color);
  applyTheme(*qApp, AppTheme::getTheme(AppThemeMode::light));
}

// After Sepia -> Dark no part of any step is drawn in a colour only the sepia
// look has, and the studio keeps its step and settings.
TEST(CompileScreenTest, EveryStepFollowsAThemeChange) {
  const ThemeData sepia = AppTheme::getTheme(AppThemeMode::sepia);
  const ThemeData dark = AppTheme::getTheme(AppThemeMode::dark);
  const ColorScheme& a = sepia.colorScheme;
  const ColorScheme& b = dark.colorScheme;
  // Holds the sepia colours minus any that dark also uses. A colour found in both themes proves
  // nothing about which one a pixel was drawn in.
  QSet<QRgb> sepiaOnly;
  for (const QColor& c : {a.primary, a.onPrimary, a.primaryContainer, a.onPrimaryContainer, a.secondary,
                          a.secondaryContainer, a.onSecondaryContainer, a.background, a.onBackground, a.surface,
                          a.onSurface, a.surfaceVariant, a.onSurfaceVariant, a.surfaceContainer,
                          a.surfaceContainerLow, a.surfaceContainerHigh, a.surfaceContainerHighest, a.outline,
                          a.outlineVariant, sepia.textTheme.bodyMedium.color}) {
    sepiaOnly.insert(c.rgb());
  }
  for (const QColor& c : {b.primary, b.onPrimary, b.primaryContainer, b.onPrimaryContainer, b.secondary,
                          b.secondaryContainer, b.onSecondaryContainer, b.background, b.onBackground, b.surface,
                          b.onSurface, b.surfaceVariant, b.onSurfaceVariant, b.surfaceContainer,
                          b.surfaceContainerLow, b.surfaceContainerHigh, b.surfaceContainerHighest, b.outline,
                          b.outlineVariant}) {
    sepiaOnly.remove(c.rgb());
  }
  // With an empty set no pixel could count as stale, and the checks after the change to dark would
  // pass whatever was drawn.
  ASSERT_FALSE(sepiaOnly.isEmpty());
  // Pixels of the grab in a sepia-only colour (a few edge pixels may blend
  // into one by chance).
  const auto staleIn = [&](QWidget* w) {
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int stale = 0;
    for (int y = 0; y < image.height(); ++y) {
      // RGB32 leaves the top byte unspecified, while QColor::rgb() gives it as 255; setting it
      // makes the two comparable.
      for (int x = 0; x < image.width(); ++x) stale += sepiaOnly.contains(image.pixel(x, y) | 0xff000000u) ? 1 : 0;
    }
    return stale;
  };

  // As its own window, and as the app shows it: a page inside the window,
  // which the application's palette change does not reach itself.
  for (const bool inPage : {false, true}) {
    SCOPED_TRACE(inPage ? "inside a page" : "a window of its own");
    applyTheme(*qApp, sepia);
    // Declared before the harness so that it is destroyed after it. The harness deletes the screen
    // first, which takes it out of the page; in the other order the page would delete it and the
    // harness would do so again.
    QWidget page;
    ScreenHarness h;
    if (inPage) {
      // setParent hides a widget even when it was showing, so the screen needs a show() of its own
      // after the page's.
      h.screen->setParent(&page);
      page.resize(1000, 900);
      page.show();
      h.screen->show();
    }
    h.update({.format = ExportFormat::docx});
    h.screen->openStep(2);
    QApplication::processEvents();
    ASSERT_GT(staleIn(h.screen.get()), 500);  // the sepia look is really drawn
    applyTheme(*qApp, dark);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(h.screen->currentStep(), 2);
    EXPECT_EQ(h.screen->settings().format, ExportFormat::docx);
    // Step 2 was on screen during the change and the others were not, so this also covers steps
    // that were hidden when the theme arrived.
    for (int step = 0; step <= 3; ++step) {
      SCOPED_TRACE(step);
      h.screen->openStep(step);
      QApplication::processEvents();
      // Well apart from the 500 required under sepia: a widget still in the old colours goes over
      // 20, a few blended edge pixels do not.
      EXPECT_LT(staleIn(h.screen.get()), 20);
    }
  }
  applyTheme(*qApp, AppTheme::getTheme(AppThemeMode::light));
}

TEST(CompileScreenTest, TypingKeepsCaretAndEqualSettingsStaySilent) {
  ScreenHarness h;
  CompileScreen& s = *h.screen;
  s.openStep(2);
  // The field starts empty so the typed text is the whole value, and the spy is attached
  // afterwards so this update is not counted.
  h.update({.sceneBreakMarker = ""});
  QSignalSpy spy(&s, &CompileScreen::settingsChanged);
  QLineEdit* field = s.contentOptions()->sceneBreakField()->lineEdit();
  field->setFocus();
  QTest::keyClicks(field, "* * *");
  EXPECT_EQ(field->text(), "* * *");
  EXPECT_EQ(field->cursorPosition(), 5);
  // "* * *" is five characters, so five keys give five signals, one for each change, and the caret
  // ends at 5.
  EXPECT_EQ(spy.count(), 5);
  EXPECT_EQ(s.settings().sceneBreakMarker, "* * *");

  spy.clear();
  // A separate but equal object must not be announced, nor must a click on the format that is
  // already chosen. A signal for either would make listeners work for nothing.
  s.updateSettings(CompileSettings(s.settings()));
  QTest::mouseClick(s.formatSelector()->chip(ExportFormat::pdf), Qt::LeftButton);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(s.settings().format, ExportFormat::pdf);

  // The section rules come back through the screen's settings.
  QTest::mouseClick(s.sectionRulesEditor()->header(), Qt::LeftButton);
  // The signal is emitted by hand because activated stands for a user's choice, which setting the
  // index in code does not raise. Entry 1 is the one that stores "normal".
  static_cast<DropDownField*>(s.sectionRulesEditor()->card(binder::SectionType::chapter)->control("Title weight"))
      ->comboBox()
      ->activated(1);
  // The count was cleared above and was still 0 after the equal updates, so this one signal is the
  // rule's; opening the editor by its header adds none.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(s.settings().sectionRules.at("chapter").titleFontWeight, QString("normal"));
  EXPECT_EQ(s.sectionRulesEditor()->counter()->text(), "1 customized");
}

// Run by hand: TELLWICK_SCREENSHOT_DIR=docs/screenshots ./test_export_ui --gtest_also_run_disabled_tests
TEST(CompileScreenTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP();
  QDir().mkpath(dir);
  // Static, so the fonts are registered once for both themes and stay in place while the pictures
  // are drawn.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  for (const auto& [name, mode] : {std::pair{"sepia", AppThemeMode::sepia}, std::pair{"dark", AppThemeMode::dark}}) {
    applyTheme(*qApp, AppTheme::getTheme(mode));
    ScreenHarness h;
    CompileScreen& s = *h.screen;
    s.resize(1000, 2600);
    s.openStep(2);
    h.update({.compileReplacements = std::vector<UserReplacement>{{"Mr.", "Mister"}, {"(\\d+)", "#$1", true}}});
    QTest::mouseClick(s.sectionRulesEditor()->header(), Qt::LeftButton);
    QTest::mouseClick(s.replacementsEditor()->header(), Qt::LeftButton);
    // Opening the two editors changes the stepper's height, and the layout needs the event loop to
    // run before sizeHint gives the new value.
    QTest::qWait(50);
    // Tall enough that the stepper needs no scrolling: the rules and replacements show whole.
    s.resize(1000, s.stepper()->sizeHint().height() + 80);
    QTest::qWait(50);
    // Gives names such as compile-format-sepia.png and compile-preview-dark.png, so a second run
    // overwrites the first run's pictures.
    s.grab().save(QString("%1/compile-format-%2.png").arg(dir, name));
    s.resize(1000, 1100);
    s.openStep(3);
    QTest::qWait(50);
    s.grab().save(QString("%1/compile-preview-%2.png").arg(dir, name));
  }
}

}  // namespace
}  // namespace tellwick::exporting
