/*
 * Checks the editor toolbar, its statistics chips and the focus mode overlay. For the toolbar, a
 * test fills a state, hands it over with setState and reads back buttons, chips and tooltips;
 * presses come out through callbacks and do not alter the state, which the owner has to send
 * again. Some tests need no visible window and use isHidden(), while those on width, empty presses
 * and keys show the widget first. One test grabs a chip as an image and measures the drawn glyphs.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/icon_button.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/toolbar/typewriter_sound_button.h"
#include "features/editor/presentation/widgets/style_picker/style_picker.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

TEST(EditorToolbarTest, EveryControlCallsItsCallback) {
  QStringList calls;
  EditorToolbarCallbacks cb;
  // Makes a callback that logs one word. It keeps the pointer to the name rather than a copy,
  // which holds because string literals live as long as the program.
  const auto note = [&calls](const char* name) { return [&calls, name] { calls << QLatin1String(name); }; };
  cb.onBold = note("bold");
  cb.onItalic = note("italic");
  cb.onUnderline = note("underline");
  cb.onStrikethrough = note("strike");
  cb.onHeading1 = note("h1");
  cb.onHeading2 = note("h2");
  cb.onHeading3 = note("h3");
  cb.onBulletList = note("bullets");
  cb.onNumberedList = note("numbers");
  cb.onBlockQuote = note("quote");
  cb.onLink = note("link");
  cb.onUndo = note("undo");
  cb.onRedo = note("redo");
  cb.onPreserveFormatting = note("preserve");
  cb.onTypewriterMode = note("typewriter");
  cb.onTypewriterSound = note("sound");
  cb.onEntityHighlight = note("entities");
  cb.onDualDialogue = note("dual");
  cb.onToggleDesignPreview = note("design");
  cb.onAlignment = [&calls](const QString& a) { calls << "align " + a; };
  cb.onToggleAnnotation = [&calls](const QString& key) { calls << "annotate " + key; };
  cb.onFontSizeChanged = [&calls](double size) { calls << QStringLiteral("size %1").arg(size); };
  EditorToolbar toolbar(AppTheme::lightTheme(), cb);
  // Some cases depend on these values: Annotate passes on the colour key, and the size buttons
  // work from 20. Screenplay is the layout in which dual dialogue is offered.
  EditorToolbarState state;
  state.layoutType = WritingLayoutType::screenplay;
  state.annotationColorKey = QStringLiteral("blue");
  state.fontSize = 20;
  toolbar.setState(state);

  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Bold", "bold"}, {"Italic", "italic"}, {"Underline", "underline"}, {"Strikethrough", "strike"},
      {"Heading 1", "h1"}, {"Heading 2", "h2"}, {"Heading 3", "h3"}, {"Bullet list", "bullets"},
      {"Numbered list", "numbers"}, {"Block quote", "quote"}, {"Align left", "align left"},
      {"Align center", "align center"}, {"Align right", "align right"}, {"Justify", "align justify"},
      {"Link", "link"}, {"Undo", "undo"}, {"Redo", "redo"}, {"Preserve formatting", "preserve"},
      {"Typewriter mode", "typewriter"}, {"Entity highlights", "entities"}, {"Dual dialogue", "dual"},
      {"Annotate", "annotate blue"}, {"Preview design font", "design"}, {"Larger text", "size 21"},
      {"Smaller text", "size 19"},
  };
  for (const auto& [name, expected] : cases) {
    calls.clear();
    QToolButton* button = toolbar.button(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // A press changes nothing in the toolbar's state. "Larger text" reports 21, and "Smaller
    // text", pressed after it, still starts from 20 and reports 19.
    button->click();
    EXPECT_EQ(calls, QStringList{QLatin1String(expected)}) << name;
  }
}

TEST(EditorToolbarTest, ShowsTheStateItIsGiven) {
  EditorToolbar toolbar(AppTheme::lightTheme(), {});
  EditorToolbarState state;
  state.counts = {.wc = 1234, .cc = 5115, .swc = 0, .sess = 12, .scc = 0};
  state.targetWordCount = 2000;
  state.formatting.isBold = true;
  state.formatting.blockType = QStringLiteral("header2");
  state.formatting.textAlign = QStringLiteral("center");
  toolbar.setState(state);
  EXPECT_EQ(toolbar.wordsChip()->text(), "1234 words");
  EXPECT_TRUE(toolbar.button("Bold")->isChecked());
  EXPECT_FALSE(toolbar.button("Italic")->isChecked());
  EXPECT_FALSE(toolbar.button("Heading 2")->isChecked());  // headings never show a state
  EXPECT_TRUE(toolbar.button("Align center")->isChecked());
  EXPECT_FALSE(toolbar.button("Align left")->isChecked());
  // Prose: no element picker, no dual dialogue, no page estimate.
  EXPECT_TRUE(toolbar.blockTypeSwitcher()->isHidden());
  EXPECT_TRUE(toolbar.button("Dual dialogue")->isHidden());
  EXPECT_TRUE(toolbar.pageChip()->isHidden());

  state.layoutType = WritingLayoutType::screenplay;
  state.formatting.exportBlockType = ExportBlockType::characterName;
  state.counts.swc = 3;
  state.counts.scc = 17;
  toolbar.setState(state);
  EXPECT_FALSE(toolbar.blockTypeSwitcher()->isHidden());
  EXPECT_EQ(toolbar.blockTypeSwitcher()->currentType(), ExportBlockType::characterName);
  // 5115 characters at 3410 to the page make 1.5 pages. The count was there in the prose state
  // too, but the chip was hidden.
  EXPECT_EQ(toolbar.pageChip()->text(), "~1.5 pg");
  EXPECT_EQ(toolbar.pageChip()->toolTip(), "Estimated screenplay pages (1 page ~ 1 minute)");
  EXPECT_EQ(toolbar.wordsChip()->text(), "3 / 1234 words");
  // A click alone does not leave a button down: the next state says.
  toolbar.button("Italic")->click();
  // A checkable button flips itself when clicked, so the toolbar has to set it back to the last
  // given state.
  EXPECT_FALSE(toolbar.button("Italic")->isChecked());
}

TEST(EditorToolbarTest, SizeLimitsStylePickerSoundButtonAndFocusMode) {
  std::vector<double> sizes;
  EditorToolbarCallbacks cb;
  cb.onFontSizeChanged = [&sizes](double size) { sizes.push_back(size); };
  EditorToolbar toolbar(AppTheme::lightTheme(), cb);
  EditorToolbarState state;
  struct SizeCase {
    double size;
    bool smaller, larger;
    QString shown;
  };
  // The sizes are the lower limit 10, where Smaller is off, the upper limit 32, where Larger is
  // off, and 12.7, which is shown cut down to 12 rather than rounded to 13.
  for (const SizeCase& c : {SizeCase{10, false, true, "10"}, SizeCase{32, true, false, "32"},
                            SizeCase{12.7, true, true, "12"}}) {
    SCOPED_TRACE(c.size);
    state.fontSize = c.size;
    toolbar.setState(state);
    EXPECT_EQ(toolbar.button("Smaller text")->isEnabled(), c.smaller);
    EXPECT_EQ(toolbar.button("Larger text")->isEnabled(), c.larger);
    bool shown = false;
    for (QLabel* label : toolbar.findChildren<QLabel*>()) shown |= label->accessibleName() == "Text size " + c.shown;
    EXPECT_TRUE(shown);
  }
  toolbar.button("Larger text")->click();
  // The step is added to the real size, not the shown one: 12.7 gives 13.7, not 13. Nothing was
  // clicked in the loop, so this is the sole entry.
  EXPECT_EQ(sizes, std::vector<double>{13.7});

  StyleDefinition character;
  character.id = QStringLiteral("c");
  character.name = QStringLiteral("Emphasis");
  character.type = StyleType::character;
  state.namedStyles = {character};
  toolbar.setState(state);
  // A character style alone is not enough to show the picker; it appears once the list holds a
  // paragraph style.
  EXPECT_TRUE(toolbar.stylePicker()->isHidden());
  StyleDefinition paragraph = character;
  paragraph.id = QStringLiteral("p");
  paragraph.name = QStringLiteral("Body");
  paragraph.type = StyleType::paragraph;
  state.namedStyles = {character, paragraph};
  state.formatting.namedStyleId = QStringLiteral("p");
  toolbar.setState(state);
  EXPECT_FALSE(toolbar.stylePicker()->isHidden());
  EXPECT_EQ(toolbar.stylePicker()->label(), "Body");

  state.typewriterSoundProfile = TypewriterSoundProfile::vintage;
  toolbar.setState(state);
  EXPECT_EQ(toolbar.soundButton()->toolTip(), "Typewriter Sound: Vintage");
  EXPECT_EQ(toolbar.button("Bold")->toolTip(), "Bold (Ctrl+B)");
  EXPECT_TRUE(toolbar.button("Typewriter mode")->toolTip().startsWith("Typewriter Mode: off"));

  toolbar.resize(1280, 48);
  toolbar.show();
  state.focusModeEnabled = true;
  toolbar.setState(state);
  // Focus mode folds the toolbar by limiting its height rather than by hiding it. The next check
  // bounds the size hint by that limit to get the height the toolbar would ask for.
  EXPECT_EQ(toolbar.maximumHeight(), 0);
  EXPECT_EQ(toolbar.sizeHint().boundedTo(toolbar.maximumSize()).height(), 0);
}

// The page estimate's "about" reads as a wave, never as a minus: in the
// interface face at the chip's size the tilde glyph is a flat stroke, and
// "~0.1 pg" was read as "-0.1 pg". The wave stands taller than a minus.
TEST(EditorToolbarTest, ThePageEstimatesTildeNeverReadsAsAMinus) {
  const ThemeData theme = AppTheme::lightTheme();
  // Draws a chip with the given text and counts the pixel rows in which its first character leaves
  // ink, which is the height of the sign as seen.
  const auto inkRows = [&](const QString& text) {
    ToolbarStatChip chip;
    QFont face(QStringLiteral("Merriweather"));
    face.setPixelSize(14);
    chip.setFont(face);
    chip.setContent(QStringLiteral("description"), text, theme.colorScheme.primary);
    chip.resize(chip.sizeHint());
    const QImage shown = chip.grab().toImage();
    // The first sign's room, right of the icon.
    const int from = 28;
    // Scans just the first character: its advance width, less one column to keep clear of the
    // next.
    const int to = from + QFontMetrics(face).horizontalAdvance(text.at(0)) - 1;
    // Taken just left of the character and near the top edge, as a sample of the bare background.
    const QColor ground = shown.pixelColor(from - 2, 2);
    int rows = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = from; x < to; ++x) {
        const QColor c = shown.pixelColor(x, y);
        // Lightness runs from 0 to 255, so a difference above 40 skips faint antialiased edges.
        // The break counts a row once, however many of its pixels are dark.
        if (std::abs(c.lightness() - ground.lightness()) > 40) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  };
  const int minus = inkRows(QStringLiteral("-0.1 pg"));
  const int tilde = inkRows(QStringLiteral("~0.1 pg"));
  // Proves that the scanned columns really hit the sign; with no ink found, the comparison below
  // would mean little.
  EXPECT_GE(minus, 1);
  EXPECT_GE(tilde, minus + 2) << "the tilde is " << tilde << " rows tall, a minus " << minus;
}

TEST(EditorToolbarTest, StatisticsChips) {
  const ThemeData theme = AppTheme::lightTheme();
  EditorToolbar toolbar(theme, {});
  EditorToolbarState state;
  state.layoutType = WritingLayoutType::screenplay;
  struct PageCase {
    int chars;
    const char* text;
  };
  // A page is 3410 characters, with one decimal shown. One character is about 0.0003 pages but
  // shows as 0.1, so any text counts for something, and 6990 is about 2.05 and shows as 2 without
  // a decimal.
  for (const PageCase& c : {PageCase{0, "~0 pg"}, PageCase{1, "~0.1 pg"}, PageCase{3410, "~1 pg"},
                            PageCase{5115, "~1.5 pg"}, PageCase{6990, "~2 pg"}}) {
    state.counts.cc = c.chars;
    toolbar.setState(state);
    EXPECT_EQ(toolbar.pageChip()->text(), c.text) << c.chars;
  }

  struct Case {
    const char* name;
    ToolbarCounts counts;
    std::optional<int> target;
    QString words, chars;
    std::optional<QString> session;  // none: no chip
    std::optional<QColor> sessionColor;
    std::optional<QString> progress;  // none: no chip
    std::optional<QColor> progressColor;
  };
  const QColor green(0x2E, 0x7D, 0x32);
  const ColorScheme& cs = theme.colorScheme;
  // The selection is shown when it holds at least one word, so 4 selected characters inside a word
  // leave both chips plain. A target of 0 counts as no target. 999 of 1000 is 99.9 percent and
  // rounds to 100, yet keeps the primary colour; green needs the target itself to be reached. 1400
  // of 1000 is held at 100 percent.
  const std::vector<Case> cases = {
      {"a selection", {.wc = 120, .cc = 700, .swc = 3, .sess = 0, .scc = 15}, std::nullopt, "3 / 120 words",
       "15 / 700 chars", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"inside one word", {.wc = 120, .cc = 700, .swc = 0, .sess = 250, .scc = 4}, 0, "120 words", "700 chars",
       "+250 session", cs.tertiary, std::nullopt, std::nullopt},
      {"net deletion", {.wc = 250, .cc = 700, .swc = 0, .sess = -12, .scc = 0}, 1000, "250 words", "700 chars",
       "-12 session", cs.error, "25% of 1000", cs.primary},
      {"one short of the target", {.wc = 999, .cc = 700, .swc = 0, .sess = 0, .scc = 0}, 1000, "999 words",
       "700 chars", std::nullopt, std::nullopt, "100% of 1000", cs.primary},
      {"past the target", {.wc = 1400, .cc = 700, .swc = 0, .sess = 0, .scc = 0}, 1000, "1400 words", "700 chars",
       std::nullopt, std::nullopt, "100% of 1000", green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.counts = c.counts;
    state.targetWordCount = c.target;
    toolbar.setState(state);
    EXPECT_EQ(toolbar.wordsChip()->text(), c.words);
    EXPECT_EQ(toolbar.charsChip()->text(), c.chars);
    // The toolbar has not been shown yet, so isVisible() would be false for every chip. isHidden()
    // tells whether the chip itself was hidden.
    EXPECT_EQ(toolbar.sessionChip()->isHidden(), !c.session);
    if (c.session) {
      EXPECT_EQ(toolbar.sessionChip()->text(), *c.session);
      EXPECT_EQ(toolbar.sessionChip()->color(), *c.sessionColor);
    }
    EXPECT_EQ(toolbar.targetChip()->isHidden(), !c.progress);
    if (c.progress) {
      EXPECT_EQ(toolbar.targetChip()->text(), *c.progress);
      EXPECT_EQ(toolbar.targetChip()->color(), *c.progressColor);
      EXPECT_EQ(toolbar.targetChip()->toolTip(), QStringLiteral("%1 / %2 words").arg(c.counts.wc).arg(*c.target));
    }
  }

  // At 599 wide the whole statistics group gives way, and it returns once there is room again.
  toolbar.resize(599, 48);
  toolbar.show();
  EXPECT_TRUE(toolbar.statsGroup()->isHidden());
  toolbar.resize(1280, 48);
  EXPECT_FALSE(toolbar.statsGroup()->isHidden());
}

TEST(EditorToolbarTest, ButtonsStayWhereTheyWereWhenTheSessionChipAppearsAndEmptyToolbarGivesTheTextItsKeys) {
  const ThemeData theme = AppTheme::lightTheme();
  int emptyClicks = 0;
  EditorToolbarCallbacks cb;
  cb.onEmptyClick = [&] { ++emptyClicks; };
  for (const int width : {900, 1024, 1280, 1600}) {
    SCOPED_TRACE(width);
    EditorToolbar toolbar(theme, cb);
    toolbar.resize(width, 48);
    toolbar.show();
    EditorToolbarState state;
    state.counts = {.wc = 120, .cc = 700, .swc = 0, .sess = 0, .scc = 0};
    toolbar.setState(state);
    // Delivers the queued layout requests, so that positions are read after the new state has been
    // laid out.
    QApplication::sendPostedEvents();
    // Pairs each heading button's rectangle in toolbar coordinates with whether it is wholly
    // inside and actually showing. A button that keeps its place but gets covered or clipped is
    // caught as well.
    const auto places = [&] {
      std::vector<std::pair<QRect, bool>> out;
      for (const char* name : {"Heading 1", "Heading 2", "Heading 3"}) {
        QToolButton* b = toolbar.button(QLatin1String(name));
        const QRect place(b->mapTo(&toolbar, QPoint(0, 0)), b->size());
        out.push_back({place, toolbar.rect().contains(place) && !b->visibleRegion().isEmpty()});
      }
      return out;
    };
    const auto before = places();
    const bool overflowBefore = toolbar.findChild<QToolButton*>(QStringLiteral("toolbarOverflow"))->isVisible();
    // The growing numbers make the chips wider: the session goes from 3 to 12345 and the words
    // from 123 to 12465. The room has to come from somewhere other than the buttons, and the
    // overflow button must not appear or vanish either.
    for (const int session : {3, 250, 12345}) {
      state.counts.sess = session;
      state.counts.wc = 120 + session;
      toolbar.setState(state);
      QApplication::sendPostedEvents();
      EXPECT_FALSE(toolbar.sessionChip()->isHidden());
      EXPECT_EQ(places(), before) << session;
      EXPECT_EQ(toolbar.findChild<QToolButton*>(QStringLiteral("toolbarOverflow"))->isVisible(), overflowBefore);
    }
    // A press where no control is, inside the strip.
    auto* hint = toolbar.findChild<HorizontalScrollHint*>();
    ASSERT_TRUE(hint);
    QWidget* strip = hint->widget();
    std::optional<QPoint> empty;
    // Walks left from the right edge at mid height and stops at the first point that no child
    // covers, so the test does not depend on where the controls end at a given width.
    for (int x = strip->width() - 2; x > 0 && !empty; --x) {
      if (!strip->childAt(x, strip->height() / 2)) empty = QPoint(x, strip->height() / 2);
    }
    ASSERT_TRUE(empty);
    const int clicks = emptyClicks;
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, *empty);
    EXPECT_EQ(emptyClicks, clicks + 1);
    // A press on a control belongs to that control and must not count as one on empty toolbar.
    QTest::mouseClick(toolbar.button(QStringLiteral("Heading 2")), Qt::LeftButton);
    EXPECT_EQ(emptyClicks, clicks + 1);
  }
}

TEST(FocusModeOverlayTest, EscapeAndF11LeaveBeforeTheWindowsShortcut) {
  QWidget window;
  int fullScreenToggles = 0;
  // A rival for the same key on the window. Qt offers a key to the focused widget before it
  // triggers a shortcut, and the overlay has to claim F11 at that point or the counter rises.
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F11), &window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++fullScreenToggles; });
  auto* column = new QVBoxLayout(&window);
  int exits = 0;
  auto* overlay = new FocusModeOverlay(AppTheme::lightTheme(), [&] { ++exits; });
  column->addWidget(overlay);
  auto* editor = new QWidget;
  editor->setFocusPolicy(Qt::StrongFocus);
  overlay->setContent(editor);
  overlay->setCounts({.wordCount = 1200, .sessionWordCount = 35});
  window.resize(1200, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A window shortcut fires only in the active window. Without this the toggle count could stay 0
  // for the wrong reason.
  QApplication::setActiveWindow(&window);
  editor->setFocus();
  EXPECT_EQ(editor->width(), FocusModeOverlay::kMaxContentWidth);
  // Content at its maximum width is centred in the 1200 wide overlay; the tolerance of 1 covers
  // integer halving.
  EXPECT_NEAR(editor->geometry().center().x(), overlay->width() / 2, 1);
  EXPECT_EQ(overlay->statusText(), "1200 words • +35 this session");

  QTest::keyClick(editor, Qt::Key_F11);
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::keyClick(editor, Qt::Key_A);
  // F11 and Escape each ask to leave, and the letter A does not. The callback merely counts, so
  // the overlay is still there for the second key.
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(fullScreenToggles, 0);

  // A negative session count brings its own minus sign and gets no plus. The goal has a text of
  // its own, words written before target, and leaves the status line as it was.
  overlay->setCounts({.wordCount = 1, .sessionWordCount = -2, .goalTarget = 500, .goalWordsWritten = 120});
  EXPECT_EQ(overlay->statusText(), "1 words • -2 this session");
  EXPECT_EQ(overlay->goalText(), "120/500 daily goal");
}

}  // namespace
}  // namespace tellwick::editor
