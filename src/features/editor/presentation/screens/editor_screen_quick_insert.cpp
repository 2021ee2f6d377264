// The editor screen's side of quick insert: opening and closing the slash
// menu, the context an insert works on, choosing an item, and the three
// layers over the main editor (the menu, the scrim of the expanded button,
// the button itself). The catalogue behind them is EditorQuickInsert's.

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "features/editor/presentation/panels/outside_press_closer.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "core/utils/app_error_snack_bar.h"
#include "features/documents/domain/project_type.h"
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

void EditorScreen::buildQuickInsert() {
  if (!services_.quickInsert || !services_.quickInsert->holder) return;
  if (services_.quickInsert->makePrompts) quickInsertPrompts_ = services_.quickInsert->makePrompts(this, services_.theme);
  QPointer<EditorScreen> self(this);
  services_.quickInsert->holder->setListener([self] {
    if (self) self->refreshQuickInsertLayers();
  });
  editorStack_->installEventFilter(new QuickInsertPlacer([self] {
    if (self) self->placeQuickInsertLayers();
  }, this));
  refreshQuickInsertLayers();
}

projects::ProjectType EditorScreen::quickInsertProjectType() const {
  return projectType_.value_or(projects::ProjectType::general);
}

std::optional<quick_insert::StatBlockSystem> EditorScreen::quickInsertMenuSystem() const {
  // A project without a system reads as Quests of Brightmoor, as its inserts write.
  return statBlockSystem_.value_or(quick_insert::StatBlockSystem::qob);
}

void EditorScreen::openQuickInsertMenu() {
  if (!services_.quickInsert || !services_.quickInsert->holder || services_.quickInsert->holder->isMenuOpen()) return;
  services_.quickInsert->holder->openMenu(quickInsertProjectType(), writingLayoutType_, quickInsertMenuSystem());
}

void EditorScreen::closeQuickInsertMenu() {
  if (!services_.quickInsert || !services_.quickInsert->holder || !services_.quickInsert->holder->isMenuOpen()) return;
  services_.quickInsert->holder->closeMenu();
  // The caret is back in the editor after the frame.
  QPointer<BravaEditorWidget> view(editorView_);
  QTimer::singleShot(0, this, [view] {
    if (view) view->requestFocus();
  });
}

std::optional<QuickInsertContext> EditorScreen::buildQuickInsertContext() {
  if (!editorView_) return std::nullopt;
  QuickInsertContext context;
  context.document = &editorView_->document();
  context.composer = &editorView_->composer();
  context.editor = &editorView_->editor();
  context.projectId = projectId_;
  context.projectCharacters = projectCharacters_;
  context.projectLocations = projectLocations_;
  context.prompts = quickInsertPrompts_;
  context.statBlockSystem = statBlockSystem_;
  return context;
}

void EditorScreen::onQuickInsertItemSelected(const QuickInsertItem& item) {
  if (!editorView_) return;
  closeQuickInsertMenu();
  const std::optional<QuickInsertContext> context = buildQuickInsertContext();
  if (!context || !item.onInsert) return;
  QPointer<EditorScreen> self(this);
  // A failed insert is told to the writer; it never ends the program.
  const auto report = [self](const QString& error) {
    logDebug(QStringLiteral("EditorScreen.onQuickInsertItemSelected error: ") + error);
    if (!self) return;
    self->lastNotice_ = QStringLiteral("Could not insert the block. Please try again.");
    showAppErrorSnackBar(self, self->lastNotice_);
  };
  // An action that asked through a dialog ends with the keyboard back in the
  // page: the dialog hands it back to the menu's filter, which is gone.
  const auto refocus = [view = QPointer<BravaEditorWidget>(editorView_)] {
    if (view) view->requestFocus();
  };
  try {
    QFuture<void> done = item.onInsert(*context);
    if (done.isFinished()) {
      done.waitForFinished();
      return;
    }
    // continueIn: the screen may close before a dialog's insert ends.
    continueIn(this, done, [report, refocus](QFuture<void> finished) {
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

void EditorScreen::keepFocusInPage() {
  // A press on the button or its scrim hands the focus to the first ancestor
  // that takes it on a click; the keyboard belongs in the page.
  QWidget* focused = QApplication::focusWidget();
  if (editorView_ && focused && focused != editorView_ && focused->isAncestorOf(editorView_)) editorView_->requestFocus();
}

void EditorScreen::refreshQuickInsertLayers() {
  const std::shared_ptr<EditorQuickInsert> quick = services_.quickInsert;
  if (!quick || !quick->holder) return;
  QPointer<EditorScreen> self(this);
  const auto choose = [self](const QuickInsertItem& item) {
    if (self) self->onQuickInsertItemSelected(item);
  };

  const auto close = [self] {
    if (self) self->closeQuickInsertMenu();
  };

  const bool menuOpen = quick->holder->isMenuOpen();
  if (menuOpen && !quickInsertMenu_ && quick->buildMenu) {
    quickInsertMenuLayer_ = new QuickInsertMenuLayer(close, editorStack_);
    quickInsertMenuLayer_->show();
    quickInsertMenu_ = quick->buildMenu(choose, close, quickInsertMenuSystem(), editorStack_);
    // A press elsewhere in the window closes it and still reaches its target.
    new OutsidePressCloser(quickInsertMenu_, close, quickInsertMenu_);
    quickInsertMenu_->show();
  } else if (!menuOpen && quickInsertMenu_) {
    quickInsertMenu_->deleteLater();
    quickInsertMenu_ = nullptr;
  }
  if (!quickInsertMenu_ && quickInsertMenuLayer_) {
    quickInsertMenuLayer_->deleteLater();
    quickInsertMenuLayer_ = nullptr;
  }

  const bool expanded = quick->holder->isFabExpanded();
  if (expanded && !quickInsertScrim_) {
    quickInsertScrim_ = new QuickInsertScrim([quick] { quick->holder->collapseFab(); }, editorStack_);
    quickInsertScrim_->show();
  } else if (!expanded && quickInsertScrim_) {
    quickInsertScrim_->deleteLater();
    quickInsertScrim_ = nullptr;
  }

  if (!quickInsertFab_ && quick->fabDefaults && quick->buildFab) {
    const std::vector<QuickInsertItem> items = quick->fabDefaults(quickInsertProjectType(), writingLayoutType_);
    if (!items.empty()) {
      quickInsertFab_ = quick->buildFab(items, statBlockSystem_, choose, editorStack_);
      quickInsertFab_->show();
    }
  }
  if (quickInsertFab_ && quick->updateFab) quick->updateFab(quickInsertFab_, expanded, !isFocusModeShown());
  if (!menuOpen) keepFocusInPage();
  placeQuickInsertLayers();
}

void EditorScreen::placeQuickInsertLayers() {
  const QRect area = editorStack_->rect();
  // The layers belong to the main editor alone: none shows over the split view.
  const bool drawn = !isSplitView_ && !splitEditor_;
  for (QWidget* layer : {quickInsertMenuLayer_.data(), quickInsertMenu_.data(), quickInsertScrim_.data(),
                        quickInsertFab_.data()}) {
    if (layer) layer->setVisible(drawn);
  }
  // Button topmost, its scrim below it, the menu below both, the menu's layer lowest.
  if (quickInsertMenuLayer_) {
    quickInsertMenuLayer_->setGeometry(area);
    quickInsertMenuLayer_->raise();
  }
  if (quickInsertMenu_) {
    const QSize size = quickInsertMenu_->sizeHint();
    quickInsertMenu_->setGeometry((area.width() - size.width()) / 2, 8, size.width(), size.height());
    quickInsertMenu_->raise();
  }
  if (quickInsertScrim_) {
    quickInsertScrim_->setGeometry(area);
    quickInsertScrim_->raise();
  }
  if (quickInsertFab_) {
    const QSize size = quickInsertFab_->sizeHint();
    // Never over the text: into the margin beside the text column when the
    // margin holds the button; where it cannot, folded, it hides while the
    // caret is under it.
    int inset = kQuickInsertFabInset;
    bool inMargin = false;
    if (const std::optional<int> textRight = quickInsertTextColumnRight()) {
      const int clear = area.width() - *textRight - kQuickInsertFabSize - kQuickInsertFabGap;
      inMargin = clear >= kQuickInsertFabMinInset;
      if (inMargin) inset = std::min(inset, clear);
    }
    quickInsertFab_->setGeometry(area.width() - size.width() - inset, area.height() - size.height() - kQuickInsertFabInset,
                                 size.width(), size.height());
    quickInsertFab_->raise();
    if (drawn && !inMargin && caretUnderQuickInsertFab()) quickInsertFab_->hide();
  }
}

std::optional<int> EditorScreen::quickInsertTextColumnRight() const {
  if (!editorView_ || !editorView_->isVisible()) return std::nullopt;
  const auto* layout = dynamic_cast<const SingleColumnDocumentLayout*>(editorView_->documentLayout());
  MutableDocument& document = editorView_->document();
  if (!layout || document.nodeCount() == 0) return std::nullopt;
  // Every component spans the column; the first one tells its edge.
  const std::optional<QRectF> bounds = layout->componentBounds(document.getNodeAt(0)->id());
  if (!bounds) return std::nullopt;
  const QPointF global = layout->getGlobalOffsetFromDocumentOffset(QPointF(bounds->right(), bounds->top()));
  return editorStack_->mapFromGlobal(global.toPoint()).x();
}

bool EditorScreen::caretUnderQuickInsertFab() const {
  const std::shared_ptr<EditorQuickInsert> quick = services_.quickInsert;
  if (!quickInsertFab_ || !editorView_ || (quick && quick->holder && quick->holder->isFabExpanded())) return false;
  const auto& selection = editorView_->composer().selection();
  DocumentLayout* layout = editorView_->documentLayout();
  if (!selection || !layout) return false;
  const std::optional<QRectF> caret = layout->getRectForPosition(selection->extent());
  if (!caret) return false;
  const QPoint topLeft = editorStack_->mapFromGlobal(layout->getGlobalOffsetFromDocumentOffset(caret->topLeft()).toPoint());
  const QRect line(topLeft, caret->size().toSize());
  // Folded, only the main circle at the box's lower right is drawn.
  const QRect box = quickInsertFab_->geometry();
  const QRect button(box.right() + 1 - kQuickInsertFabSize, box.bottom() + 1 - kQuickInsertFabSize, kQuickInsertFabSize,
                     kQuickInsertFabSize);
  return line.adjusted(-8, -8, 8, 8).intersects(button);
}

}  // namespace tellwick::editor

namespace tellwick::editor {

void EditorScreen::followFocusModeWithQuickInsert(bool on) {
  const std::shared_ptr<EditorQuickInsert> quick = services_.quickInsert;
  if (!quick || !quick->holder) return;
  // Collapsed before it hides; back collapsed when focus mode ends.
  if (on) quick->holder->collapseFab();
  if (quickInsertFab_ && quick->updateFab) quick->updateFab(quickInsertFab_, quick->holder->isFabExpanded(), !on);
}

}  // namespace tellwick::editor
