/*
 * Shows the state of change tracking as a row of controls and turns clicks into bloc events.
 * Control runs in a loop: a click adds an event, the bloc's stream delivers a new state, and
 * render updates the widgets from it, so the click handlers do not touch the widgets themselves.
 * The selector follows the same path: a chosen pass goes out through its callback and comes back
 * through setPass. A caller can take over the two bulk actions with its own function.
 */
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/current_theme.h"
#include "core/widgets/icon_button.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::collaboration {

namespace {

// Index 0 is pass 1. The five entries match the modulus in revisionPassColor and the five menu
// items in setPass, so the three must change together.
constexpr QRgb kPassColours[] = {0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFFFB8C00, 0xFF8E24AA};

// A vertical rule 16 wide, inset 8 at the top and bottom.
class ToolbarDivider : public QWidget {
 public:
  ToolbarDivider(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedWidth(16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(colour_, 1));
    const int x = width() / 2;
    painter.drawLine(x, 8, x, height() - 8);
  }

 private:
  QColor colour_;
};

// The compact icon button of this toolbar: at least 36 × 36, a 20-px icon.
IconButton* toolbarIconButton(const QString& icon, const QString& tooltip, bool outlined, const ThemeData& theme,
                              QWidget* parent) {
  auto* button = new IconButton(icon, outlined, tooltip, theme, parent);
  button->setIconSize(20);
  button->setFixedSize(36, 36);
  return button;
}

QIcon passDot(std::int64_t pass, bool ringed, const QColor& ring) {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(ringed ? QPen(ring, 2) : Qt::NoPen);
  painter.setBrush(revisionPassColor(pass));
  // The 2-pixel ring is centred on the circle's edge and reaches from 1 to 17, which stays inside
  // the 18-pixel pixmap.
  painter.drawEllipse(QRectF(2, 2, 14, 14));
  return QIcon(pixmap);
}

}  // namespace

QColor revisionPassColor(std::int64_t pass) {
  // In C++ the remainder keeps the sign of the dividend, so 5 is added to bring the index into 0
  // to 4: pass 6 gives 0, like pass 1, and pass 0 gives -1, then 4.
  const std::int64_t index = (((pass - 1) % 5) + 5) % 5;
  return QColor::fromRgba(kPassColours[index]);
}

RevisionPassSelector::RevisionPassSelector(std::function<void(std::int64_t)> choose, QWidget* parent)
    : QAbstractButton(parent), choose_(std::move(choose)), menu_(new QMenu(this)) {
  setCursor(Qt::PointingHandCursor);
  menu_->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 8px; }"));
  connect(this, &QAbstractButton::clicked, this, &RevisionPassSelector::openMenu);
}

void RevisionPassSelector::setPass(std::int64_t pass, const ThemeData& theme) {
  pass_ = pass;
  theme_ = theme;
  setToolTip(QStringLiteral("Revision Pass %1").arg(pass));
  menu_->clear();
  for (std::int64_t p = 1; p <= 5; ++p) {
    QAction* item = menu_->addAction(passDot(p, p == pass, theme.colorScheme.onSurface), QStringLiteral("Pass %1").arg(p));
    // The item only reports the choice; pass_ changes when setPass is next called. The constructor
    // must be given a function to call here.
    connect(item, &QAction::triggered, this, [this, p] { choose_(p); });
  }
  updateGeometry();
  update();
}

QSize RevisionPassSelector::sizeHint() const {
  QFont font = this->font();
  font.setPointSize(12);
  font.setWeight(QFont::Medium);
  const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("P%1").arg(pass_));
  // Mirrors paintEvent: margin 4, dot 12, gap 4, the text, arrow 16, margin 4, so a text 15 wide
  // gives 55. The font and these widths must change in both places.
  return {4 + 12 + 4 + text + 16 + 4, 36};
}

void RevisionPassSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal middle = height() / 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(revisionPassColor(pass_));
  painter.drawEllipse(QRectF(4, middle - 6, 12, 12));
  QFont font = this->font();
  font.setPointSize(12);
  font.setWeight(QFont::Medium);
  painter.setFont(font);
  painter.setPen(theme_.colorScheme.onSurfaceVariant);
  const QString label = QStringLiteral("P%1").arg(pass_);
  const int text = QFontMetrics(font).horizontalAdvance(label);
  painter.drawText(QRectF(20, 0, text, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  fonts::paintIcon(painter, QRectF(20 + text, middle - 8, 16, 16), QStringLiteral("arrow_drop_down"), false);
}

// The offset counts from the button's top, so 40 leaves 4 pixels below a button 36 high.
void RevisionPassSelector::openMenu() { menu_->popup(mapToGlobal(QPoint(0, 40))); }

TrackChangesToolbar::TrackChangesToolbar(std::shared_ptr<TrackChangesBloc> bloc, QWidget* parent,
                                         std::function<void(ChangeStatus)> decideAll)
    : QWidget(parent), bloc_(std::move(bloc)), decideAll_(std::move(decideAll)), theme_(currentAppTheme()) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new ToolbarDivider(theme_.dividerTheme.color, this));
  toggle_ = toolbarIconButton(QStringLiteral("track_changes"), QStringLiteral("Enable Track Changes"), true, theme_, this);
  row->addWidget(toggle_);
  row->addSpacing(4);
  selector_ = new RevisionPassSelector([this](std::int64_t pass) { bloc_->add(SetRevisionPass(pass)); }, this);
  row->addWidget(selector_);
  row->addSpacing(4);
  badge_ = toolbarIconButton(QStringLiteral("pending_actions"), QString(), false, theme_, this);
  // The badge only shows a count, so mouse events pass through it and it takes no clicks.
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_->setIconColor(theme_.colorScheme.onSurfaceVariant);
  row->addWidget(badge_);
  row->addSpacing(8);
  acceptAll_ = toolbarIconButton(QStringLiteral("done_all"), QStringLiteral("Accept All Changes"), false, theme_, this);
  row->addWidget(acceptAll_);
  row->addSpacing(2);
  rejectAll_ = toolbarIconButton(QStringLiteral("clear_all"), QStringLiteral("Reject All Changes"), false, theme_, this);
  row->addWidget(rejectAll_);
  connect(toggle_, &QAbstractButton::clicked, this, [this] { bloc_->add(ToggleTrackChanges()); });
  connect(acceptAll_, &QAbstractButton::clicked, this, [this] {
    // A supplied decideAll_ replaces the bloc event altogether: the toolbar then adds none itself.
    // The reject button works the same way.
    if (decideAll_) {
      decideAll_(ChangeStatus::accepted);
    } else {
      bloc_->add(AcceptAllChanges());
    }
  });
  connect(rejectAll_, &QAbstractButton::clicked, this, [this] {
    if (decideAll_) {
      decideAll_(ChangeStatus::rejected);
    } else {
      bloc_->add(RejectAllChanges());
    }
  });
  // Runs once all the widgets exist, since render uses each of them, and shows the current state
  // without waiting for the stream's first event.
  render(bloc_->state());
  states_ = bloc_->stream().listen([this](const TrackChangesState& state) { render(state); });
}

// The listener captures this, so it is cancelled before the members it uses are destroyed.
TrackChangesToolbar::~TrackChangesToolbar() { states_.cancel(); }

void TrackChangesToolbar::render(const TrackChangesState& state) {
  const bool on = state.isEnabled;
  // The outlined icon means off and the other one on, while the tooltip names what the next click
  // will do.
  toggle_->setIconName(QStringLiteral("track_changes"), !on);
  toggle_->setTooltipText(on ? QStringLiteral("Disable Track Changes") : QStringLiteral("Enable Track Changes"));
  toggle_->setIconColor(on ? theme_.colorScheme.primary : QColor());
  selector_->setVisible(on);
  selector_->setPass(state.revisionPass, theme_);
  const int pending = static_cast<int>(state.pendingCount());
  badge_->setBadgeCount(pending);
  badge_->setToolTip(QString());
  // With tracking on and nothing pending, these three hide while the selector stays; with tracking
  // off, only the divider and the toggle remain.
  for (IconButton* button : {badge_, acceptAll_, rejectAll_}) button->setVisible(on && pending > 0);
}

}  // namespace tellwick::collaboration
