/*
 * Shows the state of revision mode as a toolbar and sends the user's choices back to the cubit.
 * The buttons and the history rows only call the cubit; the toolbar changes its look in onState,
 * which runs once at construction and then for each state from the stream. The history menu is not
 * kept up to date in between: it is rebuilt from the cubit's current state whenever it is about to
 * open. A chosen row closes the menu and passes its set's index to chooseRevision, which looks the
 * set up again.
 */
#include "features/editor/presentation/widgets/revision_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidgetAction>

#include "core/widgets/form_controls.h"

namespace tellwick::editing {

namespace {

// Draws at twice the logical size so that the dot stays sharp on dense screens. A size of 12 makes
// a 24 by 24 pixel image, but the painter still works in units of 12 because the ratio is set
// before it starts.
QPixmap revisionDotPixmap(const QColor& color, int size, const QColor& outline) {
  const qreal ratio = 2;
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(outline, 0.5));
  painter.setBrush(color);
  // The inset keeps the outline from being cut off. At size 12 the circle runs from 0.5 to 11.5,
  // and the 0.5 wide pen reaches from 0.25 to 11.75.
  painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
  return pixmap;
}

// One 48-pixel row of the history menu: a press on it chooses the set.
class RevisionHistoryRow : public QWidget {
 public:
  RevisionHistoryRow(const RevisionSet& set, const QPalette& colours, std::function<void()> choose, QWidget* parent)
      : QWidget(parent), choose_(std::move(choose)) {
    setFixedHeight(48);
    setMinimumWidth(180);
    setObjectName(QStringLiteral("revisionHistoryRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    auto* dot = new QLabel(this);
    dot->setPixmap(revisionDotPixmap(revisionColor(set.colorHex), 12, colours.color(QPalette::Mid)));
    row->addWidget(dot);
    auto* name = new QLabel(set.colorName, this);
    name->setObjectName(QStringLiteral("revisionName"));
    QFont font = name->font();
    // Unlocked sets stand out twice: by the bold name here and by the highlight colour of the open
    // lock below.
    font.setBold(!set.isLocked);
    name->setFont(font);
    row->addWidget(name, 1);
    auto* lock = new QLabel(this);
    lock->setObjectName(set.isLocked ? QStringLiteral("lockClosed") : QStringLiteral("lockOpen"));
    lock->setPixmap(formIcon(set.isLocked ? QStringLiteral("lock") : QStringLiteral("lock_open"),
                             set.isLocked ? colours.color(QPalette::Mid) : colours.color(QPalette::Highlight), 18)
                        .pixmap(18, 18));
    row->addWidget(lock);
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent relies on this to
    // draw and clear the hover tint.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The choice is made on release and only inside the row, so dragging off it before letting go
    // chooses nothing.
    if (rect().contains(event->position().toPoint()) && choose_) choose_();
  }
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter painter(this);
    QColor hover = palette().color(QPalette::Highlight);
    hover.setAlpha(30);
    painter.fillRect(rect(), hover);
  }

 private:
  std::function<void()> choose_;
};

}  // namespace

QColor revisionColor(const QString& hex) {
  QString digits = hex;
  digits.remove(u'#');
  bool ok = false;
  // Anything but six digits after removing '#' leaves ok false and ends in the light grey below.
  // "#FF8000" is read as 0xFF8000, while the short form "#F80" gives the grey.
  const uint value = digits.size() == 6 ? digits.toUInt(&ok, 16) : 0;
  if (!ok) return QColor(0xCC, 0xCC, 0xCC);
  return QColor::fromRgb(0xFF000000u | value);
}

RevisionToolbar::RevisionToolbar(std::shared_ptr<RevisionModeCubit> cubit, std::function<void()> help, QWidget* parent)
    : QWidget(parent),
      cubit_(std::move(cubit)),
      helpAction_(std::move(help)),
      dot_(new QLabel(this)),
      title_(new QLabel(this)),
      history_(new QToolButton(this)),
      newRevision_(new QToolButton(this)),
      help_(new QToolButton(this)),
      close_(new QToolButton(this)),
      menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("revisionToolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 8, 4);
  row->setSpacing(8);
  row->addWidget(dot_);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  row->addWidget(title_);
  row->addStretch(1);
  const QColor iconColour = palette().color(QPalette::WindowText);
  history_->setIcon(formIcon(QStringLiteral("history"), iconColour, 18));
  history_->setToolTip(tr("Revision History"));
  history_->setAccessibleName(tr("Revision History"));
  history_->setMenu(menu_);
  // The button has no click handler of its own; pressing it opens the menu at once.
  history_->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(history_);
  newRevision_->setText(tr("New Revision"));
  newRevision_->setIcon(formIcon(QStringLiteral("add"), iconColour, 16));
  newRevision_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  row->addWidget(newRevision_);
  help_->setIcon(formIcon(QStringLiteral("help_outline"), iconColour, 18));
  help_->setToolTip(tr("Revision Mode Help"));
  help_->setAccessibleName(tr("Revision Mode Help"));
  // Without a help callback the button would do nothing, so it is hidden.
  help_->setVisible(static_cast<bool>(helpAction_));
  row->addWidget(help_);
  close_->setIcon(formIcon(QStringLiteral("close"), iconColour, 18));
  close_->setToolTip(tr("Exit Revision Mode"));
  close_->setAccessibleName(tr("Exit Revision Mode"));
  row->addWidget(close_);

  // aboutToShow comes before the menu appears, so the rows are filled in time and match the state
  // at that moment.
  connect(menu_, &QMenu::aboutToShow, this, &RevisionToolbar::refreshHistoryMenu);
  connect(newRevision_, &QToolButton::clicked, this, [this] { cubit_->createNewRevision(); });
  connect(help_, &QToolButton::clicked, this, [this] {
    if (helpAction_) helpAction_();
  });
  connect(close_, &QToolButton::clicked, this, [this] { cubit_->toggleRevisionMode(); });
  // The listener holds a guarded pointer, so a state delivered after the toolbar is gone is
  // ignored.
  QPointer<RevisionToolbar> self(this);
  subscription_ = cubit_->stream().listen([self](const RevisionModeState& state) {
    if (self) self->onState(state);
  });
  // Applies the current state now, so the toolbar is right before the stream delivers its next
  // one.
  onState(cubit_->state());
}

RevisionToolbar::~RevisionToolbar() = default;

void RevisionToolbar::onState(const RevisionModeState& state) {
  setVisible(state.isActive);
  // The mode can be active with no active set; the title is then the general one and the dot is
  // hidden.
  if (const RevisionSet* set = state.activeRevision()) {
    dotColor_ = revisionColor(set->colorHex);
    dot_->setPixmap(revisionDotPixmap(dotColor_, 14, palette().color(QPalette::Mid)));
    dot_->show();
    title_->setText(tr("%1 Revision").arg(set->colorName));
  } else {
    dotColor_ = QColor();
    dot_->hide();
    title_->setText(tr("Revision Mode"));
  }
  // With fewer than two sets there is no other one to switch to.
  history_->setVisible(state.revisionSets.size() >= 2);
}

void RevisionToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
  painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
  // The 0.5 wide pen is centred a quarter unit above the edge, so the line fills exactly the last
  // half unit: at height 40 it covers 39.5 to 40.
  painter.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

void RevisionToolbar::refreshHistoryMenu() {
  // Built as it opens, never from a choice's own signal (clearing would
  // delete the row that is still delivering its press).
  menu_->clear();
  const RevisionModeState& state = cubit_->state();
  // Walks the sets backwards, so the last one in the list stands at the top of the menu.
  for (auto it = state.revisionSets.rbegin(); it != state.revisionSets.rend(); ++it) {
    auto* action = new QWidgetAction(menu_);
    // The row keeps the index by value and no reference to the set, because the state may have
    // changed by the time it is chosen.
    const int index = it->index;
    action->setData(index);
    QPointer<QMenu> menu(menu_);
    action->setDefaultWidget(new RevisionHistoryRow(*it, palette(), [this, menu, index] {
      // The row handles the mouse itself and does not trigger its action, so the menu has to be
      // closed by hand. This happens before the cubit is told.
      if (menu) menu->close();
      chooseRevision(index);
    }, menu_));
    menu_->addAction(action);
  }
}

void RevisionToolbar::chooseRevision(int index) {
  const RevisionModeState& state = cubit_->state();
  for (const RevisionSet& set : state.revisionSets) {
    if (set.index != index) continue;
    // The lock is read from the current state, not from what the row showed. A locked set is
    // unlocked, an open one becomes active, and an index that is no longer in the list does
    // nothing.
    if (set.isLocked) {
      cubit_->unlockRevision(index);
    } else {
      cubit_->setActiveRevision(index);
    }
    // Leaves the loop right after the cubit call, since that call may replace the list being
    // walked.
    return;
  }
}

}  // namespace tellwick::editing
