/*
 * Builds a project's tile once and afterwards only refills it. The constructor lays out empty
 * child widgets, and refresh() writes the texts, shows or hides the optional parts and ends in
 * applyColors(). Both work from project_, seriesInfo_ and the base card's theme, and accent_, set
 * early in refresh(), also feeds the painting, shadow and focus colours. User input takes the
 * other direction: clicks, keys and menu entries end in callbacks_, and nothing here changes the
 * project itself. The free functions at the top turn raw values into display text and colours.
 */
#include "features/projects/presentation/project_card.h"

#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "features/documents/domain/project_type.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/project_type_icon.h"

namespace tellwick::projects {

namespace {

constexpr int kProjectStripHeight = 6;
// The time steps are in microseconds and 64 bits wide: a day comes to 86,400,000,000, far beyond a
// 32-bit integer.
constexpr std::int64_t kMicrosPerMinute = 60'000'000;
constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr std::int64_t kCardMicrosPerDay = 24 * kMicrosPerHour;



// QLabel guesses the format by default and would render text that looks like markup; plain format
// shows it literally.
QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}


}  // namespace

// Counts below 1000 stay exact; above that one decimal is kept even when it is zero, so 1000 gives
// "1.0k" and 15,260 gives "15.3k".
QString formatWordCount(std::int64_t words) {
  if (words < 1000) return QString::number(words);
  return QString::number(static_cast<double>(words) / 1000.0, 'f', 1) + QStringLiteral("k");
}

// Works on elapsed time, not calendar days: 23 hours ago is "23h ago" even if midnight lies
// between, and anything from 24 to just under 48 hours is "Yesterday". Divisions drop the
// remainder, so 90 minutes gives "1h ago". A time later than `now` gives a negative span, which
// fails each test and ends at "Just now".
QString formatLastModified(const DateTime& time, const DateTime& now) {
  const std::int64_t elapsed = (now - time).count();
  const std::int64_t days = elapsed / kCardMicrosPerDay;
  if (days < 1) {
    const std::int64_t hours = elapsed / kMicrosPerHour;
    if (hours >= 1) return QStringLiteral("%1h ago").arg(hours);
    const std::int64_t minutes = elapsed / kMicrosPerMinute;
    if (minutes >= 1) return QStringLiteral("%1m ago").arg(minutes);
    return QStringLiteral("Just now");
  }
  if (days == 1) return QStringLiteral("Yesterday");
  if (days < 7) return QStringLiteral("%1 days ago").arg(days);
  // Whole weeks only: 20 days / 7 gives 2. From 30 days on the date is shown instead, converted to
  // local time first so that its day matches the user's calendar.
  if (days < 30) return QStringLiteral("%1 weeks ago").arg(days / 7);
  const DateTime local = time.toLocal();
  return QStringLiteral("%1/%2/%3").arg(local.day()).arg(local.month()).arg(local.year());
}

// The pattern is checked before parsing, so toUInt() gets six hex digits and its error flag can be
// ignored. For "#3366CC", mid(1) drops the "#" and base 16 gives red 51, green 102 and blue 204.
QColor accentColorOf(const std::optional<std::string>& colorLabel, const QColor& fallback) {
  if (!colorLabel) return fallback;
  // Static, so the pattern is built on the first labelled card and shared by later calls.
  static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  const QString label = qs(*colorLabel);
  if (!form.match(label).hasMatch()) return fallback;
  return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | label.mid(1).toUInt(nullptr, 16)));
}

// ---- ProgressLine / RuleLine ----

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent) {
  setFixedHeight(3);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Clamping keeps the bar inside its track: a project at 1.3 times its target fills the line and no
// more.
void ProgressLine::setValue(double value) {
  value_ = std::clamp(value, 0.0, 1.0);
  update();
}

void ProgressLine::setColors(const QColor& track, const QColor& bar) {
  track_ = track;
  bar_ = bar;
  update();
}

void ProgressLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Half the height, 1.5 pixels for the fixed height of 3, makes the ends fully round. The bar is
  // drawn over the track, so the track shows only in the unfilled part.
  const double r = height() / 2.0;
  painter.setBrush(track_);
  painter.drawRoundedRect(QRectF(rect()), r, r);
  if (value_ > 0) {
    painter.setBrush(bar_);
    painter.drawRoundedRect(QRectF(0, 0, width() * value_, height()), r, r);
  }
}

RuleLine::RuleLine(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RuleLine::setColor(const QColor& color) {
  color_ = color;
  update();
}

void RuleLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

// Appends, in order, 6 pixels of space, the text, 6 pixels, the rule and 8 pixels. The widgets are
// created with `card` as parent, so it owns them; the returned pointers are only for filling and
// colouring them later.
CardDescription addCardDescription(QVBoxLayout* column, QWidget* card) {
  CardDescription added;
  column->addSpacing(6);
  added.text = new ElidedLabel(QString(), 2, card);
  added.text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  added.text->setMinimumHeight(0);
  // With both directions ignored, the text's own size hint has no say in the card's size. The
  // stretch of 1 then hands it the height left over by the other rows, and a long description
  // cannot push those rows out.
  added.text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  column->addWidget(added.text, 1);
  column->addSpacing(6);
  added.rule = new RuleLine(card);
  column->addWidget(added.rule);
  column->addSpacing(8);
  return added;
}

// ---- ProjectCard ----

ProjectCard::ProjectCard(ProjectEntity project, std::optional<ProjectSeriesInfo> seriesInfo,
                         ProjectCardCallbacks callbacks, const ThemeData& theme, QWidget* parent,
                         std::function<DateTime()> now)
    : HomeCardBase(theme, parent),
      project_(std::move(project)),
      seriesInfo_(std::move(seriesInfo)),
      callbacks_(std::move(callbacks)),
      now_(std::move(now)) {
  // Children start with empty texts and invalid colours; refresh() at the end supplies them, so
  // each member widget it touches has to be created before that call.
  markAccessibleButton(this);
  setAccessibleDescription(
      QStringLiteral("Press Enter or Space to open. Use project actions for archive or delete."));

  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  typeIcon_ = new IconView(QString(), 20, QColor(), this);
  header->addWidget(typeIcon_, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new ElidedLabel(QString(), 1, this);
  texts->addWidget(title_);
  auto* typeRow = new QHBoxLayout;
  typeRow->setSpacing(6);
  type_ = plainLabel(this);
  typeRow->addWidget(type_);
  archived_ = new QLabel(QStringLiteral("Archived"), this);
  archived_->setTextFormat(Qt::PlainText);
  typeRow->addWidget(archived_);
  typeRow->addStretch(1);
  texts->addLayout(typeRow);
  // Icon and label share one container widget, so refresh() can hide the whole series line with a
  // single call.
  seriesRow_ = new QWidget(this);
  auto* seriesLayout = new QHBoxLayout(seriesRow_);
  seriesLayout->setContentsMargins(0, 0, 0, 0);
  seriesLayout->setSpacing(4);
  seriesIcon_ = new IconView(QStringLiteral("bookmark"), 14, QColor(), seriesRow_, false);
  seriesLayout->addWidget(seriesIcon_);
  series_ = new ElidedLabel(QString(), 1, seriesRow_);
  seriesLayout->addWidget(series_, 1);
  texts->addWidget(seriesRow_);
  header->addLayout(texts, 1);

  menuButton_ = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Project actions"), this);
  menuButton_->setIconSize(20);
  header->addWidget(menuButton_, 0, Qt::AlignTop);
  connect(menuButton_, &QAbstractButton::clicked, this, &ProjectCard::openMenu);
  column->addLayout(header);

  // The description is the stretching item of the column, so the word count, bar and time rows
  // stay at the bottom whatever the text's length.
  const CardDescription description = addCardDescription(column, this);
  description_ = description.text;
  rule_ = description.rule;

  auto* wordsRow = new QHBoxLayout;
  wordsRow->setSpacing(4);
  wordsIcon_ = new IconView(QStringLiteral("notes"), 14, QColor(), this);
  wordsRow->addWidget(wordsIcon_);
  words_ = plainLabel(this);
  wordsRow->addWidget(words_);
  wordsRow->addStretch(1);
  percent_ = plainLabel(this);
  wordsRow->addWidget(percent_);
  column->addLayout(wordsRow);

  bar_ = new ProgressLine(this);
  column->addSpacing(6);
  column->addWidget(bar_);
  column->addSpacing(6);

  auto* clockRow = new QHBoxLayout;
  clockRow->setSpacing(4);
  clockIcon_ = new IconView(QStringLiteral("schedule"), 14, QColor(), this);
  clockRow->addWidget(clockIcon_);
  lastModified_ = new ElidedLabel(QString(), 1, this);
  clockRow->addWidget(lastModified_, 1);
  column->addLayout(clockRow);

  // paintCard() draws the coloured strip across the top 6 pixels, so the top padding is 6 + 8 = 14
  // to keep the content clear of it.
  setPadding(QMargins(14, kProjectStripHeight + 8, 14, 10));
  setDragCallbacks(callbacks_.onDragStarted, callbacks_.onDragEnded);
  refresh();
}

// An unchanged project still gets its time line rewritten, because "5m ago" goes stale while the
// data stays equal. The rest is skipped, which spares repeated updates the cost of a full
// refresh(). `project` and `seriesInfo` are moved from only after the comparison.
void ProjectCard::setProject(ProjectEntity project, std::optional<ProjectSeriesInfo> seriesInfo) {
  if (project == project_ && seriesInfo == seriesInfo_) {
    lastModified_->setFullText(QStringLiteral("Last modified ") +
                               formatLastModified(project_.lastOpenedAt.value_or(project_.updatedAt), now_()));
    return;
  }
  project_ = std::move(project);
  seriesInfo_ = std::move(seriesInfo);
  refresh();
}

// The base card receives the drag callbacks separately, so they must be passed on again here. The
// menu needs no update: menuItems() reads callbacks_ each time it is asked.
void ProjectCard::setCallbacks(ProjectCardCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
  setDragCallbacks(callbacks_.onDragStarted, callbacks_.onDragEnded);
}

// The base goes first because refresh() reads the theme back through theme(). A full refresh is
// needed, not just applyColors(), since accent_ may fall back to the scheme's primary colour.
void ProjectCard::setTheme(const ThemeData& theme) {
  HomeCardBase::setTheme(theme);
  menuButton_->setTheme(theme);
  refresh();
}

// Asks whether the bar itself was hidden. isVisible() would also be false while the card or its
// window is not on screen.
bool ProjectCard::hasProgressBar() const { return !bar_->isHidden(); }

// Brings each child in line with the current project, series and theme. It may run any number of
// times, so each optional part is set both ways, shown or hidden, and nothing from the previous
// project remains visible.
void ProjectCard::refresh() {
  const ColorScheme s = resolvedScheme(theme());
  // Set before applyColors(), which tints the icon, type, percentage and bar with it.
  accent_ = accentColorOf(project_.colorLabel, s.primary);
  const QString typeLabel = qs(projectTypeLabel(project_.projectType));
  const bool archived = project_.status == ProjectStatus::archived;
  const QString title = qs(project_.title);

  setAccessibleName(QStringLiteral("Project ") + title);
  setAccessibleValue(this, typeLabel + QStringLiteral(", ") +
                               (archived ? QStringLiteral("archived") : QStringLiteral("active")));
  // One card's menu told from the next by its project.
  menuButton_->setAccessibleName(QStringLiteral("Project actions for ") + title);
  menuButton_->setAccessibleDescription(QStringLiteral("Open actions for ") + title);

  const ProjectTypeIcon icon = projectTypeIcon(typeLabel);
  typeIcon_->setIconName(icon.name);
  title_->setFullText(title);
  type_->setText(typeLabel);
  setShown(archived_, archived);
  setShown(seriesRow_, seriesInfo_.has_value());
  if (seriesInfo_) {
    // bookOrder counts from zero, so the first book, 0, reads "Book 1".
    series_->setFullText(QStringLiteral("Book %1 \u00B7 %2").arg(seriesInfo_->bookOrder + 1).arg(qs(seriesInfo_->seriesName)));
  }
  // A missing description and an empty one are treated alike. The label is cleared rather than
  // hidden, so it keeps its stretch and the lower rows do not move up.
  const bool hasDescription = project_.description && !project_.description->empty();
  description_->setFullText(hasDescription ? qs(*project_.description) : QString());

  words_->setText(formatWordCount(project_.currentWordCount) + QStringLiteral(" words"));
  // No target, or one of zero or less, hides both the percentage and the bar; their old values may
  // stay, as they are not seen.
  const bool hasTarget = project_.targetWordCount && *project_.targetWordCount > 0;
  setShown(percent_, hasTarget);
  setShown(bar_, hasTarget);
  if (hasTarget) {
    // Rounded to the nearest whole number: a progress of 0.426 reads "43%".
    percent_->setText(QString::number(std::lround(project_.progress() * 100)) + QStringLiteral("%"));
    bar_->setValue(project_.progress());
  }
  // The time of the last opening has priority; the update time stands in when the project has no
  // opening recorded. setProject() builds the same text, so the two must be changed together.
  lastModified_->setFullText(QStringLiteral("Last modified ") +
                             formatLastModified(project_.lastOpenedAt.value_or(project_.updatedAt), now_()));

  if (archived) {
    // An effect from an earlier refresh is reused. The cast gives null when there is none or it is
    // of another kind, and then a new one is installed; the widget takes ownership of it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setOpacity(0.6);
  } else if (graphicsEffect()) {
    // Passing null also deletes the installed effect, so a restored card paints at full strength
    // again.
    setGraphicsEffect(nullptr);
  }
  applyColors();
  update();
}

// Relies on accent_ being current, so refresh() calls it last. Sets fonts and colours only; texts
// and visibility are settled before.
void ProjectCard::applyColors() {
  const ThemeData& t = theme();
  const ColorScheme s = resolvedScheme(t);
  typeIcon_->setColor(accent_);
  typeIcon_->setTile(withOpacity(accent_, 0.10), 8, 36);
  title_->setFont(homeFont(t.textTheme.titleMedium, 700));
  title_->setTextColor(s.onSurface);
  type_->setFont(homeFont(t.textTheme.labelMedium, 600));
  setForeground(type_, accent_);
  archived_->setFont(homeFont(t.textTheme.labelSmall, 600));
  // The badge's style sheet only where it shows: a style sheet on a widget
  // is the costliest part of a new card, and most cards are not archived.
  if (project_.status == ProjectStatus::archived) {
    // A card archived later gets its sheet here too, since setProject() comes through refresh().
    // After a restore the sheet stays on the badge, which is hidden by then.
    archived_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 4px; "
                                            "padding: 0px 6px; }")
                                 .arg(cssColor(s.surfaceContainerHighest), cssColor(s.onSurfaceVariant)));
  }
  seriesIcon_->setColor(s.primary);
  series_->setFont(homeFont(t.textTheme.labelMedium, 500));
  series_->setTextColor(s.primary);
  description_->setFont(homeFont(t.textTheme.bodySmall, 0, true));
  description_->setTextColor(s.onSurfaceVariant);
  rule_->setColor(ruleColor(t));
  wordsIcon_->setColor(s.onSurfaceVariant);
  words_->setFont(homeFont(t.textTheme.bodySmall));
  setForeground(words_, s.onSurfaceVariant);
  percent_->setFont(homeFont(t.textTheme.labelMedium, 700));
  setForeground(percent_, accent_);
  // Track and bar are the same accent at 10 % and 70 % opacity, so the line follows the project's
  // colour label.
  bar_->setColors(withOpacity(accent_, 0.10), withOpacity(accent_, 0.70));
  clockIcon_->setColor(s.onSurfaceVariant);
  lastModified_->setFont(homeFont(t.textTheme.bodySmall));
  lastModified_->setTextColor(s.onSurfaceVariant);
}

void ProjectCard::paintCard(QPainter& painter, const QRectF& body) {
  const ThemeData& t = theme();
  const ColorScheme s = resolvedScheme(t);
  // An invalid colour means the theme sets none for cards, and the scheme's surface colour takes
  // over.
  const QColor fill = t.cardTheme.color.isValid() ? t.cardTheme.color : s.surfaceContainerLow;
  painter.fillRect(body, fill);
  // Runs from the left corner to the right one, so the accent fades sideways from 80 % to 30 %.
  // The strip goes over the fill and the outline comes last, so neither fill covers it.
  QLinearGradient strip(body.topLeft(), body.topRight());
  strip.setColorAt(0, withOpacity(accent_, 0.8));
  strip.setColorAt(1, withOpacity(accent_, 0.3));
  painter.fillRect(QRectF(body.left(), body.top(), body.width(), kProjectStripHeight), strip);
  paintThemeOutline(painter, body);
}

// The picture under the pointer carries only the title, inset by 12 pixels on each side, not a
// copy of the whole card.
QPixmap ProjectCard::dragFeedback() const {
  return paintFeedbackCard(4, [this](QPainter& painter, const QRectF& card) {
    paintFeedbackTitle(painter, qs(project_.title), card.adjusted(12, 12, -12, -12).toRect(), true);
  });
}

// Archive and Restore exclude each other by status, and a project is offered either the entries
// for its series or the one to join a series. Built anew on each call, so the list follows the
// current state.
std::vector<ProjectCard::MenuItem> ProjectCard::menuItems() const {
  std::vector<MenuItem> items;
  items.push_back({QStringLiteral("open"), QStringLiteral("Open")});
  items.push_back({QStringLiteral("edit"), QStringLiteral("Edit...")});
  if (project_.status == ProjectStatus::archived) {
    items.push_back({QStringLiteral("restore"), QStringLiteral("Restore")});
  } else {
    items.push_back({QStringLiteral("archive"), QStringLiteral("Archive")});
  }
  if (seriesInfo_) {
    items.push_back({QStringLiteral("remove_from_series"), QStringLiteral("Remove from Series")});
    // A std::function converts to false when empty, so a missing move callback leaves the entry in
    // the list but disabled.
    items.push_back({QStringLiteral("move_earlier"), QStringLiteral("Move Earlier"), bool(callbacks_.onMoveEarlier)});
    items.push_back({QStringLiteral("move_later"), QStringLiteral("Move Later"), bool(callbacks_.onMoveLater)});
  } else {
    items.push_back({QStringLiteral("add_to_series"), QStringLiteral("Add to Series...")});
  }
  items.push_back({QStringLiteral("delete"), QStringLiteral("Delete")});
  return items;
}

void ProjectCard::runMenuAction(const QString& value) {
  // Calling an empty std::function throws, hence the check in one place for all actions.
  auto run = [](const std::function<void()>& fn) {
    if (fn) fn();
  };
  if (value == QLatin1String("open")) run(callbacks_.onTap);
  else if (value == QLatin1String("edit")) run(callbacks_.onEdit);
  else if (value == QLatin1String("archive") || value == QLatin1String("restore")) run(callbacks_.onArchive);
  else if (value == QLatin1String("add_to_series")) run(callbacks_.onAddToSeries);
  else if (value == QLatin1String("remove_from_series")) run(callbacks_.onRemoveFromSeries);
  else if (value == QLatin1String("move_earlier")) run(callbacks_.onMoveEarlier);
  else if (value == QLatin1String("move_later")) run(callbacks_.onMoveLater);
  else if (value == QLatin1String("delete")) run(callbacks_.onDelete);
}

void ProjectCard::openMenu() {
  // Keyed by the values menuItems() hands out; a value without an entry here yields an empty icon
  // name.
  static const QHash<QString, QString> icons = {
      {QStringLiteral("open"), QStringLiteral("open_in_new")},
      {QStringLiteral("edit"), QStringLiteral("edit")},
      {QStringLiteral("archive"), QStringLiteral("archive")},
      {QStringLiteral("restore"), QStringLiteral("unarchive")},
      {QStringLiteral("add_to_series"), QStringLiteral("library_add")},
      {QStringLiteral("remove_from_series"), QStringLiteral("bookmark_remove")},
      {QStringLiteral("move_earlier"), QStringLiteral("arrow_upward")},
      {QStringLiteral("move_later"), QStringLiteral("arrow_downward")},
      {QStringLiteral("delete"), QStringLiteral("delete")},
  };
  std::vector<PopupMenuEntry> entries;
  for (const MenuItem& item : menuItems()) {
    // Delete is set off from the harmless entries by a divider, and the last argument below is
    // true for it alone.
    if (item.value == QLatin1String("delete")) entries.push_back(PopupMenuEntry::divider());
    entries.push_back(PopupMenuEntry::item(item.value, item.text, icons.value(item.value), item.enabled,
                                           item.value == QLatin1String("delete")));
  }
  // The choice arrives through a callback, and the card may be destroyed before then. QPointer
  // turns null in that case and the choice is dropped.
  QPointer<ProjectCard> self(this);
  showPopupMenu(menuButton_, std::move(entries), theme(), false, [self](const QString& value) {
    if (self) self->runMenuAction(value);
  });
}

void ProjectCard::tapped() {
  if (callbacks_.onTap) callbacks_.onTap();
}

// Qt asks with ShortcutOverride before it matches shortcuts. Accepting it makes the key arrive as
// an ordinary press in keyPressEvent(), so a window shortcut on Enter or Space cannot take it from
// the focused card.
bool ProjectCard::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (hasFocus() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
      event->accept();
      return true;
    }
  }
  return HomeCardBase::event(event);
}

void ProjectCard::keyPressEvent(QKeyEvent* event) {
  // The focus check matters because a key press ignored by a child, such as the menu button,
  // travels up to the card and must not open the project.
  const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  if (activate && hasFocus()) {
    // Holding the key repeats the press; only the first one opens.
    if (!event->isAutoRepeat()) tapped();
    // Repeats are accepted as well, so a held key does not pass on to the parent widgets.
    event->accept();
    return;
  }
  HomeCardBase::keyPressEvent(event);
}

}  // namespace tellwick::projects
