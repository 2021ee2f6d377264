// Grammar checking inside the editor screen: the holder wired as the
// application does, the loopback LanguageTool fake as the server, and the
// screen's own typing path.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QContextMenuEvent>
#include <QPushButton>
#include <cmath>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "brava_editor/views/brava_editor.h"
#include "core/utils/app_snack_bar.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_card.h"
#include "features/writing_aids/presentation/grammar_checks.h"
#include "features/writing_aids/presentation/grammar_underline_layer.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "features/writing_aids/presentation/style_analysis_checks.h"
#include "features/writing_aids/presentation/style_report_panel.h"
#include <QLabel>
#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "features/writing_aids/bloc/style_analysis_cubit.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/fake_language_tool.h"
#include "support/fake_pro_writing_aid.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

using namespace tellwick::editor;

// A heading, paragraphs, a list item and a rule: every kind the text walks.
const char kChapter[] = R"({"version":1,"nodes":[
{"type":"header1","id":"h","text":"Chapter One"},
{"type":"paragraph","id":"p","text":"Their is a problm here."},
{"type":"hr","id":"hr"},
{"type":"unorderedListItem","id":"li","text":"A list item","indent":0},
{"type":"paragraph","id":"q","text":"The last line."}]})";

// Fixture that drives an EditorScreen over a test database, with grammar and style services
// pointed at local fake servers. Preferences are set first, open() builds and wires the screen,
// and a test then switches checking on through the menu. Time moves only when a test advances the
// shared fake timers, while replies travel over a real loopback connection, so tests both advance
// the clock and wait. Drawing is tested by grabbing the viewport before and after a reply and
// comparing pixels.
class EditorGrammarTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    ASSERT_TRUE(fake.listening());
    // Both keys are stored before any screen exists. The address sends checks to the loopback
    // fake, and the disclosure flag lets the menu action switch checking on without the privacy
    // notice coming first.
    ASSERT_TRUE(prefs->setString(kGrammarServerUrlKey, fake.url().toStdString()).ok());
    ASSERT_TRUE(prefs->setBool(kGrammarDisclosureShownKey, true).ok());
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch 1";
    c.content = kChapter;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  void TearDown() override {
    // The screen's editor bloc was built on db(), so the screen has to go before the base class
    // takes the database down.
    screen.reset();
    DatabaseTest::TearDown();
  }
  // Builds the screen from whatever the members hold at this moment. Preferences, stored documents
  // or a replaced bloc must be in place before the call. It may be called again within one test,
  // as the loop over the looks does.
  void open() {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      // The editor bloc gets a preference store of its own, while the screen and the grammar code
      // share prefs. The timers are shared by all of them, so one advance() moves every wait
      // together.
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(
          db(), std::make_shared<InMemoryPreferenceStore>(), timers, nullptr, true));
    };
    services.timers = timers;
    services.preferences = prefs;
    auto checks = std::make_shared<EditorWritingChecks>();
    wireGrammarChecks(*checks, services.neighbours, bloc, service);
    wireStyleAnalysis(*checks, services.neighbours, styleCubit);
    services.writingChecks = checks;
    // Copied before services is moved into the screen, after which its fields can't be relied on.
    // The tests ask this copy for the state of the checks.
    neighbours = services.neighbours;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen->resize(1000, 700);
    screen->show();
    settle();
  }
  static void settle() {
    // Handling one event may queue another, hence several passes. This does not wait for the
    // network: anything that depends on a reply needs waitUntil.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  BravaEditorWidget& view() { return *screen->editorView(); }
  // Places the caret and inserts the text in one execute() call. The offset counts within the
  // node, not within the checked text. Repeated typing at offset 0 puts the newest letter first:
  // "a", "b", "c" gives "cba".
  void typeAt(const QString& nodeId, int offset, const QString& text) {
    view().editor().execute({std::make_shared<ChangeSelectionRequest>(
                                 DocumentSelection::collapsed(DocumentPosition::text(nodeId, offset)),
                                 SelectionChangeType::placeCaret, QStringLiteral("test")),
                             std::make_shared<InsertTextRequest>(DocumentPosition::text(nodeId, offset), text)});
    settle();
  }

  // The span's line boxes in the viewport.
  std::vector<QRect> boxes(const QString& nodeId, int start, int end) {
    // The layout answers in document coordinates, but grabbed images and mouse events use viewport
    // ones, so both corners are converted. A span that wraps gives one box per line.
    auto& scroll = view().editorView()->view();
    std::vector<QRect> out;
    for (const QRectF& box : selectionLineBoxes(*view().documentLayout(), nodeId, start, end)) {
      out.push_back(QRectF(scroll.viewportPointFromDocument(box.topLeft()), scroll.viewportPointFromDocument(box.bottomRight()))
                        .toRect());
    }
    return out;
  }
  QImage viewport() { return view().editorView()->view().viewport()->grab().toImage(); }
  // Pauses, lets the check's reply arrive and the layer paint.
  void pauseAndSettle() {
    // The fake clock runs out the wait after the last change, which starts the check. The reply
    // then comes over a real socket, so its end has to be waited for.
    timers->advance(GrammarBloc::kWaitMs);
    // A failed ASSERT here leaves only this helper, and the calling test carries on with its own
    // checks.
    ASSERT_TRUE(testing::waitUntil([&] { return !bloc->state().isChecking; }));
    settle();
  }
  std::vector<AppSnackBar*> shownBars() {
    std::vector<AppSnackBar*> out;
    // Searches every widget of the application, so a bar is found whatever its parent is. Hidden
    // bars are left out.
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* bar = qobject_cast<AppSnackBar*>(w); bar && bar->isVisible()) out.push_back(bar);
    }
    return out;
  }

  // Declaration order matters from here on: the initialisers below use earlier members, such as
  // service taking prefs and timers, and bloc taking service. Moving one above what it uses would
  // hand over an empty pointer.
  testing::FakeLanguageTool fake;
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<LanguageToolService> service =
      std::make_shared<LanguageToolService>(LanguageToolServiceOptions{prefs, timers});
  std::shared_ptr<GrammarBloc> bloc = std::make_shared<GrammarBloc>(service, prefs, timers);
  testing::FakeProWritingAid styleFake;
  std::shared_ptr<InMemorySecureStore> keys = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ProWritingAidService> styleService =
      std::make_shared<ProWritingAidService>(ProWritingAidServiceOptions{keys, prefs});
  std::shared_ptr<StyleAnalysisCubit> styleCubit = std::make_shared<StyleAnalysisCubit>(styleService);
  EditorNeighbours neighbours;
  std::unique_ptr<EditorScreen> screen;
};

TEST_F(EditorGrammarTest, OneRequestPerPauseWithTheDocumentsText) {
  // Must be stored before open(), because the language is read when the screen loads its project.
  ASSERT_TRUE(prefs->setString(kGrammarLanguageKey, "en-GB").ok());
  open();
  // The screen loaded the project's language when it opened.
  EXPECT_EQ(bloc->state().projectId, std::optional<std::string>("p1"));
  EXPECT_EQ(bloc->state().language, QStringLiteral("en-GB"));
  EXPECT_FALSE(neighbours.grammarEnabled());
  screen->menu().handleMenuAction("grammar");
  EXPECT_TRUE(neighbours.grammarEnabled());

  // The standing reply answers each request of this test, so both pauses get the same three
  // issues.
  fake.standing.body = testing::language_tool_replies::kThreeKinds;
  for (int pause = 0; pause < 2; ++pause) {
    // A burst of keystrokes, then a pause.
    for (const char* letter : {"a", "b", "c"}) {
      typeAt("q", 0, letter);
      // Shorter than the wait, so each new letter starts it afresh. The count checked after the
      // burst shows that no letter sent a request of its own.
      timers->advance(300);
    }
    EXPECT_EQ(fake.requests.size(), pause);
    timers->advance(GrammarBloc::kWaitMs);
    // Both conditions are needed: isChecking is also false when nothing has started, and the
    // request can reach the server well before its reply has been handled.
    ASSERT_TRUE(testing::waitUntil([&] { return fake.requests.size() == pause + 1 && !bloc->state().isChecking; }));
    const QString sent = fake.requests.last().form.value(QStringLiteral("text"));
    // The text map is built from the document as it stands now, so this fails if the request
    // carried text from before the last letter.
    EXPECT_EQ(sent, DocumentTextMap::build(view().document()).text());
    EXPECT_EQ(fake.requests.last().form.value(QStringLiteral("language")), QStringLiteral("en-GB"));
  }
  // Blocks are joined by two line breaks. The rule adds an empty text between two separators,
  // which gives the four breaks in a row. Each burst puts "cba" in front, so two bursts give
  // "cbacba".
  EXPECT_TRUE(fake.requests.last().form.value(QStringLiteral("text")).startsWith(
      QStringLiteral("Chapter One\n\nTheir is a problm here.\n\n\n\nA list item\n\ncbacbaThe last line.")));
  EXPECT_EQ(bloc->state().issues.size(), 3u);

  // Off: typing sends nothing more.
  screen->menu().handleMenuAction("grammar");
  EXPECT_FALSE(neighbours.grammarEnabled());
  EXPECT_TRUE(bloc->state().issues.empty());
  typeAt("q", 0, "x");
  // Twice the wait, so a check still pending from before the switch, or one started by the last
  // letter, would have run by now.
  timers->advance(GrammarBloc::kWaitMs * 2);
  settle();
  EXPECT_EQ(fake.requests.size(), 2);
}

TEST_F(EditorGrammarTest, StyleAnalysisSendsTheGrammarChecksText) {
  ASSERT_TRUE(prefs->setString(kProWritingAidEndpointKey, styleFake.url().toStdString()).ok());
  auto saved = styleService->saveApiKey(testing::kMadeUpProWritingAidKey);
  // Saving the key is asynchronous. Opening the screen earlier could let the analysis start
  // without a key.
  ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
  open();
  screen->menu().handleMenuAction("style_analysis");
  ASSERT_TRUE(testing::waitUntil([&] { return neighbours.styleAnalysisStatus() == editor::StyleAnalysisStatus::loaded; }));
  ASSERT_EQ(styleFake.requests.size(), 1);
  const auto body = nlohmann::json::parse(styleFake.requests.first().body.toStdString());
  // Compared with the same DocumentTextMap text that the grammar test expects, so offsets in
  // either service's reply refer to the same string.
  EXPECT_EQ(QString::fromStdString(body["text"].get<std::string>()), DocumentTextMap::build(view().document()).text());
  EXPECT_EQ(styleCubit->state().report->totalIssues(), 5);
}

// The report beside the page on a wide window, in a sheet on a narrow one; each closes.
TEST_F(EditorGrammarTest, TheStyleReportShowsBesideThePageOrInASheet) {
  ASSERT_TRUE(prefs->setString(kProWritingAidEndpointKey, styleFake.url().toStdString()).ok());
  auto saved = styleService->saveApiKey(testing::kMadeUpProWritingAidKey);
  ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
  open();
  // Room for the binder, the page and the panel at its own width.
  screen->resize(1600, 800);
  settle();
  // findChildren also returns panels that exist but are hidden, so only a visible one counts as
  // shown. It is looked up anew on each call because opening and closing may replace the panel.
  const auto shownPanel = [&]() -> StyleReportPanel* {
    for (StyleReportPanel* panel : screen->findChildren<StyleReportPanel*>()) {
      if (panel->isVisible()) return panel;
    }
    return nullptr;
  };
  const auto headerCount = [](QWidget* panel) {
    auto* count = panel->findChild<QLabel*>(QStringLiteral("styleReportCount"));
    // A missing label gives an empty string, so the comparison fails with a readable message
    // rather than a null dereference.
    return count ? count->text() : QString();
  };

  screen->menu().handleMenuAction("style_analysis");
  ASSERT_TRUE(testing::waitUntil([&] { return shownPanel() != nullptr; }));
  StyleReportPanel* beside = shownPanel();
  EXPECT_EQ(beside->width(), StyleReportPanel::kWidth);
  EXPECT_EQ(headerCount(beside), QStringLiteral("5 issues"));
  // Shows that the wide layout used the panel alone and did not open a sheet as well.
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("editorPanelSheet")), nullptr);
  beside->findChild<QAbstractButton*>(QStringLiteral("styleReportClose"))->click();
  ASSERT_TRUE(testing::waitUntil([&] { return shownPanel() == nullptr; }));
  EXPECT_FALSE(screen->isPanelOpen(EditorPanel::styleAnalysis));

  // Narrow: the sheet follows the analysis to its report; Escape closes it.
  screen->resize(560, 700);
  settle();
  // Queues a reply for the second analysis. The request count of 2 further down confirms that the
  // narrow window asked again instead of showing the first report.
  styleFake.script({200, testing::kRecordedStyleReport, false});
  screen->menu().handleMenuAction("style_analysis");
  const auto sheet = [&]() -> StyleReportSheetContent* {
    for (auto* content : screen->window()->findChildren<StyleReportSheetContent*>()) {
      if (content->isVisible()) return content;
    }
    return nullptr;
  };
  // The sheet can be up before it has a panel, so both are waited for before the header is read.
  ASSERT_TRUE(testing::waitUntil([&] { return sheet() && sheet()->panel(); }));
  EXPECT_EQ(headerCount(sheet()->panel()), QStringLiteral("5 issues"));
  EXPECT_EQ(styleFake.requests.size(), 2);
  // Escape goes to the focused widget as a real key press would. If nothing has focus, for
  // instance because the window is not active, the sheet gets it directly.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet(), Qt::Key_Escape);
  ASSERT_TRUE(testing::waitUntil([&] { return sheet() == nullptr; }));
}

TEST_F(EditorGrammarTest, ThePrivacyNoticeNamesTheConfiguredServer) {
  // Takes back the flag stored by SetUp, so that switching on has to ask first.
  ASSERT_TRUE(prefs->remove(kGrammarDisclosureShownKey).ok());
  // Replaces the fake's address with a host that can be recognised in the notice. The clock is not
  // advanced after "Enable", so the wait before a check never runs out and no request goes to that
  // host.
  ASSERT_TRUE(prefs->setString(kGrammarServerUrlKey, "https://grammar.example.org/v2").ok());
  open();
  screen->menu().handleMenuAction("grammar");
  settle();
  QMessageBox* notice = nullptr;
  // The notice does not block: the menu action has already returned, and the box is found among
  // the screen's children while it is open.
  for (auto* shown : screen->findChildren<QMessageBox*>("grammarPrivacyNotice")) {
    if (shown->isVisible()) notice = shown;
  }
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().contains(QStringLiteral("grammar.example.org")));
  EXPECT_FALSE(notice->text().contains(QStringLiteral("api.languagetool.org")));
  // The button is found by its label. If none reads "Enable", nothing is clicked and the check of
  // isEnabled below fails.
  for (QAbstractButton* b : notice->buttons()) {
    if (b->text() == QStringLiteral("Enable")) b->click();
  }
  settle();
  EXPECT_TRUE(bloc->state().isEnabled);
}

// A reply flagging spans of the checked text.
QByteArray reply(const std::vector<std::tuple<int, int, const char*>>& matches) {
  // Each tuple is offset, length and category id, with offsets counted in the whole checked text.
  // Rule ids are R0, R1 and so on, so every match has a rule of its own. The category goes in
  // unescaped and must need no JSON escaping.
  QByteArray out = "{\"matches\":[";
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const auto& [offset, length, category] = matches[i];
    if (i) out += ',';
    out += "{\"message\":\"m\",\"offset\":" + QByteArray::number(offset) + ",\"length\":" + QByteArray::number(length) +
           ",\"replacements\":[],\"rule\":{\"id\":\"R" + QByteArray::number(int(i)) + "\",\"category\":{\"id\":\"" +
           category + "\"}}}";
  }
  return out + "]}";
}

// The category whose colour a changed pixel shows over the plain one, if any.
std::optional<GrammarCategory> underlineIn(QRgb plain, QRgb shown) {
  if (plain == shown) return std::nullopt;
  std::optional<GrammarCategory> best;
  // The starting value is also a limit: a candidate that misses by 8 colour levels or more is
  // never chosen.
  double bestError = 8;
  for (GrammarCategory category : {GrammarCategory::grammar, GrammarCategory::style, GrammarCategory::spelling}) {
    const QRgb target = grammarUnderlineColor(category).rgba();
    // d is the way from the plain pixel to the category's full colour, and v is the change
    // actually seen. A stroke drawn over the pixel moves it along d, so v should point the same
    // way.
    const double d[3] = {double(qRed(target) - qRed(plain)), double(qGreen(target) - qGreen(plain)),
                         double(qBlue(target) - qBlue(plain))};
    const double v[3] = {double(qRed(shown) - qRed(plain)), double(qGreen(shown) - qGreen(plain)),
                         double(qBlue(shown) - qBlue(plain))};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // The plain pixel already has this colour, so there is no direction to measure and the
    // division below would be by zero.
    if (dd < 1) continue;
    // The share of the way to the colour, by projecting v on d. With d = (-200, 0, 0) and v =
    // (-100, 0, 0) it is 20000 / 40000 = 0.5, a half-covered pixel.
    const double a = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd;
    // Fainter changes, such as the soft edge of a stroke, say too little about their colour and
    // count as no underline.
    if (a < 0.35) continue;
    // A stroke over the plain pixel is an exact blend toward its colour (rounding aside);
    // text that moved changes pixels in other directions.
    const double error = std::hypot(v[0] - a * d[0], v[1] - a * d[1], v[2] - a * d[2]);
    // The allowed miss grows with the change: a change of length 30 may be off by 6. For a length
    // of 100 this would allow 20, but the limit of 8 then decides.
    if (error > 0.2 * std::hypot(v[0], v[1], v[2])) continue;
    if (error < bestError) {
      bestError = error;
      best = category;
    }
  }
  return best;
}

// Where an underline may be drawn, and in which colour. coloured() requires both to match.
struct Band {
  QRect area;  // around the line box's bottom - 1
  GrammarCategory category;
};

Band bandOf(const QRect& box, GrammarCategory category) {
  // QRect includes both corner points. A box from x 100 to 140 with its bottom at 50 gives x 98 to
  // 142 and y 46 to 53, which leaves room for the stroke's thickness and soft ends.
  return {QRect(QPoint(box.left() - 2, box.bottom() - 4), QPoint(box.right() + 2, box.bottom() + 3)), category};
}

// Counts the coloured pixels per band, and those outside every band of their colour.
std::pair<std::vector<int>, int> coloured(const QImage& plain, const QImage& shown, const std::vector<Band>& bands,
                                          const QRect& ignored = {}) {
  std::vector<int> inside(bands.size(), 0);
  int stray = 0;
  // Stops at the smaller of the two images, so a difference in size can't lead to reading outside
  // either one.
  for (int y = 0; y < std::min(plain.height(), shown.height()); ++y) {
    for (int x = 0; x < std::min(plain.width(), shown.width()); ++x) {
      const auto category = underlineIn(plain.pixel(x, y), shown.pixel(x, y));
      // The default ignored rectangle is null and contains no point, so without that argument
      // nothing is skipped.
      if (!category || ignored.contains(x, y)) continue;
      bool placed = false;
      for (std::size_t i = 0; i < bands.size(); ++i) {
        // The right place in the wrong colour is still stray, so a style underline beneath a
        // spelling mistake is caught. Where bands of one colour overlap, a pixel counts for each.
        if (bands[i].category == *category && bands[i].area.contains(x, y)) {
          ++inside[i];
          placed = true;
        }
      }
      stray += !placed;
    }
  }
  return {inside, stray};
}

TEST_F(EditorGrammarTest, UnderlinesSitUnderTheFlaggedWordsOnly) {
  open();
  screen->menu().handleMenuAction("grammar");
  settle();
  // Taken with checking on but before any reply, so the underlines are what the later image adds.
  const QImage plain = viewport();
  // The checked text: "Chapter One\n\n", the paragraph "p" from 13, the rule's separators, the list item, "q" from 53.
  const int p = 13;
  // Counted by hand: "Chapter One" is 11 long, plus 2 is 13 for "p"; its 23 characters plus 2 give
  // 38 for the rule; the empty rule plus 2 gives 40 for the list item; its 11 plus 2 give 53.
  const int q = 53;
  fake.standing.body = reply({{p + 0, 5, "GRAMMAR"}, {p + 11, 6, "TYPOS"}, {p + 18, 4, "STYLE"}, {q + 4, 4, "STYLE"}});
  // Tells the bloc directly that the text changed. A real edit would alter the page and spoil the
  // comparison with the plain image.
  bloc->add(GrammarTextChanged(99));
  pauseAndSettle();
  ASSERT_EQ(bloc->state().issues.size(), 4u);
  // Guards the hand-counted offset: if the separators or the chapter change, this fails before the
  // pixel checks become puzzling.
  ASSERT_EQ(fake.requests.last().form.value(QStringLiteral("text")).mid(q, 14), QStringLiteral("The last line."));
  const QImage shown = viewport();
  // The boxes take offsets within a node, while the reply uses offsets in the whole text. "problm"
  // is 11 to 17 here and starts at 24 there.
  const std::vector<Band> bands = {bandOf(boxes("p", 0, 5).at(0), GrammarCategory::grammar),
                                   bandOf(boxes("p", 11, 17).at(0), GrammarCategory::spelling),
                                   bandOf(boxes("p", 18, 22).at(0), GrammarCategory::style),
                                   bandOf(boxes("q", 4, 8).at(0), GrammarCategory::style)};
  const auto [inside, stray] = coloured(plain, shown, bands);
  for (std::size_t i = 0; i < bands.size(); ++i) EXPECT_GT(inside[i], 0) << "band " << i;
  EXPECT_EQ(stray, 0);

  // Typing inside a flagged word hides that paragraph's underlines until the next reply; the others stay.
  typeAt("p", 13, "e");
  // The caret now blinks there in the theme's own blue.
  const auto caret = view().documentLayout()->getRectForPosition(DocumentPosition::text("p", 14));
  // The letter went in at 13, so the caret stands at 14. Its rectangle is needed to keep its blue
  // from being taken for an underline.
  ASSERT_TRUE(caret);
  auto& scroll = view().editorView()->view();
  const QRect caretArea = QRectF(scroll.viewportPointFromDocument(caret->topLeft()),
                                 scroll.viewportPointFromDocument(caret->bottomRight()))
                              .toRect()
                              .adjusted(-4, -4, 4, 4);
  // Still compared with the first plain image although "p" has gained a letter. Moved text changes
  // pixels too, but underlineIn rejects changes that don't run toward an underline colour. The
  // clock has not moved, so no new reply has come.
  const auto [typed, typedStray] = coloured(plain, viewport(), bands, caretArea);
  EXPECT_EQ(typed[0] + typed[1] + typed[2], 0);
  EXPECT_GT(typed[3], 0);
  EXPECT_EQ(typedStray, 0);

  // Off: the layer and the issues go.
  screen->menu().handleMenuAction("grammar");
  settle();
  EXPECT_TRUE(bloc->state().issues.empty());
  const auto [off, offStray] = coloured(plain, viewport(), bands, caretArea);
  // Band 3 is the one that was still drawn just before the switch, so it shows whether the layer
  // went.
  EXPECT_EQ(off[3], 0);
  EXPECT_EQ(offStray, 0);
}

TEST_F(EditorGrammarTest, AWrappedSpanGetsOneLinePerLineBox) {
  QString words;
  // The number is padded to two digits, so each word with its space takes 7 characters and word n
  // starts at 7 * n.
  for (int i = 0; i < 60; ++i) words += QStringLiteral("word%1 ").arg(i, 2, 10, QLatin1Char('0'));
  // Rewrites the stored chapter before open(), since the screen loads its text from the database.
  ASSERT_TRUE(connection()
                  .execute("UPDATE documents SET content = ? WHERE id = 'd1'",
                           {std::string(R"({"version":1,"nodes":[{"type":"paragraph","id":"long","text":")") +
                            words.toStdString() + R"("}]})"})
                  .ok());
  open();
  screen->menu().handleMenuAction("grammar");
  const int start = 7 * 30;  // "word30"
  // The start of "word50", so the span runs from 210 to 350 and covers "word30" to "word49" with
  // the space after it.
  const int end = 7 * 50;
  settle();
  const QImage plain = viewport();
  // The paragraph is the document's first node, so offsets in the checked text and in the node are
  // the same here.
  fake.standing.body = reply({{start, end - start, "GRAMMAR"}});
  bloc->add(GrammarTextChanged(1));
  pauseAndSettle();
  const std::vector<QRect> lines = boxes("long", start, end);
  // The test means nothing unless the span wraps. A wider window or a smaller font would be
  // noticed here.
  ASSERT_GE(lines.size(), 2u);
  const QImage shown = viewport();
  std::vector<Band> bands;
  for (const QRect& line : lines) bands.push_back(bandOf(line, GrammarCategory::grammar));
  const auto [inside, stray] = coloured(plain, shown, bands);
  for (std::size_t i = 0; i < bands.size(); ++i) EXPECT_GT(inside[i], 0) << "line " << i;
  // Nothing under the unflagged start of the first line, nor anywhere else.
  EXPECT_EQ(stray, 0);
}

// Right-to-left words get their underline under the word itself, and the
// colours stay the same in every look, the e-ink and high-contrast ones too.
TEST_F(EditorGrammarTest, RightToLeftWordsInEveryLookKeepTheirUnderline) {
  // "שלום עולם יפה מאוד": the second word starts at 5, four letters.
  const QString words = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d9\u05e4\u05d4 "
                                          "\u05de\u05d0\u05d5\u05d3");
  ASSERT_TRUE(connection()
                  .execute("UPDATE documents SET content = ? WHERE id = 'd1'",
                           {std::string(R"({"version":1,"nodes":[{"type":"paragraph","id":"rtl","text":")") +
                            words.toStdString() + R"("}]})"})
                  .ok());
  const struct {
    const char* name;
    ThemeData theme;
  } looks[] = {{"light", AppTheme::lightTheme()},
               {"high contrast", AppTheme::highContrastTheme()},
               {"e-ink light", AppTheme::einkLightTheme()},
               {"e-ink dark", AppTheme::einkDarkTheme()}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    applyTheme(*qApp, look.theme);
    // Each look starts with checking off (the switch is kept per project).
    (void)prefs->remove(std::string(kGrammarEnabledPrefix) + "p1");
    // A new bloc carries over no issues or enabled state from the look before. It must be replaced
    // before open(), which wires the member as it is then.
    bloc = std::make_shared<GrammarBloc>(service, prefs, timers);
    open();
    // The action is a toggle: had the stored switch still been on, this would turn checking off.
    screen->menu().handleMenuAction("grammar");
    settle();
    const QImage plain = viewport();
    fake.standing.body = reply({{5, 4, "TYPOS"}});
    bloc->add(GrammarTextChanged(1));
    pauseAndSettle();
    ASSERT_EQ(bloc->state().issues.size(), 1u);
    // Offsets follow reading order, not screen position: four letters and a space put the second
    // word at 5 to 9. On screen it stands to the left of the first word, so its right edge is
    // compared with the first word's left edge.
    const std::vector<QRect> lines = boxes("rtl", 5, 9);
    ASSERT_EQ(lines.size(), 1u);
    // The flagged word lies right of the first one, as right-to-left text runs.
    EXPECT_LT(lines[0].right(), boxes("rtl", 0, 4).at(0).left() + 1);
    const auto [inside, stray] = coloured(plain, viewport(), {bandOf(lines[0], GrammarCategory::spelling)});
    EXPECT_GT(inside[0], 0);
    EXPECT_EQ(stray, 0);
    // Closes this look's screen before the next theme is applied, so each screen is built under
    // its own look.
    screen.reset();
  }
  // The theme belongs to the application, not to the fixture, so later tests in this process would
  // otherwise start in the e-ink dark look.
  applyTheme(*qApp, AppTheme::lightTheme());
}

TEST_F(EditorGrammarTest, ClicksAndDragsGoThroughTheUnderlines) {
  open();
  screen->menu().handleMenuAction("grammar");
  // "p" starts at 13 in the checked text and "problm" at 11 within it.
  fake.standing.body = reply({{13 + 11, 6, "TYPOS"}});
  bloc->add(GrammarTextChanged(1));
  pauseAndSettle();
  ASSERT_EQ(bloc->state().issues.size(), 1u);
  auto& scroll = view().editorView()->view();
  const auto rect = view().documentLayout()->getRectForPosition(DocumentPosition::text("p", 14));
  ASSERT_TRUE(rect);
  // Offset 14 is the middle of "problm", and 2 pixels above the bottom of the line is where the
  // underline runs. A layer that swallowed the mouse would keep the caret from moving there.
  const QPoint at = scroll.viewportPointFromDocument(QPointF(rect->center().x(), rect->bottom() - 2)).toPoint();
  QTest::mouseClick(scroll.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  settle();
  const auto& selection = view().editor().composer().selection();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->extent().nodeId(), QStringLiteral("p"));
  const auto* offset = selection->extent().nodePositionAs<TextNodePosition>();
  ASSERT_NE(offset, nullptr);
  // Any caret position in the word will do, since the exact letter hit depends on the font.
  EXPECT_GE(offset->offset(), 11);
  EXPECT_LE(offset->offset(), 17);
}

TEST_F(EditorGrammarTest, AnOfflineServerIsToldOnceAndTypingGoesOn) {
  fake.stop();
  open();
  screen->menu().handleMenuAction("grammar");
  typeAt("q", 0, "a");
  pauseAndSettle();
  auto bars = shownBars();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars.front()->text(), QString::fromLatin1(kGrammarOfflineMessage));
  EXPECT_EQ(bars.front()->level(), SnackBarLevel::warning);
  // Cleared so that any bar seen after the next pause must be a new one.
  bars.front()->dismiss();
  settle();

  // Still offline: typing goes on, and no second bar.
  typeAt("q", 0, "b");
  pauseAndSettle();
  EXPECT_TRUE(shownBars().empty());
  // The failure is still recorded in the state. Only the message to the user is held back after
  // the first time.
  EXPECT_TRUE(bloc->state().errorMessage.has_value());

  // The stored address is not written again, so the fake has to come back where it was for the
  // next request to reach it.
  ASSERT_TRUE(fake.restart());
  typeAt("q", 0, "c");
  pauseAndSettle();
  EXPECT_FALSE(bloc->state().errorMessage.has_value());
  EXPECT_TRUE(shownBars().empty());
  ASSERT_FALSE(fake.requests.isEmpty());
  // "a" and "b" were typed while the server was away. Both are in this request, so nothing typed
  // offline was lost.
  EXPECT_TRUE(fake.requests.last().form.value(QStringLiteral("text")).contains(QStringLiteral("cbaThe last line.")));
}


// A wave tells what it flags and offers what to do: the message on hover; the
// card by a click, the context menu and Alt+Enter from the caret, with the
// server's text shown as text; Enter applies the first replacement as one
// edit that one undo takes back; "Ignore" and "Ignore rule" drop the issue,
// the rule stored with the project.
TEST_F(EditorGrammarTest, TheCardReadsAndActsOnAnIssue) {
  open();
  screen->menu().handleMenuAction("grammar");
  // "problm" at 11 of the paragraph (after "Chapter One" and its separator);
  // the message carries markup and a right-to-left override.
  const QByteArray body = R"({"matches":[{"message":"Possible <b>typo</b> \u202Eolleh","offset":24,"length":6,
    "replacements":[{"value":"problem"},{"value":"probe"},{"value":"a\u202Eb"},{"value":"d"},{"value":"e"},{"value":"f"}],
    "rule":{"id":"MORFOLOGIK","category":{"id":"TYPOS","name":"Possible Typo"}}},
    {"message":"Did you mean \"There\"?","offset":13,"length":5,"replacements":[{"value":"There"}],
    "rule":{"id":"THEIR_IS","category":{"id":"GRAMMAR","name":"Grammar"}}}]})";
  fake.standing.body = body;
  // Switched on: checked after the pause, no keystroke needed.
  pauseAndSettle();
  ASSERT_EQ(bloc->state().issues.size(), 2u);
  BravaEditor& editorView = *view().editorView();
  // The layer is one of the editor's overlays and is recognised by its type. It is there only once
  // the checks have been wired into the screen.
  auto* layer = [&]() -> GrammarUnderlineOverlay* {
    for (const auto& overlay : editorView.overlays()) {
      if (auto* grammar = dynamic_cast<GrammarUnderlineOverlay*>(overlay.get())) return grammar;
    }
    return nullptr;
  }();
  ASSERT_NE(layer, nullptr);
  GrammarCardController* cards = layer->cards();
  ASSERT_NE(cards, nullptr);
  QWidget* port = editorView.view().viewport();
  const QPoint onWave = boxes("p", 11, 17).at(0).center();
  // The override is gone and the text is wrapped in a first-strong isolate and its closing mark,
  // so its direction can't affect what stands around it. The tags stay as plain characters.
  const QString shownMessage = QString::fromUtf8("\u2068Possible <b>typo</b> olleh\u2069");

  // Hover.
  QHelpEvent hover(QEvent::ToolTip, onWave, port->mapToGlobal(onWave));
  // Sending the event directly skips the hover delay, and the tooltip's text can be read as soon
  // as the call returns.
  QApplication::sendEvent(port, &hover);
  // A tooltip would render text that looks like HTML, so the markup has to arrive escaped. The
  // card's label is set to plain text instead and needs no escaping.
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Possible &lt;b&gt;typo&lt;/b&gt; olleh"))) << QToolTip::text().toStdString();
  QToolTip::hideText();
  const QPoint offWave = boxes("q", 0, 3).at(0).center();
  EXPECT_FALSE(cards->spanAt(offWave).has_value());

  // Checks one open card and closes it again, so each way of opening starts with no card on
  // screen.
  const auto expectCard = [&](const char* how) {
    SCOPED_TRACE(how);
    GrammarCard* card = cards->card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Grammar suggestion"));
    EXPECT_EQ(card->message()->text(), shownMessage);
    EXPECT_EQ(card->message()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->category()->text(), QString::fromUtf8("\u2068Possible Typo\u2069"));
    ASSERT_EQ(card->replacements().size(), 5u);
    // The third replacement came with an override between its letters. The name read aloud is
    // without it.
    EXPECT_EQ(card->replacements()[2]->accessibleName(), QStringLiteral("Replace with ab"));
    EXPECT_TRUE(card->replacements().front()->hasFocus());
    // Tab stays in the card.
    for (int i = 0; i < 7; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget()));
    // Five replacements, "Ignore" and "Ignore rule" make seven stops, so seven presses come back
    // to the first.
    EXPECT_EQ(QApplication::focusWidget(), card->replacements().front());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(cards->card(), nullptr);
  };
  QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, onWave);
  settle();
  expectCard("a click");
  QContextMenuEvent menu(QContextMenuEvent::Mouse, onWave, port->mapToGlobal(onWave));
  QApplication::sendEvent(port, &menu);
  settle();
  expectCard("the context menu");
  // Alt+Enter with the caret inside the word; elsewhere it is the editor's.
  view().editor().execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text("p", 13)), SelectionChangeType::placeCaret, QStringLiteral("test")));
  // The key press goes to whatever has focus, so the editor must have it before Alt+Enter is sent.
  editorView.requestFocus();
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
  settle();
  expectCard("Alt+Enter");

  // Enter applies the first replacement; one undo takes it back.
  const auto paragraph = [&] {
    return std::dynamic_pointer_cast<const TextNode>(view().editor().document().getNodeById("p"))->text().plainText();
  };
  // Closing the card left the caret inside the word, so the same keys open it again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
  settle();
  ASSERT_NE(cards->card(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_EQ(paragraph(), QStringLiteral("Their is a problem here."));
  EXPECT_EQ(cards->card(), nullptr);
  // The applied issue goes at once, without a new check. The one on "Their" stays.
  EXPECT_EQ(bloc->state().issues.size(), 1u);
  view().editor().undo();
  settle();
  EXPECT_EQ(paragraph(), QStringLiteral("Their is a problm here."));

  // The check after the undo flags both again; "Ignore" hides the typo for the session.
  pauseAndSettle();
  ASSERT_EQ(bloc->state().issues.size(), 2u);
  // The undo restored the text, so the point measured at the start lies on the word again.
  ASSERT_NE(cards->openCard(*cards->spanAt(onWave)), nullptr);
  cards->card()->ignore()->click();
  settle();
  ASSERT_EQ(bloc->state().issues.size(), 1u);
  EXPECT_EQ(bloc->state().issues.front().ruleId, QStringLiteral("THEIR_IS"));
  // "Ignore rule": gone, and kept with the project for the next checks.
  const QPoint onTheir = boxes("p", 0, 5).at(0).center();
  ASSERT_TRUE(cards->spanAt(onTheir).has_value());
  ASSERT_NE(cards->openCard(*cards->spanAt(onTheir)), nullptr);
  cards->card()->ignoreRule()->click();
  settle();
  EXPECT_TRUE(bloc->state().issues.empty());
  const auto stored = prefs->getStringList(std::string(kGrammarIgnoredPrefix) + "p1");
  // Two things are checked: that the read succeeded, and that a list was stored at all.
  ASSERT_TRUE(stored.ok() && stored.value());
  EXPECT_EQ(*stored.value(), std::vector<std::string>{"THEIR_IS"});
  typeAt("q", 0, "x");
  pauseAndSettle();
  EXPECT_EQ(fake.requests.last().form.value(QStringLiteral("disabledRules")), QStringLiteral("THEIR_IS"));
  // The fake still answers with both matches, whatever rules it is told to leave out. An empty
  // list therefore shows that the bloc itself drops the ignored rule and the typo ignored earlier.
  EXPECT_TRUE(bloc->state().issues.empty());
}

// One server text has two forms: the shown one is wrapped in an isolate so it can't disturb its
// surroundings, and the inserted one is bare because it becomes part of the document.
TEST(GrammarShownTextTest, BidiControlsCannotReorderTheCard) {
  const struct {
    const char* name;
    QString server;
    QString shown;
    // Line breaks go as well, so a replacement can't bring one into the paragraph: "one\ntwo" is
    // inserted as "onetwo" but keeps its break when shown.
    QString inserted;
  } cases[] = {
      {"plain", QStringLiteral("Did you mean"), QString::fromUtf8("\u2068Did you mean\u2069"), QStringLiteral("Did you mean")},
      {"embeddings and overrides", QString::fromUtf8("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"),
       QString::fromUtf8("\u2068abcdef\u2069"), QStringLiteral("abcdef")},
      {"isolates", QString::fromUtf8("\u2066x\u2067y\u2068z\u2069"), QString::fromUtf8("\u2068xyz\u2069"), QStringLiteral("xyz")},
      {"controls and line breaks", QString::fromUtf8("one\ntwo\u0007"), QString::fromUtf8("\u2068one\ntwo\u2069"),
       QStringLiteral("onetwo")},
      {"right-to-left letters stay", QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"),
       QString::fromUtf8("\u2068\u05e9\u05dc\u05d5\u05dd\u2069"), QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grammarShownText(c.server), c.shown) << c.name;
    EXPECT_EQ(grammarInsertedText(c.server), c.inserted) << c.name;
  }
}

}  // namespace
}  // namespace tellwick::writing_aids
