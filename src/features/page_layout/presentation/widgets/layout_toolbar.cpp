/*
 * Builds the whole bar once, in the constructor, as a scrolling strip of buttons with the delete
 * button beside it. A click goes out as an event to the editor bloc, a call on the grid cubit or a
 * host callback, and does not touch the labels itself. What the user sees comes back through three
 * stream subscriptions, one each for history, pages and grid. Add page, save and delete follow the
 * host's callbacks and selection flags instead, which refreshEnabled combines. The stacking
 * arithmetic for layer actions is a free function that needs no toolbar.
 */
#include "features/page_layout/presentation/widgets/layout_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::page_layout {

namespace {

QWidget* divider(const ThemeData& look, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 24);
  // A plain child widget does not paint its palette's window colour unless this is on; without it
  // the line would not show.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, look.colorScheme.outlineVariant);
  line->setPalette(p);
  return line;
}

// Unlike toolButton, this does not add the button to named_; the caller must do so if button() is
// to find it.
QToolButton* textButton(const QString& text, const ThemeData& look, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  QFont f = b->font();
  f.setWeight(QFont::Medium);
  b->setFont(f);
  b->setStyleSheet(QStringLiteral("QToolButton{border-radius:4px;padding:4px 6px;color:%1;}")
                       .arg(look.colorScheme.onSurface.name()));
  return b;
}

}  // namespace

// Works on the stack position, not on the stored numbers, and gives a number for this one element
// while the others keep theirs. With elements at 0, 10 and 20, moving the first forward gives 11,
// between the other two, and bringing it to the front gives 21. Moving the last backward gives 9,
// and sending it to the back gives -1.
std::optional<std::int64_t> restackedZIndex(LayerAction action, const QString& elementId,
                                            const std::vector<LayoutElement>& elements) {
  std::vector<const LayoutElement*> sorted;
  sorted.reserve(elements.size());
  for (const LayoutElement& e : elements) sorted.push_back(&e);
  // Stable, so elements with equal zIndex keep their list order and the position found below is
  // the same on each call.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const LayoutElement* a, const LayoutElement* b) { return a->zIndex < b->zIndex; });
  const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const LayoutElement* e) { return e->id == elementId; });
  if (at == sorted.end()) return std::nullopt;
  const std::size_t p = static_cast<std::size_t>(at - sorted.begin());
  switch (action) {
    case LayerAction::bringToFront:
      // The element itself counts here, so one already on top at 20 gets 21 rather than none;
      // sendToBack mirrors this.
      return sorted.back()->zIndex + 1;
    case LayerAction::bringForward:
      if (p + 1 == sorted.size()) return std::nullopt;
      return sorted[p + 1]->zIndex + 1;
    case LayerAction::sendBackward:
      if (p == 0) return std::nullopt;
      return sorted[p - 1]->zIndex - 1;
    case LayerAction::sendToBack:
      return sorted.front()->zIndex - 1;
  }
  // Reached only for an action value that none of the cases handles.
  return std::nullopt;
}

// The bloc and both cubits are held by reference and used by the click handlers and subscriptions,
// so they must outlive the toolbar. The theme is copied, so the colours stay those given here.
LayoutToolbar::LayoutToolbar(LayoutEditorBloc& editor, LayoutHistoryCubit& history, LayoutGridCubit& grid,
                             const ThemeData& look, QWidget* parent)
    : QWidget(parent), editor_(editor), history_(history), grid_(grid), look_(look) {
  setObjectName(QStringLiteral("layoutToolbar"));
  setFixedHeight(kLayoutToolbarHeight);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 4, 0);
  outer->setSpacing(0);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Lets the strip grow to the width of the viewport; when the bar is narrower than the buttons,
  // the strip scrolls sideways instead.
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("layoutToolbarStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addSpacing(8);

  undo_ = toolButton(QStringLiteral("undo"), QStringLiteral("Undo"), strip);
  // Undo and redo go to the editor as events; the history cubit only tells whether they are
  // possible and what undo would take back.
  connect(undo_, &QAbstractButton::clicked, this, [this] { editor_.add(Undo()); });
  row->addWidget(undo_);
  redo_ = toolButton(QStringLiteral("redo"), QStringLiteral("Redo"), strip);
  connect(redo_, &QAbstractButton::clicked, this, [this] { editor_.add(Redo()); });
  row->addWidget(redo_);
  row->addWidget(divider(look_, strip));

  IconButton* fit = toolButton(QStringLiteral("fit_screen"), QStringLiteral("Fit to view"), strip);
  // The callback is looked up at the click, not captured here, so setCallbacks may come later or
  // replace it; while it is empty the click does nothing.
  connect(fit, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onZoomChanged) callbacks_.onZoomChanged(std::nullopt);
  });
  row->addWidget(fit);
  for (const auto& [label, zoom] : {std::pair{"50%", 0.5}, std::pair{"100%", 1.0}, std::pair{"200%", 2.0}}) {
    QToolButton* b = textButton(QString::fromLatin1(label), look_, strip);
    b->setAccessibleName(QStringLiteral("Zoom ") + b->text());
    // A copy for the handler, which runs long after the loop's pairs are gone.
    const double factor = zoom;
    connect(b, &QAbstractButton::clicked, this, [this, factor] {
      if (callbacks_.onZoomChanged) callbacks_.onZoomChanged(factor);
    });
    row->addWidget(b);
    named_.push_back(b);
  }
  row->addWidget(divider(look_, strip));

  previous_ = toolButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"), strip);
  connect(previous_, &QAbstractButton::clicked, this, [this] {
    const LayoutEditorState& s = editor_.state();
    // Page numbers count from 1 and the vector from 0, so the previous page sits at index - 2:
    // from page 3 that is pages[1]. The state is read at the click, and the check on the next line
    // keeps the subscript from going negative.
    const int index = s.currentPageIndex();
    if (index <= 1) return;
    editor_.add(SelectPage(s.pages[static_cast<std::size_t>(index - 2)].id));
  });
  row->addWidget(previous_);
  pageLabel_ = new QLabel(strip);
  pageLabel_->setObjectName(QStringLiteral("toolbarPageLabel"));
  projects::styleLabel(pageLabel_, look_.textTheme.bodySmall, look_.colorScheme.onSurface);
  row->addWidget(pageLabel_);
  next_ = toolButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), strip);
  connect(next_, &QAbstractButton::clicked, this, [this] {
    const LayoutEditorState& s = editor_.state();
    // The 1-based number of this page is also the 0-based place of the next one: from page 2 of 5
    // it picks pages[2], the third page.
    const int index = s.currentPageIndex();
    if (index >= s.pageCount()) return;
    editor_.add(SelectPage(s.pages[static_cast<std::size_t>(index)].id));
  });
  row->addWidget(next_);
  addPage_ = toolButton(QStringLiteral("add"), QStringLiteral("Add page"), strip);
  connect(addPage_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onAddPage) callbacks_.onAddPage();
  });
  row->addWidget(addPage_);
  row->addWidget(divider(look_, strip));

  addElement_ = textButton(QStringLiteral("Add"), look_, strip);
  addElement_->setObjectName(QStringLiteral("addElementButton"));
  addElement_->setIcon(formIcon(QStringLiteral("add_box"), look_.colorScheme.primary, 20));
  addElement_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  addElement_->setToolTip(QStringLiteral("Add element"));
  addElement_->setAccessibleName(QStringLiteral("Add element"));
  // Replaces the style sheet set by textButton as a whole, which is why border and padding are
  // repeated to change only the colour.
  addElement_->setStyleSheet(QStringLiteral("QToolButton{border-radius:4px;padding:4px 6px;color:%1;}")
                                 .arg(look_.colorScheme.primary.name()));
  addMenu_ = new QMenu(this);
  addMenu_->setObjectName(QStringLiteral("addElementMenu"));
  struct Item {
    const char* label;
    const char* icon;
    LayoutElementType type;
  };
  const Item items[] = {{"Text Frame", "text_fields", LayoutElementType::textFrame},
                        {"Image Frame", "image", LayoutElementType::imageFrame},
                        {"Rectangle", "rectangle", LayoutElementType::shapeRect},
                        {"Ellipse", "circle", LayoutElementType::shapeEllipse},
                        {"Rule Line", "horizontal_rule", LayoutElementType::ruleLine},
                        {"TTRPG Block", "grid_view", LayoutElementType::ttrpgBlock},
                        {"Flow Content", "article", LayoutElementType::flowContent}};
  for (const Item& item : items) {
    QAction* action = addMenu_->addAction(formIcon(QString::fromLatin1(item.icon), look_.colorScheme.onSurface, 18),
                                          QString::fromLatin1(item.label));
    // Captured by value, because the items array ends with the constructor while the actions live
    // as long as the menu.
    const LayoutElementType type = item.type;
    connect(action, &QAction::triggered, this, [this, type] { editor_.add(AddElement(type)); });
  }
  // popup returns at once, and the choice arrives later through the triggered handlers above. The
  // menu's corner is asked for 200 pixels above the button's top edge.
  connect(addElement_, &QAbstractButton::clicked, this,
          [this] { addMenu_->popup(addElement_->mapToGlobal(QPoint(0, -200))); });
  row->addWidget(addElement_);
  named_.push_back(addElement_);
  row->addWidget(divider(look_, strip));

  gridButton_ = toolButton(QStringLiteral("grid_off"), QStringLiteral("Show grid"), strip);
  connect(gridButton_, &QAbstractButton::clicked, this, [this] { grid_.toggleGrid(); });
  row->addWidget(gridButton_);
  // The quarter label is only a start value; showGrid at the end of the constructor puts in the
  // real spacing.
  spacing_ = textButton(gridSpacingLabel(GridSpacing::quarter), look_, strip);
  spacing_->setObjectName(QStringLiteral("gridSpacingButton"));
  spacing_->setToolTip(QStringLiteral("Grid spacing"));
  spacing_->setAccessibleName(QStringLiteral("Grid spacing"));
  spacingMenu_ = new QMenu(this);
  spacingMenu_->setObjectName(QStringLiteral("gridSpacingMenu"));
  connect(spacing_, &QAbstractButton::clicked, this, [this] {
    // The menu is refilled at each opening, so the check mark matches the spacing of that moment;
    // clear also deletes the old actions the menu owns, and their connections with them.
    spacingMenu_->clear();
    for (GridSpacing value : {GridSpacing::eighth, GridSpacing::quarter, GridSpacing::half}) {
      const bool current = grid_.state().gridSpacing == value;
      QAction* action = spacingMenu_->addAction(
          current ? formIcon(QStringLiteral("check"), look_.colorScheme.onSurface, 16) : QIcon(), gridSpacingLabel(value));
      action->setCheckable(true);
      action->setChecked(current);
      connect(action, &QAction::triggered, this, [this, value] {
        // Picking the spacing that is already set leaves the cubit alone.
        if (grid_.state().gridSpacing != value) grid_.setGridSpacing(value);
      });
    }
    spacingMenu_->popup(spacing_->mapToGlobal(QPoint(0, -130)));
  });
  row->addWidget(spacing_);
  named_.push_back(spacing_);
  rulers_ = toolButton(QStringLiteral("straighten"), QStringLiteral("Show rulers"), strip);
  connect(rulers_, &QAbstractButton::clicked, this, [this] { grid_.toggleRulers(); });
  row->addWidget(rulers_);
  row->addWidget(divider(look_, strip));

  saveTemplate_ = toolButton(QStringLiteral("save"), QStringLiteral("Save page as template"), strip);
  connect(saveTemplate_, &QAbstractButton::clicked, this, [this] {
    // Tests the same two conditions that enable the button, so the callback is not called for an
    // empty page even if the enabled state lags behind.
    if (callbacks_.onSaveAsTemplate && pageHasElements_) callbacks_.onSaveAsTemplate();
  });
  row->addWidget(saveTemplate_);
  // Takes up the spare width, so the buttons stay together at the left of a wide bar.
  row->addStretch(1);
  // The scroll area takes ownership of the strip here. Qt wants the layout in place before this
  // call, so it comes after the buttons are added.
  scroll_->setWidget(strip);
  // The bar paints its own surface under the strip.
  scroll_->viewport()->setAutoFillBackground(false);
  // Must come after setWidget, which turns the strip's background fill on.
  strip->setAutoFillBackground(false);
  strip->setAttribute(Qt::WA_TranslucentBackground);
  outer->addWidget(scroll_, 1);

  delete_ = toolButton(QStringLiteral("delete"), QStringLiteral("Delete selected element"), this);
  connect(delete_, &QAbstractButton::clicked, this, [this] {
    if (hasSelection_ && callbacks_.onDeleteSelected) callbacks_.onDeleteSelected();
  });
  outer->addWidget(delete_);

  // Subscribing waits until all widgets exist, because the show methods write through their
  // pointers without a null check. The direct calls that follow fill the bar from the current
  // states, without waiting for a change.
  historySub_ = history_.stream().listen([this](const LayoutHistoryState& s) { showHistory(s); });
  editorSub_ = editor_.stream().listen([this](const LayoutEditorState& s) { showPages(s); });
  gridSub_ = grid_.stream().listen([this](const LayoutGridState& s) { showGrid(s); });
  showHistory(history_.state());
  showPages(editor_.state());
  showGrid(grid_.state());
  // The callbacks are still empty here, so add page, save and delete start out disabled.
  refreshEnabled();
}

LayoutToolbar::~LayoutToolbar() = default;

// Registers the new button in named_ as well, so button() can find it; the pointer there is
// borrowed, as the parent widget owns the button.
IconButton* LayoutToolbar::toolButton(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* b = new IconButton(icon, tooltip, parent);
  b->setIconSize(20);
  b->setFixedSize(32, 32);
  named_.push_back(b);
  return b;
}

// Replaces the whole set: a field left empty takes its earlier callback away and, for add page,
// save and delete, disables the button.
void LayoutToolbar::setCallbacks(LayoutToolbarCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
  refreshEnabled();
}

void LayoutToolbar::setSelection(bool hasSelection, bool pageHasElements) {
  hasSelection_ = hasSelection;
  pageHasElements_ = pageHasElements;
  refreshEnabled();
}

void LayoutToolbar::refreshEnabled() {
  // The cast is needed because std::function converts to bool only explicitly; the && in the next
  // two lines does that by itself.
  addPage_->setEnabled(static_cast<bool>(callbacks_.onAddPage));
  saveTemplate_->setEnabled(callbacks_.onSaveAsTemplate && pageHasElements_);
  delete_->setEnabled(hasSelection_ && callbacks_.onDeleteSelected);
}

// Compares whole strings with the texts as they stand at the call, and the first match in order of
// creation wins. "Add" finds the element button, not "Add page". The spacing button answers to its
// label only while that spacing is set. Null when nothing matches.
QAbstractButton* LayoutToolbar::button(const QString& name) const {
  for (QAbstractButton* b : named_) {
    if (b->toolTip() == name || b->text() == name) return b;
  }
  return nullptr;
}

void LayoutToolbar::showHistory(const LayoutHistoryState& state) {
  undo_->setEnabled(state.canUndo);
  redo_->setEnabled(state.canRedo);
  // The description is used only while undo is possible: "Move" gives "Undo: Move", and a missing
  // one leaves plain "Undo".
  undo_->setTooltipText(state.canUndo && state.undoDescription ? QStringLiteral("Undo: ") + *state.undoDescription
                                                               : QStringLiteral("Undo"));
}

void LayoutToolbar::showPages(const LayoutEditorState& state) {
  const QString text = QStringLiteral("Page %1 of %2").arg(state.currentPageIndex()).arg(state.pageCount());
  pageLabel_->setText(text);
  pageLabel_->setAccessibleName(text);
  previous_->setEnabled(state.hasPreviousPage());
  next_->setEnabled(state.hasNextPage());
}

// The icon shows the present state while the tooltip names what a click will do: a visible grid
// has the grid_on icon and "Hide grid".
void LayoutToolbar::showGrid(const LayoutGridState& state) {
  gridButton_->setIconName(state.gridVisible ? QStringLiteral("grid_on") : QStringLiteral("grid_off"));
  gridButton_->setTooltipText(state.gridVisible ? QStringLiteral("Hide grid") : QStringLiteral("Show grid"));
  rulers_->setTooltipText(state.rulersVisible ? QStringLiteral("Hide rulers") : QStringLiteral("Show rulers"));
  spacing_->setText(gridSpacingLabel(state.gridSpacing));
}

void LayoutToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), look_.colorScheme.surface);
  QPen pen(look_.colorScheme.outlineVariant);
  pen.setWidthF(0.5);
  p.setPen(pen);
  // A stroke 0.5 wide centred 0.25 from the edge spans 0 to 0.5, so it stays inside the widget; at
  // the bottom of the 44-high bar it spans 43.5 to 44.
  p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
  p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

}  // namespace tellwick::page_layout
