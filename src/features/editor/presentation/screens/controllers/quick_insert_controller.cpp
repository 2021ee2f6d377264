#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "features/editor/presentation/panels/outside_press_closer.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"

namespace tellwick::editor {

namespace {

// The folded button's place: its main circle's size, its distance from the
// area's lower right corner, and the room it keeps from the text.
constexpr int kQuickInsertFabSize = 56;
constexpr int kQuickInsertFabInset = 16;
constexpr int kQuickInsertFabMinInset = 4;
constexpr int kQuickInsertFabGap = 8;

// Takes every press over the editor while the button is expanded.
class QuickInsertScrim : public QWidget {
 public:
  QuickInsertScrim(std::function<void()> collapse, QWidget* parent) : QWidget(parent), collapse_(std::move(collapse)) {
    setObjectName(QStringLiteral("quickInsertScrim"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (collapse_) collapse_();
  }

 private:
  std::function<void()> collapse_;
};

// Under the open menu: takes every press over the editor area, so a press
// beside the panel closes the menu and reaches nothing below.
class QuickInsertMenuLayer : public QWidget {
 public:
  QuickInsertMenuLayer(std::function<void()> close, QWidget* parent) : QWidget(parent), close_(std::move(close)) {
    setObjectName(QStringLiteral("quickInsertMenuLayer"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (close_) close_();
  }

 private:
  std::function<void()> close_;
};

// Keeps the layers placed when the editor's stack changes size (the button
// beside the text's new width), and shown
// only while the stack holds no split view (placed again once a view came or
// went, when the split's own state has settled).
class QuickInsertPlacer : public QObject {
 public:
  QuickInsertPlacer(std::function<void()> place, QObject* parent) : QObject(parent), place_(std::move(place)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && place_) place_();
    // Once more after a resize, when the text has its new width.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded ||
         event->type() == QEvent::ChildRemoved) &&
        place_) {
      QPointer<QObject> self(this);
      QTimer::singleShot(0, this, [self] {
        if (self) static_cast<QuickInsertPlacer*>(self.data())->place_();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> place_;
};

}  // namespace

QuickInsertController::QuickInsertController(Inputs inputs) : inputs_(std::move(inputs)) {}

QuickInsertController::~QuickInsertController() = default;

bool QuickInsertController::available() const { return inputs_.quickInsert && inputs_.quickInsert->holder; }

BravaEditorWidget* QuickInsertController::view() const { return inputs_.view ? inputs_.view() : nullptr; }

void QuickInsertController::build(QWidget* stack) {
  stack_ = stack;
  if (!available()) return;
  if (inputs_.quickInsert->makePrompts) prompts_ = inputs_.quickInsert->makePrompts(inputs_.host, inputs_.theme);
  std::weak_ptr<const int> alive = alive_;
  inputs_.quickInsert->holder->setListener([this, alive] {
    if (!alive.expired()) refreshLayers();
  });
  stack->installEventFilter(new QuickInsertPlacer([this, alive] {
    if (!alive.expired()) placeLayers();
  }, inputs_.host));
  refreshLayers();
}

projects::ProjectType QuickInsertController::projectType() const {
  return (inputs_.project ? inputs_.project().type : std::nullopt).value_or(projects::ProjectType::general);
}

std::optional<quick_insert::StatBlockSystem> QuickInsertController::menuSystem() const {
  // A project without a system reads as Quests of Brightmoor, as its inserts write.
  return (inputs_.project ? inputs_.project().statBlockSystem : std::nullopt).value_or(quick_insert::StatBlockSystem::qob);
}

bool QuickInsertController::isOpen() const {
  return available() && (inputs_.quickInsert->holder->isMenuOpen() || inputs_.quickInsert->holder->isFabExpanded());
}

void QuickInsertController::openMenu() {
  if (!available() || inputs_.quickInsert->holder->isMenuOpen()) return;
  const projects::WritingLayoutType layout = inputs_.project ? inputs_.project().layout : projects::WritingLayoutType::prose;
  inputs_.quickInsert->holder->openMenu(projectType(), layout, menuSystem());
}

void QuickInsertController::closeMenu() {
  if (!available() || !inputs_.quickInsert->holder->isMenuOpen()) return;
  inputs_.quickInsert->holder->closeMenu();
  // The caret is back in the editor after the frame.
  QPointer<BravaEditorWidget> shown(view());
  QTimer::singleShot(0, inputs_.host, [shown] {
    if (shown) shown->requestFocus();
  });
}

void QuickInsertController::escape() {
  if (available() && !inputs_.quickInsert->holder->isMenuOpen()) {
    collapseFab();
    return;
  }
  closeMenu();
}

void QuickInsertController::collapseFab() {
  if (available()) inputs_.quickInsert->holder->collapseFab();
}

std::optional<quick_insert::QuickInsertContext> QuickInsertController::buildContext() const {
  BravaEditorWidget* shown = view();
  if (!shown) return std::nullopt;
  const Project project = inputs_.project ? inputs_.project() : Project{};
  quick_insert::QuickInsertContext context;
  context.document = &shown->document();
  context.composer = &shown->composer();
  context.editor = &shown->editor();
  context.projectId = project.projectId;
  context.projectCharacters = project.characters;
  context.projectLocations = project.locations;
  context.prompts = prompts_;
  context.statBlockSystem = project.statBlockSystem;
  return context;
}

void QuickInsertController::choose(const quick_insert::QuickInsertItem& item) {
  if (!view()) return;
  closeMenu();
  const std::optional<quick_insert::QuickInsertContext> context = buildContext();
  if (!context || !item.onInsert) return;
  std::weak_ptr<const int> alive = alive_;
  // A failed insert is told to the writer; it never ends the program.
  const auto report = [this, alive](const QString& error) {
    logDebug(QStringLiteral("EditorScreen.onQuickInsertItemSelected error: ") + error);
    if (alive.expired()) return;
    if (inputs_.insertFailed) inputs_.insertFailed(error);
  };
  // An action that asked through a dialog ends with the keyboard back in the
  // page: the dialog hands it back to the menu's filter, which is gone.
  const auto refocus = [shown = QPointer<BravaEditorWidget>(view())] {
    if (shown) shown->requestFocus();
  };
  try {
    QFuture<void> done = item.onInsert(*context);
    if (done.isFinished()) {
      done.waitForFinished();
      return;
    }
    // continueIn: the screen may close before a dialog's insert ends.
    continueIn(inputs_.host, done, [report, refocus](QFuture<void> finished) {
      refocus();
      try {
        finished.waitForFinished();  // rethrows the insert's failure
      } catch (const std::exception& error) {
        report(QString::fromUtf8(error.what()));
      } catch (...) {
        report(QStringLiteral("unknown error"));
      }
    });
  } catch (const std::exception& error) {
    report(QString::fromUtf8(error.what()));
  } catch (...) {
    report(QStringLiteral("unknown error"));
  }
}

void QuickInsertController::keepFocusInPage() {
  // A press on the button or its scrim hands the focus to the first ancestor
  // that takes it on a click; the keyboard belongs in the page.
  BravaEditorWidget* shown = view();
  QWidget* focused = QApplication::focusWidget();
  if (shown && focused && focused != shown && focused->isAncestorOf(shown)) shown->requestFocus();
}

void QuickInsertController::refreshLayers() {
  const std::shared_ptr<EditorQuickInsert> quick = inputs_.quickInsert;
  if (!quick || !quick->holder || !stack_) return;
  std::weak_ptr<const int> alive = alive_;
  const auto choose = [this, alive](const quick_insert::QuickInsertItem& item) {
    if (!alive.expired()) this->choose(item);
  };

  const auto close = [this, alive] {
    if (!alive.expired()) closeMenu();
  };

  const bool menuOpen = quick->holder->isMenuOpen();
  if (menuOpen && !menu_ && quick->buildMenu) {
    menuLayer_ = new QuickInsertMenuLayer(close, stack_);
    menuLayer_->show();
    menu_ = quick->buildMenu(choose, close, menuSystem(), stack_);
    // A press elsewhere in the window closes it and still reaches its target.
    new OutsidePressCloser(menu_, close, menu_);
    menu_->show();
  } else if (!menuOpen && menu_) {
    menu_->deleteLater();
    menu_ = nullptr;
  }
  if (!menu_ && menuLayer_) {
    menuLayer_->deleteLater();
    menuLayer_ = nullptr;
  }

  const bool expanded = quick->holder->isFabExpanded();
  if (expanded && !scrim_) {
    scrim_ = new QuickInsertScrim([quick] { quick->holder->collapseFab(); }, stack_);
    scrim_->show();
  } else if (!expanded && scrim_) {
    scrim_->deleteLater();
    scrim_ = nullptr;
  }

  if (!fab_ && quick->fabDefaults && quick->buildFab) {
    const Project project = inputs_.project ? inputs_.project() : Project{};
    const std::vector<quick_insert::QuickInsertItem> items = quick->fabDefaults(projectType(), project.layout);
    if (!items.empty()) {
      fab_ = quick->buildFab(items, project.statBlockSystem, choose, stack_);
      fab_->show();
    }
  }
  const bool focusMode = inputs_.focusModeShown && inputs_.focusModeShown();
  if (fab_ && quick->updateFab) quick->updateFab(fab_, expanded, !focusMode);
  if (!menuOpen) keepFocusInPage();
  placeLayers();
}

void QuickInsertController::placeLayers() {
  if (!stack_) return;
  const QRect area = stack_->rect();
  // The layers belong to the main editor alone: none shows over the split view.
  const bool drawn = !(inputs_.splitShown && inputs_.splitShown());
  for (QWidget* layer : {menuLayer_.data(), menu_.data(), scrim_.data(), fab_.data()}) {
    if (layer) layer->setVisible(drawn);
  }
  // Button topmost, its scrim below it, the menu below both, the menu's layer lowest.
  if (menuLayer_) {
    menuLayer_->setGeometry(area);
    menuLayer_->raise();
  }
  if (menu_) {
    const QSize size = menu_->sizeHint();
    menu_->setGeometry((area.width() - size.width()) / 2, 8, size.width(), size.height());
    menu_->raise();
  }
  if (scrim_) {
    scrim_->setGeometry(area);
    scrim_->raise();
  }
  if (fab_) {
    const QSize size = fab_->sizeHint();
    // Never over the text: into the margin beside the text column when the
    // margin holds the button; where it cannot, folded, it hides while the
    // caret or any text is under it.
    int inset = kQuickInsertFabInset;
    bool inMargin = false;
    if (const std::optional<int> textRight = textColumnRight()) {
      const int clear = area.width() - *textRight - kQuickInsertFabSize - kQuickInsertFabGap;
      inMargin = clear >= kQuickInsertFabMinInset;
      if (inMargin) inset = std::min(inset, clear);
    }
    fab_->setGeometry(area.width() - size.width() - inset, area.height() - size.height() - kQuickInsertFabInset,
                      size.width(), size.height());
    fab_->raise();
    if (drawn && !inMargin && (caretUnderFab() || textUnderFab())) fab_->hide();
  }
}

void QuickInsertController::viewScrolled() {
  // Scrolling brings other lines under the button: placed again once the
  // view has moved its text, one turn later.
  if (!fab_ || placePending_) return;
  placePending_ = true;
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, inputs_.host, [this, alive] {
    if (alive.expired()) return;
    placePending_ = false;
    if (fab_) placeLayers();
  });
}

void QuickInsertController::caretMoved() {
  if (fab_) placeLayers();
}

std::optional<int> QuickInsertController::textColumnRight() const {
  BravaEditorWidget* shown = view();
  if (!shown || !shown->isVisible()) return std::nullopt;
  const auto* layout = dynamic_cast<const SingleColumnDocumentLayout*>(shown->documentLayout());
  MutableDocument& document = shown->document();
  if (!layout || document.nodeCount() == 0) return std::nullopt;
  // Every component spans the column; the first one tells its edge.
  const std::optional<QRectF> bounds = layout->componentBounds(document.getNodeAt(0)->id());
  if (!bounds) return std::nullopt;
  const QPointF global = layout->getGlobalOffsetFromDocumentOffset(QPointF(bounds->right(), bounds->top()));
  return stack_->mapFromGlobal(global.toPoint()).x();
}

bool QuickInsertController::caretUnderFab() const {
  BravaEditorWidget* shown = view();
  if (!fab_ || !shown || (available() && inputs_.quickInsert->holder->isFabExpanded())) return false;
  const auto& selection = shown->composer().selection();
  DocumentLayout* layout = shown->documentLayout();
  if (!selection || !layout) return false;
  const std::optional<QRectF> caret = layout->getRectForPosition(selection->extent());
  if (!caret) return false;
  const QPoint topLeft = stack_->mapFromGlobal(layout->getGlobalOffsetFromDocumentOffset(caret->topLeft()).toPoint());
  const QRect line(topLeft, caret->size().toSize());
  return line.adjusted(-8, -8, 8, 8).intersects(foldedFabCircle());
}

QRect QuickInsertController::foldedFabCircle() const {
  // Folded, only the main circle at the box's lower right is drawn.
  const QRect box = fab_->geometry();
  return {box.right() + 1 - kQuickInsertFabSize, box.bottom() + 1 - kQuickInsertFabSize, kQuickInsertFabSize,
          kQuickInsertFabSize};
}

bool QuickInsertController::textUnderFab() const {
  BravaEditorWidget* shown = view();
  if (!fab_ || !shown || (available() && inputs_.quickInsert->holder->isFabExpanded())) return false;
  const auto* layout = dynamic_cast<const SingleColumnDocumentLayout*>(shown->documentLayout());
  // Nothing is under it before the text's first layout.
  if (!layout || !layout->hasLayout()) return false;
  const QRect circle = foldedFabCircle().adjusted(-kQuickInsertFabGap, 0, 0, 0);
  // Each line across the circle's height (lines are taller than the step),
  // asked at the circle's left edge: a line whose text reaches under the
  // circle has its nearest place there; a shorter one's is its end, short of
  // the edge (or, at a wrap, the next line's start).
  for (int y = circle.top(); y <= circle.bottom() + 7; y += 8) {
    const int at = std::min(y, circle.bottom());
    const QPointF global = stack_->mapToGlobal(QPointF(circle.left(), at));
    const std::optional<DocumentPosition> nearest =
        layout->getDocumentPositionNearestToOffset(layout->getDocumentOffsetFromAncestorOffset(global));
    if (!nearest) continue;
    const std::optional<QRectF> rect = layout->getRectForPosition(*nearest);
    if (!rect) continue;
    const QRect place(stack_->mapFromGlobal(layout->getGlobalOffsetFromDocumentOffset(rect->topLeft()).toPoint()),
                      rect->size().toSize());
    // Half a wide letter's room: the nearest place of a letter under the edge is either side of it.
    if (place.top() <= at && place.bottom() >= at && place.left() >= circle.left() - 8) return true;
  }
  return false;
}

void QuickInsertController::followFocusMode(bool on) {
  const std::shared_ptr<EditorQuickInsert> quick = inputs_.quickInsert;
  if (!quick || !quick->holder) return;
  // Collapsed before it hides; back collapsed when focus mode ends.
  if (on) quick->holder->collapseFab();
  if (fab_ && quick->updateFab) quick->updateFab(fab_, quick->holder->isFabExpanded(), !on);
}

}  // namespace tellwick::editor
