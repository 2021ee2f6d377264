/*
 * Shows a series as a front card with two sheets peeking out behind it, which can be dragged and
 * can take projects dropped on it. Data, callbacks and theme arrive through the constructor and
 * the setters; refresh() turns them into texts and colours for the child widgets and into accent_,
 * which the painting code then uses. Anything that changes what is shown must therefore end in
 * refresh(). Taps, drops and menu choices change nothing in the series here but are passed to
 * callbacks_, where an unset callback does nothing.
 */
#include "features/projects/presentation/series_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/widgets/elided_label.h"
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/project_card.h"

namespace tellwick::projects {

namespace {

// The front card leaves room at its bottom and end for the sheets behind it.
constexpr int kStackDepth = 6;
// Also part of the top padding set in the constructor, so a taller strip pushes the header down
// instead of covering it.
constexpr int kSeriesStripHeight = 4;




// Falls back to the secondary colour when the theme defines no tertiary one.
QColor seriesAccent(const ColorScheme& s) { return s.tertiary.isValid() ? s.tertiary : s.secondary; }

}  // namespace

// Only exactly 1 is singular: 0 gives "0 books", 1 gives "1 book".
QString bookCountText(int count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" book") : QStringLiteral(" books"));
}

// The child widgets start without name, count or colours. refresh() fills these in and uses the
// child pointers unchecked, so it has to stay last. The arguments are moved into the members, so
// the body reads series_ and callbacks_.
SeriesCard::SeriesCard(series::SeriesEntity series, int bookCount, bool isDraggable, ProjectSeriesMap projectSeriesMap,
                       SeriesCardCallbacks callbacks, const ThemeData& theme, QWidget* parent)
    : HomeCardBase(theme, parent),
      series_(std::move(series)),
      bookCount_(bookCount),
      projectSeriesMap_(std::move(projectSeriesMap)),
      callbacks_(std::move(callbacks)) {
  markAccessibleButton(this);
  setLongPressOpensContext(true);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  icon_ = new IconView(QStringLiteral("collections_bookmark"), 20, QColor(), this);
  header->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  name_ = new ElidedLabel(QString(), 1, this);
  texts->addWidget(name_);
  count_ = new QLabel(this);
  count_->setTextFormat(Qt::PlainText);
  texts->addWidget(count_, 0, Qt::AlignLeft);
  header->addLayout(texts, 1);
  menuButton_ = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Series actions"), this);
  menuButton_->setIconSize(20);
  connect(menuButton_, &QAbstractButton::clicked, this, &SeriesCard::openMenu);
  header->addWidget(menuButton_, 0, Qt::AlignTop);
  column->addLayout(header);

  const CardDescription description = addCardDescription(column, this);
  description_ = description.text;
  rule_ = description.rule;

  auto* footer = new QHBoxLayout;
  footer->setSpacing(6);
  footerIcon_ = new IconView(QStringLiteral("collections_bookmark"), 14, QColor(), this);
  footer->addWidget(footerIcon_);
  footerText_ = new QLabel(QStringLiteral("Series"), this);
  footerText_->setTextFormat(Qt::PlainText);
  footer->addWidget(footerText_);
  footer->addStretch(1);
  chevron_ = new IconView(QStringLiteral("chevron_right"), 18, QColor(), this, false);
  footer->addWidget(chevron_);
  footer->addSpacing(8);
  column->addLayout(footer);

  // Keeps the contents on the front card: the top is 4 for the strip plus 8, the right 6 for the
  // sheets plus 4, and the bottom 6 plus 10.
  setPadding(QMargins(14, kSeriesStripHeight + 8, kStackDepth + 4, kStackDepth + 10));
  setDragCallbacks(callbacks_.onDragStarted, callbacks_.onDragEnded);
  // The prefix marks the key as a series. acceptsDrag() tells series from projects by it, so the
  // two must use the same constant.
  setDragSource(isDraggable, QLatin1String(kSeriesDragPrefix) + qs(series_.id));
  refresh();
}

void SeriesCard::setSeries(series::SeriesEntity series, int bookCount, bool isDraggable,
                           ProjectSeriesMap projectSeriesMap) {
  series_ = std::move(series);
  bookCount_ = bookCount;
  projectSeriesMap_ = std::move(projectSeriesMap);
  // The drag key contains the id, which may differ in the new series, so the drag source is set
  // again along with the data.
  setDragSource(isDraggable, QLatin1String(kSeriesDragPrefix) + qs(series_.id));
  refresh();
}

// The two drag callbacks were handed to the base class, so they must be passed on again. The
// others are read from callbacks_ at the moment of use, and nothing visible depends on them, so no
// refresh is needed.
void SeriesCard::setCallbacks(SeriesCardCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
  setDragCallbacks(callbacks_.onDragStarted, callbacks_.onDragEnded);
}

void SeriesCard::setTheme(const ThemeData& theme) {
  // The base class goes first because refresh() reads the theme back through theme().
  HomeCardBase::setTheme(theme);
  menuButton_->setTheme(theme);
  refresh();
}

// Can be called repeatedly, as it only sets values on widgets that already exist. accent_ is
// worked out near the start because the lines below, paintCard() and dragFeedback() use it.
void SeriesCard::refresh() {
  const ThemeData& t = theme();
  const ColorScheme s = resolvedScheme(t);
  accent_ = seriesAccent(s);
  const QString name = qs(series_.name);
  setAccessibleName(QStringLiteral("Series ") + name);
  setAccessibleValue(this, bookCountText(bookCount_));
  menuButton_->setAccessibleDescription(QStringLiteral("Open actions for ") + name);

  name_->setFullText(name);
  name_->setFont(homeFont(t.textTheme.titleMedium, 700));
  name_->setTextColor(s.onSurface);
  count_->setText(bookCountText(bookCount_));
  count_->setFont(homeFont(t.textTheme.labelSmall, 600));
  // The pill is the accent at 14% behind text in the full accent, so it follows the theme without
  // a colour of its own.
  count_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px; "
                                       "padding: 1px 8px; }")
                            .arg(cssColor(withOpacity(accent_, 0.14)), cssColor(accent_)));
  icon_->setColor(accent_);
  icon_->setTile(withOpacity(accent_, 0.12), 8, 36);
  description_->setFullText(qs(series_.description));
  description_->setFont(homeFont(t.textTheme.bodySmall, 0, true));
  description_->setTextColor(s.onSurfaceVariant);
  rule_->setColor(ruleColor(t));
  footerIcon_->setColor(accent_);
  footerText_->setFont(homeFont(t.textTheme.labelMedium, 600));
  setForeground(footerText_, accent_);
  chevron_->setColor(s.onSurfaceVariant);
  // The strip and the sheets are painted by the card from accent_ and not by a child widget, so
  // they need a repaint of their own.
  update();
}

// Takes a project that is in no series or in another one, and refuses an empty key, a series and a
// project already here. If the map puts p1 in series A, A's card refuses p1 and B's card accepts
// it; p2, missing from the map, is accepted by both.
bool SeriesCard::acceptsDrag(const QString& key) const {
  if (key.isEmpty() || key.startsWith(QLatin1String(kSeriesDragPrefix))) return false;
  const auto it = projectSeriesMap_.find(key.toStdString());
  return it == projectSeriesMap_.end() || it->second.seriesId != series_.id;
}

// Relies on acceptsDrag() having approved the key and does not test it again. onAcceptDrop runs
// before onProjectDropped, and either may be unset.
void SeriesCard::takeDrop(const QString& key) {
  if (callbacks_.onAcceptDrop) callbacks_.onAcceptDrop();
  if (callbacks_.onProjectDropped) callbacks_.onProjectDropped(key);
}

void SeriesCard::setDropHovered(bool hovered) {
  // Avoids a repaint when the hover state is reported again unchanged.
  if (hovered == dropHovered_) return;
  dropHovered_ = hovered;
  update();
}

// The front card shares the body's top left corner and gives up 6 on the right and at the bottom:
// a body of 200 by 120 has a face of 194 by 114.
QRectF SeriesCard::faceRect(const QRectF& body) const {
  return body.adjusted(0, 0, -kStackDepth, -kStackDepth);
}

void SeriesCard::paintCard(QPainter& painter, const QRectF& body) {
  const ThemeData& t = theme();
  const ColorScheme s = resolvedScheme(t);
  const QColor card = t.cardTheme.color.isValid() ? t.cardTheme.color : s.surfaceContainerLow;
  painter.setRenderHint(QPainter::Antialiasing);
  // The sheets behind peek out at the bottom and the end.
  const QRectF back = body.adjusted(kStackDepth, kStackDepth, 0, 0);
  // Shifted by half the depth, so the three shapes are the same size and step diagonally: in a
  // body of 200 by 120 the face starts at 0, this sheet at 3 and the back one at 6, each 194 by
  // 114.
  const QRectF middle = body.adjusted(kStackDepth / 2.0, kStackDepth / 2.0, -kStackDepth / 2.0, -kStackDepth / 2.0);
  // Painted from back to front, since each shape has to cover part of the one before it; the face
  // comes last.
  for (const QRectF& sheet : {back, middle}) {
    painter.setPen(QPen(withOpacity(accent_, 0.30), 1));
    painter.setBrush(withOpacity(card, 0.75));
    painter.drawRoundedRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  }
  const QRectF front = faceRect(body);
  QPainterPath shape;
  shape.addRoundedRect(front, kRadius, kRadius);
  painter.fillPath(shape, card);
  // The clip gives the strip the card's rounded top corners. It is lifted again before the
  // outline, which would otherwise be cut along its outer edge.
  painter.save();
  painter.setClipPath(shape);
  painter.fillRect(QRectF(front.left(), front.top(), front.width(), kSeriesStripHeight), accent_);
  painter.restore();
  paintThemeOutline(painter, front);
}

// The drop ring goes on after the base class has painted, or the card would cover it. It surrounds
// the whole body, sheets included, and not just the face.
void SeriesCard::paintEvent(QPaintEvent* event) {
  HomeCardBase::paintEvent(event);
  if (!dropHovered_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(resolvedScheme(theme()).primary, 2));
  painter.setBrush(Qt::NoBrush);
  // Inset by 1, half the pen's width of 2, so the full stroke stays inside the body.
  painter.drawRoundedRect(bodyRect().adjusted(1, 1, -1, -1), kRadius, kRadius);
}

QPixmap SeriesCard::dragFeedback() const {
  return paintFeedbackCard(8, [this](QPainter& painter, const QRectF& card) {
    // The icon is 28 wide, so starting 14 left of the centre centres it. It ends 46 below the
    // card's top, and the title's area starts at 54, leaving 8 between them.
    paintHomeIcon(painter, QRectF(card.center().x() - 14, card.top() + 18, 28, 28),
                  QStringLiteral("collections_bookmark"), accent_);
    paintFeedbackTitle(painter, qs(series_.name), card.adjusted(12, 54, -12, -10).toRect(), false);
  });
}

void SeriesCard::tapped() {
  if (callbacks_.onOpen) callbacks_.onOpen();
}

// Lists the texts of openMenu() in its order, without the divider. The menu is written out
// separately, so a change to one has to be made in the other.
QStringList SeriesCard::menuTexts() {
  return {QStringLiteral("Manage"), QStringLiteral("Edit..."), QStringLiteral("Delete")};
}

// The counterpart for contextRequested(), where editing comes before managing; keep these two in
// step as well.
QStringList SeriesCard::contextMenuTexts() {
  return {QStringLiteral("Edit..."), QStringLiteral("Manage"), QStringLiteral("Delete")};
}

// Both menus end here. The strings compared are the entries' values, not their visible texts, so a
// label can change freely but a value must change here too. "manage" does the same as a tap on the
// card, and an unknown value does nothing.
void SeriesCard::runMenuAction(const QString& value) {
  auto run = [](const std::function<void()>& fn) {
    if (fn) fn();
  };
  if (value == QLatin1String("manage")) run(callbacks_.onOpen);
  else if (value == QLatin1String("edit")) run(callbacks_.onEdit);
  else if (value == QLatin1String("delete")) run(callbacks_.onDelete);
}

void SeriesCard::openMenu() {
  std::vector<PopupMenuEntry> entries = {
      PopupMenuEntry::item(QStringLiteral("manage"), QStringLiteral("Manage"), QStringLiteral("settings")),
      PopupMenuEntry::item(QStringLiteral("edit"), QStringLiteral("Edit..."), QStringLiteral("edit")),
      PopupMenuEntry::divider(),
      PopupMenuEntry::item(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("delete"), true, true),
  };
  // The choice may arrive after the card has been deleted, for instance when its list was rebuilt
  // meanwhile. The QPointer is null by then and the choice is dropped.
  QPointer<SeriesCard> self(this);
  showPopupMenu(menuButton_, std::move(entries), theme(), false, [self](const QString& value) {
    if (self) self->runMenuAction(value);
  });
}

void SeriesCard::contextRequested(const QPoint& globalPos) {
  std::vector<PopupMenuEntry> entries = {
      PopupMenuEntry::item(QStringLiteral("edit"), QStringLiteral("Edit..."), QStringLiteral("edit")),
      PopupMenuEntry::item(QStringLiteral("manage"), QStringLiteral("Manage"), QStringLiteral("settings")),
      PopupMenuEntry::divider(),
      PopupMenuEntry::item(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("delete"), true, true),
  };
  // Guarded as in openMenu(), since this menu can outlast the card too.
  QPointer<SeriesCard> self(this);
  showContextMenu(this, globalPos, std::move(entries), theme(), [self](const QString& value) {
    if (self) self->runMenuAction(value);
  });
}

}  // namespace tellwick::projects
