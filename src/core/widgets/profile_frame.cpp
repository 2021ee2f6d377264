/*
 * Builds a screen frame from a header row, a tab bar, a divider and a page stack, and asks before
 * unsaved edits are dropped. The bar and the stack are separate widgets tied together by index
 * alone, so adding and removing must change both. The bar leads: its change signal switches the
 * stack and is then passed on as the frame's own. The Tab order is worked out again from the
 * layouts when a tab is added and when a Tab press reaches the frame. The question works on two
 * flags that belong to its caller and answers later, through a callback.
 */
#include "core/widgets/profile_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "core/widgets/icon_button.h"

namespace tellwick {

namespace {

// Flattens nested layouts in place, so a row inside a column lands between its neighbours. Spacers
// hold neither a widget nor a layout and drop out.
void collectLaidOut(QLayout* layout, QList<QWidget*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* w = item->widget()) {
      out << w;
    } else if (QLayout* inner = item->layout()) {
      collectLaidOut(inner, out);
    }
  }
}

// The controls Tab reaches under `widget`: those its layouts place, in their
// order, then the other children (a scroll area's page) in child order.
void collectTabStops(QWidget* widget, QList<QWidget*>& out, QSet<QWidget*>& seen) {
  // Laid-out widgets come first and all children follow, so most appear twice and `seen` keeps the
  // first place. If A was created before B but the layout shows B first, the list is B, A, A, B
  // and the result B, A.
  QList<QWidget*> children;
  if (QLayout* layout = widget->layout()) collectLaidOut(layout, children);
  for (QObject* child : widget->children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) children << w;
  }
  for (QWidget* child : children) {
    // A pop-up (a combo box's list) is a window of its own.
    if (child->isWindow() || seen.contains(child)) continue;
    seen.insert(child);
    // A widget with a focus proxy passes its focus on, so it is no stop itself, but its children
    // are still searched. Hidden and disabled controls are listed too, which gives them their
    // place for when they become usable.
    if ((child->focusPolicy() & Qt::TabFocus) && !child->focusProxy()) out << child;
    collectTabStops(child, out, seen);
  }
}

}  // namespace

ProfileFrame::ProfileFrame(const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("profileFrame"));
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("profileHeader"));
  header_->setFixedHeight(64);
  bar_ = new QHBoxLayout(header_);
  bar_->setContentsMargins(8, 0, 8, 0);
  bar_->setSpacing(8);
  back_ = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), theme, header_);
  bar_->addWidget(back_);
  title_ = new QLabel(header_);
  title_->setTextFormat(Qt::PlainText);
  projects::styleLabel(title_, theme.textTheme.titleLarge, s.onSurface);
  projects::markAccessibleHeading(title_);
  // The title takes all the spare width, which pushes the actions added after it to the right end
  // of the header.
  bar_->addWidget(title_, 1);
  column->addWidget(header_);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("profileTabs"));
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setUsesScrollButtons(false);
  tabs_->setFont(projects::homeFont(theme.textTheme.titleSmall));
  // Unselected tabs carry a transparent 2 px lower border, so selecting one only colours the line
  // and doesn't shift its text.
  tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 16px; color: %1; background: transparent;"
                                      " border: none; border-bottom: 2px solid transparent; }"
                                      "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"
                                      "QTabBar::tab:disabled { color: %3; }")
                           .arg(s.onSurfaceVariant.name(), s.primary.name(), cssColor(withOpacity(s.onSurface, 0.38))));
  // The stretch after the bar keeps the tabs at the left at their natural width.
  auto* tabRow = new QHBoxLayout();
  tabRow->setContentsMargins(8, 0, 8, 0);
  tabRow->addWidget(tabs_);
  tabRow->addStretch(1);
  column->addLayout(tabRow);
  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("profileDivider"));
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  column->addWidget(divider);

  pages_ = new QStackedWidget(this);
  column->addWidget(pages_, 1);
  // Removing the last tab reports index -1: the stack is left alone, but listeners still hear of
  // it. The page is switched before the signal goes out, so they find the new one showing.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index < pages_->count()) pages_->setCurrentIndex(index);
    emit currentChanged(index);
  });
}

void ProfileFrame::addAction(QWidget* action) {
  action->setParent(header_);
  bar_->addWidget(action);
}

// Both the bar and the stack append, so the index returned is also the page's. A page put into the
// stack by another way would break that match.
int ProfileFrame::addTab(QWidget* page, const QString& label) {
  // The page first, so the bar's change finds it.
  pages_->addWidget(page);
  const int index = tabs_->addTab(label);
  orderTabStops();
  return index;
}

void ProfileFrame::orderTabStops() {
  QList<QWidget*> stops;
  QSet<QWidget*> seen;
  collectTabStops(this, stops, seen);
  // Links neighbours from front to back: for A, B, C first A to B, then B to C. Each call moves
  // the second widget behind the first, so the pairs must run in this order. Fewer than two stops
  // change nothing.
  for (qsizetype i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Qt passes a Tab press up from the focused control through its parents, so presses inside the
// frame come by here before the next control is picked.
bool ProfileFrame::focusNextPrevChild(bool next) {
  // Sections rebuilt since (a new custom field, the module card) joined the
  // window's focus chain at its end, not where they show.
  orderTabStops();
  return QWidget::focusNextPrevChild(next);
}

// An index out of range finds no page and does nothing. The page goes before the tab, so the index
// the bar then reports already fits the shortened stack. The page isn't deleted and still has the
// stack as its parent: until the caller gives it another, it is destroyed with the frame.
void ProfileFrame::removeTab(int index) {
  QWidget* page = widget(index);
  if (page == nullptr) return;
  pages_->removeWidget(page);
  tabs_->removeTab(index);
}

void ProfileFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The bar's size before its style sheet was applied may still be held by
  // the layout: the tabs would be cut to the platform's height.
  tabs_->updateGeometry();
}

int ProfileFrame::count() const { return tabs_->count(); }
QWidget* ProfileFrame::widget(int index) const { return pages_->widget(index); }
int ProfileFrame::currentIndex() const { return tabs_->currentIndex(); }
// Set on the bar, whose signal moves the stack; changing the stack directly would leave the old
// tab selected.
void ProfileFrame::setCurrentIndex(int index) { tabs_->setCurrentIndex(index); }
QString ProfileFrame::tabText(int index) const { return tabs_->tabText(index); }
void ProfileFrame::setTabText(int index, const QString& text) { tabs_->setTabText(index, text); }
bool ProfileFrame::isTabEnabled(int index) const { return tabs_->isTabEnabled(index); }
void ProfileFrame::setTabEnabled(int index, bool enabled) { tabs_->setTabEnabled(index, enabled); }

QScrollArea* ProfileFrame::scrollingColumn(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  // Not a Tab stop of its own: it would take the focus and show nothing.
  scroll->setFocusPolicy(Qt::NoFocus);
  // Lets the body follow the viewport's width, which it needs to centre the column in wider
  // windows.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new ConstrainedBody(content, kColumnWidth);
  scroll->setWidget(body);
  // setWidget switches the body's background filling on, so these two calls must come after it for
  // the surface behind to show through.
  scroll->viewport()->setAutoFillBackground(false);
  body->setAutoFillBackground(false);
  return scroll;
}

namespace {

// Holds only the title and the message; the buttons are added by askBeforeLeavingProfile, since
// the look of Discard varies by caller.
class UnsavedChangesQuestion : public projects::HomeDialog {
 public:
  explicit UnsavedChangesQuestion(const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("unsavedChangesDialog"));
    setTitle(QStringLiteral("Unsaved Changes"));
    auto* message = new QLabel(QStringLiteral("You have unsaved changes. Discard them?"), this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    projects::styleLabel(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    bodyLayout()->addWidget(message);
  }
};

}  // namespace

// Returns before the question is answered. The answer writes to `unsaved` and `leaving` through
// references, so both must live as long as `screen`; locals of the caller won't do. An empty
// `proceed` is allowed and simply leaves nothing to run.
void askBeforeLeavingProfile(QWidget* screen, bool& unsaved, bool& leaving, std::function<void()> proceed,
                             const ThemeData& theme, DiscardLook look) {
  if (!unsaved) {
    if (proceed) proceed();
    return;
  }
  if (leaving) return;  // the question is already open
  leaving = true;
  auto* dialog = new UnsavedChangesQuestion(theme);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* discard = look == DiscardLook::filled ? dialog->addFilledButton(QStringLiteral("Discard"))
                                                     : dialog->addTextButton(QStringLiteral("Discard"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(discard, &QPushButton::clicked, dialog, &QDialog::accept);
  const QPointer<QWidget> self(screen);
  // Both buttons end in finished, so this one handler covers either answer, and `result` tells
  // them apart.
  QObject::connect(dialog, &QDialog::finished, screen,
                   [self, &unsaved, &leaving, proceed = std::move(proceed)](int result) {
                     // The flags live as long as the screen.
                     if (!self) return;
                     // Cleared for Cancel as well, or the next attempt to leave would be ignored.
                     leaving = false;
                     if (result != QDialog::Accepted) return;
                     // Discarded: the route's own ask that follows finds nothing to lose.
                     unsaved = false;
                     // Leaving may delete the screen and this connection with it.
                     const std::function<void()> leave = proceed;
                     if (leave) leave();
                   });
  projects::showHomeDialog(screen, dialog, theme);
}

}  // namespace tellwick
