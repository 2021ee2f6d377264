/*
 * Builds the bar's controls once and afterwards only shows, hides or relabels them. The setters
 * for mode, location and availability store their value and call refresh(), which derives
 * visibility from all of them together, so they may be called in any order. Clicks leave the bar
 * as signals. In compact mode notifications, sharing and feedback move into a menu that is filled
 * anew at each opening and emits the same signals as the buttons. The sync slot stands apart and
 * chooses its own content from the sync state.
 */
#include "features/shell/presentation/project_top_bar.h"

#include "features/notifications/presentation/notification_bell.h"
#include "core/theme/color_style.h"

#include "core/widgets/compact_sync_indicator.h"
#include "core/widgets/shell_style.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>

#include <algorithm>
#include <QPainter>
#include <QVariantAnimation>

namespace tellwick::projects {

namespace {

// Both the settings button and the cloud-off button lead here.
const QString kSettingsLocation = QStringLiteral("/app/settings");

}  // namespace

// The project title, one line, cut with an ellipsis.
class ProjectTopBar::TitleText : public QWidget {
 public:
  TitleText(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a long title give way, down to 24, when the bar is narrow; paintEvent then elides it.
    setMinimumWidth(24);
  }
  void setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask again or the title would keep
    // the old text's width.
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }
  QSize sizeHint() const override {
    const QFontMetrics metrics(homeFont(theme_.textTheme.titleMedium));
    // Asks for the text's width plus 2, but at most 480: a text of 200 asks for 202, one of 600
    // for 480 and is elided.
    return {std::min(metrics.horizontalAdvance(text_) + 2, 480), kHeight};
  }
  QSize minimumSizeHint() const override { return {24, kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFont font = homeFont(theme_.textTheme.titleMedium);
    painter.setFont(font);
    painter.setPen(resolvedScheme(theme_).onSurface);
    // Elided at the current width on each paint, so resizing needs no extra step and text_ keeps
    // the full title.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(text_, Qt::ElideRight, width()));
  }

 private:
  const ThemeData& theme_;
  QString text_;
};

// A compact outlined chip with a die and the game system's label.
class ProjectTopBar::GameSystemChip : public QAbstractButton {
 public:
  GameSystemChip(const ThemeData& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
    setObjectName(QStringLiteral("gameSystemChip"));
    setToolTip(QStringLiteral("Change game system"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // The button takes the bar's full height as its target, while paintEvent draws a chip only 28
    // high in its middle.
    setFixedHeight(kHeight);
  }
  // Kept apart from the button text, which would read "&" as a mnemonic.
  void setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(QStringLiteral("Game system: ") + label);
    setAccessibleDescription(QStringLiteral("Change game system"));
    updateGeometry();
    update();
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(homeFont(theme_.textTheme.labelMedium));
    // Adds up 8 before the die, 16 for it, a gap of 6, the label and 10 after it: a label of 60
    // asks for 100. The text offset in paintEvent rests on the same sums.
    return {8 + 16 + 6 + metrics.horizontalAdvance(label_) + 10, kHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the 1-wide outline on whole pixels; path height 27 plus the pen
    // makes 28.
    const QRectF chip = QRectF(0.5, (height() - 28) / 2.0 + 0.5, width() - 1, 27);
    // Focus is shown by the chip's own outline, which turns to the primary colour and doubles in
    // width, not by a separate ring.
    painter.setPen(QPen(showsFocusRing(this) ? s.primary : s.outlineVariant, showsFocusRing(this) ? 2 : 1));
    painter.setBrush((underMouse() || isDown()) && !theme_.extension.isEink ? faded(s.onSurfaceVariant, 0.08)
                                                                         : QColor(Qt::transparent));
    painter.drawRoundedRect(chip, 8, 8);
    paintNavIcon(painter, QRectF(chip.left() + 8, chip.center().y() - 8, 16, 16), NavIcon{"casino", true},
                 s.onSurfaceVariant);
    painter.setFont(homeFont(theme_.textTheme.labelMedium));
    painter.setPen(s.onSurfaceVariant);
    // The text starts at 30, after 8 + 16 + 6, and leaves 8 at the right. At the hinted width of
    // 100 the chip is 99 wide, which gives 61 for a label of 60.
    painter.drawText(QRectF(chip.left() + 30, chip.top(), chip.width() - 38, chip.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label_);
  }

 private:
  const ThemeData& theme_;
  QString label_;
};

// A progress ring, the connection indicator or the cloud-off button,
// whichever the sync settings call for.
class ProjectTopBar::SyncStatusSlot : public QWidget {
 public:
  // Takes the bar itself, not a plain widget, because the cloud-off button emits the bar's
  // pushRequested.
  SyncStatusSlot(const ThemeData& theme, ProjectTopBar* bar) : QWidget(bar), theme_(theme) {
    setObjectName(QStringLiteral("syncStatus"));
    // One fixed size for all three contents, so the neighbours do not shift when the state
    // changes.
    setFixedSize(48, 48);
    cloudOff_ = new IconButton(QStringLiteral("cloud_off"), true, QString(), theme, this);
    cloudOff_->setObjectName(QStringLiteral("cloudOffButton"));
    cloudOff_->setBadgeDot(true);
    connect(cloudOff_, &QAbstractButton::clicked, bar, [bar] { emit bar->pushRequested(kSettingsLocation); });
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    // Loops without end, one turn a second, until apply() stops it.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      angle_ = v.toDouble();
      update();
    });
    // Gives the slot a consistent look before the first setSyncState.
    apply(SyncIndicatorState{});
  }

  // Shows exactly one of three things: the ring while loading, the indicator when sync is both
  // enabled and configured, otherwise the cloud-off button. Enabled without credentials therefore
  // shows the button, with the text about setting sync up.
  void apply(const SyncIndicatorState& state) {
    loading_ = state.isLoading;
    const bool live = !loading_ && state.cloudSyncEnabled && state.credentialsConfigured;
    // Made the first time sync is live and then kept; later states only show or hide it.
    if (live && !indicator_) {
      indicator_ = new CompactSyncIndicator(this);
      indicator_->setGeometry((48 - CompactSyncIndicator::kIconSize) / 2, (48 - CompactSyncIndicator::kIconSize) / 2,
                              CompactSyncIndicator::kIconSize, CompactSyncIndicator::kIconSize);
    }
    if (indicator_) indicator_->setVisible(live);
    cloudOff_->setVisible(!loading_ && !live);
    cloudOff_->setTooltipText(state.credentialsConfigured ? QStringLiteral("Cloud sync turned off — click to enable")
                                                          : QStringLiteral("Cloud sync not configured — click to set up"));
    if (loading_) {
      setAccessibleName(QStringLiteral("Loading sync settings"));
      // Does nothing if the ring is already turning, so repeated loading states do not make it
      // jump.
      spin_->start();
    } else {
      // `live` implies that indicator_ exists, because it was created above; keep that order.
      setAccessibleName(live ? indicator_->accessibleName() : cloudOff_->accessibleName());
      // Without this the endless animation would go on repainting the slot while no ring is shown.
      spin_->stop();
    }
    update();
  }

  // Null while the button is not on offer. isVisibleTo asks whether it would show inside the slot,
  // so the answer holds even before the window is shown.
  IconButton* cloudOff() const { return cloudOff_->isVisibleTo(this) ? cloudOff_ : nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!loading_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(resolvedScheme(theme_).primary, 2, Qt::SolidLine, Qt::RoundCap));
    // A ring of 18 centred in the slot of 48: 15 + 18 + 15.
    const QRectF ring(15, 15, 18, 18);
    // drawArc counts in sixteenths of a degree, counterclockwise. The minus makes the ring turn
    // clockwise: an angle of 90 starts at -1440. The arc spans three quarters of the circle.
    painter.drawArc(ring, static_cast<int>(-angle_ * 16), 270 * 16);
  }

 private:
  const ThemeData& theme_;
  IconButton* cloudOff_ = nullptr;
  CompactSyncIndicator* indicator_ = nullptr;
  QVariantAnimation* spin_ = nullptr;
  bool loading_ = false;
  double angle_ = 0;
};

ProjectTopBar::ProjectTopBar(const QString& projectId, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), projectId_(projectId), theme_(theme) {
  setObjectName(QStringLiteral("projectTopBar"));
  setAccessibleName(QStringLiteral("Project toolbar"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  // The bar's 4-pixel vertical padding lives inside the 48-pixel targets.
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(0);

  back_ = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back to Projects"), theme_, this);
  back_->setObjectName(QStringLiteral("backButton"));
  // Layout pages lead back to the project's design page, except in mobile mode; other pages lead
  // to the project list. refresh() uses the same test for the tooltip, so change the two together.
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (mode_ != ProjectTopBarMode::mobile && isLayoutLocation(location_)) {
      emit goRequested(projectBasePath(projectId_) + QStringLiteral("/design"));
    } else {
      emit goRequested(QStringLiteral("/app"));
    }
  });
  openNavigation_ = new IconButton(QStringLiteral("menu"), false, QStringLiteral("Open navigation"), theme_, this);
  openNavigation_->setObjectName(QStringLiteral("openNavigationButton"));
  connect(openNavigation_, &QAbstractButton::clicked, this, &ProjectTopBar::openNavigationRequested);
  toggle_ = new IconButton(QStringLiteral("menu_open"), false, QStringLiteral("Hide sidebar"), theme_, this);
  toggle_->setObjectName(QStringLiteral("sidebarToggle"));
  connect(toggle_, &QAbstractButton::clicked, this, &ProjectTopBar::toggleSidebarRequested);

  title_ = new TitleText(theme_, this);
  title_->setObjectName(QStringLiteral("projectTitle"));
  chip_ = new GameSystemChip(theme_, this);
  connect(chip_, &QAbstractButton::clicked, this, &ProjectTopBar::gameSystemRequested);

  sync_ = new SyncStatusSlot(theme_, this);
  bell_ = new notifications::NotificationBell(theme_, this);
  connect(bell_, &QAbstractButton::clicked, this, &ProjectTopBar::notificationsRequested);
  share_ = new IconButton(QStringLiteral("share"), false, QStringLiteral("Share project"), theme_, this);
  share_->setObjectName(QStringLiteral("shareButton"));
  connect(share_, &QAbstractButton::clicked, this, &ProjectTopBar::shareRequested);
  feedback_ = new IconButton(QStringLiteral("feedback"), true, QStringLiteral("Send Feedback"), theme_, this);
  feedback_->setObjectName(QStringLiteral("feedbackButton"));
  connect(feedback_, &QAbstractButton::clicked, this, &ProjectTopBar::feedbackRequested);
  overflow_ = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("More actions"), theme_, this);
  overflow_->setObjectName(QStringLiteral("overflowButton"));
  connect(overflow_, &QAbstractButton::clicked, this, &ProjectTopBar::openOverflowMenu);
  settings_ = new IconButton(QStringLiteral("settings"), true, QStringLiteral("Settings"), theme_, this);
  settings_->setObjectName(QStringLiteral("settingsButton"));
  connect(settings_, &QAbstractButton::clicked, this, [this] { emit pushRequested(kSettingsLocation); });

  row->addWidget(back_);
  row->addWidget(openNavigation_);
  row->addWidget(toggle_);
  row->addSpacing(4);
  row->addWidget(title_);
  row->addSpacing(8);
  row->addWidget(chip_);
  // Takes the spare width, which keeps the following controls at the right edge.
  row->addStretch(1);
  row->addSpacing(8);
  row->addWidget(sync_);
  row->addWidget(bell_);
  row->addWidget(share_);
  row->addWidget(feedback_);
  row->addWidget(overflow_);
  row->addWidget(settings_);
  // These come last because they use the title, the chip and the buttons, which must all exist by
  // now.
  setTitle(QString());
  setGameSystem(std::nullopt);
  refresh();
}

ProjectTopBar::~ProjectTopBar() = default;

void ProjectTopBar::setTitle(const QString& title) {
  titleText_ = title;
  // The constructor puts a TitleText into title_, which makes this cast valid.
  static_cast<TitleText*>(title_)->setText(title);
}

QString ProjectTopBar::title() const { return titleText_; }

void ProjectTopBar::setTabletopModule(bool tabletop) {
  tabletop_ = tabletop;
  refresh();
}

// With no system set the chip shows the label of `qob`, while gameSystem_ stays empty.
void ProjectTopBar::setGameSystem(std::optional<quick_insert::StatBlockSystem> system) {
  gameSystem_ = system;
  chip_->setLabel(quick_insert::statBlockSystemLabel(system.value_or(quick_insert::StatBlockSystem::qob)));
}

void ProjectTopBar::setMode(ProjectTopBarMode mode) {
  mode_ = mode;
  refresh();
}

// Icon and tooltip follow whether the sidebar is showing; whether the button appears at all
// depends on `available` alone.
void ProjectTopBar::setSidebarToggle(bool available, bool sidebarVisible) {
  toggleAvailable_ = available;
  sidebarVisible_ = sidebarVisible;
  toggle_->setIconName(sidebarVisible ? QStringLiteral("menu_open") : QStringLiteral("menu"), false);
  toggle_->setTooltipText(sidebarVisible ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar"));
  refresh();
}

void ProjectTopBar::setOpenNavigationAvailable(bool available) {
  openNavigationAvailable_ = available;
  refresh();
}

// The location decides where the back button leads and what its tooltip says.
void ProjectTopBar::setLocation(const QString& location) {
  location_ = location;
  refresh();
}

// Does not go through refresh(): the slot is always present and picks its content itself.
void ProjectTopBar::setSyncState(const SyncIndicatorState& state) { sync_->apply(state); }

void ProjectTopBar::setShareAvailable(bool available) {
  shareAvailable_ = available;
  refresh();
}

void ProjectTopBar::setFeedbackAvailable(bool available) {
  feedbackAvailable_ = available;
  refresh();
}

void ProjectTopBar::setUnreadCount(int count) { bell_->setUnreadCount(count); }

void ProjectTopBar::setNotificationsAvailable(bool available) {
  notificationsAvailable_ = available;
  refresh();
}

void ProjectTopBar::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
  // Icon buttons are handed the theme; the title, chip and sync slot read theme_ by reference and
  // need only the repaint below. The search is recursive, so it also reaches the cloud-off button
  // inside the sync slot.
  for (IconButton* button : findChildren<IconButton*>()) button->setTheme(theme_);
  for (QWidget* child : findChildren<QWidget*>()) child->update();
}

// Works out what is visible from the stored values. Full mode can show the bell, share and
// feedback; compact mode swaps them for the overflow button; mobile mode keeps feedback, may add
// the navigation button and drops the chip. The availability flags can hide a control further, and
// the sidebar toggle follows its own flag in any mode.
void ProjectTopBar::refresh() {
  const bool mobile = mode_ == ProjectTopBarMode::mobile;
  openNavigation_->setVisible(mobile && openNavigationAvailable_);
  const bool toDesign = !mobile && isLayoutLocation(location_);
  back_->setTooltipText(toDesign ? QStringLiteral("Back to Design") : QStringLiteral("Back to Projects"));
  toggle_->setVisible(toggleAvailable_);
  chip_->setVisible(tabletop_ && !mobile);
  bell_->setVisible(mode_ == ProjectTopBarMode::full && notificationsAvailable_);
  share_->setVisible(mode_ == ProjectTopBarMode::full && shareAvailable_);
  feedback_->setVisible(mode_ != ProjectTopBarMode::compact && feedbackAvailable_);
  overflow_->setVisible(mode_ == ProjectTopBarMode::compact);
}

// The menu object is made once, but its rows are made again at each opening, so they match the
// current availability, theme colour and pixel ratio.
void ProjectTopBar::openOverflowMenu() {
  if (!overflowMenu_) {
    overflowMenu_ = new QMenu(this);
    overflowMenu_->setObjectName(QStringLiteral("overflowMenu"));
    overflowMenu_->setAccessibleName(QStringLiteral("More actions"));
  }
  // Also deletes the old actions, which the menu owns, and their connections with them; otherwise
  // rows would pile up.
  overflowMenu_->clear();
  // Dense rows of 48 with an icon and a title.
  overflowMenu_->setStyleSheet(QStringLiteral("QMenu::item { padding: 14px 24px 14px 12px; }"
                                              "QMenu::icon { padding-left: 12px; }"));
  const ColorScheme s = resolvedScheme(theme_);
  const qreal dpr = devicePixelRatioF();
  struct Row {
    OverflowAction action;
    NavIcon icon;
    const char* title;
    bool shown;
  };
  const Row rows[] = {
      {OverflowAction::notifications, NavIcon{"notifications_none"}, "Notifications", notificationsAvailable_},
      {OverflowAction::share, NavIcon{"share"}, "Share Project", shareAvailable_},
      {OverflowAction::feedback, NavIcon{"feedback", true}, "Send Feedback", feedbackAvailable_},
  };
  for (const Row& row : rows) {
    if (!row.shown) continue;
    QAction* action = overflowMenu_->addAction(QIcon(iconPixmap(row.icon, 24, s.onSurfaceVariant, dpr)),
                                               QString::fromLatin1(row.title));
    // The action is captured by value because `rows` is gone by the time a row is chosen.
    connect(action, &QAction::triggered, this, [this, which = row.action] { triggerOverflow(which); });
  }
  // Under the button, its end edge on the button's, and never past the
  // window. The size counts only once the style sheet is applied.
  overflowMenu_->ensurePolished();
  const QSize size = overflowMenu_->sizeHint();
  overflowMenu_->popup(overflowMenuPosition(QRect(overflow_->mapToGlobal(QPoint(0, 0)), overflow_->size()),
                                            QRect(window()->mapToGlobal(QPoint(0, 0)), window()->size()), size));
}

// Places the menu below the button with the right edges aligned; all rectangles share one
// coordinate system, here global. A button from 900 with width 48 and a menu 200 wide give x = 947
// + 1 - 200 = 748.
QPoint overflowMenuPosition(const QRect& button, const QRect& window, const QSize& menu) {
  QPoint at(button.right() + 1 - menu.width(), button.bottom() + 1);
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
  // not allow. A menu wider than the window thus starts at the window's left edge.
  at.setX(std::clamp(at.x(), window.left(), std::max(window.left(), window.right() + 1 - menu.width())));
  // Without room below, the menu goes above the button. In a window 600 high, a button from 500 to
  // 548 and a menu of 144 would end at 692, so it starts at 500 - 144 = 356. Without room above
  // either, it starts at the window's top.
  if (at.y() + menu.height() > window.bottom() + 1) {
    at.setY(std::max(window.top(), button.top() - menu.height()));
  }
  return at;
}

// Emits the same signals as the full bar's buttons, so a receiver need not know which mode the bar
// is in.
void ProjectTopBar::triggerOverflow(OverflowAction action) {
  switch (action) {
    case OverflowAction::notifications: emit notificationsRequested(); break;
    case OverflowAction::share: emit shareRequested(); break;
    case OverflowAction::feedback: emit feedbackRequested(); break;
  }
}

// The back and settings buttons are never hidden by refresh(), so their accessors return them
// unconditionally. The accessors for controls that can be hidden return null while they are, so
// callers must check.
QAbstractButton* ProjectTopBar::backButton() const { return back_; }
QAbstractButton* ProjectTopBar::openNavigationButton() const {
  return openNavigation_->isVisibleTo(this) ? openNavigation_ : nullptr;
}
QAbstractButton* ProjectTopBar::sidebarToggleButton() const { return toggle_->isVisibleTo(this) ? toggle_ : nullptr; }
QAbstractButton* ProjectTopBar::gameSystemChip() const { return chip_->isVisibleTo(this) ? chip_ : nullptr; }
QAbstractButton* ProjectTopBar::notificationsButton() const { return bell_->isVisibleTo(this) ? bell_ : nullptr; }
QAbstractButton* ProjectTopBar::shareButton() const { return share_->isVisibleTo(this) ? share_ : nullptr; }
QAbstractButton* ProjectTopBar::feedbackButton() const {
  return feedback_->isVisibleTo(this) ? feedback_ : nullptr;
}
QAbstractButton* ProjectTopBar::overflowButton() const {
  return overflow_->isVisibleTo(this) ? overflow_ : nullptr;
}
QAbstractButton* ProjectTopBar::settingsButton() const { return settings_; }
QAbstractButton* ProjectTopBar::cloudOffButton() const { return sync_->cloudOff(); }
QWidget* ProjectTopBar::syncStatus() const { return sync_; }

void ProjectTopBar::paintEvent(QPaintEvent*) {
  const ColorScheme s = resolvedScheme(theme_);
  QPainter painter(this);
  painter.fillRect(rect(), s.surface);
  // The line takes the bar's lowest pixel row, inside its fixed height.
  paintHairline(painter, QLineF(0, height() - 1, width(), height() - 1), s.outlineVariant);
}

}  // namespace tellwick::projects
