/*
 * Builds the drawer's whole content once in the constructor, as one scrolled column of rows, and
 * afterwards only reports clicks. Destination rows share one position counter that runs across the
 * groups, and that number travels with destinationChosen; the rows after the divider raise signals
 * without arguments. Rows and divider paint themselves from the theme copy the drawer holds. The
 * highlight is set while building and no click moves it, so a new selection needs a new drawer.
 */
#include "features/shell/presentation/project_navigation_drawer.h"
#include "core/theme/color_style.h"

#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tellwick::projects {

namespace {

// Space left free on both sides of a row's pill. With the 16 before the icon it puts the icon at
// 28, in line with the headings' left margin and the divider's inset.
constexpr int kEntryInset = 12;

// A one-pixel line in a strip 17 high: 8 free above, the line at y 8, and 8 free below. It stops
// 28 short of both edges, hence the 56 taken from the width.
class DrawerDivider : public QWidget {
 public:
  DrawerDivider(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) { setFixedHeight(17); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(28, 8, width() - 56, 1), resolvedScheme(theme_).outlineVariant);
  }

 private:
  // A reference to the theme passed in, here the drawer's own member, so the divider must not be
  // used beyond its drawer.
  const ThemeData& theme_;
};

}  // namespace

// A drawer row: icon, label and an optional second line, in a full pill.
class ProjectNavigationDrawer::Entry : public QAbstractButton {
 public:
  Entry(NavIcon icon, const QString& label, const QString& subtitle, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), subtitle_(subtitle), theme_(theme) {
    setText(label);
    setAccessibleName(label);
    if (!subtitle.isEmpty()) setAccessibleDescription(subtitle);
    // Needed for the highlight: Qt ignores setChecked on a button that is not checkable.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("drawerEntry"));
    // One line of text gets 56. Two lines get 64: 10 above, 22 for the label, 20 for the subtitle
    // and 12 below, matching the offsets in paintEvent.
    setFixedHeight(subtitle.isEmpty() ? 56 : 64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override { return {280, height()}; }

 protected:
  // A click on a checkable button would toggle it. Doing nothing here keeps the highlight where
  // setChecked put it, while clicked is still emitted.
  void nextCheckState() override {}
  // Paints from back to front: selection fill, hover or press tint, outline, icon, text. A later
  // step covers an earlier one, so the tint has to come before the icon and the label.
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(kEntryInset, 0, -kEntryInset, 0);
    // Half the height turns the ends into half circles, 28 for a row 56 high.
    const double radius = pill.height() / 2;
    const bool selected = isChecked();
    const QColor fg = selected ? s.onSecondaryContainer : s.onSurfaceVariant;
    painter.setPen(Qt::NoPen);
    if (selected) {
      painter.setBrush(s.secondaryContainer);
      painter.drawRoundedRect(pill, radius, radius);
    }
    // E-ink screens get no tint for hover or press. A press wins over hover with the stronger
    // 0.12.
    if ((underMouse() || isDown()) && !theme_.extension.isEink) {
      painter.setBrush(faded(fg, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(pill, radius, radius);
    }
    // The outline marks keyboard focus, and on e-ink also the selected row. If both apply, the
    // focus colour is used.
    if (showsFocusRing(this) || (theme_.extension.isEink && selected)) {
      painter.setPen(QPen(showsFocusRing(this) ? s.primary : s.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      // A pen 2 wide is centred on its path, so the path moves in by 1 to keep the stroke inside
      // the pill.
      painter.drawRoundedRect(pill.adjusted(1, 1, -1, -1), radius, radius);
    }
    paintNavIcon(painter, QRectF(pill.left() + 16, pill.center().y() - 12, 24, 24), icon_, fg);
    const double textLeft = pill.left() + 16 + 24 + 12;
    // In a row 280 wide the pill ends at 268 and the text starts at 64, which leaves 268 - 16 - 64
    // = 188. The lower bound of 0 keeps a very narrow row from getting a negative width.
    const double textWidth = std::max(0.0, pill.right() - 16 - textLeft);
    const QFont labelFont = homeFont(theme_.textTheme.labelLarge);
    painter.setFont(labelFont);
    painter.setPen(selected ? s.onSecondaryContainer : s.onSurface);
    if (subtitle_.isEmpty()) {
      painter.drawText(QRectF(textLeft, pill.top(), textWidth, pill.height()),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, static_cast<int>(textWidth)));
      return;
    }
    painter.drawText(QRectF(textLeft, pill.top() + 10, textWidth, 22), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, static_cast<int>(textWidth)));
    const QFont subFont = homeFont(theme_.textTheme.bodySmall);
    painter.setFont(subFont);
    painter.setPen(s.onSurfaceVariant);
    painter.drawText(QRectF(textLeft, pill.top() + 32, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(subFont).elidedText(subtitle_, Qt::ElideRight, static_cast<int>(textWidth)));
  }

 private:
  NavIcon icon_;
  QString subtitle_;
  const ThemeData& theme_;
};

// The rows are given theme_, the member, and not the parameter, because they keep a reference to
// it.
ProjectNavigationDrawer::ProjectNavigationDrawer(DrawerOptions options, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), theme_(theme) {
  setObjectName(QStringLiteral("projectNavigationDrawer"));
  setAccessibleName(QStringLiteral("Project navigation"));
  const ColorScheme s = resolvedScheme(theme_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list take the viewport's width, so the rows stretch with the drawer and only the
  // height scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);

  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 12, 0, 12);
  column->setSpacing(0);

  auto* heading = new QLabel(QStringLiteral("Project"), list);
  styleLabel(heading, theme_.textTheme.titleSmall, s.onSurfaceVariant);
  heading->setContentsMargins(28, 16, 16, 10);
  markAsAccessibleHeading(heading);
  column->addWidget(heading);

  // Counts destinations over all groups. With groups of 2 and 3 destinations, the first row of the
  // second group has position 2.
  int position = 0;
  for (const NavGroup& group : options_.groups) {
    auto* header = new QLabel(group.label, list);
    styleLabel(header, theme_.textTheme.labelSmall, s.onSurfaceVariant, 600);
    header->setContentsMargins(28, 12, 16, 6);
    header->setAccessibleName(group.label);
    markAsAccessibleHeading(header);
    column->addWidget(header);
    for (ProjectDestination destination : group.destinations) {
      auto* entry = new Entry(destinationIcon(destination), destinationLabel(destination), {}, theme_, list);
      entry->setChecked(position == options_.selectedPosition);
      // The position is captured by value, so each row keeps its own number while the counter runs
      // on.
      connect(entry, &QAbstractButton::clicked, this, [this, position] { emit destinationChosen(position); });
      destinations_.append(entry);
      column->addWidget(entry);
      ++position;
    }
  }
  column->addWidget(new DrawerDivider(theme_, list));

  // Appends one row to the column and to others_, so the order of the calls is the order on
  // screen. The signal is passed as a member pointer and fires directly on the click.
  auto add = [&](NavIcon icon, const char* label, auto signal, const QString& subtitle = {}) {
    auto* entry = new Entry(icon, QString::fromUtf8(label), subtitle, theme_, list);
    connect(entry, &QAbstractButton::clicked, this, signal);
    others_.append(entry);
    column->addWidget(entry);
  };
  if (options_.notificationsAvailable) {
    add(NavIcon{"notifications_none"}, "Notifications", &ProjectNavigationDrawer::notificationsChosen);
  }
  if (options_.shareAvailable) add(NavIcon{"share"}, "Share Project", &ProjectNavigationDrawer::shareChosen);
  if (options_.tabletopModule) {
    // The subtitle is never empty here because a missing label gets a fallback text, so this row
    // is always the taller kind.
    add(NavIcon{"casino", true}, "Game System", &ProjectNavigationDrawer::gameSystemChosen,
        options_.gameSystemLabel.isEmpty() ? QStringLiteral("Quests of Brightmoor") : options_.gameSystemLabel);
  }
  add(NavIcon{"arrow_back"}, "Back to Projects", &ProjectNavigationDrawer::backChosen);
  add(NavIcon{"settings", true}, "Settings", &ProjectNavigationDrawer::settingsChosen);
  add(NavIcon{"help_outline"}, "Help", &ProjectNavigationDrawer::helpChosen);
  // Takes up the spare height, so the rows stay together at the top of a tall drawer.
  column->addStretch(1);
  // The list was made without a parent; the scroll area takes ownership of it here.
  scroll->setWidget(list);
  // setWidget turns the list's background on; the panel shows through.
  list->setAutoFillBackground(false);

  // Without destinations the upper bound would be -1, below the lower one, which std::clamp does
  // not allow. With 5 destinations a selected position of 9 marks row 4, although no row is
  // highlighted then. Only the property is set; focus is not moved here.
  if (position > 0) {
    const int selected = std::clamp(options_.selectedPosition, 0, position - 1);
    destinations_[selected]->setProperty("initialFocus", true);
  }
}

// Compares the full label, since shortening happens only while painting. Destinations are searched
// first and win over another row of the same text; a row left out by the options gives null.
QAbstractButton* ProjectNavigationDrawer::entry(const QString& label) const {
  for (QAbstractButton* button : destinations_ + others_) {
    if (button->text() == label) return button;
  }
  return nullptr;
}

void ProjectNavigationDrawer::keyPressEvent(QKeyEvent* event) {
  // Arrow keys walk the entries like a list.
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
    focusNextPrevChild(event->key() == Qt::Key_Down);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tellwick::projects
