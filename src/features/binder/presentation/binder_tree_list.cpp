/*
 * Paints and drives the binder's scrolling list, whose lines are drawn by hand instead of being
 * widgets. setContent flattens the tree into rows_, and layoutLines stacks those and their open
 * outlines into lines_, which hit testing, painting, dragging and the accessibility elements then
 * read. Row indexes and line indexes differ as soon as an outline is open, and rowLine_ and
 * Line::row lead from one to the other. Clicks and drops leave through the callbacks, and their
 * result comes back as new content. A callback may replace the rows before it returns, so
 * references into rows_ or lines_ must not be used after one.
 */
#include "features/binder/presentation/binder_tree_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <map>

#include "core/theme/color_style.h"
#include "features/binder/presentation/document_icons.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

namespace {

constexpr int kIndentStep = 16;
constexpr int kIndentBase = 8;
constexpr int kExpanderWidth = 18;
constexpr int kIconSize = 18;
constexpr int kTooltipDelayMs = 500;
constexpr int kRevealMs = 180;
// Where a revealed row comes to rest: 0 would put it at the viewport's top and 1 at its bottom, so
// 0.4 leaves it a little above the middle.
constexpr double kRevealAlignment = 0.4;

QColor binderWithAlpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

// The value carries its alpha in the top byte, which fromRgba keeps and the plain QRgb constructor
// would drop.
QColor binderArgb(std::uint32_t value) { return QColor::fromRgba(value); }

// `top` painted over the opaque `bottom`, in the 8-bit steps the screen shows.
QColor binderOver(const QColor& top, const QColor& bottom) {
  // Adding 127 before the division rounds to the nearest step. With an alpha of 128, 200 over 100
  // gives (25600 + 12700 + 127) / 255 = 150. The result is fully opaque, so it can serve as the
  // bottom of another call.
  const int a = top.alpha();
  const auto mix = [a](int t, int b) { return (t * a + b * (255 - a) + 127) / 255; };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

// An excluded item's title: the text colour at half strength over the row, made only as much
// stronger as it takes for text to read (4.5:1), since half strength falls short in most looks.
QColor binderDimmedTitle(const QColor& text, const QColor& behind) {
  constexpr double kReadable = 4.5;
  // Tries 50 to 99 percent in steps of one and takes the first that reads. If none does, the text
  // is returned at full strength, even where that too stays under the ratio.
  for (int percent = 50; percent < 100; ++percent) {
    const QColor shown = binderOver(binderWithAlpha(text, percent / 100.0), behind);
    if (contrastRatio(shown, behind) >= kReadable) return shown;
  }
  return binderOver(text, behind);
}

// Left edge of a row's arrow: depth 0 starts at 8 px and depth 2 at 16 * 2 + 8 = 40 px. Painting,
// the arrow's hit area and the drop line share it, so they stay aligned.
int binderRowIndent(int depth) { return kIndentStep * depth + kIndentBase; }

class BinderListAccessible;

// The key that keeps a line's interface across new content: its item, and
// for outline lines the heading's node.
QString binderLineKey(const BinderTreeList& list, int line) {
  // `line` must be a valid index. The prefixes keep an item apart from the outline lines that
  // carry the same document id, and both isItem() and the more-actions button's parent() depend on
  // "d:" meaning an item.
  const BinderTreeList::Line& l = list.lines()[static_cast<std::size_t>(line)];
  const QString id = QString::fromStdString(list.rows()[static_cast<std::size_t>(l.row)].document().id);
  switch (l.kind) {
    case BinderTreeList::LineKind::item: return QStringLiteral("d:") + id;
    case BinderTreeList::LineKind::heading: return QStringLiteral("h:") + id + QLatin1Char('\n') + l.heading.heading.nodeId;
    case BinderTreeList::LineKind::noHeadings: return QStringLiteral("n:") + id;
    case BinderTreeList::LineKind::showAll: return QStringLiteral("s:") + id;
  }
  return {};
}

// Searches from the top and builds a key for each line it passes, so a lookup costs more the
// longer the list is. Painted elements pay this on each place() call.
int binderLineOfKey(const BinderTreeList& list, const QString& key) {
  for (int i = 0; i < static_cast<int>(list.lines().size()); ++i) {
    if (binderLineKey(list, i) == key) return i;
  }
  return -1;
}

// What the list's painted elements share: no object of their own, a place
// in the list found again from their key (-1 once gone), one press action.
class BinderPaintedAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  explicit BinderPaintedAccessible(BinderTreeList* list) : list_(list) {}

  // An element is valid only while its list exists and its key still leads to a place in it. The
  // same object can become valid again when its item comes back.
  bool isValid() const override { return list_ && place() >= 0; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const int p = place();
    if (p < 0) return {};
    const QRect r = placeRect(p);
    // Readers expect screen coordinates. Only the corner needs mapping, since the size is the same
    // in both systems.
    return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  // Only elements in the button role offer the press action, so "No headings found" is read out
  // but cannot be pressed.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface && role() == QAccessible::Button) {
      return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  // The place is looked up at the moment of the press, because the content may have changed since
  // the reader fetched the element. An action of another name or on a gone element does nothing.
  void doAction(const QString& name) override {
    if (name == pressAction() && place() >= 0) press(place());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 protected:
  // The element's current index, or -1 when it is gone. Its meaning is the subclass's own: a row
  // index for the more-actions button, a line index for a line. placeRect and press receive the
  // same kind.
  virtual int place() const = 0;
  virtual QRect placeRect(int place) const = 0;  // in viewport coordinates
  virtual void press(int place) = 0;

  // A QPointer, so an interface still held by a reader after the list is destroyed turns invalid
  // instead of pointing at freed memory.
  QPointer<BinderTreeList> list_;
};

// A row's more-actions button: its own element, named after the row's title.
class BinderMoreActionsAccessible : public BinderPaintedAccessible {
 public:
  BinderMoreActionsAccessible(BinderTreeList* list, std::string documentId)
      : BinderPaintedAccessible(list), documentId_(std::move(documentId)) {}

  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const int i = place();
    if (i < 0) return {};
    const DocumentEntity& d = list_->rows()[static_cast<std::size_t>(i)].document();
    if (t == QAccessible::Name) return QStringLiteral("More actions for ") + QString::fromStdString(d.title);
    if (t == QAccessible::Description) {
      return d.isFolder ? QStringLiteral("Opens folder actions menu") : QStringLiteral("Opens document actions menu");
    }
    return {};
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  // The invalid flag tells a reader that still holds this element that its row is gone from the
  // list.
  QAccessible::State state() const override {
    QAccessible::State s;
    if (place() < 0) s.invalid = true;
    else s.focusable = true;
    return s;
  }

 protected:
  // A row index, not a line index, which is what moreButtonRect and pressMoreActions take.
  int place() const override { return list_ ? list_->rowIndexOf(documentId_) : -1; }
  QRect placeRect(int row) const override { return list_->moreButtonRect(row); }
  void press(int row) override { list_->pressMoreActions(row); }

 private:
  std::string documentId_;
};

// One line of the list: an item's row (a button holding its more-actions
// button), a heading row (a button), "Show all" (a button) or the outline's
// "No headings found".
class BinderLineAccessible : public BinderPaintedAccessible {
 public:
  BinderLineAccessible(BinderTreeList* list, QString key) : BinderPaintedAccessible(list), key_(std::move(key)) {}

  // Only an item has a child, so for outline lines child(0) is null and the line itself is the
  // hit.
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* button = child(0);
    return button && button->rect().contains(x, y) ? button : nullptr;
  }
  QAccessibleInterface* parent() const override { return list_ ? QAccessible::queryAccessibleInterface(list_) : nullptr; }
  QAccessibleInterface* child(int index) const override;
  int childCount() const override { return isItem() ? 1 : 0; }
  // Comparing pointers works because the list's interface hands out the same button object for the
  // same document as long as that object is registered.
  int indexOfChild(const QAccessibleInterface* c) const override { return c && c == child(0) ? 0 : -1; }
  QString text(QAccessible::Text t) const override {
    const int l = place();
    if (l < 0) return {};
    if (t == QAccessible::Name) return list_->lineAccessibleName(l);
    if (t == QAccessible::Description) return list_->lineAccessibleHint(l);
    return {};
  }
  QAccessible::Role role() const override {
    const int l = place();
    if (l >= 0 && list_->lines()[static_cast<std::size_t>(l)].kind == BinderTreeList::LineKind::noHeadings) {
      return QAccessible::StaticText;
    }
    return QAccessible::Button;
  }
  // Built from the list's present state on each call, so nothing here has to be refreshed when the
  // selection, the focus or the open document changes.
  QAccessible::State state() const override {
    QAccessible::State s;
    const int l = place();
    if (l < 0) {
      s.invalid = true;
      return s;
    }
    if (role() != QAccessible::Button) return s;
    s.focusable = true;
    if (isItem()) {
      const int row = list_->lines()[static_cast<std::size_t>(l)].row;
      s.selectable = true;
      // States, not words of the name; the focus only while the list has it.
      s.selected = list_->isOpenRow(row) || list_->isSelected(list_->rows()[static_cast<std::size_t>(row)].document().id);
      s.focused = list_->hasFocus() && list_->isFocusedRow(row);
    } else {
      // The heading that holds the editor's caret is reported as selected. For "Show all" this is
      // false, since isActiveHeadingLine accepts heading lines only.
      s.selected = list_->isActiveHeadingLine(l);
    }
    return s;
  }

 protected:
  int place() const override { return list_ ? binderLineOfKey(*list_, key_) : -1; }
  QRect placeRect(int line) const override { return list_->lineRect(line); }
  // Takes the same path as a plain click without modifier keys.
  void press(int line) override { list_->activateLine(line); }

 private:
  // Read from the key and not from the line, so it answers even when the line is gone.
  bool isItem() const { return key_.startsWith(QLatin1String("d:")); }

  QString key_;
};

// The list itself: "Binder document list", whose children are its lines.
class BinderListAccessible : public QAccessibleWidget {
 public:
  explicit BinderListAccessible(BinderTreeList* list) : QAccessibleWidget(list, QAccessible::List) {}
  // The painted elements have no QObject whose end would remove them from Qt's registry, so the
  // ones handed out are removed here, together with the list's own interface.
  ~BinderListAccessible() override {
    for (const auto& [key, interfaceId] : known_) QAccessible::deleteAccessibleInterface(interfaceId);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("Binder document list");
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(list()->lines().size()); }
  // With the keyboard on the list, the focused row is what a reader names.
  QAccessibleInterface* focusChild() const override {
    if (!list()->hasFocus()) return nullptr;
    for (int i = 0; i < static_cast<int>(list()->rows().size()); ++i) {
      if (list()->isFocusedRow(i)) return child(list()->rowLine(i));
    }
    return nullptr;
  }
  // Children are numbered by line, outline lines included. The key is taken from the line that is
  // at this index now, so after new content the same index may yield another element.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    const QString key = binderLineKey(*list(), index);
    return cached(key, [&] { return new BinderLineAccessible(list(), key); });
  }
  // The more-actions button of the item's row.
  QAccessibleInterface* moreActions(const std::string& documentId) const {
    const QString key = QStringLiteral("m:") + QString::fromStdString(documentId);
    return cached(key, [&] { return new BinderMoreActionsAccessible(list(), documentId); });
  }
  // Walks the lines through child(), which creates and registers interfaces for lines that had
  // none yet. Pointer equality is enough because of the cache.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      if (this->child(i) == child) return i;
    }
    return -1;
  }
  // Takes a point on the screen. lineAt looks at the height only, and a point above the first or
  // below the last line gives no child.
  QAccessibleInterface* childAt(int x, int y) const override {
    const int line = list()->lineAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return line >= 0 ? child(line) : nullptr;
  }

 private:
  // The cast holds because the factory creates this interface only for a BinderTreeList.
  BinderTreeList* list() const { return static_cast<BinderTreeList*>(widget()); }
  template <class Make>
  QAccessibleInterface* cached(const QString& key, Make make) const {
    // An id that no longer resolves means the interface was removed from the registry, so a new
    // one is made and its id replaces the old entry.
    auto found = known_.find(key);
    if (found != known_.end()) {
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
    }
    QAccessibleInterface* made = make();
    // Registering hands the new object to Qt's registry, which owns it from then on. Only the id
    // is kept here, so a removed object is noticed instead of being used.
    known_[key] = QAccessible::registerAccessibleInterface(made);
    return made;
  }
  // Ids of the interfaces handed out, by line key, or by "m:" and the document id for a
  // more-actions button. Mutable because Qt asks for children through const methods, which create
  // them on demand.
  mutable std::map<QString, QAccessible::Id> known_;
};

// The parent is the item's line and not the list. The key must be built exactly as binderLineKey
// builds it for items, or the button would lose its parent.
QAccessibleInterface* BinderMoreActionsAccessible::parent() const {
  if (!list_ || place() < 0) return nullptr;
  auto* listInterface = dynamic_cast<BinderListAccessible*>(QAccessible::queryAccessibleInterface(list_));
  const QString key = QStringLiteral("d:") + QString::fromStdString(documentId_);
  return listInterface ? listInterface->child(binderLineOfKey(*list_, key)) : nullptr;
}

// Only index 0 of an item line that is still present exists. The button comes from the list's
// cache, so repeated calls give the same object.
QAccessibleInterface* BinderLineAccessible::child(int index) const {
  const int l = place();
  if (index != 0 || !isItem() || l < 0) return nullptr;
  auto* listInterface = dynamic_cast<BinderListAccessible*>(QAccessible::queryAccessibleInterface(list_));
  const int row = list_->lines()[static_cast<std::size_t>(l)].row;
  return listInterface ? listInterface->moreActions(list_->rows()[static_cast<std::size_t>(row)].document().id) : nullptr;
}

// Qt asks with the class names of an object's meta-object chain, namespace included. Renaming or
// moving the class without changing this string would silently fall back to Qt's plain interface.
// Returning null leaves the object to other factories.
QAccessibleInterface* binderListAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::binder::BinderTreeList") && object && object->isWidgetType()) {
    return new BinderListAccessible(static_cast<BinderTreeList*>(object));
  }
  return nullptr;
}

}  // namespace

BinderTreeList::BinderTreeList(const ThemeData& theme, BinderTreeCallbacks callbacks, QWidget* parent)
    : QAbstractScrollArea(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  // The static runs its initialiser once per process, so further lists do not install the same
  // factory again.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(binderListAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, move events would arrive only while a button is held, and neither the hover
  // mark nor the tooltip timer would work.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  tooltipTimer_.setSingleShot(true);
  tooltipTimer_.setInterval(kTooltipDelayMs);
  // The rows may have been replaced while the timer ran, so the hovered index is checked again
  // before use. During a drag no tooltip is shown.
  connect(&tooltipTimer_, &QTimer::timeout, this, [this] {
    if (hoverIndex_ < 0 || hoverIndex_ >= static_cast<int>(rows_.size()) || drag_.active) return;
    const DocumentEntity& hovered = rows_[static_cast<std::size_t>(hoverIndex_)].document();
    // The button lies inside its row, so it is tested first. The rectangle passed along hides the
    // tooltip as soon as the pointer leaves that area.
    if (moreButtonRect(hoverIndex_).contains(hoverPos_)) {
      QToolTip::showText(viewport()->mapToGlobal(hoverPos_),
                         QStringLiteral("More actions for ") + QString::fromStdString(hovered.title), viewport(),
                         moreButtonRect(hoverIndex_));
      return;
    }
    QToolTip::showText(viewport()->mapToGlobal(hoverPos_), rowTooltipAt(hoverIndex_), viewport(), rowRect(hoverIndex_));
  });
}

BinderTreeList::~BinderTreeList() = default;

// Puts the full title above the kind only when the row's last painting had to shorten it. paintRow
// records that in titleCut_, so a row not painted since the last setContent shows the kind alone.
QString BinderTreeList::rowTooltipAt(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return {};
  const DocumentEntity& d = rows_[static_cast<std::size_t>(index)].document();
  const QString kind = rowTooltip(d);
  if (static_cast<std::size_t>(index) >= titleCut_.size() || !titleCut_[static_cast<std::size_t>(index)]) return kind;
  return QString::fromStdString(d.title).simplified() + QLatin1Char('\n') + kind;
}

// Replaces all that is shown. The order matters: the focus is compared before the old content is
// overwritten, the rows are made before the lines, and the drag, the scroll range and the focused
// row's position are worked out from the finished lines.
void BinderTreeList::setContent(Content content) {
  const bool focusMoved = content.focusedDocumentId != content_.focusedDocumentId;
  content_ = std::move(content);
  // The documents kept by refreshOutlines were newer than the old tree. The new tree replaces
  // both, and an entry left here would hide its text.
  outlineSources_.clear();
  rows_ = visibleBinderRows(content_.tree);
  // One flag per row, zero until paintRow has measured the title.
  titleCut_.assign(rows_.size(), 0);
  layoutLines();
  // A press is followed by document and heading node ids, since indexes from before this call may
  // now name other lines.
  if (drag_.pressed) {
    // A drag whose source is gone ends; the others find their lines again.
    const int row = rowIndexOf(drag_.sourceId);
    const int line = drag_.heading ? headingLineOf(drag_.sourceId, drag_.sourceHeading.heading.nodeId)
                                   : (row >= 0 ? rowLine_[static_cast<std::size_t>(row)] : -1);
    if (line < 0) {
      // Clearing the drag also clears `pressed`, so the release that follows neither drops nor
      // clicks.
      drag_ = Drag{};
    } else {
      drag_.sourceLine = line;
      drag_.sourceIndex = lines_[static_cast<std::size_t>(line)].row;
      // The line under a pointer that has not moved may be another one now, so the target is
      // worked out again.
      if (drag_.active) updateDragTarget();
    }
  }
  updateScrollRange();
  viewport()->update();
  // Scrolls only when the focus moved and the list has the keyboard, so other updates leave the
  // reader's scroll position alone. It moves just far enough: with a 300 px viewport scrolled to
  // 100, a line from 390 to 430 sets the bar to 130.
  if (focusMoved && hasFocus()) {
    // The row the keys moved to stays in sight.
    const int index = content_.focusedDocumentId ? rowIndexOf(*content_.focusedDocumentId) : -1;
    if (index >= 0) {
      const Line& line = lines_[static_cast<std::size_t>(rowLine(index))];
      QScrollBar* bar = verticalScrollBar();
      if (line.top < bar->value()) bar->setValue(line.top);
      else if (line.top + line.height > bar->value() + viewport()->height())
        bar->setValue(line.top + line.height - viewport()->height());
    }
    announceFocusedRow();
  }
}

// Only the page keys are handled here, by the scroll area. Ignoring the rest, arrows included,
// lets them travel to the enclosing widget, which decides what they do.
void BinderTreeList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->ignore();
}

void BinderTreeList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Tab lands on a row: the focused one, else the open document's, else the first.
  const bool known = content_.focusedDocumentId && rowIndexOf(*content_.focusedDocumentId) >= 0;
  // A focus gained by the mouse is left out, since the click that caused it picks its own row.
  const bool byKeys = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
  if (!known && byKeys && !rows_.empty() && callbacks_.onFocus) {
    int index = content_.openDocumentId ? rowIndexOf(*content_.openDocumentId) : -1;
    if (index < 0) index = 0;
    // Nothing is announced in this branch: the list still holds the old focus, and setContent
    // announces the row once the new one arrives.
    callbacks_.onFocus(rows_[static_cast<std::size_t>(index)].document().id);
  } else {
    announceFocusedRow();
  }
  viewport()->update();
}

void BinderTreeList::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
  // The row that had the keys reports it no longer does.
  if (!QAccessible::isActive() || !content_.focusedDocumentId) return;
  const int index = rowIndexOf(*content_.focusedDocumentId);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
  QAccessibleInterface* row = index >= 0 && list ? list->child(rowLine(index)) : nullptr;
  if (!row) return;
  QAccessible::State changed;
  // This flag says which state changed, not its new value. The reader then asks the row's state(),
  // which reports no focus because hasFocus() is false by now.
  changed.focused = true;
  QAccessibleStateChangeEvent stateChange(row, changed);
  QAccessible::updateAccessibility(&stateChange);
}

void BinderTreeList::contextMenuEvent(QContextMenuEvent* event) {
  // A right click opens its menu at the release; this is the menu key.
  if (event->reason() == QContextMenuEvent::Mouse) {
    // Accepting keeps the event from going on to the parent, which could open a second menu for
    // the same click.
    event->accept();
    return;
  }
  // The focused row is taken first, then the open document's. With neither visible, the event is
  // passed on.
  int index = content_.focusedDocumentId ? rowIndexOf(*content_.focusedDocumentId) : -1;
  if (index < 0 && content_.openDocumentId) index = rowIndexOf(*content_.openDocumentId);
  if (index < 0 || !callbacks_.onContextMenu) {
    event->ignore();
    return;
  }
  event->accept();
  const QRect row = rowRect(index);
  // There is no pointer position to use, so the menu opens at the row's lower edge, one row height
  // to the right of its indent.
  const QPoint at = viewport()->mapToGlobal(QPoint(row.left() + binderRowIndent(rows_[static_cast<std::size_t>(index)].depth) + kRowHeight, row.bottom()));
  callbacks_.onContextMenu(rows_[static_cast<std::size_t>(index)].document().id, at);
}

void BinderTreeList::announceFocusedRow() {
  if (!QAccessible::isActive() || !content_.focusedDocumentId) return;
  const int index = rowIndexOf(*content_.focusedDocumentId);
  if (index < 0) return;
  QAccessibleEvent focus(this, QAccessible::Focus);
  // The child number is the line index, as BinderListAccessible counts its children. The row index
  // would name the wrong element below an open outline.
  focus.setChild(rowLine(index));
  QAccessible::updateAccessibility(&focus);
}

// Brings open outlines up to date with newer document texts without a new tree. Closed outlines
// and documents without a visible row are skipped, and the layout is redone once at the end, and
// only if something differed.
void BinderTreeList::refreshOutlines(const DocumentList& latest) {
  bool changed = false;
  for (const DocumentEntity& d : latest) {
    if (content_.expandedHeadingIds.count(d.id) == 0) continue;
    const int row = rowIndexOf(d.id);
    if (row < 0) continue;
    auto known = outlineSources_.find(d.id);
    // Compared with the text the outline was last built from: an earlier refresh if there was one,
    // else the tree's copy. Comparing with the tree alone would redo the layout on each call after
    // the first change.
    const DocumentEntity& shown =
        known != outlineSources_.end() ? known->second : rows_[static_cast<std::size_t>(row)].document();
    // All three must match for the outline to stay. The text is compared last, so it is read only
    // when the time and the version are equal.
    if (shown.updatedAt == d.updatedAt && shown.contentVersion == d.contentVersion && shown.content == d.content) continue;
    outlineSources_[d.id] = d;
    changed = true;
  }
  if (!changed) return;
  layoutLines();
  updateScrollRange();
  viewport()->update();
}

// Only a repaint is needed, since a highlight changes neither the number of lines nor their
// heights.
void BinderTreeList::setActiveHeading(const std::optional<QString>& text) {
  if (activeHeading_ == text) return;
  activeHeading_ = text;
  viewport()->update();
}

// Rebuilds lines_, rowLine_, rowBottom_ and totalHeight_ from the rows and the open outlines. It
// does not touch the scroll bar, so the caller must follow it with updateScrollRange.
void BinderTreeList::layoutLines() {
  lines_.clear();
  lines_.reserve(rows_.size());
  rowLine_.assign(rows_.size(), 0);
  rowBottom_.assign(rows_.size(), 0);
  std::map<std::string, HeadingOutline> kept;
  int y = 0;
  // Appends a line at the running height. The reference it returns is good only until the next
  // push, which may move the vector's storage, so the callers fill in the extra field at once.
  const auto push = [&](LineKind kind, int row, int height) -> Line& {
    lines_.push_back(Line{kind, row, y, height, {}, 0});
    y += height;
    return lines_.back();
  };
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const int row = static_cast<int>(i);
    const DocumentEntity& d = rows_[i].document();
    rowLine_[i] = static_cast<int>(lines_.size());
    push(LineKind::item, row, kRowHeight);
    if (!outlines_.empty()) {
      // Moves an outline already built over to `kept`, even while it is closed, so its "show all"
      // choice is still there when it is opened again. Outlines of documents no longer among the
      // rows are left behind and dropped when `kept` takes over.
      if (auto cached = outlines_.find(d.id); cached != outlines_.end()) kept.insert(outlines_.extract(cached));
    }
    if (canShowHeadings(d) && content_.expandedHeadingIds.count(d.id) != 0) {
      // Creates an empty outline the first time a document is opened. Its headings come from the
      // refreshed text if there is one, else from the tree's document.
      HeadingOutline& outline = kept[d.id];
      const auto source = outlineSources_.find(d.id);
      const auto& headings = outline.headings(source != outlineSources_.end() ? source->second : d, content_.isScreenplay,
                                              callbacks_.documentContent);
      const HeadingRows shown = buildHeadingRows(headings, rows_[i].depth, outline.showAll(), isOpenRow(row),
                                                 static_cast<bool>(callbacks_.onReorderHeadingSection));
      if (shown.noHeadings) push(LineKind::noHeadings, row, kOutlineNoteHeight);
      for (const HeadingRow& heading : shown.rows) push(LineKind::heading, row, kHeadingRowHeight).heading = heading;
      if (shown.showAllCount) push(LineKind::showAll, row, kOutlineNoteHeight).headingCount = *shown.showAllCount;
    }
    // The bottom includes the row's own outline but not its children. With an item of 40 px at the
    // top and two headings of 24 px, it is 88. The bottom of a whole block is read from the entry
    // of its last row.
    rowBottom_[i] = y;
  }
  outlines_ = std::move(kept);
  totalHeight_ = y;
}

void BinderTreeList::setTagDots(TagDots dots) {
  tagDots_ = std::move(dots);
  viewport()->update();
}

void BinderTreeList::setStatusLabels(const StatusLabelState& state) {
  statusLabels_ = state;
  viewport()->update();
}

void BinderTreeList::setTheme(const ThemeData& theme) {
  theme_ = theme;
  viewport()->update();
}

// Searches the visible rows from the top. -1 means the document is not among them, so callers must
// test the result before indexing.
int BinderTreeList::rowIndexOf(const std::string& documentId) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].document().id == documentId) return static_cast<int>(i);
  }
  return -1;
}

int BinderTreeList::headingLineOf(const std::string& documentId, const QString& nodeId) const {
  const int row = rowIndexOf(documentId);
  if (row < 0) return -1;
  // A row's outline lines directly follow its item line, so the search starts one below that and
  // ends at the first line of another row.
  for (std::size_t l = static_cast<std::size_t>(rowLine_[static_cast<std::size_t>(row)]) + 1;
       l < lines_.size() && lines_[l].row == row; ++l) {
    if (lines_[l].kind == LineKind::heading && lines_[l].heading.heading.nodeId == nodeId) return static_cast<int>(l);
  }
  return -1;
}

// Lines are stored in content coordinates, and taking away the scroll value gives viewport
// coordinates. The rectangle may lie outside the visible area. `line` must be valid, as no check
// is made.
QRect BinderTreeList::lineRect(int line) const {
  const Line& l = lines_[static_cast<std::size_t>(line)];
  return QRect(0, l.top - verticalScrollBar()->value(), viewport()->width(), l.height);
}

QRect BinderTreeList::rowRect(int index) const { return lineRect(rowLine_[static_cast<std::size_t>(index)]); }

int BinderTreeList::lineAt(const QPoint& pos) const {
  if (pos.y() < 0 || lines_.empty()) return -1;
  const int y = pos.y() + verticalScrollBar()->value();
  if (y >= totalHeight_) return -1;
  // Finds the first line that starts below y, and the one before it holds y. With tops 0, 40 and
  // 64, y = 50 stops at the third line and gives 1, and y = 40 also gives 1. The first line starts
  // at 0 and y is not negative, so the result is never -1 here.
  auto after = std::upper_bound(lines_.begin(), lines_.end(), y, [](int value, const Line& l) { return value < l.top; });
  return static_cast<int>(after - lines_.begin()) - 1;
}

// Over an outline line this is -1, so outlines get neither the row tooltip nor the context menu.
int BinderTreeList::rowAt(const QPoint& pos) const {
  const int line = lineAt(pos);
  return line >= 0 && lines_[static_cast<std::size_t>(line)].kind == LineKind::item
             ? lines_[static_cast<std::size_t>(line)].row
             : -1;
}

bool BinderTreeList::isSelected(const std::string& id) const {
  return std::find(content_.selectedDocumentIds.begin(), content_.selectedDocumentIds.end(), id) !=
         content_.selectedDocumentIds.end();
}

bool BinderTreeList::isOpenRow(int index) const {
  return content_.openDocumentId && rows_[static_cast<std::size_t>(index)].document().id == *content_.openDocumentId;
}

bool BinderTreeList::isFocusedRow(int index) const {
  return content_.focusedDocumentId &&
         rows_[static_cast<std::size_t>(index)].document().id == *content_.focusedDocumentId;
}

// Compared by text, because that is what the editor reports. Every heading line with the same text
// is therefore marked.
bool BinderTreeList::isActiveHeadingLine(int line) const {
  const Line& l = lines_[static_cast<std::size_t>(line)];
  return l.kind == LineKind::heading && activeHeading_ && *activeHeading_ == l.heading.heading.text;
}

QString BinderTreeList::accessibleName(int index) const {
  const BinderRow& row = rows_[static_cast<std::size_t>(index)];
  return rowAccessibleName(row);
}

QString BinderTreeList::lineAccessibleName(int line) const {
  const Line& l = lines_[static_cast<std::size_t>(line)];
  const DocumentEntity& d = rows_[static_cast<std::size_t>(l.row)].document();
  switch (l.kind) {
    case LineKind::item: return accessibleName(l.row);
    case LineKind::heading:
      return headingAccessibleLabel(l.heading.heading, content_.isScreenplay, QString::fromStdString(d.title));
    case LineKind::noHeadings: return QStringLiteral("No headings found");
    case LineKind::showAll: return showAllHeadingsAccessibleLabel(l.headingCount);
  }
  return {};
}

QString BinderTreeList::lineAccessibleHint(int line) const {
  const Line& l = lines_[static_cast<std::size_t>(line)];
  switch (l.kind) {
    case LineKind::item:
#ifdef Q_OS_MACOS
      return rowAccessibleHint(rows_[static_cast<std::size_t>(l.row)].document(), true);
#else
      return rowAccessibleHint(rows_[static_cast<std::size_t>(l.row)].document(), false);
#endif
    case LineKind::heading: return headingAccessibleHint(l.heading.canReorder);
    default: return {};
  }
}

// What a plain click or a reader's press does on a line. An index out of range is ignored, since
// the content may have changed in between.
void BinderTreeList::activateLine(int line) {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  // A copy, because the callbacks below may rebuild lines_ while its heading is still in use.
  const Line l = lines_[static_cast<std::size_t>(line)];
  const std::string documentId = rows_[static_cast<std::size_t>(l.row)].document().id;
  switch (l.kind) {
    case LineKind::item: handleClick(l.row, Qt::NoModifier); return;
    case LineKind::heading: tapHeading(l.heading.heading, documentId, callbacks_.onHeadingTap); return;
    case LineKind::showAll:
      // The choice is stored in the outline itself. layoutLines carries it over, so the other
      // headings stay visible through later layouts.
      outlines_[documentId].setShowAll();
      layoutLines();
      updateScrollRange();
      viewport()->update();
      return;
    case LineKind::noHeadings: return;
  }
}

void BinderTreeList::pressMoreActions(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size()) || !callbacks_.onMoreActions) return;
  // The id and both rectangles are taken before the callback runs, as it may replace the rows. The
  // rectangles are passed in screen coordinates, ready for placing a menu.
  const std::string id = rows_[static_cast<std::size_t>(index)].document().id;
  const QRect button = moreButtonRect(index);
  const QRect row = rowRect(index);
  callbacks_.onMoreActions(id, QRect(viewport()->mapToGlobal(button.topLeft()), button.size()),
                           QRect(viewport()->mapToGlobal(row.topLeft()), row.size()));
}

void BinderTreeList::updateScrollRange() {
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(kRowHeight / 2);
  // Content of 1000 px in a 300 px viewport scrolls from 0 to 700. The max keeps the range at 0
  // when the content fits. Call this after each change of the lines or of the viewport's height.
  verticalScrollBar()->setRange(0, std::max(0, totalHeight_ - viewport()->height()));
}

void BinderTreeList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
}

// The lines take their position from the scroll bar while being painted, so a repaint is all that
// scrolling needs.
void BinderTreeList::scrollContentsBy(int, int) { viewport()->update(); }

// Scrolls smoothly to a document's row, and returns false if it has none at the moment, for
// instance because new content has not arrived yet.
bool BinderTreeList::reveal(const std::string& documentId) {
  const int index = rowIndexOf(documentId);
  if (index < 0) return false;
  QScrollBar* bar = verticalScrollBar();
  const int top = lines_[static_cast<std::size_t>(rowLine_[static_cast<std::size_t>(index)])].top;
  // With 400 px of viewport beyond the row's height, a row at 1000 asks for 1000 - 160 = 840. The
  // clamp keeps rows near either end within the scroll range.
  const int target = std::clamp(static_cast<int>(top - (viewport()->height() - kRowHeight) * kRevealAlignment),
                                bar->minimum(), bar->maximum());
  // A reveal still running is stopped first, or two animations would set the same scroll bar in
  // turn.
  if (revealAnimation_) revealAnimation_->stop();
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(kRevealMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  revealAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return true;
}

// Shift is tested first, so it wins over Ctrl. Ctrl or Meta on a folder falls through to the plain
// click, because only documents are toggled into the selection this way. The plain click focuses
// the row, then opens the document or folds the folder.
void BinderTreeList::handleClick(int index, Qt::KeyboardModifiers modifiers) {
  const DocumentEntity& d = rows_[static_cast<std::size_t>(index)].document();
  const std::string id = d.id;  // the callbacks may replace the rows
  if (modifiers & Qt::ShiftModifier) {
    if (callbacks_.onRangeSelect) callbacks_.onRangeSelect(id);
    return;
  }
  if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !d.isFolder) {
    if (callbacks_.onToggleSelection) callbacks_.onToggleSelection(id);
    return;
  }
  // Read before onFocus for the same reason as the id: `d` may be gone once that callback returns.
  const bool folder = d.isFolder;
  if (callbacks_.onFocus) callbacks_.onFocus(id);
  if (folder) {
    if (callbacks_.onToggleExpanded) callbacks_.onToggleExpanded(id);
  } else if (callbacks_.onOpen) {
    callbacks_.onOpen(id);
  }
}

QRect BinderTreeList::expanderRect(int index) const {
  const QRect row = rowRect(index);
  return QRect(row.left() + binderRowIndent(rows_[static_cast<std::size_t>(index)].depth),
               row.top() + (row.height() - kExpanderWidth) / 2, kExpanderWidth, kExpanderWidth);
}

void BinderTreeList::mousePressEvent(QMouseEvent* event) {
  tooltipTimer_.stop();
  QToolTip::hideText();
  const QPoint pos = event->position().toPoint();
  const int line = lineAt(pos);
  if (event->button() != Qt::LeftButton || line < 0) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const Line& l = lines_[static_cast<std::size_t>(line)];
  const DocumentEntity& d = rows_[static_cast<std::size_t>(l.row)].document();
  if (l.kind == LineKind::item) {
    // The button and the outline arrow act on the press and return before drag_ is filled, so the
    // release that follows is neither a click nor a drop.
    if (moreButtonRect(l.row).contains(pos) && callbacks_.onMoreActions) {
      pressMoreActions(l.row);
      event->accept();
      return;
    }
    // The arrow's hit area is 2 px wider on each side and 4 px taller above and below than its 18
    // px square, which makes it easier to hit.
    if (canShowHeadings(d) && expanderRect(l.row).adjusted(-2, -4, 2, 4).contains(pos)) {
      if (callbacks_.onToggleHeadings) callbacks_.onToggleHeadings(std::string(d.id));
      event->accept();
      return;
    }
  }
  // Records the press without acting on it. Whether it becomes a click or a drag is decided by the
  // moves and the release.
  drag_ = Drag{};
  drag_.pressed = true;
  // True for each kind of outline line, "Show all" and "No headings found" included. It sends the
  // release to activateLine and keeps these lines out of item drops.
  drag_.heading = l.kind != LineKind::item;
  // A line that cannot be dragged is still recorded, so that it can be clicked.
  drag_.draggable = l.kind == LineKind::item || (l.kind == LineKind::heading && l.heading.canReorder);
  drag_.sourceLine = line;
  drag_.sourceIndex = l.row;
  drag_.sourceId = d.id;
  drag_.sourceHeading = l.heading;
  drag_.pressPos = pos;
  // Where inside the line the pointer took hold. The drag card is drawn with this offset, and the
  // drop zone is measured from the card's top edge.
  drag_.pressOffset = pos - lineRect(line).topLeft();
  drag_.pointer = pos;
  event->accept();
}

void BinderTreeList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_.pressed && drag_.draggable && (event->buttons() & Qt::LeftButton)) {
    // Small jitters below the platform's drag distance remain a click. Once active, the drag stays
    // so even if the pointer returns to where it began.
    if (!drag_.active && (pos - drag_.pressPos).manhattanLength() >= QApplication::startDragDistance()) {
      drag_.active = true;
    }
    if (drag_.active) {
      drag_.pointer = pos;
      updateDragTarget();
      viewport()->update();
      event->accept();
      return;
    }
  }
  const int index = rowAt(pos);
  if (index != hoverIndex_) {
    hoverIndex_ = index;
    QToolTip::hideText();
    viewport()->update();  // the more-actions button brightens on the hovered row
  }
  hoverPos_ = pos;
  // Each move restarts the timer, so the tooltip appears only after the pointer has rested for the
  // whole delay.
  if (index >= 0) tooltipTimer_.start();
  else tooltipTimer_.stop();
  QAbstractScrollArea::mouseMoveEvent(event);
}

// Works out the line, zone and acceptance for the current pointer. Its result is read by painting
// and by the drop. The height used for the zone can be negative: a card held 20 px below its top,
// with the pointer 5 px into a line, gives -15.
void BinderTreeList::updateDragTarget() {
  // Cleared first, so that each early return below leaves no target from an earlier position.
  drag_.targetIndex = -1;
  drag_.targetLine = -1;
  drag_.zone = DropZone::none;
  drag_.accepted = false;
  const int line = lineAt(drag_.pointer);
  if (line < 0) return;
  const Line& l = lines_[static_cast<std::size_t>(line)];
  // The zone follows the dragged card's top edge.
  const double y = static_cast<double>(drag_.pointer.y() - drag_.pressOffset.y() - lineRect(line).top());
  if (drag_.heading) {
    // Heading rows take only headings, and only where they can be moved.
    if (l.kind != LineKind::heading || !l.heading.canReorder) return;
    drag_.targetLine = line;
    drag_.headingAfter = headingDropAfter(y, l.height);
    drag_.accepted = acceptsHeadingDrag({drag_.sourceHeading.heading.text, drag_.sourceHeading.occurrence},
                                        l.heading.heading, l.heading.occurrence);
    return;
  }
  // Items take only items; over an item's whole block (row, outline and children).
  if (l.kind != LineKind::item) return;
  const BinderRow& row = rows_[static_cast<std::size_t>(l.row)];
  // Runs from the item's top to the bottom of the last row in its block. A folder with three
  // children, all 40 px high and without outlines, gives 160.
  const double blockHeight = static_cast<double>(rowBottom_[static_cast<std::size_t>(row.blockEnd)] - l.top);
  drag_.targetIndex = l.row;
  drag_.zone = dropZoneFor(y, blockHeight, row.document().isFolder);
  // The selection is passed along because dragging a selected row can move the whole selection.
  drag_.accepted = acceptsBinderDrag(drag_.sourceId, row.document().id, content_.selectedDocumentIds);
}

// A heading is named by its text and occurrence, not by its line, since line numbers have no
// meaning outside the list. The rows are copied before the call, as the callback may rebuild the
// lines.
void BinderTreeList::dropHeading() {
  if (!drag_.accepted || drag_.targetLine < 0 || !callbacks_.onReorderHeadingSection) return;
  const HeadingRow target = lines_[static_cast<std::size_t>(drag_.targetLine)].heading;
  const HeadingRow dragged = drag_.sourceHeading;
  const bool after = drag_.headingAfter;
  callbacks_.onReorderHeadingSection(dragged.heading.text, dragged.occurrence, target.heading.text, target.occurrence,
                                     after);
}

void BinderTreeList::drop() {
  if (drag_.heading) return dropHeading();
  if (!drag_.accepted || drag_.targetIndex < 0 || drag_.zone == DropZone::none) return;
  const DocumentEntity target = rows_[static_cast<std::size_t>(drag_.targetIndex)].document();
  // Dragging a row of a larger selection moves the whole selection. Dragging a row outside it
  // moves that row alone and leaves the selection as it is.
  const bool group = isSelected(drag_.sourceId) && content_.selectedDocumentIds.size() > 1;
  std::optional<std::string> parent;
  std::int64_t sortOrder = 0;
  // Turns the zone into a parent and a sort order. For a target with sort order 3, "before" gives
  // 3 and "after" gives 4, both under the target's parent, while "inside" gives 0 under the target
  // itself. Making room among the siblings is left to the callback's side.
  switch (drag_.zone) {
    case DropZone::inside:
      if (!target.isFolder) return;
      parent = target.id;
      sortOrder = 0;
      break;
    case DropZone::before:
      parent = target.parentId;
      sortOrder = target.sortOrder;
      break;
    case DropZone::after:
      parent = target.parentId;
      sortOrder = target.sortOrder + 1;
      break;
    case DropZone::none:
      return;
  }
  if (group) {
    if (callbacks_.onBatchMove) callbacks_.onBatchMove(content_.selectedDocumentIds, parent, sortOrder);
  } else if (callbacks_.onMove) {
    callbacks_.onMove(drag_.sourceId, parent, sortOrder);
  }
}

void BinderTreeList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    const int index = rowAt(event->position().toPoint());
    if (index >= 0 && callbacks_.onContextMenu) {
      const std::string id = rows_[static_cast<std::size_t>(index)].document().id;
      callbacks_.onContextMenu(id, event->globalPosition().toPoint());
      event->accept();
      return;
    }
  }
  if (event->button() != Qt::LeftButton || !drag_.pressed) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  // A copy of the press, since the drop's callbacks may deliver new content, which changes or
  // clears drag_.
  const Drag finished = drag_;
  if (finished.active) {
    // The button may come up at a point no move event reported, so the target is worked out once
    // more before dropping.
    drag_.pointer = event->position().toPoint();
    updateDragTarget();
    drop();
  }
  // Cleared before the click is handled, so that new content arriving from its callbacks finds no
  // press to follow.
  drag_ = Drag{};
  viewport()->update();
  // A click counts only if the button comes up on the line it went down on. setContent keeps
  // sourceLine current in between, so the test holds even if lines were added above.
  if (!finished.active && finished.sourceLine >= 0 && finished.sourceLine < static_cast<int>(lines_.size()) &&
      lineAt(event->position().toPoint()) == finished.sourceLine) {
    if (finished.heading) activateLine(finished.sourceLine);
    else handleClick(finished.sourceIndex, event->modifiers());
  }
  event->accept();
}

// Outside the list there is nothing to drop on, so the target and its mark go. The drag itself
// stays active, and the next move finds a target again.
void BinderTreeList::leaveEvent(QEvent* event) {
  tooltipTimer_.stop();
  hoverIndex_ = -1;
  if (drag_.active) {
    drag_.targetIndex = -1;
    drag_.targetLine = -1;
    drag_.zone = DropZone::none;
    drag_.accepted = false;
    viewport()->update();
  }
  QAbstractScrollArea::leaveEvent(event);
}

bool BinderTreeList::viewportEvent(QEvent* event) {
  // Tooltips come from the row timer, not from the toolkit's own delay.
  if (event->type() == QEvent::ToolTip) return true;
  return QAbstractScrollArea::viewportEvent(event);
}

void BinderTreeList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  // An empty list gives -1 here, which the max turns into 0, and the loop then has nothing to
  // paint.
  const int first = std::max(0, lineAt(QPoint(0, 0)));
  const int bottom = verticalScrollBar()->value() + viewport()->height();
  // Lines are sorted by their top, so painting can stop at the first one that starts below the
  // viewport.
  for (int i = first; i < static_cast<int>(lines_.size()) && lines_[static_cast<std::size_t>(i)].top < bottom; ++i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    if (l.kind == LineKind::item) paintRow(painter, l.row, lineRect(i));
    else paintOutlineLine(painter, i, lineRect(i));
  }
  // Painted last so that the dragged card lies above the lines.
  if (drag_.active) paintFeedback(painter);
}

// A 28 px square near the right edge, centred in the row's height. In a row 300 px wide it covers
// x from 267 to 294. Painting, the press and the tooltip all use it.
QRect BinderTreeList::moreButtonRect(int index) const {
  const QRect row = rowRect(index);
  return QRect(row.right() - 4 - 28, row.top() + (row.height() - 28) / 2, 28, 28);
}

bool BinderTreeList::isHeadingDragSource(int line) const {
  return drag_.active && drag_.heading && line == drag_.sourceLine;
}

void BinderTreeList::paintOutlineLine(QPainter& painter, int line, const QRect& rect) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const Line& l = lines_[static_cast<std::size_t>(line)];
  QFont small = font();
  small.setFamily(theme_.fontFamily.isEmpty() ? small.family() : theme_.fontFamily);
  small.setPixelSize(11);
  painter.save();
  if (l.kind != LineKind::heading) {
    // Notes stand one level deeper than their item: for an item at depth 1 the text starts at 16 *
    // 2 + 30 = 62 px.
    const int indent = kIndentStep * (rows_[static_cast<std::size_t>(l.row)].depth + 1) + 30;
    const QRect text = rect.adjusted(indent, 0, -8, 0);
    small.setItalic(l.kind == LineKind::noHeadings);
    painter.setFont(small);
    painter.setPen(l.kind == LineKind::noHeadings ? binderWithAlpha(scheme.onSurface, 0.4) : scheme.primary);
    const QString shown = l.kind == LineKind::noHeadings ? QStringLiteral("No headings found")
                                                         : showAllHeadingsLabel(l.headingCount);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(shown, Qt::ElideRight, text.width()));
    painter.restore();
    return;
  }
  const bool active = isActiveHeadingLine(line);
  if (isHeadingDragSource(line)) painter.setOpacity(0.3);
  const int indent = binderRowIndent(l.heading.depth);
  const QRect body = rect.adjusted(indent, 2, -4, -2);
  if (active) {
    QPainterPath path;
    path.addRoundedRect(QRectF(body), 4, 4);
    painter.fillPath(path, binderWithAlpha(scheme.primary, 0.12));
    painter.fillRect(QRect(body.left(), body.top(), 2, body.height()), scheme.primary);
  }
  // The badge chip, then the heading's text.
  QFont badgeFont = small;
  badgeFont.setPixelSize(9);
  badgeFont.setWeight(QFont::DemiBold);
  painter.setFont(badgeFont);
  const QString badge = headingBadge(l.heading.heading, content_.isScreenplay);
  // Measured in the badge's font, which must be set on the painter before this, plus 4 px of
  // padding on each side.
  const int badgeWidth = painter.fontMetrics().horizontalAdvance(badge) + 8;
  const QRect chip(body.left() + 6, body.center().y() - 7, badgeWidth, 14);
  const QColor badgeColor = active ? scheme.primary : binderWithAlpha(scheme.onSurface, 0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(binderWithAlpha(badgeColor, 0.12));
  painter.drawRoundedRect(chip, 3, 3);
  painter.setPen(badgeColor);
  painter.drawText(chip, Qt::AlignCenter, badge);
  QFont textFont = small;
  textFont.setPixelSize(12);
  textFont.setWeight(active ? QFont::DemiBold : QFont::Normal);
  painter.setFont(textFont);
  painter.setPen(active ? scheme.primary : binderWithAlpha(scheme.onSurface, 0.65));
  // In a narrow panel a deep heading can leave no room for text, and the max keeps the width from
  // turning negative.
  const QRect text(chip.right() + 6, body.top(), std::max(0, body.right() - chip.right() - 10), body.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(l.heading.heading.text, Qt::ElideRight, text.width()));
  painter.restore();
  // Drawn after the restore, so the faded look of a dragged heading does not reach the drop line.
  // For "after" it fills the line's last two pixels, for "before" the first two.
  if (drag_.active && drag_.heading && drag_.accepted && drag_.targetLine == line) {
    const int lineY = drag_.headingAfter ? rect.bottom() - 1 : rect.top();
    painter.fillRect(QRect(rect.left() + indent, lineY, rect.width(), 2), scheme.primary);
  }
}

void BinderTreeList::paintRow(QPainter& painter, int index, const QRect& rect) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const BinderRow& row = rows_[static_cast<std::size_t>(index)];
  const DocumentEntity& d = row.document();
  // A heading drag also carries its document's id, so it is excluded here. Otherwise the item's
  // row would fade as well.
  const bool dragSource = drag_.active && !drag_.heading && d.id == drag_.sourceId;
  painter.save();
  if (dragSource) painter.setOpacity(0.3);

  // The first matching highlight wins.
  const bool dropInside = drag_.active && !drag_.heading && drag_.accepted && drag_.targetIndex == index &&
                          drag_.zone == DropZone::inside;
  const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
  std::optional<QColor> leftBar;
  // What the row's text stands on: the panel's surface under the row's highlight.
  QColor behind = scheme.surface;
  // Fills the row and keeps `behind` in step, so the contrast of a dimmed title is measured
  // against what is really painted under it.
  const auto fill = [&](const QColor& color) {
    painter.fillRect(rect, color);
    behind = binderOver(color, behind);
  };
  if (dropInside) {
    fill(binderWithAlpha(scheme.primary, 0.2));
    painter.setPen(scheme.primary);
    // The outline is drawn one pixel beyond the given width and height, so the rectangle is made
    // one pixel smaller to stay inside the row.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  } else if (isSelected(d.id)) {
    fill(binderWithAlpha(tertiary, 0.12));
    leftBar = tertiary;
  } else if (isOpenRow(index)) {
    fill(binderWithAlpha(scheme.primary, 0.1));
    leftBar = scheme.primary;
  } else if (isFocusedRow(index)) {
    fill(scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface);
    painter.setPen(binderWithAlpha(scheme.primary, 0.5));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  } else {
    // Reached only without any highlight, so a row's own colour label does not show while it is
    // selected, open or focused.
    if (!d.isFolder && d.documentType == DocumentType::beat) fill(binderWithAlpha(tertiary, 0.06));
    if (d.colorLabel && !d.colorLabel->empty()) {
      // The project's status labels are asked first. Only a label unknown to them is read as a
      // colour of its own.
      if (auto color = statusLabels_.resolveLabelColor(d.colorLabel)) leftBar = binderArgb(*color);
      else if (auto own = colorFromLabel(d.colorLabel, scheme)) leftBar = *own;
    }
  }
  if (leftBar) painter.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), *leftBar);
  if (hasFocus() && isFocusedRow(index)) {
    // The keyboard's mark, over any highlight, in the colour of focus.
    painter.save();
    // The pen is 2 px wide and centred on the outline, so the inset of 1 px below keeps the whole
    // stroke inside the row.
    painter.setPen(QPen(clearestColor({scheme.primary, scheme.onSurface}, {scheme.surface}), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    painter.restore();
  }

  // From here x moves right past the arrow and the icon, while `right` moves left past the button,
  // the status mark and the tag dots. The title gets what remains between them.
  int x = rect.left() + binderRowIndent(row.depth);
  const QRectF expander(x, rect.top() + (rect.height() - kExpanderWidth) / 2.0, kExpanderWidth, kExpanderWidth);
  if (d.isFolder) {
    painter.setPen(binderWithAlpha(scheme.onSurface, 0.5));
    fonts::paintIcon(painter, expander, row.node->isExpanded ? QStringLiteral("expand_more")
                                                             : QStringLiteral("chevron_right"), false);
  } else if (canShowHeadings(d)) {
    // The outline's arrow, fainter than a folder's.
    painter.setPen(binderWithAlpha(scheme.onSurface, 0.35));
    fonts::paintIcon(painter, expander, content_.expandedHeadingIds.count(d.id) != 0 ? QStringLiteral("expand_more")
                                                                                    : QStringLiteral("chevron_right"),
                     false);
  }
  x += kExpanderWidth + 2;
  painter.setPen(getDocumentIconColor(d, scheme));
  fonts::paintIcon(painter, QRectF(x, rect.top() + (rect.height() - kIconSize) / 2.0, kIconSize, kIconSize),
                   getDocumentIcon(d, row.node->isExpanded), false);
  x += kIconSize + 8;

  const QRect more = moreButtonRect(index);
  painter.setPen(binderWithAlpha(scheme.onSurface, hoverIndex_ == index ? 0.7 : 0.35));
  fonts::paintIcon(painter, QRectF(more.center().x() - 9, more.center().y() - 9, 18, 18), QStringLiteral("more_vert"),
                   false);
  int right = more.left() - 4;
  // Drafts carry no mark. Any status other than draft and revised takes the colour of "final".
  if (!d.isFolder && d.status != DocumentStatus::draft) {
    const std::string key = d.status == DocumentStatus::revised ? "revised" : "final";
    const QRectF mark(right - 10, rect.center().y() - 5, 10, 10);
    painter.setPen(QPen(binderArgb(statusLabels_.resolveStatusColor(key)), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(mark, 2, 2);
    right -= 18;
  }

  if (tagDots_ && !d.isFolder) {
    const std::vector<QColor> dots = tagDots_(d.id);
    const int shown = std::min<int>(3, static_cast<int>(dots.size()));
    painter.setPen(Qt::NoPen);
    // Painted from right to left, so the first colour ends leftmost. With `right` at 200, three
    // dots start at 192, 181 and 170. Colours after the third are not shown.
    for (int i = shown - 1; i >= 0; --i) {
      painter.setBrush(dots[static_cast<std::size_t>(i)]);
      painter.drawEllipse(QRectF(right - 8, rect.center().y() - 3.5, 8, 8));
      right -= 11;
    }
    if (shown > 0) right -= 3;
  }

  const QString metadata = rowMetadataLine(row);
  QFont titleFont = font();
  titleFont.setFamily(theme_.fontFamily.isEmpty() ? titleFont.family() : theme_.fontFamily);
  titleFont.setPixelSize(13);
  titleFont.setWeight(isOpenRow(index) ? QFont::DemiBold : QFont::Normal);
  painter.setFont(titleFont);
  // A document left out of the compile is dimmed against `behind`, so the highlight must be
  // painted before this point.
  painter.setPen(d.includeInCompile ? scheme.onSurface : binderDimmedTitle(scheme.onSurface, behind));
  const int textWidth = std::max(0, right - x);
  // Line breaks and runs of spaces become single spaces, as the title has to fit on one line.
  const QString title = QString::fromStdString(d.title).simplified();
  // With metadata the title takes 4 to 22 px of the row and the metadata 22 to 37. Without it the
  // title is centred in the full height.
  const int titleTop = metadata.isEmpty() ? rect.top() : rect.top() + 4;
  const int titleHeight = metadata.isEmpty() ? rect.height() : 18;
  const QString shownTitle = painter.fontMetrics().elidedText(title, Qt::ElideRight, textWidth);
  // Remembered for rowTooltipAt, which adds the full title only when it was shortened here.
  if (static_cast<std::size_t>(index) < titleCut_.size()) titleCut_[static_cast<std::size_t>(index)] = shownTitle != title;
  painter.drawText(QRect(x, titleTop, textWidth, titleHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   shownTitle);
  if (!metadata.isEmpty()) {
    QFont small = titleFont;
    small.setWeight(QFont::Normal);
    small.setPointSize(10);
    painter.setFont(small);
    painter.setPen(binderWithAlpha(scheme.onSurface, 0.4));
    painter.drawText(QRect(x, rect.top() + 22, textWidth, 15), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(metadata, Qt::ElideRight, textWidth));
  }
  painter.restore();

  // Comes after the restore, so the line keeps its full strength. For "after" it lies at the end
  // of the whole block, below the outline and the children, since that is where the item would
  // land. rowBottom_ holds content coordinates, hence the scroll value is taken away.
  if (drag_.active && !drag_.heading && drag_.accepted && drag_.targetIndex == index &&
      (drag_.zone == DropZone::before || drag_.zone == DropZone::after)) {
    const int lineY = drag_.zone == DropZone::before
                          ? rect.top()
                          : rowBottom_[static_cast<std::size_t>(row.blockEnd)] - verticalScrollBar()->value() - 2;
    painter.fillRect(QRect(rect.left() + binderRowIndent(row.depth), lineY, rect.width(), 2), scheme.primary);
  }
}

void BinderTreeList::paintFeedback(QPainter& painter) {
  // Nothing is drawn for a source that has no row any more.
  const int index = rowIndexOf(drag_.sourceId);
  if (index < 0) return;
  const ColorScheme scheme = theme_.colorScheme.resolved();
  if (drag_.heading) {
    // The badge and the heading's text, where the pointer holds the row.
    const QRect card(drag_.pointer - drag_.pressOffset, QSize(std::min(220, viewport()->width()), kHeadingRowHeight));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface);
    painter.drawRoundedRect(card, 6, 6);
    painter.setPen(scheme.primary);
    const QString badge = headingBadge(drag_.sourceHeading.heading, content_.isScreenplay);
    const QRect badgeRect(card.left() + 8, card.top(), 24, card.height());
    painter.drawText(badgeRect, Qt::AlignVCenter | Qt::AlignLeft, badge);
    painter.setPen(scheme.onSurface);
    const QRect text(badgeRect.right() + 4, card.top(), card.right() - badgeRect.right() - 10, card.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(drag_.sourceHeading.heading.text, Qt::ElideRight, text.width()));
    painter.restore();
    return;
  }
  const DocumentEntity& d = rows_[static_cast<std::size_t>(index)].document();
  // Taking away the press offset keeps the point that was grabbed under the pointer. The drop zone
  // is measured from this same top edge.
  const QPoint topLeft = drag_.pointer - drag_.pressOffset;
  const QRect card(topLeft, QSize(std::min(240, viewport()->width()), kRowHeight - 6));
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface);
  painter.drawRoundedRect(card, 8, 8);
  painter.setPen(getDocumentIconColor(d, scheme));
  fonts::paintIcon(painter, QRectF(card.left() + 8, card.center().y() - 9, 18, 18), getDocumentIcon(d, false), false);
  painter.setPen(scheme.onSurface);
  // The same test as in drop(), so the number on the card announces what the drop will move.
  const bool group = isSelected(d.id) && content_.selectedDocumentIds.size() > 1;
  const int pillWidth = group ? 28 : 0;
  // Leaves room for the icon on the left and, for a group, the pill on the right: a 240 px card
  // gives the title 200 px, or 172 px beside a pill.
  const QRect text(card.left() + 32, card.top(), card.width() - 40 - pillWidth, card.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(QString::fromStdString(d.title).simplified(), Qt::ElideRight,
                                                    text.width()));
  if (group) {
    const QRect pill(card.right() - pillWidth - 4, card.center().y() - 9, pillWidth, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawRoundedRect(pill, 9, 9);
    painter.setPen(scheme.onPrimary);
    painter.drawText(pill, Qt::AlignCenter, QString::number(content_.selectedDocumentIds.size()));
  }
  painter.restore();
}

}  // namespace tellwick::binder
