// A seeded run of random keys, clicks, drags, pastes and selections against
// the app's editor view over a document with every node kind. After each
// event: the selection names existing nodes with positions of their kind,
// nothing failed inside the editor, and the view models follow the nodes;
// every few events they equal a full run's and the painted viewport equals
// a full repaint; at the end
// undoing everything gives the starting document.
//
// TELLWICK_RANDOM_EVENTS sets the events per seed (default 1000);
// TELLWICK_RANDOM_SEED replays one seed. A failure names its seed and event.

#include "features/editor/presentation/view/brava_editor_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTest>
#include <iterator>
#include <random>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/presentation/layout_single_column/presenter.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_scrollable.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "painted_view.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// A namespace constant is used for its side effect: the lambda runs during static initialisation,
// so the log level is raised before the tests run.
const bool kRandomEventLogsQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

// Unset, non-numeric, overflowing, zero and negative values all give the fallback, so an event
// count is at least 1 when its fallback is.
int randomEventsEnv(const char* name, int fallback) {
  const QByteArray value = qgetenv(name);
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok && n > 0 ? n : fallback;
}

std::string everyNodeDocument() {
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QString content = QString::fromUtf8(file.readAll());
  // No link to click: a click must never open anything outside the test.
  content.replace(QStringLiteral(R"({"start":15,"end":18,"attribution":{"type":"link","url":"https://example.org"}})"),
                  QString());
  // The replacement above needs an exact text match. If the fixture's link were written
  // differently it would stay in place, and this check reports that.
  EXPECT_FALSE(content.contains(QStringLiteral("https://")));
  return content.toStdString();
}

// One live editor driven by one generator. Every choice is drawn from rng_, so adding, removing or
// reordering a pick() changes all later events of a seed, and a seed noted from an earlier failure
// no longer replays it.
class RandomEventRun {
 public:
  RandomEventRun(unsigned seed, const std::string& content) : rng_(seed) {
    inputs_.content = content;
    view_ = std::make_unique<BravaEditorWidget>(inputs_);
    view_->resize(800, 600);
    view_->show();
    QApplication::setActiveWindow(view_.get());
    view_->requestFocus();
    // Key events are sent to the inner editor view and the checks ask its layout for positions, so
    // both focus and a first layout are awaited.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] {
      return view_->editorView() && view_->editorView()->hasFocus() && view_->editorView()->layout().hasLayout();
    }));
    // Serialised from the loaded document rather than copied from the input, so differences that
    // come from loading alone do not count against undo.
    start_ = DocumentSerializer::toJson(view_->document());
  }
  // Simulated shortcuts can leave modifiers held. Clearing them here also covers a run that
  // stopped early, so the next one starts without Shift or Control.
  ~RandomEventRun() { setHeldKeyboardModifiers(Qt::NoModifier); }

  // Runs `events` events; stops at the first broken check.
  void run(int events) {
    QStringList recent;
    for (int i = 0; i < events; ++i) {
      // Described before the step, because the step may delete the nodes that the selection names.
      const QString before = describeSelection();
      const QString what = step();
      recent << QStringLiteral("%1 (selection before: %2)").arg(what, before);
      // Keeps the last six events, enough to show what led up to a failure without printing the
      // whole run.
      if (recent.size() > 6) recent.removeFirst();
      SCOPED_TRACE(QStringLiteral("event %1, the last ones: %2").arg(i).arg(recent.join(QStringLiteral("; "))).toStdString());
      // Events 0, 25, 50 and so on get the costly comparison with a full run, which makes 40 of
      // them in 1000 events.
      check(i % 25 == 0);
      // A failed ASSERT leaves only the helper it is in, so the loop has to ask for failures
      // itself to stop at the first bad event.
      if (::testing::Test::HasFailure()) return;
    }
    undoAll();
  }

 private:
  // Gives 0 to n - 1; n must be positive. The standard fixes the output of mt19937 but not that of
  // its distributions, so a plain remainder keeps the numbers the same across standard libraries.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool coin() { return pick(2) == 0; }
  BravaEditor& editorView() const { return *view_->editorView(); }
  MutableDocument& document() const { return view_->document(); }

  QString step() {
    static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Home,
                               Qt::Key_End,  Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab,
                               Qt::Key_Escape, Qt::Key_PageDown, Qt::Key_PageUp};
    static const char* pastes[] = {"", "x", "one\ntwo", "p\nq\nr", "tab\there"};
    // The number of cases sets the weights out of 16: 3 for letters, 4 for navigation and editing
    // keys, 3 for direct selections, and 1 each for undo or redo, paste, cut or copy, click, drag
    // and Enter.
    switch (pick(16)) {
      case 0:
      case 1:
      case 2: {
        const QString letter = QString(QLatin1Char("abc d"[pick(5)]));
        QTest::keyClicks(&editorView(), letter);
        return QStringLiteral("type '%1'").arg(letter);
      }
      case 3:
      case 4:
      case 5:
      case 6: {
        const int key = keys[pick(static_cast<int>(std::size(keys)))];
        Qt::KeyboardModifiers modifiers;
        if (coin()) modifiers |= Qt::ShiftModifier;
        // The draw comes before the test for Tab, so every key event uses the same number of picks
        // whichever key it got.
        if (pick(4) == 0 && key != Qt::Key_Tab) modifiers |= Qt::ControlModifier;
        QTest::keyClick(&editorView(), static_cast<Qt::Key>(key), modifiers);
        return QStringLiteral("key %1 modifiers %2").arg(key, 0, 16).arg(int(modifiers), 0, 16);
      }
      case 7: {
        const bool redo = coin();
        QTest::keyClick(&editorView(), Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        return redo ? QStringLiteral("redo") : QStringLiteral("undo");
      }
      case 8: {
        // The texts cover an empty clipboard, one letter, two and three lines, and a tab. Only the
        // index is reported, which keeps line breaks out of the trace.
        const int which = pick(static_cast<int>(std::size(pastes)));
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pastes[which]));
        QTest::keyClick(&editorView(), Qt::Key_V, Qt::ControlModifier);
        return QStringLiteral("paste clipboard %1").arg(which);
      }
      case 9: {
        const bool cut = coin();
        QTest::keyClick(&editorView(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        return cut ? QStringLiteral("cut") : QStringLiteral("copy");
      }
      case 10:
      case 11:
      case 12: return selectRandomly();
      case 13: return click();
      case 14: return drag();
      default: {
        QTest::keyClick(&editorView(), Qt::Key_Return, coin() ? Qt::ShiftModifier : Qt::NoModifier);
        return QStringLiteral("enter");
      }
    }
  }

  // Node kinds and offsets only, no text.
  QString describeSelection() const {
    // A position whose node no longer exists is written as "gone" instead of being followed, so a
    // broken selection can still be reported.
    const auto& selection = editorView().editContext().composer.selection();
    if (!selection) return QStringLiteral("none");
    const auto describe = [this](const DocumentPosition& at) {
      const NodePtr node = document().getNode(at);
      return QStringLiteral("%1#%2 %3")
          .arg(node ? node->typeName() : QStringLiteral("gone"))
          .arg(document().getNodeIndexById(at.nodeId()))
          .arg(at.nodePosition()->toString());
    };
    return describe(selection->base()) + QStringLiteral(" -> ") + describe(selection->extent());
  }

  DocumentPosition randomPosition() {
    const NodePtr node = document().getNodeAt(pick(document().nodeCount()));
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      // The + 1 allows the caret after the last character: a text of length 3 has offsets 0 to 3,
      // and an empty one has only 0.
      return DocumentPosition::text(node->id(), pick(text->text().length() + 1));
    }
    // A node without text has just two places for a caret, before it and after it.
    return DocumentPosition(node->id(), UpstreamDownstreamNodePosition::of(coin() ? TextAffinity::upstream
                                                                                   : TextAffinity::downstream));
  }

  // A selection in either direction between any two nodes, as a drag or Shift+click would leave it.
  QString selectRandomly() {
    const DocumentPosition base = randomPosition();
    // At least one selection in three is collapsed to a caret. The others may run backwards, as
    // the two ends are drawn independently.
    const DocumentPosition extent = pick(3) == 0 ? base : randomPosition();
    // Sent as a request rather than with the mouse, so it can reach nodes that are scrolled out of
    // sight.
    view_->editor().execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(base, extent), SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
    return QStringLiteral("select %1 -> %2").arg(base.toString(), extent.toString());
  }

  QPoint randomPoint() {
    QWidget* viewport = editorView().view().viewport();
    // A viewport with no width or height would make pick() divide by zero, so each side counts as
    // at least 1.
    return QPoint(pick(std::max(1, viewport->width())), pick(std::max(1, viewport->height())));
  }

  // The widget under the point: a block card's own controls take their clicks.
  std::pair<QWidget*, QPoint> target(const QPoint& at) {
    QWidget* viewport = editorView().view().viewport();
    QWidget* child = viewport->childAt(at);
    // QTest takes coordinates relative to the widget it is given, so the point is mapped into the
    // child.
    return child ? std::pair{child, child->mapFrom(viewport, at)} : std::pair{viewport, at};
  }

  QString click() {
    const QPoint at = randomPoint();
    auto [widget, local] = target(at);
    const Qt::KeyboardModifiers modifiers = pick(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, local);
    if (pick(3) == 0) QTest::mouseDClick(widget, Qt::LeftButton, modifiers, local);
    return QStringLiteral("click %1,%2").arg(at.x()).arg(at.y());
  }

  QString drag() {
    // Unlike a click, a drag sends everything to the viewport itself, whatever child lies under
    // the start point.
    QWidget* viewport = editorView().view().viewport();
    const QPoint from = randomPoint();
    const QPoint to = randomPoint();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 3; ++k) {
      // Moves in thirds: from 0,0 to 90,30 it passes 30,10 and 60,20 and ends on 90,30. The event
      // names no button as its cause but lists the left one as held, which is what marks it as a
      // drag.
      QMouseEvent move(QEvent::MouseMove, from + (to - from) * k / 3, viewport->mapToGlobal(from + (to - from) * k / 3),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    return QStringLiteral("drag %1,%2 -> %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
  }

  void checkPosition(const DocumentPosition& position) {
    const NodePtr node = document().getNode(position);
    ASSERT_TRUE(node) << "the selection names a node that is gone: " << position.toString().toStdString();
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      // The typed access gives null for a position of another kind, so a text node with a
      // before-or-after position fails here instead of being read as an offset.
      const auto* at = position.nodePositionAs<TextNodePosition>();
      ASSERT_TRUE(at) << position.toString().toStdString();
      ASSERT_GE(at->offset(), 0);
      // The length itself is allowed, being the caret position after the last character.
      ASSERT_LE(at->offset(), text->text().length());
    } else {
      ASSERT_TRUE(position.nodePositionAs<UpstreamDownstreamNodePosition>()) << position.toString().toStdString();
    }
  }

  void check(bool fullView) {
    EXPECT_EQ(view_->editor().containedFailures(), 0) << "an edit failed and was rolled back";
    if (const auto& selection = editorView().editContext().composer.selection()) {
      checkPosition(selection->base());
      checkPosition(selection->extent());
    }
    // The view follows the document: one view model per node, in its order,
    // and the layout answers for the caret's node.
    SingleColumnLayoutPresenter& presenter = editorView().presenter();
    // Brings the presenter up to date with the last edit, so that the comparison does not meet
    // view models from before it.
    presenter.updateViewModel();
    const ComponentViewModelList& shown = presenter.viewModel().componentViewModels();
    ASSERT_EQ(shown.size(), document().nodeCount());
    for (int i = 0; i < shown.size(); ++i) ASSERT_EQ(shown.at(i)->nodeId, document().getNodeAt(i)->id()) << i;
    if (const auto& selection = editorView().editContext().composer.selection()) {
      const NodePtr node = document().getNode(selection->extent());
      // The layout is asked for a rectangle only where it has a component for the node; a node
      // without one is passed over.
      if (editorView().layout().getComponentByNodeId(node->id())) {
        ASSERT_TRUE(editorView().layout().getRectForPosition(selection->extent())) << node->typeName().toStdString();
      }
    }
    if (!fullView) return;
    // Copied by value, because the forced run below updates the presenter's own view model and
    // would leave nothing to compare it with.
    const SingleColumnLayoutViewModel incremental = presenter.viewModel();
    presenter.forceFullRun();
    presenter.updateViewModel();
    const ComponentViewModelList& a = incremental.componentViewModels();
    const ComponentViewModelList& b = presenter.viewModel().componentViewModels();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), document().nodeCount());
    for (int i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a.at(i)->nodeId, document().getNodeAt(i)->id());
      // Compares the contents of the view models, not their pointers. A difference means that an
      // incremental update missed something a run from scratch picks up.
      ASSERT_TRUE(*a.at(i) == *b.at(i)) << "view model of node " << i << " differs from a fresh run";
    }
    ASSERT_TRUE(paint_check::paintedAsAFullRepaint(editorView()));
  }

  void undoAll() {
    // With an empty history the comparison below would succeed without having tested any undo.
    EXPECT_FALSE(view_->editor().history().empty()) << "no event edited the document";
    while (!view_->editor().history().empty()) view_->editor().undo();
    EXPECT_EQ(view_->editor().containedFailures(), 0);
    EXPECT_EQ(DocumentSerializer::toJson(document()), start_) << "undoing everything does not give the start";
  }

  std::mt19937 rng_;
  BravaEditorWidgetInputs inputs_;
  std::unique_ptr<BravaEditorWidget> view_;
  std::string start_;
};

// Each seed gets a new editor on the same content, so by default four independent runs of 1000
// events take place.
TEST(BravaEditorWidgetRandomEvents, EveryEventLeavesAConsistentEditorAndUndoGivesTheStart) {
  const std::string content = everyNodeDocument();
  const int events = randomEventsEnv("TELLWICK_RANDOM_EVENTS", 1000);
  // Zero stands for no single seed, which is why a replayed seed has to be positive.
  const int only = randomEventsEnv("TELLWICK_RANDOM_SEED", 0);
  const std::vector<unsigned> seeds = only ? std::vector<unsigned>{static_cast<unsigned>(only)}
                                           : std::vector<unsigned>{1, 2, 3, 4};
  for (const unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TELLWICK_RANDOM_SEED=" + std::to_string(seed) + " replays it)");
    RandomEventRun run(seed, content);
    run.run(events);
    // Leaves the remaining seeds out after a failure, so the report is about one seed only.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace tellwick::editor
