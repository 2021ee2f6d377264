/*
 * Takes tutorials from the ask to the closed dialog: a cubit decides whether a first visit shows
 * one, the dialog opens inside the window, and the flag reaches a preference store. The fixture
 * shares one store, one cubit and one shown window within a test, and the visible dialogs under
 * that window tell whether something opened. The usual path is ask, look at the cubit's memory,
 * close, wait for the dialog to go, then look at the store. Further down, cubits are built
 * straight over prepared stores and the tutorial texts are checked without a window.
 */
#include "features/tutorials/bloc/tutorial_cubit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QVariantMap>

#include "features/auth/data/auth_service.h"
#include "features/tutorials/domain/tutorial_content.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "core/router/back_navigation.h"
#include "core/widgets/modal_layer.h"
#include "features/tutorials/presentation/tutorial_dialog.h"
#include "features/tutorials/presentation/tutorial_trigger.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::tutorials {
namespace {

using testing::waitUntil;

// Records what would go to the signed-in user's metadata.
class RecordingAuthService final : public auth::AuthService {
 public:
  // Keeps the maps in call order, so a test can check both how many updates went out and what they
  // held.
  void updateUserMetadata(const QVariantMap& data) override { sent.push_back(data); }
  std::vector<QVariantMap> sent;
};

// The search covers the whole tree below the window, so dialogs nested in a modal layer are found
// too. A dialog that has closed but is not yet deleted is still a child, so only visible ones
// count.
QList<TutorialDialog*> openTutorialDialogs(const QWidget& window) {
  QList<TutorialDialog*> open;
  for (TutorialDialog* dialog : window.findChildren<TutorialDialog*>()) {
    if (dialog->isVisible()) open << dialog;
  }
  return open;
}

class TutorialFlowTest : public ::testing::Test {
 protected:
  // isVisible() is false for a child while its window is hidden, so without show() no dialog would
  // ever be counted as open.
  void SetUp() override {
    window.resize(900, 700);
    window.show();
  }

  // A key that is absent reads as false, so false here means either "nothing stored" or "stored as
  // unseen".
  bool storedSeen(TutorialId id) const { return store->getBool(TutorialCubit::seenKey(id)).value().value_or(false); }

  // Waits because the dialog need not be gone when the click returns. An ASSERT in a helper leaves
  // only the helper, so the calling test carries on after a failure here.
  void closeWithGotIt(TutorialDialog* dialog) {
    QTest::mouseClick(dialog->gotItButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openTutorialDialogs(window).isEmpty(); }));
  }

  // The order of these members matters: the cubit is built from the store and the auth service,
  // and the window goes first at the end, taking its child widgets with it while the cubit is
  // still alive.
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<RecordingAuthService> auth = std::make_shared<RecordingAuthService>();
  std::shared_ptr<TutorialCubit> cubit = std::make_shared<TutorialCubit>(store, auth);
  QWidget window;
};

TEST_F(TutorialFlowTest, ShowsOnceStoresTheFlagAfterClosingAndShowsAgainAfterAReset) {
  QFuture<void> first = showTutorialIfNeeded(&window, cubit, TutorialId::welcome);
  QList<TutorialDialog*> open = openTutorialDialogs(window);
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open.front()->title(), "Welcome to tellwick");
  EXPECT_EQ(open.front()->paragraphs(), tutorialContent(TutorialId::welcome)->paragraphs);

  // Seen in memory at once, in the store only once the dialog has closed.
  QFuture<void> second = showTutorialIfNeeded(&window, cubit, TutorialId::welcome);
  // The second ask opens nothing, so its future is finished at once, while the first stays
  // unfinished as long as its dialog is open.
  EXPECT_TRUE(second.isFinished());
  EXPECT_EQ(openTutorialDialogs(window).size(), 1);
  EXPECT_TRUE(cubit->hasBeenSeen(TutorialId::welcome));
  EXPECT_FALSE(storedSeen(TutorialId::welcome));
  EXPECT_FALSE(first.isFinished());

  // The pointer taken earlier is still good here, because that dialog has stayed open since.
  closeWithGotIt(open.front());
  EXPECT_TRUE(first.isFinished());
  EXPECT_TRUE(storedSeen(TutorialId::welcome));

  // The same cubit now answers from memory, so the ask ends without a dialog.
  showTutorialIfNeeded(&window, cubit, TutorialId::welcome);
  EXPECT_TRUE(openTutorialDialogs(window).isEmpty());
  // A new run reads the stored flag.
  EXPECT_TRUE(TutorialCubit(store, nullptr).hasBeenSeen(TutorialId::welcome));

  // A reset clears the set in memory and the stored key together, so the same cubit shows the
  // tutorial again without being rebuilt.
  cubit->resetAll();
  EXPECT_TRUE(cubit->state().seenTutorials.empty());
  // Looks for the key itself, since storedSeen() would also be false if the reset had written
  // false instead of removing it.
  EXPECT_FALSE(store->containsKey(TutorialCubit::seenKey(TutorialId::welcome)));
  showTutorialIfNeeded(&window, cubit, TutorialId::welcome);
  ASSERT_EQ(openTutorialDialogs(window).size(), 1);
  closeWithGotIt(openTutorialDialogs(window).front());
}

// Inside the window's own modal layer, never a window of its own, and one
// at a time: a second tutorial asked for meanwhile stays unseen for later.
TEST_F(TutorialFlowTest, OneTutorialAtATimeInTheWindowsModalLayer) {
  showTutorialIfNeeded(&window, cubit, TutorialId::welcome);
  // An ask that is turned down still gives back a finished future, so a caller waiting on it does
  // not hang.
  QFuture<void> second = showTutorialIfNeeded(&window, cubit, TutorialId::projects);
  EXPECT_TRUE(second.isFinished());
  QList<TutorialDialog*> open = openTutorialDialogs(window);
  ASSERT_EQ(open.size(), 1);
  // A dialog that is no window is a plain child widget, which is what lets the layer be its
  // ancestor below.
  EXPECT_FALSE(open.front()->isWindow());
  ModalLayer* layer = ModalLayer::openOver(&window);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->property(kModalLayerProperty).toBool());
  EXPECT_TRUE(layer->isAncestorOf(open.front()));
  EXPECT_FALSE(cubit->hasBeenSeen(TutorialId::projects));
  // Asking directly, without the cubit, is held to the same limit: the dialog count stays at 1.
  showTutorial(&window, TutorialId::goals);
  EXPECT_EQ(openTutorialDialogs(window).size(), 1);

  // Escape closes the tutorial as the button does, and the one turned down before can then open
  // because it was never marked as seen.
  QTest::keyClick(open.front(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return openTutorialDialogs(window).isEmpty(); }));
  showTutorialIfNeeded(&window, cubit, TutorialId::projects);
  ASSERT_EQ(openTutorialDialogs(window).size(), 1);
  closeWithGotIt(openTutorialDialogs(window).front());
}

// A screen covered by the one opened over it before its first-visit check ran
// shows nothing over that other screen, and keeps its tutorial for a visit.
TEST_F(TutorialFlowTest, AScreenNoLongerOnShowAsksForNothing) {
  auto* screen = new QWidget(&window);
  screen->hide();
  // The hidden screen costs the tutorial nothing: no flag is set, so the identical ask succeeds
  // once the screen is shown.
  EXPECT_TRUE(showTutorialIfNeeded(screen, cubit, TutorialId::projects).isFinished());
  EXPECT_TRUE(openTutorialDialogs(window).isEmpty());
  EXPECT_FALSE(cubit->hasBeenSeen(TutorialId::projects));
  screen->show();
  showTutorialIfNeeded(screen, cubit, TutorialId::projects);
  ASSERT_EQ(openTutorialDialogs(window).size(), 1);
  closeWithGotIt(openTutorialDialogs(window).front());
}

// A tutorial stands only over its own screen: once that is covered by
// another page or deleted, it goes, unseen, and its future is cancelled.
TEST_F(TutorialFlowTest, ATutorialGoesUnseenOnceItsScreenHasGone) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "hidden");
    // A new store and cubit for each round, so that a flag set in memory while the first round's
    // dialog was open cannot stop the second from opening.
    auto freshStore = std::make_shared<InMemoryPreferenceStore>();
    auto fresh = std::make_shared<TutorialCubit>(freshStore, nullptr);
    auto* screen = new QWidget(&window);
    screen->show();
    QFuture<void> shown = showTutorialIfNeeded(screen, fresh, TutorialId::projects);
    ASSERT_EQ(openTutorialDialogs(window).size(), 1);
    if (deleted) {
      delete screen;
    } else {
      screen->hide();
    }
    ASSERT_TRUE(waitUntil([&] { return openTutorialDialogs(window).isEmpty(); }));
    // Cancellation is what tells this ending from a normal one; a tutorial closed by a key
    // finishes its future without being cancelled.
    EXPECT_TRUE(shown.isCanceled());
    // A second cubit over the same store sees only what was written there, so this proves that no
    // flag was stored.
    EXPECT_FALSE(TutorialCubit(freshStore, nullptr).hasBeenSeen(TutorialId::projects));
    // In the hidden round the screen still exists as a child of the window. In the other round it
    // is already gone, and deleting it again would be undefined behaviour.
    if (!deleted) delete screen;
  }
  // Help on a screen not on show opens nothing over the one that is.
  auto* covered = new QWidget(&window);
  covered->hide();
  EXPECT_TRUE(showTutorial(covered, TutorialId::goals).isFinished());
  EXPECT_TRUE(openTutorialDialogs(window).isEmpty());
}

// In a tutorial the keys stay on its button: Tab and Shift+Tab keep "Got it"
// (with its ring), and Return, Enter or Space on it close it; the body lies
// on the card in the card's own colour, no darker band behind the text.
TEST_F(TutorialFlowTest, KeysStayOnGotItWhichEnterOrSpaceClose) {
  // Qt reports no focus widget while none of the application's windows is active, so the focus
  // checks below need this wait.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(static_cast<int>(key));
    QFuture<void> shown = showTutorial(&window, TutorialId::settings);
    const QList<TutorialDialog*> open = openTutorialDialogs(window);
    ASSERT_EQ(open.size(), 1);
    QPushButton* gotIt = open.front()->gotItButton();
    ASSERT_TRUE(gotIt->hasFocus());
    for (const Qt::Key travel : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
      // The key goes to whatever holds the focus, not to the button by name, so a focus that
      // strayed would be caught by the comparison that follows.
      QTest::keyClick(QApplication::focusWidget(), travel);
      EXPECT_EQ(QApplication::focusWidget(), gotIt);
    }
    // Qt sets this attribute on the window when the focus moves by keyboard, and styles go by it
    // when they decide whether to draw the focus ring.
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
    // The colours do not depend on the closing key, so one picture in the first round is enough.
    if (key == Qt::Key_Return) {
      const QImage shot = window.grab().toImage();
      QWidget* body = open.front()->findChild<QScrollArea*>()->viewport();
      // Both points are mapped to window coordinates because the picture is of the whole window.
      // One lies two pixels in from the body's bottom right corner, the other six pixels in from
      // the card's left edge at half height.
      const QPoint inBody = body->mapTo(&window, QPoint(body->width() - 2, body->height() - 2));
      const QPoint onCard = open.front()->mapTo(&window, QPoint(6, open.front()->height() / 2));
      EXPECT_EQ(shot.pixelColor(inBody), shot.pixelColor(onCard));
    }
    // Key_Enter is the key on the number pad, so it is sent with the keypad modifier that a real
    // press carries.
    QTest::keyClick(gotIt, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    ASSERT_TRUE(waitUntil([&] { return openTutorialDialogs(window).isEmpty(); }));
    EXPECT_TRUE(shown.isFinished());
    EXPECT_FALSE(shown.isCanceled());
  }
}

TEST_F(TutorialFlowTest, WithTutorialsOffFirstVisitsShowNothingButHelpStillDoes) {
  // Turning the switch off writes it to the store and sends it to the user's metadata under the
  // same key, exactly once.
  cubit->setEnabled(false);
  EXPECT_EQ(store->getBool("tutorials_globally_enabled").value(), false);
  ASSERT_EQ(auth->sent.size(), 1u);
  EXPECT_EQ(auth->sent.front(), (QVariantMap{{"tutorials_globally_enabled", false}}));

  showTutorialIfNeeded(&window, cubit, TutorialId::projects);
  EXPECT_TRUE(openTutorialDialogs(window).isEmpty());
  EXPECT_FALSE(cubit->hasBeenSeen(TutorialId::projects));

  // This call takes no cubit, so the switch cannot hold it back, and closing the dialog leaves the
  // stored flag untouched.
  showTutorial(&window, TutorialId::projects);
  ASSERT_EQ(openTutorialDialogs(window).size(), 1);
  closeWithGotIt(openTutorialDialogs(window).front());
  EXPECT_FALSE(storedSeen(TutorialId::projects));
}

TEST_F(TutorialFlowTest, ATriggerAsksOnceAfterItsFirstFrame) {
  auto* trigger = new TutorialTrigger(TutorialId::goals, cubit, new QWidget, &window);
  trigger->show();
  // The ask comes some time after show() returns, so the test runs the event loop until the dialog
  // is there.
  ASSERT_TRUE(waitUntil([&] { return openTutorialDialogs(window).size() == 1; }));
  closeWithGotIt(openTutorialDialogs(window).front());
  trigger->hide();
  trigger->show();
  // Lets an ask queued by the second showing run first; otherwise the check for no dialog could
  // pass too early.
  QCoreApplication::processEvents();
  EXPECT_TRUE(openTutorialDialogs(window).isEmpty());
  EXPECT_TRUE(storedSeen(TutorialId::goals));
}

TEST(TutorialCubitTest, LoadsTheStoredFlagsAndTheSwitch) {
  struct Case {
    const char* name;
    std::map<std::string, PreferenceValue> stored;
    std::set<TutorialId> seen;
    bool enabled;
  };
  // A flag counts only when it is stored as true: with plotGrid true and goals false, the set
  // holds plotGrid alone. A flag under sceneStatus is read as documentStatus. The switch is on
  // unless a stored bool says otherwise, so the string "no" leaves it on.
  const Case cases[] = {
      {"fresh store", {}, {}, true},
      {"flags by name", {{"tutorial_seen_plotGrid", true}, {"tutorial_seen_goals", false}}, {TutorialId::plotGrid},
       true},
      {"the old status board flag", {{"tutorial_seen_sceneStatus", true}}, {TutorialId::documentStatus}, true},
      {"switched off", {{"tutorials_globally_enabled", false}}, {}, false},
      {"a switch of another type reads as on", {{"tutorials_globally_enabled", std::string("no")}}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<InMemoryPreferenceStore>(c.stored);
    TutorialCubit cubit(store, nullptr);
    // Nothing is waited for, so the constructor must have finished loading by the time it returns.
    EXPECT_FALSE(cubit.state().isLoading);
    EXPECT_EQ(cubit.state().seenTutorials, c.seen);
    EXPECT_EQ(cubit.state().tutorialsEnabled, c.enabled);
    // Loading the old flag also writes it under the new name, so later reads find it there.
    if (c.seen.contains(TutorialId::documentStatus)) {
      EXPECT_EQ(store->getBool("tutorial_seen_documentStatus").value(), true);
    }
  }
}

TEST(TutorialCubitTest, AServerValueWinsOverTheStoredSwitch) {
  auto store = std::make_shared<InMemoryPreferenceStore>(
      std::map<std::string, PreferenceValue>{{"tutorials_globally_enabled", true}});
  TutorialCubit cubit(store, nullptr);
  // No value from the server leaves the switch as it was.
  cubit.applyFromServer(std::nullopt);
  EXPECT_TRUE(cubit.state().tutorialsEnabled);
  cubit.applyFromServer(false);
  EXPECT_FALSE(cubit.state().tutorialsEnabled);
  // A new cubit over the same store is off as well, so the server's value was stored and not just
  // kept in memory.
  EXPECT_FALSE(TutorialCubit(store, nullptr).state().tutorialsEnabled);
}

TEST(TutorialContentTest, EveryTutorialHasATitleAnIconAndTwoToFiveParagraphs) {
  QSet<QString> titles;
  for (TutorialId id : allTutorialIds()) {
    SCOPED_TRACE(tutorialName(id).toStdString());
    EXPECT_EQ(tutorialIdFromName(tutorialName(id)), id);
    const TutorialData* data = tutorialContent(id);
    // Stops here on a null entry, because the lines below read through the pointer.
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->title.isEmpty());
    EXPECT_FALSE(data->icon.isEmpty());
    EXPECT_GE(data->paragraphs.size(), 2);
    EXPECT_LE(data->paragraphs.size(), 5);
    titles.insert(data->title);
  }
  // The set drops repeats, so two tutorials with the same title would leave it one short of the
  // count.
  EXPECT_EQ(titles.size(), kTutorialCount);
}

TEST(TutorialContentTest, TheFixedTextsReadAsWritten) {
  struct Case {
    TutorialId id;
    QString text;  // the paragraphs joined by one space
  };
  const Case cases[] = {
      {TutorialId::recentlyDeleted,
       "Deleted projects are kept for 7 days before permanent removal. You can restore a project to recover it "
       "and all its data."},
      {TutorialId::compendiumHub,
       "The Compendium is where you create and manage standalone TTRPG content for your QoB module: items, quests, "
       "encounters, shops, random tables, handouts, abilities, spells, hazards, feats, and recipes. Characters, "
       "locations, organizations, and lore live in their dedicated sections in the sidebar. Click the + button to add "
       "an entry. Each type has a structured form so you never have to hand-edit JSON."},
      {TutorialId::compendiumProfile,
       "Edit the details of a single compendium entry. The form adapts to the entity type (item, quest, encounter, "
       "etc.). The identity chips at the top show the stable QoB entity ID, type, and module. These are assigned at "
       "creation and do not change when you rename the entity. Click Save to persist your changes. The data is stored "
       "in the document metadata and will be included in QoB module exports."},
  };
  // Joining by a space pins the words and their order but not where one paragraph ends and the
  // next begins.
  for (const Case& c : cases) {
    SCOPED_TRACE(tutorialName(c.id).toStdString());
    EXPECT_EQ(tutorialContent(c.id)->paragraphs.join(' '), c.text);
  }
}

}  // namespace
}  // namespace tellwick::tutorials
