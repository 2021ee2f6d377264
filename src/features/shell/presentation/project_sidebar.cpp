/*
 * Draws and runs the navigation column, either wide with foldable groups or narrow with icon
 * tiles. rebuild() replaces the whole list when the width form or the groups change, so pointers
 * to its buttons, headers and bodies last only until the next rebuild. A click does not move the
 * highlight: it emits destinationSelected, and the highlight follows once setSelectedIndex is
 * called. Folding is recorded in collapse_ first, and applyCollapse then carries it to the headers
 * and bodies. The parts hold references to the sidebar's own theme_, so a new theme needs only an
 * assignment and a repaint.
 */
#include "features/shell/presentation/project_sidebar.h"
#include "core/theme/color_style.h"

#include "core/accessibility/accessibility_utils.h"
#include "core/widgets/shell_style.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tellwick::projects {

namespace {

// Shared by the selection fade, the group fold and the delay before the selected item is scrolled
// into view, so that scroll comes about when a fold has reached its full height.
constexpr int kSidebarAnimationMs = 200;
// Side margin of the extended list. The size hints subtract it twice: 240 - 2 * 12 = 216 for an
// item or header.
constexpr int kListInset = 12;

// Mixes each channel linearly, alpha included: t = 0 gives `from`, t = 1 gives `to`. Keep t within
// 0 to 1, since fromRgbF expects channels in that range.
QColor sidebarBlend(const QColor& from, const QColor& to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

}  // namespace

// Named, not anonymous: a class of this file's header holds it.
namespace sidebar_parts {

// A destination button that keeps its selection until told otherwise and
// fades its selected background in and out.
class NavItemBase : public QAbstractButton {
 public:
  // The theme is kept by reference and must outlive the item. `animate` is fixed for the item's
  // life; setSelected takes a second flag for each call and fades only when both allow it.
  NavItemBase(ProjectDestination destination, const ThemeData& theme, bool animate, QWidget* parent)
      : QAbstractButton(parent), destination_(destination), theme_(theme), animate_(animate) {
    // A destination a reader presses to open, not a check box to toggle.
    markAccessiblePageTab(this);
    // setChecked has no effect on a button that is not checkable, and the checked state is where
    // the selection is kept.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the hover tint in paintShape depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // refreshSelection and revealSelected find the items by this name and the former casts them to
    // NavItemBase, so no other kind of button in the list may carry it.
    setObjectName(QStringLiteral("navItem"));
    setAccessibleName(destinationLabel(destination));
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kSidebarAnimationMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      selectedAmount_ = v.toDouble();
      update();
    });
  }

  ProjectDestination destination() const { return destination_; }

  // Moves the item to the given state, fading from whatever amount it shows now. An item
  // deselected when its fade-in has reached 0.4 fades from 0.4 down to 0 instead of jumping to 1
  // first.
  void setSelected(bool selected, bool animate) {
    // Nothing to do when the state is already right and at rest. While a fade is running the call
    // goes on even for the same state, so that a call without animation can still end the fade at
    // once.
    if (selected == isChecked() && fade_->state() != QAbstractAnimation::Running) {
      selectedAmount_ = selected ? 1.0 : 0.0;
      return;
    }
    setChecked(selected);
    // The event names the state bit that changed, not its new value, so it is sent after
    // setChecked, when the item already answers with the new state.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    const double target = selected ? 1.0 : 0.0;
    if (!animate || !animate_) {
      // The fade has to stop first, or its next tick would overwrite the final amount.
      fade_->stop();
      selectedAmount_ = target;
      update();
      return;
    }
    fade_->stop();
    fade_->setStartValue(selectedAmount_);
    fade_->setEndValue(target);
    fade_->start();
  }

 protected:
  // Selection follows the shell's state, not clicks.
  void nextCheckState() override {}


  // Fills `shape` with the selection colours and returns the content colour.
  QColor paintShape(QPainter& painter, const QRectF& shape, double radius) {
    const ColorScheme s = resolvedScheme(theme_);
    const QColor muted = s.onSurfaceVariant;
    const QColor background = sidebarBlend(QColor(Qt::transparent), s.secondaryContainer, selectedAmount_);
    const QColor foreground = sidebarBlend(muted, s.onSecondaryContainer, selectedAmount_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(shape, radius, radius);
    if ((underMouse() || isDown()) && !theme_.extension.isEink) {
      // The tint lies over the selection background in the content colour, at 12 percent while
      // pressed and 8 percent while hovered, so it shows on selected and unselected items alike.
      painter.setBrush(faded(foreground, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(shape, radius, radius);
    }
    // On e-ink the selected item also gets an outline. It follows isChecked() and not the fading
    // amount, so it appears in full at once.
    if (theme_.extension.isEink && isChecked()) {
      painter.setPen(QPen(s.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      // A pen 2 wide reaches 1 to each side of its path; the inset of 1 keeps the outline inside
      // the shape.
      painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius, radius);
    }
    // Drawn last and on the same path as the e-ink outline, so on a focused selected item the ring
    // covers that outline.
    if (showsFocusRing(this)) {
      painter.setPen(QPen(s.primary, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius, radius);
    }
    return foreground;
  }

  const ThemeData& theme() const { return theme_; }

 private:
  ProjectDestination destination_;
  // Refers to the theme_ of the sidebar, which setTheme assigns in place; a copy here would keep
  // the old colours until the next rebuild.
  const ThemeData& theme_;
  bool animate_;
  QVariantAnimation* fade_ = nullptr;
  // How far the selected look is blended in, from 0 to 1. It differs from isChecked() only while a
  // fade runs.
  double selectedAmount_ = 0;
};

}  // namespace sidebar_parts

using sidebar_parts::NavItemBase;

namespace {

}  // namespace

// Icon, a gap of 12 and the label in a pill rounded by 28.
class ProjectSidebar::ExtendedNavItem : public NavItemBase {
 public:
  ExtendedNavItem(ProjectDestination destination, const ThemeData& theme, bool animate, QWidget* parent)
      : NavItemBase(destination, theme, animate, parent) {
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override { return {kExtendedWidth - 2 * kListInset, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    // The height of 40 limits the radius to 20, so the ends are full half circles; 28 would apply
    // only from a height of 56.
    const QColor fg = paintShape(painter, shape, std::min(28.0, shape.height() / 2));
    paintNavIcon(painter, QRectF(16, (height() - 20) / 2.0, 20, 20), destinationIcon(destination()), fg);
    const QFont font = homeFont(theme().textTheme.labelLarge);
    painter.setFont(font);
    painter.setPen(fg);
    // The label starts at 48: 16 inset, 20 icon, 12 gap. With 16 kept free at the right, an item
    // 216 wide leaves 152 for text, and longer labels are elided. The lower bound of 0 avoids a
    // negative width.
    const QRectF text(48, 0, std::max(0, width() - 48 - 16), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(destinationLabel(destination()), Qt::ElideRight,
                                                   static_cast<int>(text.width())));
  }
};

// A 72 by 52 tile with the icon above the short label.
class ProjectSidebar::NarrowNavItem : public NavItemBase {
 public:
  NarrowNavItem(ProjectDestination destination, const ThemeData& theme, bool animate, QWidget* parent)
      : NavItemBase(destination, theme, animate, parent) {
    // The widget is larger than its drawn tile: 8 + 72 + 8 = 88 across and 2 + 52 + 2 = 56 down.
    // Stacked without spacing, neighbouring tiles thus stand 4 apart, and the margins still take
    // clicks.
    setFixedSize(kNarrowWidth, 56);
    // The tile draws only the short label, so the full one is offered here.
    setToolTip(destinationLabel(destination));
  }

  QString shortLabel() const { return shortLabelFor(destinationLabel(destination())); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(8, 2, 72, 52);
    const QColor fg = paintShape(painter, tile, 16);
    QFont font = homeFont(theme().textTheme.labelSmall);
    font.setPixelSize(10);
    const QFontMetrics metrics(font);
    // Icon, gap and text are centred as one block. With text 12 high the block is 36, so it starts
    // at 2 + (52 - 36) / 2 = 10 and the text at 34.
    const double content = 22 + 2 + metrics.height();
    const double top = tile.top() + (tile.height() - content) / 2;
    paintNavIcon(painter, QRectF(tile.center().x() - 11, top, 22, 22), destinationIcon(destination()), fg);
    painter.setFont(font);
    painter.setPen(fg);
    const QRectF text(tile.left() + 4, top + 24, tile.width() - 8, metrics.height());
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(shortLabel(), Qt::ElideRight, static_cast<int>(text.width())));
  }
};

// A group's label with a chevron; a press folds or opens the group.
class ProjectSidebar::SectionHeader : public QAbstractButton {
 public:
  // The header keeps no folding logic of its own. Its click reaches toggleSection, and the result
  // comes back through setCollapsed.
  SectionHeader(const QString& label, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), label_(label), theme_(theme) {
    setObjectName(QStringLiteral("sectionHeader"));
    setAccessibleName(label);
    markAsAccessibleHeading(this);
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  const QString& label() const { return label_; }
  // The description tells the present state and the tooltip what a press will do, so a folded
  // group reads "Collapsed" but offers "Expand".
  void setCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    setAccessibleDescription(collapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded"));
    setToolTip(collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse"));
    update();
  }
  bool isCollapsed() const { return collapsed_; }
  QSize sizeHint() const override { return {kExtendedWidth - 2 * kListInset, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0, 4, 0, -4);
    if ((underMouse() || isDown()) && !theme_.extension.isEink) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(faded(s.onSurface, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(shape, 4, 4);
    }
    if (showsFocusRing(this)) {
      painter.setPen(QPen(s.primary, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 4, 4);
    }
    QFont font = homeFont(theme_.textTheme.labelSmall, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    painter.setPen(s.onSurfaceVariant);
    // The 32 kept free at the right hold the chevron of 16 with 8 on either side; a header 216
    // wide leaves 168 for the label.
    const QRectF text(16, 0, std::max(0, width() - 16 - 32), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(label_, Qt::ElideRight, static_cast<int>(text.width())));
    paintNavIcon(painter, QRectF(width() - 8 - 16, (height() - 16) / 2.0, 16, 16),
                 NavIcon{collapsed_ ? "expand_more" : "expand_less"}, s.onSurfaceVariant);
  }

 private:
  QString label_;
  const ThemeData& theme_;
  bool collapsed_ = false;
};

// A group's items; folding cross-fades them out and closes their height.
class ProjectSidebar::GroupBody : public QWidget {
 public:
  // A new body is open and unlimited in height, which matches the initial open_ and amount_, so
  // settling it as open changes nothing visible.
  explicit GroupBody(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 4);
    layout_->setSpacing(2);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kSidebarAnimationMs);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] { settle(); });
  }

  QVBoxLayout* itemLayout() const { return layout_; }
  bool isOpen() const { return open_; }

  // Folds or opens the body from its present amount, so a press during a fold reverses it
  // smoothly: closing interrupted at 0.3 opens from 0.3.
  void setOpen(bool open, bool animate) {
    if (open == open_ && animation_->state() != QAbstractAnimation::Running) {
      settle();
      return;
    }
    open_ = open;
    if (!animate) {
      // Stopping partway does not emit finished, so settle() has to be called here directly.
      animation_->stop();
      amount_ = open ? 1.0 : 0.0;
      settle();
      return;
    }
    // A settled closed body is hidden; it must be shown before it can grow.
    show();
    auto* effect = new QGraphicsOpacityEffect(this);
    // The widget owns its effect and deletes the previous one here, so the pointer must not be
    // kept. settle() removes the effect when the fold ends.
    setGraphicsEffect(effect);
    animation_->stop();
    animation_->setStartValue(amount_);
    animation_->setEndValue(open ? 1.0 : 0.0);
    animation_->start();
  }

 private:
  // Limits the height to a share of what the items need. Three items need 3 * 40 + 2 * 2 + 4 =
  // 128, so half open allows 64.
  void apply(double amount) {
    amount_ = amount;
    setMaximumHeight(static_cast<int>(layout_->sizeHint().height() * amount));
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) effect->setOpacity(amount);
  }
  // Brings the body to rest. Open, it drops the height limit so the layout decides again; closed,
  // it is hidden, which also takes its items out of the Tab order and out of revealSelected's
  // reach.
  void settle() {
    setGraphicsEffect(nullptr);
    amount_ = open_ ? 1.0 : 0.0;
    setMaximumHeight(open_ ? QWIDGETSIZE_MAX : 0);
    setVisible(open_);
  }

  QVBoxLayout* layout_ = nullptr;
  QVariantAnimation* animation_ = nullptr;
  bool open_ = true;
  double amount_ = 1.0;
};

namespace {

// A thin line between groups of the narrow list, inset 16 on both sides.
class GroupDivider : public QWidget {
 public:
  GroupDivider(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) { setFixedHeight(9); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The line takes row 4 of the 9, leaving 4 free above and below. A theme without a divider
    // colour of its own falls back to the scheme's outline variant.
    painter.fillRect(QRectF(16, 4, width() - 32, 1), theme_.dividerTheme.color.isValid()
                                                         ? theme_.dividerTheme.color
                                                         : resolvedScheme(theme_).outlineVariant);
  }

 private:
  const ThemeData& theme_;
};

// Fades the list's bottom edge into the sidebar's surface while more of the
// list lies below it, so a cut-off row above the help button reads as "more
// below" rather than as clipped.
class SidebarListFade : public QWidget {
 public:
  SidebarListFade(QScrollArea* area, const ThemeData& theme, QWidget* parent)
      : QWidget(parent), area_(area), theme_(theme) {
    setObjectName(QStringLiteral("sidebarListFade"));
    // The strip covers the lowest rows, so clicks must pass through it to the items beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { follow(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
    // The scroll bar's signals tell of scrolling and content size; moves and resizes of the area
    // itself are seen only through this filter.
    area->installEventFilter(this);
    follow();
  }

  // Lays the strip over the bottom of the area. The area's geometry is in its parent's
  // coordinates, so the strip has to have the same parent.
  void follow() {
    const QRect r = area_->geometry();
    // QRect::bottom() is the last row inside, hence the + 1. An area from 0 with height 600 puts
    // the strip at 599 + 1 - 32 = 568.
    setGeometry(r.left(), r.bottom() + 1 - kFadeHeight, r.width(), kFadeHeight);
    const QScrollBar* bar = area_->verticalScrollBar();
    // At the end of the list, or when everything fits and the range is empty, value equals maximum
    // and the strip hides.
    setVisible(bar->value() < bar->maximum());
    raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) follow();
    // Only watches; returning true would keep the area from handling its own resize.
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor surface = resolvedScheme(theme_).surface;
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, withAlpha(surface, 0));
    gradient.setColorAt(1, surface);
    painter.fillRect(rect(), gradient);
  }

 private:
  static constexpr int kFadeHeight = 32;
  QScrollArea* area_;
  const ThemeData& theme_;
};

}  // namespace

// The parts are given the member theme_, not the parameter, because they keep the reference.
ProjectSidebar::ProjectSidebar(std::shared_ptr<PreferenceStore> preferences, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), theme_(theme), collapse_(std::move(preferences)), groups_(projectNavGroups(false)) {
  setObjectName(QStringLiteral("projectSidebar"));
  setAccessibleName(QStringLiteral("Project navigation"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Not a Tab stop of its own (it would show no mark): its items are, and
  // Tab scrolls each into view.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);
  trailingSlot_ = new QVBoxLayout;
  trailingSlot_->setContentsMargins(0, 8, 0, 0);
  column->addLayout(trailingSlot_);
  new SidebarListFade(scroll_, theme_, this);
  setFixedWidth(kNarrowWidth);
  // The stored folding has to be loaded, and the selected destination's group opened, before
  // rebuild() applies the state to the new headers and bodies.
  collapse_.load();
  collapse_.ensureVisible(groups_, destinationAt(selectedIndex_));
  rebuild();
}

ProjectSidebar::~ProjectSidebar() = default;

bool ProjectSidebar::reduceMotion() const {
  return theme_.extension.reduceMotion || AccessibilityUtils::isReduceMotionEnabled(this);
}

// An unchanged value returns early, since a rebuild replaces the buttons and with them any
// keyboard focus in the list.
void ProjectSidebar::setExtended(bool extended) {
  if (extended == extended_) return;
  extended_ = extended;
  setFixedWidth(extended ? kExtendedWidth : kNarrowWidth);
  rebuild();
}

void ProjectSidebar::setGroups(std::vector<NavGroup> groups) {
  if (groups.empty()) groups = projectNavGroups(false);
  if (groups == groups_) return;
  groups_ = std::move(groups);
  collapse_.ensureVisible(groups_, destinationAt(selectedIndex_));
  rebuild();
}

// The highlight moves first; folding is reapplied only when ensureVisible reports true. Both skip
// animation while the sidebar is hidden or motion is reduced.
void ProjectSidebar::setSelectedIndex(int index) {
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  const bool animate = isVisible() && !reduceMotion();
  refreshSelection(animate);
  if (collapse_.ensureVisible(groups_, destinationAt(index))) applyCollapse(animate);
}

// Replaces what stands under the list; null just empties the slot. The layout item does not own
// its widget, so both are released, the widget by deleteLater so that a signal it is still sending
// can finish.
void ProjectSidebar::setTrailing(QWidget* trailing) {
  while (QLayoutItem* item = trailingSlot_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (trailing) trailingSlot_->addWidget(trailing, 0, Qt::AlignHCenter);
}

void ProjectSidebar::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
  for (QWidget* child : findChildren<QWidget*>()) child->update();
}

// Groups are known by label alone, so two groups with one label would fold together.
void ProjectSidebar::toggleSection(const QString& label) {
  collapse_.toggle(label);
  applyCollapse(!reduceMotion());
}

void ProjectSidebar::rebuild() {
  // These point into the list about to be replaced and must not outlast it.
  headers_.clear();
  bodies_.clear();
  if (list_) list_->deleteLater();
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("projectSidebarList"));
  list_->setAutoFillBackground(false);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setSpacing(0);
  const bool animate = !reduceMotion();
  // The narrow column has no room for a scroll bar beside its 88-wide tiles;
  // the wheel and the keyboard still scroll it.
  scroll_->setVerticalScrollBarPolicy(extended_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (extended_) {
    listLayout_->setContentsMargins(kListInset, 8, kListInset, 8);
    for (const NavGroup& group : groups_) {
      // Each group is its own stretch of the tab chain: header, then its items.
      auto* header = new SectionHeader(group.label, theme_, list_);
      // The label is captured by value: `group` refers into groups_, which setGroups replaces.
      connect(header, &QAbstractButton::clicked, this, [this, label = group.label] { toggleSection(label); });
      auto* body = new GroupBody(list_);
      for (ProjectDestination destination : group.destinations) {
        auto* item = new ExtendedNavItem(destination, theme_, animate, body);
        connect(item, &QAbstractButton::clicked, this,
                [this, destination] { emit destinationSelected(destinationIndex(destination)); });
        body->itemLayout()->addWidget(item);
      }
      listLayout_->addWidget(header);
      listLayout_->addWidget(body);
      // Headers and bodies are added in pairs because applyCollapse matches them by index. In the
      // narrow form both stay empty and it does nothing.
      headers_.push_back(header);
      bodies_.push_back(body);
    }
  } else {
    listLayout_->setContentsMargins(0, 8, 0, 8);
    bool first = true;
    for (const NavGroup& group : groups_) {
      // Dividers go only between groups: three groups get two.
      if (!first) listLayout_->addWidget(new GroupDivider(theme_, list_));
      first = false;
      for (ProjectDestination destination : group.destinations) {
        auto* item = new NarrowNavItem(destination, theme_, animate, list_);
        connect(item, &QAbstractButton::clicked, this,
                [this, destination] { emit destinationSelected(destinationIndex(destination)); });
        listLayout_->addWidget(item, 0, Qt::AlignHCenter);
      }
    }
  }
  // Takes the spare height, so a short list stays at the top.
  listLayout_->addStretch(1);
  // QScrollArea deletes the widget it held, so the old list and its buttons are gone by the time
  // rebuild() returns.
  scroll_->setWidget(list_);
  // setWidget turns the list's background on; the sidebar's surface shows through.
  list_->setAutoFillBackground(false);
  // New items start unselected and new bodies open, so the selection and the folding are put back,
  // without animation.
  refreshSelection(false);
  applyCollapse(false);
}

void ProjectSidebar::refreshSelection(bool animate) {
  if (!list_) return;
  // Finds the items in folded groups too, so their state is right when the group opens.
  for (QAbstractButton* button : list_->findChildren<QAbstractButton*>(QStringLiteral("navItem"))) {
    auto* item = static_cast<NavItemBase*>(button);
    item->setSelected(destinationIndex(item->destination()) == selectedIndex_, animate);
  }
  // Once laid out (and after a group opened), scroll the selected item into view.
  QTimer::singleShot(kSidebarAnimationMs, this, [this] { revealSelected(); });
}

void ProjectSidebar::revealSelected() {
  if (!list_) return;
  for (QAbstractButton* button : list_->findChildren<QAbstractButton*>(QStringLiteral("navItem"))) {
    // Items in a folded group are passed over, as they have no place to scroll to. The margin of
    // 16 keeps the item off the edge.
    if (button->isChecked() && button->isVisibleTo(list_)) scroll_->ensureWidgetVisible(button, 0, 16);
  }
}

void ProjectSidebar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Waits for the event loop, so that the list is laid out before positions are measured.
  QTimer::singleShot(0, this, [this] { revealSelected(); });
}

void ProjectSidebar::applyCollapse(bool animate) {
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    const bool collapsed = collapse_.isCollapsed(headers_[i]->label());
    headers_[i]->setCollapsed(collapsed);
    bodies_[i]->setOpen(!collapsed, animate);
  }
}

// The viewport and the list do not fill their own background, so this surface shows behind the
// items.
void ProjectSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), resolvedScheme(theme_).surface);
}

}  // namespace tellwick::projects
