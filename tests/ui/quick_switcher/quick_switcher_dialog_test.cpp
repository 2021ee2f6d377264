/*
 * Drives the quick switcher pop-up through real Qt events and checks selection, rows, messages and
 * callbacks. The fixture wires a stub search service and fake timers into a cubit, then opens the
 * dialog over a shown window. Keys go to the search field, the cubit asks the stub for rows, and
 * the dialog's callbacks record the outcome in the fixture. Two clocks are in play: a changed
 * query is answered once the fake timers have advanced, while event delivery and scrolling need
 * the Qt event loop to run.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/theme/app_theme.h"
#include "features/editor/fake_editor_timers.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::quick_switcher {
namespace {

using ::testing::ElementsAre;

// The binder's documents only: titles "Doc 00" … as many as asked.
class ListService : public QuickSwitcherService {
 public:
  // Null will do for the three base arguments because the search below builds its rows from count
  // and the query alone.
  ListService() : QuickSwitcherService(nullptr, nullptr, nullptr) {}
  int count = 3;
  std::vector<QuickSwitcherResult> search(const binder::DocumentList*, const std::string&, const QString& query) override {
    std::vector<QuickSwitcherResult> out;
    for (int i = 0; i < count; ++i) {
      // The number is padded to two digits, so i = 7 gives "Doc 07", while its id stays the
      // unpadded "d7".
      const QString title = QStringLiteral("Doc %1").arg(i, 2, 10, QLatin1Char('0'));
      if (!query.trimmed().isEmpty() && !title.contains(query.trimmed())) continue;
      out.push_back({"d" + std::to_string(i), title, QuickSwitcherResultType::document, QStringLiteral("Chapter"), 0});
    }
    // The stub applies the result cap itself, so a count of 60 leaves 50 rows.
    if (out.size() > kMaxResults) out.resize(kMaxResults);
    return out;
  }
};

class QuickSwitcherDialogTest : public ::testing::Test {
 protected:
  // The registry is static, so fonts are set up once and stay for the later tests in the process.
  // The window is shown and activated because the focus check depends on it.
  void SetUp() override {
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    service = std::make_shared<ListService>();
    timers = std::make_shared<editing::FakeEditorTimers>();
    cubit = std::make_shared<QuickSwitcherCubit>(service, timers);
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    window->show();
    QApplication::setActiveWindow(window.get());
  }
  // Deleting the window deletes the dialog it parents. Deletions already queued with deleteLater
  // are then flushed, and the cubit is closed last, when no dialog is left to use it.
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cubit->close();
  }
  // The cubit is opened first, so the dialog is built on an open state. The window owns the
  // returned dialog; callers must not delete it.
  QuickSwitcherDialog* open() {
    cubit->open([] { return nullptr; }, "p");
    auto* dialog = new QuickSwitcherDialog(
        cubit, AppTheme::lightTheme(), [this](const QuickSwitcherResult& r) { chosen.push_back(r.id); },
        [this] { ++dismissed; }, window.get());
    settle();
    return dialog;
  }
  // Several passes are made because handling one event can post another. Fake timers do not move
  // here.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Sends the press straight to the search field, wherever the focus is, and no release follows.
  // The repeat flag marks it as auto-repeat.
  void key(QuickSwitcherDialog* dialog, Qt::Key k, Qt::KeyboardModifiers mods = {}, bool repeat = false) {
    QKeyEvent press(QEvent::KeyPress, k, mods, QString(), repeat);
    QApplication::sendEvent(dialog->searchField(), &press);
    settle();
  }

  std::shared_ptr<ListService> service;
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<QuickSwitcherCubit> cubit;
  std::unique_ptr<QWidget> window;
  std::vector<std::string> chosen;
  int dismissed = 0;
};

TEST_F(QuickSwitcherDialogTest, TheCardSitsAboveTheCentreAndTheFieldHasTheKeys) {
  QuickSwitcherDialog* dialog = open();
  EXPECT_EQ(dialog->geometry(), window->rect());
  // Centred across: (1000 - 600) / 2 = 200. Of the 340 spare pixels of height, 35% go above the
  // card.
  EXPECT_EQ(dialog->card()->geometry(), QRect(200, int(0.35 * (800 - 460)), 600, 460));
  EXPECT_TRUE(dialog->searchField()->hasFocus());
  EXPECT_EQ(dialog->searchField()->placeholderText(), QStringLiteral("Search documents, characters, locations, boards..."));
  ASSERT_EQ(dialog->tiles().size(), 3u);
  EXPECT_EQ(dialog->tiles()[0]->badge()->text(), QStringLiteral("DOC"));
  EXPECT_TRUE(dialog->tiles()[0]->isSelected());
  // A window smaller than the card shrinks it to the window less 32 each way: 500 gives 468 and
  // 400 gives 368.
  window->resize(500, 400);
  settle();
  EXPECT_EQ(dialog->card()->width(), 468);
  EXPECT_EQ(dialog->card()->height(), 368);
}

TEST_F(QuickSwitcherDialogTest, ArrowsClampEnterOpensTheSelectedRowAndTheKeypadEnterIsIgnored) {
  QuickSwitcherDialog* dialog = open();
  key(dialog, Qt::Key_Up);
  EXPECT_EQ(dialog->selectedIndex(), 0);
  key(dialog, Qt::Key_Down);
  key(dialog, Qt::Key_Down, {}, true);  // a repeat counts
  key(dialog, Qt::Key_Down);
  EXPECT_EQ(dialog->selectedIndex(), 2);
  EXPECT_TRUE(dialog->tiles()[2]->isSelected());
  EXPECT_FALSE(dialog->tiles()[0]->isSelected());
  // Qt::Key_Enter is the keypad's key and Qt::Key_Return the main one, so they are told apart by
  // key code.
  key(dialog, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(chosen.empty());
  key(dialog, Qt::Key_Return);
  EXPECT_THAT(chosen, ElementsAre("d2"));
  key(dialog, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(QuickSwitcherDialogTest, EnterPastTheEndOfAShorterListDoesNothingUntilAnArrowBringsItBack) {
  QuickSwitcherDialog* dialog = open();
  key(dialog, Qt::Key_Down);
  key(dialog, Qt::Key_Down);
  // The list shrinks under the selection (a later answer does not reset it).
  service->count = 1;
  // The same empty query is asked again, and its answer arrives after 50 ms of fake time.
  cubit->updateQuery(QString());
  timers->advance(50);
  settle();
  ASSERT_EQ(dialog->tiles().size(), 1u);
  EXPECT_EQ(dialog->selectedIndex(), 2);
  key(dialog, Qt::Key_Return);
  EXPECT_TRUE(chosen.empty());
  // One step up from 2 would be 1, still past the end of a one-row list, so the index is clamped
  // to 0.
  key(dialog, Qt::Key_Up);
  EXPECT_EQ(dialog->selectedIndex(), 0);
  key(dialog, Qt::Key_Return);
  EXPECT_THAT(chosen, ElementsAre("d0"));
}

TEST_F(QuickSwitcherDialogTest, SixtyHitsShowFiftyRowsAndEmptyListsSayWhy) {
  service->count = 60;
  QuickSwitcherDialog* dialog = open();
  EXPECT_EQ(dialog->tiles().size(), 50u);
  for (int i = 0; i < 49; ++i) key(dialog, Qt::Key_Down);
  key(dialog, Qt::Key_Down);
  EXPECT_EQ(dialog->selectedIndex(), 49);
  // The scroll to the selected row takes real time, so the test waits on the real clock with 60 ms
  // to spare.
  QTest::qWait(QuickSwitcherDialog::kScrollMs + 60);
  EXPECT_EQ(dialog->resultsArea()->verticalScrollBar()->value(), dialog->resultsArea()->verticalScrollBar()->maximum());

  QTest::keyClicks(dialog->searchField(), QStringLiteral("zz"));
  // Typing resets the selection at once, before the delayed search has run.
  EXPECT_EQ(dialog->selectedIndex(), 0);
  timers->advance(50);
  settle();
  EXPECT_TRUE(dialog->tiles().empty());
  EXPECT_TRUE(dialog->messageLabel()->isVisible());
  EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("No results found"));
  key(dialog, Qt::Key_Down);
  key(dialog, Qt::Key_Return);
  EXPECT_TRUE(chosen.empty());

  // With an empty query and no rows the message speaks of the project, not of the search.
  service->count = 0;
  dialog->searchField()->clear();
  timers->advance(50);
  settle();
  EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("No items in project"));
}

TEST_F(QuickSwitcherDialogTest, AClickedRowIsReportedAndAHostThatDismissesAtOnceIsSafe) {
  cubit->open([] { return nullptr; }, "p");
  // Declared before the dialog exists because the callback captures it by reference. It turns null
  // when the dialog is destroyed.
  QPointer<QuickSwitcherDialog> dialog;
  dialog = new QuickSwitcherDialog(
      cubit, AppTheme::lightTheme(),
      [&](const QuickSwitcherResult& r) {
        // As the editor screen does: the pop-up goes and the cubit forgets its rows.
        chosen.push_back(r.id);
        // The callback runs while the row's click is still being handled, so the dialog is hidden
        // now and deleted later. The id is copied before dismiss, since r is a reference.
        dialog->hide();
        dialog->deleteLater();
        cubit->dismiss();
      },
      [] {}, window.get());
  settle();
  ASSERT_EQ(dialog->tiles().size(), 3u);
  QTest::mouseClick(dialog->tiles()[1], Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_THAT(chosen, ElementsAre("d1"));
  EXPECT_TRUE(dialog.isNull());
  EXPECT_FALSE(cubit->state().isOpen);
}

}  // namespace
}  // namespace tellwick::quick_switcher
