// The screen's find without the screen: the highlights follow every find
// state, the bar comes and goes with find, every selected match is handed
// on to be revealed, and a close hands the keys back.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "features/editor/presentation/controllers/editor_keyboard_handler.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_highlight_layer.h"
#include "features/find_replace/presentation/find_replace_bar.h"

namespace tellwick::editor {
namespace {

// Drives a FindController through its own keys() and bloc() and compares what it shows with what
// it reports. A test sets the slot or leaves it out, opens find on the shared document, editor and
// composer, adds bloc events, and lets settle() run before looking. The callbacks handed over in
// make() write into counters and a list in the fixture, so expected numbers are running totals
// over one test. Those callbacks hold the fixture's address, and each controller is a local of its
// test, so it goes before the counters do.
class FindControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A layout built with a widget as its parent installs itself there and belongs to it, so
    // nothing has to delete it.
    new QVBoxLayout(&slot);
    slot.resize(700, 80);
    slot.show();
  }
  // Handling one event can post another, hence several passes. Deferred deletes are sent by hand
  // because processEvents() called outside an event loop leaves them waiting, and a widget let go
  // with deleteLater() would still be found among the slot's children.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::unique_ptr<FindController> make() {
    return std::make_unique<FindController>(FindController::Inputs{
        .theme = [] { return ThemeData{}; },
        .shownChanged = [this] { ++shownChanges; },
        .closed = [this] { ++closes; },
        .revealMatch = [this](Editor& shown) { revealed.push_back(&shown); },
    });
  }

  // The match counts rest on this text: "cat" is in it three times, "dog" once and "zebra" not at
  // all.
  std::shared_ptr<MutableDocument> document = std::make_shared<MutableDocument>(
      std::vector<NodePtr>{ParagraphNode::make("p", SpannedText(QStringLiteral("cat dog cat bird cat")))});
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor = std::make_unique<Editor>(
      std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}}, defaultRequestHandlers());
  QWidget slot;
  int shownChanges = 0;
  int closes = 0;
  // The editors asked to bring the selected match into view, in order.
  std::vector<Editor*> revealed;
};

TEST_F(FindControllerTest, HighlightsAndBarFollowEachFindState) {
  std::unique_ptr<FindController> find = make();
  find->setSlot(&slot);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool shown;
    int matches, shownChanges, closes;
    // Every selected match is revealed, even one that leaves the state as it was.
    std::size_t reveals;
  };
  // The steps share one controller, so each row builds on the one before. shownChanges moves only
  // when find opens or closes (1, 2, 3), not when the query changes. Reveals grow with each
  // selected match: "zebra" selects none and stays at 2, while the next of the single "dog"
  // selects it again and goes from 3 to 4. Opening again expects 0 matches, so the old query is
  // not carried over.
  const std::vector<Step> steps = {
      {"opened", [&] { find->keys()->open(*document, *editor, *composer); }, true, 0, 1, 0, 0},
      {"three matches", [&] { find->bloc().add(find_replace::QueryChanged(QStringLiteral("cat"))); }, true, 3, 1, 0, 1},
      {"the next one", [&] { find->bloc().add(find_replace::NextMatchRequested()); }, true, 3, 1, 0, 2},
      {"no match", [&] { find->bloc().add(find_replace::QueryChanged(QStringLiteral("zebra"))); }, true, 0, 1, 0, 2},
      {"one match", [&] { find->bloc().add(find_replace::QueryChanged(QStringLiteral("dog"))); }, true, 1, 1, 0, 3},
      {"the next of one match", [&] { find->bloc().add(find_replace::NextMatchRequested()); }, true, 1, 1, 0, 4},
      {"closed", [&] { find->keys()->close(); }, false, 0, 2, 1, 4},
      {"opened again", [&] { find->keys()->open(*document, *editor, *composer); }, true, 0, 3, 1, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    settle();
    EXPECT_EQ(find->isShown(), step.shown);
    EXPECT_EQ(find->bar() != nullptr, step.shown);
    // Counting the bars in the slot also catches one left behind by a close, or a second one added
    // by the reopening, which bar() alone would not show.
    EXPECT_EQ(slot.findChildren<find_replace::FindReplaceBar*>().size(), step.shown ? 1 : 0);
    EXPECT_EQ(find->highlightData().matches().size(), step.matches);
    EXPECT_EQ(shownChanges, step.shownChanges);
    EXPECT_EQ(closes, step.closes);
    EXPECT_EQ(find->barSource()->isOpen(), step.shown);
    EXPECT_EQ(revealed.size(), step.reveals);
  }
  EXPECT_EQ(std::count(revealed.begin(), revealed.end(), editor.get()), 4);
  // The last step left find open, so there is a bar; the assert stops the test before a null one
  // is asked for its parent.
  ASSERT_TRUE(find->bar());
  QWidget* container = find->bar()->parentWidget();
  EXPECT_EQ(container->accessibleName(), "Find and replace bar");
  EXPECT_EQ(container->accessibleDescription(),
            "Use search and replace controls. Press Escape to close and return to the editor.");
}

TEST_F(FindControllerTest, WithoutASlotFindOpensWithNoBarAndAfterCloseStatesAreNotFollowed) {
  std::unique_ptr<FindController> find = make();
  // setSlot() was not called, so there is nowhere to put a bar, yet the shown state and the
  // matches must still follow.
  find->keys()->open(*document, *editor, *composer);
  find->bloc().add(find_replace::QueryChanged(QStringLiteral("cat")));
  settle();
  EXPECT_TRUE(find->isShown());
  EXPECT_FALSE(find->bar());
  EXPECT_EQ(find->highlightData().matches().size(), 3);
  EXPECT_EQ(shownChanges, 1);
  // This closes the controller itself, not only find. The close, open and query that come after it
  // through keys() and bloc() must leave shownChanges at 1 and closes at 0.
  find->close();
  find->keys()->close();
  find->keys()->open(*document, *editor, *composer);
  find->bloc().add(find_replace::QueryChanged(QStringLiteral("cat")));
  settle();
  EXPECT_EQ(shownChanges, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(find->highlightData().matches().size(), 3);
  // Only the match selected while followed was revealed.
  EXPECT_EQ(revealed.size(), 1u);
}

}  // namespace
}  // namespace tellwick::editor
