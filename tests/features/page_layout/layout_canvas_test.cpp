/*
 * Tests the layout canvas from two sides. The LayoutCanvasTest fixture joins a real canvas,
 * binding and editor bloc to a store in memory, sends mouse and key events, and waits for the
 * editor to reach the expected state. The paint tests mostly use a bare canvas, hand it
 * LayoutCanvasInputs directly and compare rendered pixels. Positions are given in page points and
 * turned into view pixels with pageToView, which depends on the current zoom and pan, so a view
 * position must be computed after the view is set.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas.h"
#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas_binding.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

// The editor's storage in memory; every write is done at once.
class MemoryStore final : public LayoutEditorStore {
 public:
  std::vector<LayoutPage> pages;
  // Keyed by id, so pages list their elements in id order. Tests read this map directly to check
  // what was saved, apart from what the editor shows.
  std::map<QString, LayoutElement> elements;

  // Any document is accepted, and the next method returns the pages whatever document is asked
  // for.
  LayoutResult<bool> documentInProject(const QString&, const QString&) const override { return true; }
  LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString&) const override { return pages; }
  LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& pageId) const override {
    std::vector<LayoutElement> found;
    for (const auto& [id, e] : elements) {
      if (e.pageId == pageId) found.push_back(e);
    }
    return found;
  }
  QFuture<void> createPage(const LayoutPage& p) override {
    pages.push_back(p);
    return finishedWrite({});
  }
  QFuture<void> deletePage(const QString& id) override {
    std::erase_if(pages, [&](const LayoutPage& p) { return p.id == id; });
    return finishedWrite({});
  }
  // Creating and updating are the same write: an id already present is replaced, a new one is
  // added.
  QFuture<void> createElement(const LayoutElement& e) override { return updateElement(e); }
  QFuture<void> updateElement(const LayoutElement& e) override {
    elements[e.id] = e;
    return finishedWrite({});
  }
  QFuture<void> deleteElement(const QString& id) override {
    elements.erase(id);
    return finishedWrite({});
  }
  // Templates are accepted and dropped; nothing here reads them back.
  QFuture<void> createTemplate(const LayoutTemplate&) override { return finishedWrite({}); }
  QFuture<void> deleteTemplate(const QString&) override { return finishedWrite({}); }
};

// Builds an element for page "pg" of project "p1", the ids the fixture's page uses; with another
// page id the store's filter would leave it out. The date is fixed so that two elements built
// alike are equal.
LayoutElement element(const char* id, LayoutElementType type, double x, double y, double w, double h,
                      std::int64_t z) {
  LayoutElement e;
  e.id = QString::fromLatin1(id);
  e.pageId = QStringLiteral("pg");
  e.projectId = QStringLiteral("p1");
  e.type = type;
  e.x = x;
  e.y = y;
  e.width = w;
  e.height = h;
  e.zIndex = z;
  e.createdAt = e.updatedAt = DateTime::utc(2031, 3, 5);
  return e;
}

// Delivers the event synchronously, so the canvas has handled it when this returns. `button` is
// the one that changed and `buttons` those held afterwards: a move passes no button with the held
// one, a release passes its button with none held.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
  QApplication::sendEvent(w, &event);
}

// A press, moves in `steps` equal parts and a release.
void drag(QWidget* w, QPointF from, QPointF by, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 4) {
  send(w, QEvent::MouseButtonPress, from, button, button, modifiers);
  // With `by` (100, 0) and four steps the moves reach 25, 50, 75 and 100. The last one is already
  // at the end point, so the release adds no distance.
  for (int i = 1; i <= steps; ++i) send(w, QEvent::MouseMove, from + by * i / steps, Qt::NoButton, button, modifiers);
  send(w, QEvent::MouseButtonRelease, from + by, button, Qt::NoButton, modifiers);
}

// Runs the canvas with its editor on a 612 × 792 page holding "a", "b" and "img", which do not
// overlap. Events go in at the canvas; results are read from the bloc, the cubits and the store.
class LayoutCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayoutPage page;
    page.id = QStringLiteral("pg");
    page.documentId = QStringLiteral("d1");
    page.projectId = QStringLiteral("p1");
    page.pageWidthPt = 612;
    page.pageHeightPt = 792;
    store.pages.push_back(page);
    // Stored before the load below, since the editor takes its elements from the store.
    for (const LayoutElement& e :
         {element("a", LayoutElementType::shapeRect, 100, 100, 100, 50, 1),
          element("b", LayoutElementType::textFrame, 300, 300, 100, 100, 2),
          element("img", LayoutElementType::imageFrame, 50, 400, 200, 100, 3)}) {
      store.elements[e.id] = e;
    }
    bloc = std::make_unique<LayoutEditorBloc>(
        LayoutEditorServices{&store, &history, &selection, &clipboard, {}, {}});
    canvas = std::make_unique<LayoutCanvas>(&view);
    // The size matters to the pan test, whose limit of 450 is half of it.
    canvas->resize(900, 900);
    canvas->show();
    binding = std::make_unique<LayoutCanvasBinding>(
        canvas.get(), LayoutCanvasBindingParts{bloc.get(), &selection, &transform, &grid, nullptr, {}});
    bloc->add(LoadLayout(QStringLiteral("d1"), QStringLiteral("p1")));
    ASSERT_TRUE(testing::waitUntil([&] { return bloc->state().status == LayoutEditorStatus::ready; }));
    // Replaces whatever view loading left, so each test starts at one pixel per point with no pan.
    setZoom(1);
  }
  // The binding was given raw pointers to the canvas and the bloc, so it goes first, while both
  // still exist.
  void TearDown() override {
    binding.reset();
    canvas.reset();
    bloc.reset();
  }
  // Page origin at view (48·s, 48·s): the scene's corner at the view's.
  void setZoom(double s) { view.setValue(QTransform(s, 0, 0, s, 0, 0)); }
  // Waits for the canvas's inputs and not just the bloc's state, so the next event meets a canvas
  // that knows the selection. The assertion returns from this helper, not from the calling test.
  void select(const char* id) {
    bloc->add(SelectElement(QString::fromLatin1(id)));
    ASSERT_TRUE(testing::waitUntil([&] { return canvas->inputs().selectedElementId == QString::fromLatin1(id); }));
  }
  // Returns a reference into the bloc's current state, so copy the element before changing it or
  // sending more events. An unknown id gives an empty element, which lets a wait poll without a
  // null check.
  const LayoutElement& shown(const char* id) const {
    for (const LayoutElement& e : bloc->state().elements) {
      if (e.id == QLatin1String(id)) return e;
    }
    static LayoutElement none;
    return none;
  }
  // Settles the editor; true once it shows `id` at `bounds`.
  bool settlesAt(const char* id, QRectF bounds) {
    return testing::waitUntil([&] {
      // Looked up again on each poll, because the state may have been replaced since the last one.
      const LayoutElement& e = shown(id);
      return QRectF(e.x, e.y, e.width, e.height) == bounds;
    });
  }
  int undoSteps() {
    // Walks the history back and forth again, so the count changes nothing.
    int steps = 0;
    // Undoes until nothing is left, then redoes the same number. Five nudges give five undos, five
    // redos and a result of 5, with the elements back where they were.
    while (history.state().canUndo) {
      // A changed version tells that the step has gone through; without the wait, canUndo could be
      // read before the bloc had handled the event.
      const auto before = history.state().version;
      bloc->add(Undo());
      EXPECT_TRUE(testing::waitUntil([&] { return history.state().version != before; }));
      ++steps;
    }
    for (int i = 0; i < steps; ++i) {
      const auto before = history.state().version;
      bloc->add(Redo());
      EXPECT_TRUE(testing::waitUntil([&] { return history.state().version != before; }));
    }
    return steps;
  }
  // Holds for the view at the time of the call. At zoom 2 without a pan, page point (150, 125) is
  // at ((48 + 150) · 2, (48 + 125) · 2) = (396, 346).
  QPointF viewOf(double x, double y) const { return canvas->pageToView(QPointF(x, y)); }

  // These objects are declared before the bloc, canvas and binding that point to them, so they are
  // destroyed after them.
  MemoryStore store;
  LayoutHistoryCubit history;
  LayoutSelectionCubit selection;
  LayoutClipboardCubit clipboard;
  LayoutTransformCubit transform;
  LayoutGridCubit grid;
  LayoutViewTransform view;
  std::unique_ptr<LayoutEditorBloc> bloc;
  std::unique_ptr<LayoutCanvas> canvas;
  std::unique_ptr<LayoutCanvasBinding> binding;
};

TEST_F(LayoutCanvasTest, FitZoomAndWheelKeepTheirPoints) {
  LayoutCanvasInputs inputs;  // a page without a size, a theme without one: 432 × 648
  canvas->setInputs(inputs);
  ASSERT_EQ(canvas->pageWidthPt(), 432);
  ASSERT_EQ(canvas->pageHeightPt(), 648);
  canvas->fitToViewWithSize(1000, 800);
  // A margin of 48 on either side leaves 904 × 704 for the page. The width would allow 904 / 432 ≈
  // 2.09 and the height 704 / 648 ≈ 1.09; the smaller one wins, so the whole page fits.
  const double s = (800.0 - 96) / 648;
  EXPECT_DOUBLE_EQ(view.scale(), s);
  // The mean of two opposite corners is the page's centre, which must fall in the middle of the
  // 1000 × 800 view.
  const QPointF centre = (canvas->pageToView({0, 0}) + canvas->pageToView({432, 648})) / 2;
  EXPECT_NEAR(centre.x(), 500, 1e-9);
  EXPECT_NEAR(centre.y(), 400, 1e-9);
  const QTransform fitted = view.value();
  // A view of 96 × 96 has no room left inside its margins, so the fit is skipped and the earlier
  // view stays.
  canvas->fitToViewWithSize(96, 96);
  EXPECT_EQ(view.value(), fitted);

  canvas->resize(800, 600);
  struct Case {
    double asked, got;
  };
  // Scales are held between 0.25 and 4: 10 becomes 4, 0.1 becomes 0.25 and 2 passes unchanged. The
  // view's middle, (400, 300), must keep its page point even when the scale was cut to a limit.
  for (const Case c : {Case{10, 4.0}, Case{0.1, 0.25}, Case{2, 2}}) {
    const QPointF middle = canvas->viewToPage(QPointF(400, 300));
    canvas->zoomTo(c.asked);
    EXPECT_DOUBLE_EQ(canvas->currentScale(), c.got) << c.asked;
    const QPointF after = canvas->viewToPage(QPointF(400, 300));
    EXPECT_NEAR(after.x(), middle.x(), 1e-9);
    EXPECT_NEAR(after.y(), middle.y(), 1e-9);
  }

  // A wheel notch keeps the page point under the cursor where it is.
  setZoom(1);
  const int rebuilds = canvas->zoomRebuilds();
  // Off the view's middle on purpose: a zoom about the middle would move the page point found
  // here.
  const QPointF cursor(250, 170);
  const QPointF under = canvas->viewToPage(cursor);
  QWheelEvent wheel(cursor, canvas->mapToGlobal(cursor), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas.get(), &wheel);
  EXPECT_GT(canvas->currentScale(), 1);
  const QPointF still = canvas->viewToPage(cursor);
  EXPECT_NEAR(still.x(), under.x(), 1e-9);
  EXPECT_NEAR(still.y(), under.y(), 1e-9);
  EXPECT_EQ(canvas->zoomRebuilds(), rebuilds + 1);
  // A pan is no zoom change.
  drag(canvas.get(), QPointF(20, 20), QPointF(30, 0));
  // The inputs hold no elements, so this drag has nothing to move and pans. The count staying put
  // shows that a changed offset alone rebuilds nothing.
  EXPECT_EQ(canvas->zoomRebuilds(), rebuilds + 1);
}

TEST_F(LayoutCanvasTest, APanStopsHalfAViewportBeyondTheScene) {
  drag(canvas.get(), QPointF(10, 10), QPointF(800, 800));
  // The drag asks for 800 pixels but the offset stops at 450, which puts the scene's top left
  // corner in the middle of the view.
  EXPECT_EQ(view.value().dx(), 450);  // half of 900
  EXPECT_EQ(view.value().dy(), 450);
  drag(canvas.get(), QPointF(800, 800), QPointF(-3000, -3000), Qt::LeftButton, Qt::NoModifier, 1);
  // The scene is the page plus 48 on either side, 708 × 888. Its far corner also stops at the
  // view's middle, so the offsets end at 450 − 708 = −258 and 450 − 888 = −438.
  EXPECT_EQ(view.value().dx(), 450 - (612 + 96));
  EXPECT_EQ(view.value().dy(), 450 - (792 + 96));
}

TEST_F(LayoutCanvasTest, ArrowsNudgeTheSelectionOneMoveEach) {
  // Nothing selected: the canvas leaves the key to others.
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Right, Qt::NoModifier);
  // Qt sends this event before it tries shortcuts; a widget that accepts it gets the key as an
  // ordinary press instead.
  QApplication::sendEvent(canvas.get(), &override);
  EXPECT_FALSE(override.isAccepted());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(canvas.get(), &press);
  EXPECT_FALSE(press.isAccepted());

  select("a");
  QKeyEvent claimed(QEvent::ShortcutOverride, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(canvas.get(), &claimed);
  EXPECT_TRUE(claimed.isAccepted());

  // `position` is where the element stands after this key and the ones before it, so the rows
  // cannot be reordered alone.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    QPointF position;
  };
  // A plain arrow moves 4.5 points and one with Shift 18: x goes 100, 104.5, 122.5 and at last
  // 118, y goes 100, 118, 113.5. Held keys that repeat count like single presses.
  const Case cases[] = {{Qt::Key_Right, Qt::NoModifier, false, {104.5, 100}},
                        {Qt::Key_Right, Qt::ShiftModifier, false, {122.5, 100}},
                        {Qt::Key_Down, Qt::ShiftModifier, true, {122.5, 118}},
                        {Qt::Key_Up, Qt::NoModifier, true, {122.5, 113.5}},
                        {Qt::Key_Left, Qt::NoModifier, false, {118, 113.5}}};
  for (const Case& c : cases) {
    QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
    QApplication::sendEvent(canvas.get(), &key);
    EXPECT_TRUE(key.isAccepted());
    // Waits for this nudge to land before sending the next, which starts from the new position.
    EXPECT_TRUE(settlesAt("a", QRectF(c.position, QSizeF(100, 50)))) << c.position.x() << "," << c.position.y();
  }
  // Nudges are not merged, not even those with auto-repeat: five keys, five steps.
  EXPECT_EQ(undoSteps(), 5);
  // Read after the walk through undo and redo, so it also shows that the redone moves were saved.
  EXPECT_EQ(store.elements["a"].x, 118);
}

TEST_F(LayoutCanvasTest, ADragMovesTheSelectionInPointsAsOneUndoableMove) {
  select("a");
  setZoom(2);
  // At zoom 2 a drag of 100 pixels is 50 points, so x goes from 100 to 150. The press is at the
  // element's centre, away from its handles.
  drag(canvas.get(), viewOf(150, 125), QPointF(100, 0));
  ASSERT_TRUE(settlesAt("a", QRectF(150, 100, 100, 50)));
  EXPECT_EQ(store.elements["a"].x, 150);
  // The four moves and the release make one step, not one for each move.
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_FALSE(transform.state().isDragging);

  // Qt matches shortcuts against the active window and the focus widget, so both are settled
  // before the key is sent.
  canvas->activateWindow();
  QApplication::setActiveWindow(canvas.get());
  canvas->setFocus();
  ASSERT_TRUE(testing::waitUntil([&] { return canvas->hasFocus(); }));
  QTest::keyClick(canvas.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(settlesAt("a", QRectF(100, 100, 100, 50)));
  EXPECT_EQ(store.elements["a"].x, 100);

  // Shift holds the move to its larger axis; a drop 3 pixels off a grid
  // line stays where it was dropped.
  grid.toggleGrid();
  setZoom(1);
  // Of (30, 40) the vertical part is larger, so x stays at 100 and y becomes 140.
  drag(canvas.get(), viewOf(150, 125), QPointF(30, 40), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(settlesAt("a", QRectF(100, 140, 100, 50)));
  // The element now spans y 140 to 190, so the press is again at its centre. At zoom 1, 11 pixels
  // bring the left edge to 111, which is 3 past the line at 108.
  drag(canvas.get(), viewOf(150, 165), QPointF(11, 0));
  EXPECT_TRUE(settlesAt("a", QRectF(111, 140, 100, 50)));  // grid line at 108
}

TEST_F(LayoutCanvasTest, PressesOffTheMovableSelectionPanOrSelect) {
  select("a");
  const QTransform start = view.value();
  // A drag from an unselected element pans and selects nothing.
  drag(canvas.get(), viewOf(350, 350), QPointF(40, 0));
  EXPECT_EQ(view.value().dx(), start.dx() + 40);
  // The drag began on "b", yet "a" stays selected: a press that turns into a drag does not count
  // as a tap.
  EXPECT_EQ(bloc->state().selectedElementId, QStringLiteral("a"));
  // The middle button pans even over the selected element.
  drag(canvas.get(), viewOf(150, 125), QPointF(0, 25), Qt::MiddleButton);
  EXPECT_EQ(view.value().dy(), start.dy() + 25);
  // Panning changes the view only, so it leaves nothing to undo.
  EXPECT_FALSE(history.state().canUndo);
  EXPECT_EQ(shown("a").x, 100);

  // A tap selects; a tap on the bare page clears the selection.
  QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, viewOf(350, 350).toPoint());
  EXPECT_TRUE(testing::waitUntil([&] { return bloc->state().selectedElementId == QStringLiteral("b"); }));
  // Page point (500, 50) lies outside "a", "b" and "img".
  QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, viewOf(500, 50).toPoint());
  EXPECT_TRUE(testing::waitUntil([&] { return !bloc->state().selectedElementId; }));

  // A locked selection is not moved: the drag pans.
  LayoutElement locked = shown("b");
  locked.locked = true;
  bloc->add(UpdateElement(locked));
  // Selected again because the tap on the bare page cleared the selection; a drag from an
  // unselected element would pan anyway and prove nothing about the lock.
  select("b");
  const double dx = view.value().dx();
  drag(canvas.get(), viewOf(350, 350), QPointF(-20, 0));
  EXPECT_EQ(view.value().dx(), dx - 20);
  EXPECT_EQ(shown("b").x, 300);
}

TEST_F(LayoutCanvasTest, AHandleDragIsOneResizeAndEscapeRecordsNothing) {
  select("img");
  // The bottom right corner of "img": 50 + 200 and 400 + 100.
  const QPointF corner = viewOf(250, 500);
  send(canvas.get(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
  // The gesture is sent event by event, not through drag, so the state can be checked while the
  // button is still down.
  send(canvas.get(), QEvent::MouseMove, corner + QPointF(30, 0), Qt::NoButton, Qt::LeftButton);
  // The editor follows live, without an undo step.
  EXPECT_TRUE(settlesAt("img", QRectF(50, 400, 230, 115)));
  EXPECT_FALSE(history.state().canUndo);
  EXPECT_TRUE(selection.state().isResizing);
  QTest::keyClick(canvas.get(), Qt::Key_Escape);
  // The button comes up after Escape has ended the gesture; this release must not commit the size
  // that was given up.
  send(canvas.get(), QEvent::MouseButtonRelease, corner + QPointF(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(settlesAt("img", QRectF(50, 400, 200, 100)));
  EXPECT_EQ(store.elements["img"].width, 200);
  EXPECT_FALSE(history.state().canUndo);
  EXPECT_FALSE(selection.state().isResizing);

  // `corner` is still right, since Escape restored the size and the view has not moved. The image
  // keeps its 2 : 1 shape: 50 pixels more width makes 250 × 125.
  drag(canvas.get(), corner, QPointF(50, 0));
  EXPECT_TRUE(settlesAt("img", QRectF(50, 400, 250, 125)));
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_EQ(history.state().undoDescription, history.state().lastCommand->description());

  // Escape during a move puts the element back and records nothing.
  const QPointF middle = viewOf(150, 450);
  send(canvas.get(), QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
  send(canvas.get(), QEvent::MouseMove, middle + QPointF(60, 0), Qt::NoButton, Qt::LeftButton);
  // Checked without a wait, since the drag state is already set when the move event returns.
  EXPECT_TRUE(transform.state().isDragging);
  QTest::keyClick(canvas.get(), Qt::Key_Escape);
  send(canvas.get(), QEvent::MouseButtonRelease, middle + QPointF(60, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(transform.state().isDragging);
  // The one step is the earlier resize; the abandoned move added none.
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_EQ(shown("img").x, 50);
}

TEST_F(LayoutCanvasTest, RotatedElementsAreHitInTheirDrawnShape) {
  // Turned by 45° about its centre (350, 350), the square becomes a diamond reaching about 70.7
  // points each way. At (302, 302) the distances add up to 48 + 48 = 96, which is outside; (350,
  // 295) is 55 above the centre, inside the diamond but above the box's top at 300.
  LayoutElement turned = shown("b");  // 100 × 100 at (300, 300)
  turned.rotation = 45;
  bloc->add(UpdateElement(turned));
  ASSERT_TRUE(testing::waitUntil([&] { return canvas->inputs().elements.size() == 3 && shown("b").rotation == 45; }));
  // The box's corner is outside the diamond; the diamond's tip is outside the box.
  EXPECT_EQ(canvas->hitTest(viewOf(302, 302)).kind, CanvasHit::Kind::page);
  const CanvasHit tip = canvas->hitTest(viewOf(350, 295));
  ASSERT_EQ(tip.kind, CanvasHit::Kind::element);
  EXPECT_EQ(tip.element->id, QStringLiteral("b"));
  // A hidden element is never hit.
  LayoutElement hidden = shown("a");
  hidden.visible = false;
  bloc->add(UpdateElement(hidden));
  // Waits for the canvas's own copy as well, since hitTest is asked of the canvas. "a" comes first
  // in its list.
  ASSERT_TRUE(testing::waitUntil([&] { return !shown("a").visible && !canvas->inputs().elements[0].visible; }));
  EXPECT_EQ(canvas->hitTest(viewOf(150, 125)).kind, CanvasHit::Kind::page);
}

TEST_F(LayoutCanvasTest, OverAProofTemplateElementsTakeNoTapsAndTheOthersKeepTheirs) {
  // The canvas's inputs are copied, changed and set by hand, so the bloc never sees the template
  // element.
  LayoutCanvasInputs inputs = canvas->inputs();
  LayoutElement fromTemplate = element("tmpl::t::0", LayoutElementType::textFrame, 400, 50, 100, 40, 9);
  fromTemplate.isTemplateElement = true;
  inputs.elements.push_back(fromTemplate);
  canvas->setInputs(inputs);
  EXPECT_EQ(canvas->hitTest(viewOf(450, 70)).kind, CanvasHit::Kind::element);
  QImage picture(612, 792, QImage::Format_RGB32);
  picture.fill(Qt::white);
  inputs.proofImage = std::make_shared<ProofImage>(picture);
  inputs.selectedElementId = QStringLiteral("a");
  canvas->setInputs(inputs);
  // The same point hit the template element a moment ago; with a proof set the hit falls through
  // to the page.
  EXPECT_EQ(canvas->hitTest(viewOf(450, 70)).kind, CanvasHit::Kind::page);
  EXPECT_EQ(canvas->hitTest(viewOf(350, 350)).kind, CanvasHit::Kind::element);
  EXPECT_EQ(canvas->hitTest(viewOf(150, 125)).kind, CanvasHit::Kind::selectedElement);
  // (200, 150) is the bottom right corner of "a", where the handle is found ahead of the element's
  // body.
  EXPECT_EQ(canvas->hitTest(viewOf(200, 150)).kind, CanvasHit::Kind::handle);
}

// The painted copies of elements and the layers of a gesture never show a
// stale element: a new colour, a drag offset and an element above the
// dragged one all show in the next frame.
TEST(LayoutCanvasPaint, CopiesAndLayersFollowTheirElements) {
  // Declared before the canvas that points to it, so it is destroyed after it.
  LayoutViewTransform view;
  LayoutCanvas canvas(&view);
  canvas.resize(700, 900);
  view.setValue(QTransform());
  LayoutCanvasInputs inputs;
  inputs.page.pageWidthPt = 612;
  inputs.page.pageHeightPt = 792;
  LayoutElement red = element("red", LayoutElementType::shapeRect, 100, 100, 100, 100, 1);
  // Alpha comes first in these strings: FF, then FF0000 for red.
  red.styleJson = QStringLiteral(R"({"fillColorHex":"FFFF0000"})");
  LayoutElement blue = element("blue", LayoutElementType::shapeRect, 300, 100, 100, 100, 2);
  blue.styleJson = QStringLiteral(R"({"fillColorHex":"FF0000FF"})");
  inputs.elements = {red, blue};
  // Renders a fresh frame on each call and reads the pixel at a page point, so a check sees the
  // inputs set last.
  auto at = [&](double x, double y) {
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
    return frame.pixelColor(canvas.pageToView(QPointF(x, y)).toPoint());
  };
  canvas.setInputs(inputs);
  EXPECT_EQ(at(150, 150), QColor(Qt::red));
  inputs.elements[0].styleJson = QStringLiteral(R"({"fillColorHex":"FF00FF00"})");
  canvas.setInputs(inputs);
  EXPECT_EQ(at(150, 150), QColor(Qt::green));

  // Dragging the green one under the blue one.
  inputs.selectedElementId = QStringLiteral("red");
  // The element's own x stays 100 during the drag; the offset is applied when painting.
  inputs.isDragging = true;
  inputs.dragOffset = QPointF(150, 0);
  canvas.setInputs(inputs);
  // Moved by 150, the green square covers x 250 to 350. Its old place shows the white page, 280 is
  // green alone, and 320 lies under both squares, where blue with the higher z must win.
  EXPECT_EQ(at(150, 150), QColor(Qt::white));
  EXPECT_EQ(at(280, 150), QColor(Qt::green));
  EXPECT_EQ(at(320, 150), QColor(Qt::blue));  // still on top
  // Now the green square is at y 300 to 400, clear of the blue one, so the changed offset has to
  // show as well.
  inputs.dragOffset = QPointF(0, 200);
  canvas.setInputs(inputs);
  EXPECT_EQ(at(150, 350), QColor(Qt::green));
  EXPECT_EQ(at(320, 150), QColor(Qt::blue));
  // The blue one turns yellow while the drag goes on.
  inputs.elements[1].styleJson = QStringLiteral(R"({"fillColorHex":"FFFFFF00"})");
  canvas.setInputs(inputs);
  // The change is to an element that is not being dragged, so a layer kept for the gesture has to
  // be made anew.
  EXPECT_EQ(at(350, 150), QColor(Qt::yellow));
}

// A page crowded with text opens with the costly elements beyond the
// frame's budget as outlines; the frames that follow, a turn of the loop
// apart, lay them out until the page is what an unlimited first frame
// shows. A drag's kept layers never hold an outline.
TEST(LayoutCanvasPaint, ACrowdedPageOpensWithOutlinesThatTheNextFramesLayOut) {
  LayoutCanvasInputs inputs;
  inputs.page.pageWidthPt = 612;
  inputs.page.pageHeightPt = 792;
  QString words;
  for (int i = 0; i < 160; ++i) words += QStringLiteral("harbour ");
  for (int i = 0; i < 40; ++i) {
    const std::string id = "t" + std::to_string(i);
    // Five columns 115 apart and eight rows 95 apart, with boxes of 110 × 90 that do not touch.
    // The last, "t39", is in column 4 and row 7, at (480, 685), and still ends inside the page.
    LayoutElement text = element(id.c_str(), LayoutElementType::textFrame, 20 + (i % 5) * 115, 20 + (i / 5) * 95, 110, 90, i);
    text.contentJson = QStringLiteral("\"%1\"").arg(words);
    inputs.elements.push_back(text);
  }
  const auto paint = [](LayoutCanvas& canvas) {
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
    return frame;
  };
  LayoutViewTransform wholeView;
  LayoutCanvas whole(&wholeView);
  // A budget of 0 sets no limit: the first paint lays out all the text, which makes this canvas
  // the reference.
  whole.setFrameLayoutBudget(0);
  whole.resize(700, 900);
  whole.setInputs(inputs);
  const QImage expected = paint(whole);
  EXPECT_FALSE(whole.layoutsPending());

  LayoutViewTransform view;
  LayoutCanvas canvas(&view);
  canvas.resize(700, 900);
  // Lets the canvas count as shown without a window appearing.
  canvas.setAttribute(Qt::WA_DontShowOnScreen);
  canvas.show();
  canvas.setInputs(inputs);
  const QImage first = paint(canvas);
  EXPECT_TRUE(canvas.layoutsPending());
  EXPECT_NE(first, expected);
  // The topmost text is still an outline, yet a press finds it and a tap
  // selects it at once.
  const QPointF top = canvas.pageToView(QPointF(20 + 4 * 115 + 55, 20 + 7 * 95 + 45));
  const CanvasHit hit = canvas.hitTest(top);
  ASSERT_EQ(hit.kind, CanvasHit::Kind::element);
  EXPECT_EQ(hit.element->id, QStringLiteral("t39"));
  QString tapped;
  // Replaces the callbacks with a tap handler that records the id. There is no binding here, so a
  // tap alone does not change the canvas's selection.
  canvas.setCallbacks({.onElementTap = [&](const LayoutElement& e) { tapped = e.id; }});
  send(&canvas, QEvent::MouseButtonPress, top, Qt::LeftButton, Qt::LeftButton);
  send(&canvas, QEvent::MouseButtonRelease, top, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(tapped, QStringLiteral("t39"));
  // Plays the part of the editor by handing the selection back through the inputs.
  LayoutCanvasInputs chosen = inputs;
  chosen.selectedElementId = QStringLiteral("t39");
  canvas.setInputs(chosen);
  EXPECT_EQ(canvas.overlay().element().id, QStringLiteral("t39"));
  EXPECT_EQ(canvas.hitTest(top).kind, CanvasHit::Kind::selectedElement);
  // Clears the selection again, since the reference frame was painted without one.
  canvas.setInputs(inputs);
  // The follow-up frames come from the loop, not from the caller.
  for (int turn = 0; turn < 200 && canvas.layoutsPending(); ++turn) QCoreApplication::processEvents();
  // The loop gives up after 200 turns, so layouts that never finish fail here and do not hang the
  // test.
  EXPECT_FALSE(canvas.layoutsPending());
  EXPECT_EQ(paint(canvas), expected);

  // Layers made for a drag on a canvas that never painted are whole.
  LayoutViewTransform dragView;
  LayoutCanvas dragged(&dragView);
  dragged.resize(700, 900);
  inputs.selectedElementId = QStringLiteral("t0");
  inputs.isDragging = true;
  // The offset is zero, so the dragged element is painted in its old place while the canvas is
  // still in its dragging state.
  inputs.dragOffset = QPointF(0, 0);
  dragged.setInputs(inputs);
  // The reference gets the same inputs, so selection marks appear in both frames and cancel out in
  // the comparison.
  whole.setInputs(inputs);
  EXPECT_EQ(paint(dragged), paint(whole));
}

// The kept copies, their tiles and the parts hidden under opaque elements
// left undrawn paint what the elements' own views paint, in every view.
TEST(LayoutCanvasPaint, CopiesPaintWhatTheViewsPaint) {
  using T = LayoutElementType;
  LayoutCanvasInputs inputs;
  inputs.page.pageWidthPt = 612;
  inputs.page.pageHeightPt = 792;
  inputs.gridVisible = true;
  inputs.rulersVisible = true;
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  // The painter is a temporary that ends with this statement, so the picture is no longer being
  // painted on when it is saved. The second colour makes a wrong crop or scale of the image
  // visible.
  QPainter(&picture).fillRect(20, 20, 60, 30, QColor(220, 180, 40));
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  picture.save(&out, "PNG");
  inputs.imageCache.insert(QStringLiteral("pic"), png);
  // Places on whole multiples of 4 points: whole pixels at every zoom below.
  LayoutElement text = element("text", T::textFrame, 80, 80, 240, 200, 1);
  text.contentJson = QStringLiteral(
      "\"A lantern of quiet stones under the grey morning, salt on the wind and the harbour asleep; the "
      "keeper counts the boats twice and writes their names in the ledger.\"");
  text.styleJson = QStringLiteral(R"({"fontSize":11,"borderColorHex":"FF9E9E9E","borderWidth":1})");
  LayoutElement over = element("over", T::shapeRect, 160, 120, 120, 96, 2);  // opaque, over the text
  over.styleJson = QStringLiteral(R"({"fillColorHex":"FF8BC34A","borderColorHex":"FF333333","borderWidth":2})");
  LayoutElement ring = element("ring", T::shapeEllipse, 240, 180, 160, 120, 3);
  ring.styleJson = QStringLiteral(R"({"fillColorHex":"80E91E63"})");  // translucent, over both
  LayoutElement image = element("image", T::imageFrame, 360, 400, 200, 160, 4);
  image.styleJson = QStringLiteral(R"({"imageAssetId":"pic","imageFit":"cover"})");
  LayoutElement turned = element("turned", T::shapeRect, 100, 460, 200, 120, 5);
  turned.rotation = 90;  // about (200, 520): 140…260 by 420…620
  turned.styleJson = QStringLiteral(R"({"fillColorHex":"FF3F51B5"})");
  // Ends at 520 + 92 = 612 and 700 + 92 = 792, exactly in the page's corner.
  LayoutElement corner = element("corner", T::shapeRect, 520, 700, 92, 92, 6);
  corner.styleJson = QStringLiteral(R"({"fillColorHex":"FFFF9800"})");
  LayoutElement themed = element("themed", T::textFrame, 340, 80, 200, 120, 7);  // in the theme's size
  themed.contentJson = QStringLiteral("\"The keeper writes in the theme's own size.\"");
  themed.styleJson = QStringLiteral(R"({"borderColorHex":"FF9E9E9E","borderWidth":1})");
  inputs.elements = {text, over, ring, image, turned, corner, themed};

  LayoutViewTransform view;
  // Both canvases share one view, so setting it once moves both alike.
  LayoutCanvas copies(&view);
  LayoutCanvas plain(&view);
  // Paints from the elements' own views and so serves as the reference.
  plain.setPaintsFromCopies(false);
  for (LayoutCanvas* canvas : {&copies, &plain}) canvas->resize(640, 480);
  struct View {
    const char* name;
    double zoom;
    QPointF translation;  // of the scene, whole pixels
    const char* selected = nullptr;
    bool dragging = false;
  };
  // The translations choose what is in sight. The corner case shifts by −(708 − 640) = −68 and
  // −(888 − 480) = −408, which puts the scene's far corner at the view's.
  const View views[] = {{"zoom 0.25", 0.25, {40, 20}},
                        {"zoom 1", 1, {-20, -60}},
                        {"zoom 4", 4, {-600, -500}},
                        {"zoom 4 on the turned element", 4, {-600, -1900}},
                        {"the bottom-right corner", 1, {-(48 + 612 + 48 - 640), -(48 + 792 + 48 - 480)}},
                        {"a selection", 1, {-20, -60}, "over"},
                        {"a drag under the ring", 2, {-300, -200}, "over", true}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    LayoutCanvasInputs shown = inputs;
    if (v.selected) shown.selectedElementId = QString::fromLatin1(v.selected);
    shown.isDragging = v.dragging;
    // At the drag view's zoom of 2 this is 48 × 24 pixels, again a whole number.
    if (v.dragging) shown.dragOffset = QPointF(24, 12);
    view.setValue(QTransform(v.zoom, 0, 0, v.zoom, v.translation.x(), v.translation.y()));
    QImage frames[2];
    for (int i = 0; i < 2; ++i) {
      LayoutCanvas& canvas = i == 0 ? copies : plain;
      canvas.setInputs(shown);
      // Twice: the second frame is painted from what the first one kept.
      for (int pass = 0; pass < 2; ++pass) {
        // A new image for each pass, so the frame compared holds the second pass alone.
        frames[i] = QImage(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&frames[i]);
      }
    }
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < frames[0].height(); ++y) {
      for (int x = 0; x < frames[0].width(); ++x) {
        const QRgb a = frames[0].pixel(x, y), b = frames[1].pixel(x, y);
        // The largest difference among red, green, blue and alpha. Up to 2 is let through, which
        // leaves room for rounding when colours are blended.
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        // The count goes up only for a pixel over the limit, and the first of them is kept for the
        // failure message.
        if (d > 2 && differing++ == 0) first = QPoint(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "first at " << first.x() << ", " << first.y();
  }
  // A new theme's text size shows in the next frame, not the old copy.
  view.setValue(QTransform(1, 0, 0, 1, -20, -60));
  QImage before(copies.size(), QImage::Format_ARGB32_Premultiplied);
  // Back to the plain inputs, without the last view's selection and drag, so that the theme is the
  // one thing that changes below.
  copies.setInputs(inputs);
  copies.render(&before);
  LayoutCanvasInputs larger = inputs;
  // "themed" sets no size of its own and so must follow this; "text" has its fontSize in its
  // style.
  larger.theme.fontSize = inputs.theme.fontSize * 2;
  QImage frames[2];
  for (int i = 0; i < 2; ++i) {
    LayoutCanvas& canvas = i == 0 ? copies : plain;
    canvas.setInputs(larger);
    frames[i] = QImage(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frames[i]);
  }
  // The first check rules out an old copy; the second, exact to the pixel, that the new copy
  // differs from the views.
  EXPECT_NE(frames[0], before);
  EXPECT_EQ(frames[0], frames[1]);
}

// Pixels whose channels differ by more than 2.
int differingPixels(const QImage& a, const QImage& b) {
  // Walks the size of `a`, so `b` must be at least as large.
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // A pixel counts once however many channels differ: (10, 10, 10) against (13, 14, 10) gives
      // 4 and adds one.
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (d > 2) ++differing;
    }
  }
  return differing;
}

// Copies written straight into the window's pixels land where the canvas
// sits in its window, and nowhere else.
TEST(LayoutCanvasPaint, CopiesLandWhereTheCanvasSitsInItsWindow) {
  LayoutCanvasInputs inputs;
  inputs.page.pageWidthPt = 612;
  inputs.page.pageHeightPt = 792;
  LayoutElement over = element("over", LayoutElementType::shapeRect, 160, 120, 120, 96, 1);
  over.styleJson = QStringLiteral(R"({"fillColorHex":"FF8BC34A","borderColorHex":"FF333333","borderWidth":2})");
  LayoutElement ring = element("ring", LayoutElementType::shapeEllipse, 240, 180, 160, 120, 2);
  ring.styleJson = QStringLiteral(R"({"fillColorHex":"80E91E63"})");
  inputs.elements = {over, ring};
  LayoutViewTransform view;
  // At this view the ring spans x (48 + 240) · 2 − 100 = 476 to 796 and y 336 to 576, past the
  // canvas's 640 × 480, so paint that is not clipped would spill into the window.
  view.setValue(QTransform(2, 0, 0, 2, -100, -120));
  // Declared before the canvases, which are their children: the canvases are destroyed first and
  // leave their parents, so no window deletes a child that lives on the stack.
  QWidget windows[2];
  LayoutCanvas placed(&view, &windows[0]);
  LayoutCanvas plain(&view, &windows[1]);
  plain.setPaintsFromCopies(false);
  // None of the elements is filled with this colour, so a pixel that still has it was not painted
  // over.
  const QColor marker(1, 2, 3);
  QImage frames[2];
  for (int i = 0; i < 2; ++i) {
    windows[i].resize(700, 520);
    LayoutCanvas& canvas = i == 0 ? placed : plain;
    canvas.setGeometry(30, 20, 640, 480);
    canvas.setInputs(inputs);
    // Twice: the second frame is painted from what the first one kept.
    for (int pass = 0; pass < 2; ++pass) {
      frames[i] = QImage(windows[i].size(), QImage::Format_ARGB32_Premultiplied);
      // Filled anew for each pass, so the second frame cannot lean on pixels left by the first.
      frames[i].fill(marker);
      // Only the canvas is asked for (the region's corner goes to the offset given).
      windows[i].render(&frames[i], QPoint(30, 20), QRegion(30, 20, 640, 480));
    }
  }
  EXPECT_EQ(differingPixels(frames[0], frames[1]), 0);
  // Around the canvas the window is as it was.
  EXPECT_EQ(frames[0].pixelColor(20, 10), marker);
  // The canvas ends at (30 + 640, 20 + 480) = (670, 500), so this point is just beyond its far
  // corner, as (20, 10) is before its near one.
  EXPECT_EQ(frames[0].pixelColor(680, 510), marker);
}

TEST(LayoutCanvasPage, SizeAndChainPlacesComeFromThePageTheThemeAndTheFlowOrder) {
  struct Case {
    // Page sizes are in points, theme sizes in inches at 72 points each.
    std::optional<double> pageWidth, pageHeight, themeWidth, themeHeight;
    QSizeF expected;
  };
  // With neither size given the result is 432 × 648. A theme of 8.5 × 11 gives 8.5 · 72 = 612 by
  // 11 · 72 = 792, and a page's own size goes before the theme's.
  const Case cases[] = {{{}, {}, {}, {}, {432, 648}},
                        {{}, {}, 6, 9, {432, 648}},
                        {{}, {}, 8.5, 11, {612, 792}},
                        {500, 700, 8.5, 11, {500, 700}}};
  for (const Case& c : cases) {
    LayoutPage page;
    page.pageWidthPt = c.pageWidth;
    page.pageHeightPt = c.pageHeight;
    workspace::DesignTheme theme;
    theme.pageWidth = c.themeWidth;
    theme.pageHeight = c.themeHeight;
    EXPECT_EQ(resolvePageSize(page, theme), c.expected);
  }

  // Builds frames of one chain, "c1"; they differ only in id, order and visibility.
  auto flow = [](const char* id, std::optional<std::int64_t> order, bool visible = true) {
    LayoutElement e = element(id, LayoutElementType::flowContent, 0, 0, 10, 10, 0);
    e.styleJson = QStringLiteral(R"({"flowChainId":"c1"})");
    e.flowOrder = order;
    e.visible = visible;
    return e;
  };
  // Hidden frames still hold their place; a frame without an order counts as 0.
  const std::vector<LayoutElement> chain = {flow("second", 2), flow("hidden", 1, false), flow("third", 3),
                                            flow("unordered", std::nullopt)};
  // Places count from 1 in order of flowOrder, not of the list: "unordered" (0), "hidden" (1),
  // "second" (2), "third" (3).
  EXPECT_EQ(chainPosition(chain[0], chain), 3);
  EXPECT_EQ(chainPosition(chain[1], chain), 2);
  EXPECT_EQ(chainPosition(chain[2], chain), 4);
  EXPECT_EQ(chainPosition(chain[3], chain), 1);
  // An element that is no part of a chain has no place, not place 0.
  EXPECT_FALSE(chainPosition(element("shape", LayoutElementType::shapeRect, 0, 0, 1, 1, 0), chain));
}

// A page of every element kind with an image frame under a handle drag, the
// grid and the rulers, in a small host window in both looks. Written to
// docs/screenshots when TELLWICK_SCREENSHOT_DIR names a folder.
TEST(LayoutCanvasPictures, InALightAndADarkLook) {
  using T = LayoutElementType;
  LayoutCanvasInputs inputs;
  inputs.page.id = QStringLiteral("pg");
  inputs.page.pageWidthPt = 432;
  inputs.page.pageHeightPt = 648;
  inputs.gridVisible = true;
  inputs.gridSpacing = 18;
  inputs.rulersVisible = true;
  QImage art(120, 80, QImage::Format_RGB32);
  art.fill(QColor(0x3E, 0x7C, 0xB1));
  QPainter(&art).fillRect(0, 50, 120, 30, QColor(0x4C, 0x8C, 0x4A));
  QByteArray png;
  {
    // The inner scope closes the buffer before the bytes are put into the cache.
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    art.save(&out, "PNG");
  }
  inputs.imageCache.insert(QStringLiteral("harbour"), png);
  // Takes the element by value; a null style or content leaves that field as the element had it.
  auto add = [&](LayoutElement e, const char* style, const char* content = nullptr) {
    if (style) e.styleJson = QString::fromUtf8(style);
    if (content) e.contentJson = QString::fromUtf8(content);
    inputs.elements.push_back(e);
  };
  add(element("title", T::textFrame, 72, 60, 288, 60, 1), R"({"fontSize":22,"textAlignment":"center"})",
      R"("The Harbour Road")");
  add(element("body", T::textFrame, 72, 130, 170, 200, 2), R"({"fontSize":10})",
      R"("The lanterns along the quay were lit one by one as the fog came in, and the ferry's bell rang twice before the ropes were cast off.")");
  add(element("picture", T::imageFrame, 252, 130, 108, 72, 3), R"({"imageAssetId":"harbour","imageFit":"cover"})");
  add(element("box", T::shapeRect, 252, 230, 108, 50, 4), R"({"fillColorHex":"FFFFE0B2","borderColorHex":"FFE65100","borderWidth":1.5,"cornerRadius":6})");
  add(element("round", T::shapeEllipse, 290, 290, 60, 40, 5), R"({"fillColorHex":"FFB3E5FC"})");
  add(element("rule", T::ruleLine, 72, 350, 288, 2, 6), R"({"strokeWidth":1})");
  add(element("goblin", T::ttrpgBlock, 72, 370, 170, 130, 7), nullptr,
      R"({"title":"Goblin","subtitle":"Small humanoid","attributes":[{"label":"AC","value":"15"},{"label":"HP","value":"7"}],"body":"Sneaky and quick."})");
  LayoutElement locked = element("flow", T::flowContent, 252, 370, 108, 130, 8);
  locked.locked = true;
  add(locked, R"({"flowChainId":"c1","sourceDocumentTitle":"Chapter One"})");
  // Selected so that it has handles, one of which is dragged below.
  inputs.selectedElementId = QStringLiteral("picture");

  for (const auto& [look, theme] :
       std::vector<std::pair<QString, ThemeData>>{{"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}}) {
    applyTheme(*qApp, theme);
    LayoutViewTransform view;  // outlives the canvas
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(QStringLiteral("Page 1 of 1"));
    header->setContentsMargins(12, 8, 12, 8);
    column->addWidget(header);
    // The layout hands the canvas and the header to host, which deletes them at the end of each
    // round.
    auto* canvas = new LayoutCanvas(&view);
    column->addWidget(canvas, 1);
    host.resize(720, 820);
    host.show();
    // A fresh copy for each look, so the resize made in the light round does not carry over to the
    // dark one.
    LayoutCanvasInputs live = inputs;
    canvas->setInputs(live);
    // Takes the editor's place: writes the new bounds into `live` and sets the inputs again, so
    // the picture shows the element at its new size in mid-gesture.
    canvas->setCallbacks({.onResizeUpdate = [&](const QString& id, double x, double y, double w, double h) {
      for (LayoutElement& e : live.elements) {
        if (e.id == id) e = e.copyWith({.x = x, .y = y, .width = w, .height = h});
      }
      canvas->setInputs(live);
    }});
    canvas->fitToView();
    // The picture's bottom right corner: 252 + 108 = 360 and 130 + 72 = 202.
    const QPointF corner = canvas->pageToView(QPointF(360, 202));
    send(canvas, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    send(canvas, QEvent::MouseMove, corner + QPointF(24, 0), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(canvas->overlay().isResizing());
    // Grabbed while the button is still down, so the handles and the size label are in the
    // picture.
    const QImage picture = host.grab().toImage();
    // The handle's white square sits on the live corner; the size label is drawn.
    const QPointF handle = canvas->mapTo(&host, canvas->pageToView(canvas->overlay().liveBounds().bottomRight()));
    EXPECT_EQ(picture.pixelColor(handle.toPoint()), QColor(Qt::white)) << look.toStdString();
    // Just the first digit is checked, because the drag's length in points depends on the zoom
    // that fitToView chose.
    EXPECT_THAT(canvas->overlay().sizeLabelText().toStdString(), ::testing::StartsWith("1"));
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    // Without the variable no file is written, but the checks above have still run.
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath("layout-canvas-view-" + look + ".png")));
    }
    send(canvas, QEvent::MouseButtonRelease, corner + QPointF(24, 0), Qt::LeftButton, Qt::NoButton);
  }
  // The theme belongs to the whole application, so the light one is put back for the tests that
  // follow.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::page_layout
