/*
 * Measures, lays out and paints the cards of timeline events. The constructor settles colours,
 * date text, line counts and height from an estimate of the word wrapping; layout() makes the real
 * text layouts when paint() or titleCut() first asks. paint() then walks down the card with the
 * same gaps and line heights the constructor added up, so the two must change together.
 * TimelineCardPictures runs paint() into a pixmap per event and scale and draws that pixmap until
 * it is dropped, and icons go through a similar store of their own.
 */
#include "features/timeline/presentation/widgets/timeline_event_card.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/timeline/presentation/widgets/event_connections_painter.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::timeline {
namespace {

constexpr double kInset = 8;
constexpr double kButton = 40;
constexpr double kIconGap = 4;
constexpr double kSmallIcon = 14;
constexpr double kGap = 4;
// Below this, the title beside the buttons would show a letter or two.
constexpr double kLeastTitleBeside = 72;

QColor faded(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// Turns an sRGB channel of 0 to 255 into linear light: a straight line near black, a power curve
// above it. 128 gives c of about 0.502 and a result of about 0.216.
double channel(int value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Lines that `text` needs at `width`, word by word, capped at `maxLines`.
int wrappedLines(const TimelineCardFonts& fonts, const QFontMetricsF& metrics, const QString& text, double width,
                 int maxLines) {
  // No text takes no line, so an empty description adds neither a row nor its gap to the card.
  if (text.isEmpty()) return 0;
  int lines = 1;
  double line = 0;
  const double space = fonts.advance(metrics, QStringView(u" "));
  for (const QStringView word : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const double w = fonts.advance(metrics, word);
    // The space counts only between words. At width 100, a line of 60, a space of 4 and a word of
    // 40 make 104, so the word opens the next line.
    if (line > 0 && line + space + w > width) {
      if (++lines >= maxLines) return maxLines;
      line = 0;
    }
    // A word wider than the line breaks inside itself.
    line += (line > 0 ? space : 0) + w;
    while (line > width && lines < maxLines) {
      ++lines;
      line -= width;
    }
    if (lines >= maxLines) return maxLines;
  }
  return lines;
}

// `text` laid out in at most `maxLines` lines of `width`, as plain text; a
// rest that does not fit is cut with an ellipsis on the last line.
std::unique_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, double width, int maxLines,
                                     bool elide = true) {
  QString shown = text;
  // With line feeds turned into spaces only the width breaks lines. titleCut() makes the same swap
  // before it compares texts.
  shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
  auto layout = std::make_unique<QTextLayout>(shown, font);
  QTextOption option;
  // Breaks a word wider than the line inside itself, as wrappedLines() assumes when it counts.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->beginLayout();
  double y = 0;
  int restStart = -1;
  for (int i = 0; i < maxLines; ++i) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    // Only the last allowed line can leave a rest. With 50 characters and a second and last line
    // that starts at 20 and holds 18, 38 is less than 50, so the rest is cut again from 20 on.
    if (i == maxLines - 1 && line.textStart() + line.textLength() < shown.size()) restStart = line.textStart();
  }
  layout->endLayout();
  if (restStart < 0 || !elide) return layout;
  const QString rest = QFontMetricsF(font).elidedText(shown.mid(restStart), Qt::ElideRight, width);
  // The text before restStart is kept whole and the shortened rest follows it. Passing false for
  // `elide` ends the recursion after this one step, even if the new text still runs over.
  return laidOut(shown.left(restStart) + rest, font, width, maxLines, false);
}

}  // namespace

void paintTimelineIcon(QPainter& painter, const QRectF& rect, const QString& name, bool outlined, const QColor& color) {
  // The glyph is a square of whole units, the largest that fits the rectangle; an empty rectangle
  // draws nothing.
  const int size = static_cast<int>(std::floor(std::min(rect.width(), rect.height())));
  if (size <= 0) return;
  // Made at the painter's scale (in quarter steps), so it is drawn pixel for pixel.
  const QTransform& t = painter.worldTransform();
  // The length of the transform's first row gives the zoom even under rotation. Zoom 1.3 on a
  // device ratio of 2 is 2.6, which rounds to 2.5. Inside a card picture the zoom comes from the
  // pixmap's own ratio instead.
  const double scale = std::clamp(std::round(std::hypot(t.m11(), t.m12()) * painter.device()->devicePixelRatioF() * 4) / 4, 0.25, 12.0);
  // Shared by all callers and not locked, so icons must be painted on the GUI thread, as pixmaps
  // require.
  static QHash<QString, QPixmap> made;
  const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + QString::number(scale) +
                      (outlined ? QStringLiteral("/o/") : QStringLiteral("/f/")) + QString::number(color.rgba(), 16);
  auto found = made.find(key);
  if (found == made.end()) {
    // The store is emptied whole, since each scale step and each colour, alpha included, adds an
    // entry of its own. clear() makes `found` stale; the insert below sets it again.
    if (made.size() > 512) made.clear();
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * scale)));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(color);
    fonts::paintIcon(p, QRectF(0, 0, size, size), name, outlined);
    p.end();
    found = made.insert(key, pixmap);
  }
  painter.drawPixmap(QRectF(rect.center() - QPointF(size / 2.0, size / 2.0), QSizeF(size, size)), *found,
                     QRectF(QPointF(0, 0), found->size()));
}

// Draws the card through a stored picture, made on the first request for its event id and scale.
void TimelineCardPictures::paint(QPainter& painter, const TimelineEventCard& card, const QPointF& topLeft,
                                 double opacity) {
  // Pictures are made in scale steps of about 19 % (rounded up, then drawn
  // smaller), so zooming back and forth reuses them.
  const QTransform& t = painter.worldTransform();
  // The lower bound keeps log2 away from zero and the picture from shrinking to nothing.
  const double shown = std::max(0.05, std::hypot(t.m11(), t.m12()) * painter.device()->devicePixelRatioF());
  // Four steps per doubling: 1.1 has a log2 of about 0.14, which rounds up to a quarter and gives
  // a scale of about 1.19.
  const double scale = std::pow(2.0, std::ceil(std::log2(shown) * 4) / 4);
  // Room below the card for its shadow, which paint() shifts down by 1 on a card that is not
  // raised.
  constexpr double kShadow = 2;
  // Width, text and colours are not in the key, so a changed card would show its old picture until
  // clear() is called.
  const QString key = QString::fromStdString(card.event().id) + QLatin1Char('/') + QString::number(scale);
  QPixmap* picture = pictures_.object(key);
  if (!picture) {
    const QSize pixels(static_cast<int>(std::ceil(card.width() * scale)),
                       static_cast<int>(std::ceil((card.height() + kShadow) * scale)));
    auto made = std::make_unique<QPixmap>(pixels);
    made->setDevicePixelRatio(scale);
    made->fill(Qt::transparent);
    QPainter p(made.get());
    // Painted at full opacity, so that one picture serves whole cards and ghosts; the caller's
    // opacity comes in when the picture is drawn.
    card.paint(p, QPointF(0, 0), 1.0);
    p.end();
    picture = made.get();
    // The cost is in KB at four bytes a pixel and at least 1: a picture of 400 by 156 pixels costs
    // 243.
    pictures_.insert(key, made.release(), std::max(1, pixels.width() * pixels.height() * 4 / 1024));
  }
  const double previous = painter.opacity();
  painter.setOpacity(previous * opacity);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRectF(topLeft, QSizeF(card.width(), card.height() + kShadow)), *picture,
                     QRectF(QPointF(0, 0), picture->size()));
  painter.setOpacity(previous);
}

// The metrics are made from the fonts, which works because the struct declares the fonts before
// them.
TimelineCardFonts::TimelineCardFonts(const ThemeData& theme)
    : title(toFont(theme.textTheme.titleSmall)),
      body(toFont(theme.textTheme.bodySmall)),
      label(toFont(theme.textTheme.labelSmall)),
      titleMetrics(std::make_unique<QFontMetricsF>(title)),
      bodyMetrics(std::make_unique<QFontMetricsF>(body)) {}

// The address of `metrics` selects the store: titleMetrics goes to the title's, anything else to
// the body's. The stores change under const without a lock, so cards that share these fonts must
// be built on one thread.
double TimelineCardFonts::advance(const QFontMetricsF& metrics, QStringView word) const {
  QHash<QString, double>& known = &metrics == titleMetrics.get() ? titleAdvances_ : bodyAdvances_;
  const QString key = word.toString();
  if (const auto found = known.constFind(key); found != known.constEnd()) return *found;
  if (known.size() > 20000) known.clear();
  const double w = metrics.horizontalAdvance(key);
  known.insert(key, w);
  return w;
}

QColor timelineContrastColor(const QColor& background) {
  const QColor c = background.toRgb();
  // The weights add up to 1, so white gives 1 and black 0. The grey of 128 gives about 0.216 and
  // gets white text, although it is half way by number.
  const double luminance = 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// A null entry is a line the card does not have; paint() skips it together with its gap. layout()
// fills the title in every case.
struct TimelineEventCard::TextLayout {
  std::unique_ptr<QTextLayout> title;
  std::unique_ptr<QTextLayout> date;
  std::unique_ptr<QTextLayout> description;
  std::unique_ptr<QTextLayout> duration;
};

// The theme is held by address and read again in paint(), so it must outlive the card. The
// calendar is read only here and may go afterwards.
TimelineEventCard::TimelineEventCard(TimelineEventEntity event, double width,
                                     const calendar::CalendarSystemEntity* calendar, const ThemeData& theme,
                                     std::shared_ptr<const TimelineCardFonts> fonts)
    : event_(std::move(event)), width_(width), theme_(&theme), fonts_(std::move(fonts)) {
  // A card given no fonts makes its own set, and so shares no measured words with other cards.
  if (!fonts_) fonts_ = std::make_shared<TimelineCardFonts>(theme);
  const ColorScheme& scheme = theme.colorScheme;
  if (event_.color) {
    // The low 32 bits are taken as alpha, red, green, blue: 0x80FF0000 is a red at half opacity.
    // The contrast colour below ignores that alpha.
    color_ = QColor::fromRgba(static_cast<QRgb>(static_cast<std::uint32_t>(*event_.color)));
  } else {
    color_ = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
  }
  foreground_ = timelineContrastColor(color_);

  const QString story = QString::fromStdString(event_.storyDate);
  if (!event_.year || !calendar) {
    dateText_ = story;
  } else {
    const QString formatted = QString::fromStdString(
        calendar->formatDate(*event_.year, event_.month.value_or(0), event_.day.value_or(1), event_.hour));
    // A story date "Harvest" with a calendar date "3 May" reads "Harvest (3 May)"; when both are
    // equal, or there is no story date, the calendar's stands alone.
    dateText_ = story.isEmpty() || story == formatted ? formatted : story + QStringLiteral(" (") + formatted + QLatin1Char(')');
  }

  // Each icon takes 18 with its gap, the same step by which paint() moves x before it draws the
  // title.
  const double icons = (event_.linkedDocumentId ? kSmallIcon + kIconGap : 0) +
                       (event_.connections.empty() ? 0 : kSmallIcon + kIconGap);
  const double textWidth = std::max(1.0, width_ - 2 * kInset);
  // A card 200 wide with both icons has 200 - 16 - 80 - 36 = 68 left, under 72, so its title goes
  // below the buttons and gets 184 - 36 = 148. Without icons 104 remain and the title stays beside
  // them.
  const double beside = width_ - 2 * kInset - 2 * kButton - icons;
  titleBelowButtons_ = beside < kLeastTitleBeside;
  titleWidth_ = std::max(1.0, titleBelowButtons_ ? textWidth - icons : beside);
  // An empty title still counts as one line, so its row never collapses.
  titleLines_ =
      std::max(1, wrappedLines(*fonts_, *fonts_->titleMetrics, QString::fromStdString(event_.title), titleWidth_,
                               titleBelowButtons_ ? 3 : 2));
  descriptionLines_ =
      wrappedLines(*fonts_, *fonts_->bodyMetrics, QString::fromStdString(event_.description), textWidth, 3);
  const TextTheme& t = theme.textTheme;
  // Beside the buttons the row is at least as tall as they are. With one title line of 20 and
  // nothing else the sum is 8 + 40 + 8 = 56, which the nominal height lifts to 76.
  double h = kInset + (titleBelowButtons_ ? kButton + kGap + titleLines_ * t.titleSmall.lineHeight
                                          : std::max(kButton, titleLines_ * t.titleSmall.lineHeight));
  if (hasDateLine()) h += kGap + t.bodySmall.lineHeight;
  if (descriptionLines_ > 0) h += kGap + descriptionLines_ * t.bodySmall.lineHeight;
  if (event_.duration && !event_.duration->empty()) h += kGap + t.labelSmall.lineHeight;
  h += kInset;
  height_ = std::max(kNominalHeight, std::ceil(h));
}

// Defaulted here like the moves below, because the header knows TextLayout only by name and a
// unique_ptr needs the whole type to delete it.
TimelineEventCard::~TimelineEventCard() = default;

bool TimelineEventCard::titleCut() const {
  QString whole = QString::fromStdString(event_.title);
  whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The laid-out text differs from the title only where laidOut() put in an ellipsis. Asking this
  // lays the card's text out if no paint has done so yet.
  return layout().title && layout().title->text() != whole;
}
TimelineEventCard::TimelineEventCard(TimelineEventCard&&) noexcept = default;
TimelineEventCard& TimelineEventCard::operator=(TimelineEventCard&&) noexcept = default;

QString TimelineEventCard::accessibleName() const {
  return QString::fromStdString(event_.title) +
         (event_.isRequired ? QStringLiteral(", required timeline event") : QStringLiteral(", optional timeline event"));
}

QString TimelineEventCard::semanticDetails() const {
  QStringList items;
  if (!event_.storyDate.empty()) items << QStringLiteral("Story date ") + QString::fromStdString(event_.storyDate);
  if (event_.duration && !event_.duration->empty()) {
    items << QStringLiteral("Duration ") + QString::fromStdString(*event_.duration);
  }
  if (event_.linkedDocumentId) items << QStringLiteral("Linked to binder document");
  if (const auto n = event_.connections.size(); n > 0) {
    items << QString::number(n) + (n == 1 ? QStringLiteral(" connection") : QStringLiteral(" connections"));
  }
  return items.join(QStringLiteral(". "));
}

QString TimelineEventCard::accessibleHint() {
  return QStringLiteral("Double-click to open event details. Use Event actions for more options.");
}

// On a card 200 wide this button starts at 152 and the actions button, directly to its left, at
// 112.
QRectF TimelineEventCard::deleteButtonRect() const { return QRectF(width_ - kInset - kButton, kInset, kButton, kButton); }
QRectF TimelineEventCard::actionsButtonRect() const {
  return QRectF(width_ - kInset - 2 * kButton, kInset, kButton, kButton);
}

// The entry without values is the divider. "link_doc" keeps its value whether or not a document is
// linked; only its label changes.
std::vector<TimelineCardMenuItem> TimelineEventCard::menuItems() const {
  const bool linked = event_.linkedDocumentId.has_value();
  return {{"edit", "edit", false, QStringLiteral("Edit")},
          {"delete", "delete_outline", true, QStringLiteral("Delete")},
          {{}, {}, false, {}},
          {"link_doc", "link", false, linked ? QStringLiteral("Open Linked Document") : QStringLiteral("Link to Document")},
          {"color", "palette", true, QStringLiteral("Change Color")},
          {"connect", "call_split", false, QStringLiteral("Connect to Event")}};
}

// Kept for the card's life, which holds because no method changes the event, the width or the
// fonts on their own. Widths and line caps must match those the constructor counted with.
const TimelineEventCard::TextLayout& TimelineEventCard::layout() const {
  if (layout_) return *layout_;
  layout_ = std::make_unique<TextLayout>();
  const double textWidth = std::max(1.0, width_ - 2 * kInset);
  layout_->title = laidOut(QString::fromStdString(event_.title), fonts_->title, titleWidth_, titleBelowButtons_ ? 3 : 2);
  if (hasDateLine()) layout_->date = laidOut(dateText_, fonts_->body, textWidth, 1);
  if (descriptionLines_ > 0) {
    // The counted lines serve as the cap, so the text cannot outgrow the height reserved for it;
    // if the count was low, the rest is elided.
    layout_->description = laidOut(QString::fromStdString(event_.description), fonts_->body, textWidth, descriptionLines_);
  }
  if (event_.duration && !event_.duration->empty()) {
    // The 16 taken off are the timer icon's 12 and a gap of 4, by which paint() shifts this text.
    layout_->duration = laidOut(QString::fromStdString(*event_.duration), fonts_->label, std::max(1.0, textWidth - 16), 1);
  }
  return *layout_;
}

void TimelineEventCard::paint(QPainter& painter, const QPointF& topLeft, double opacity, bool raised) const {
  const TextTheme& t = theme_->textTheme;
  const TextLayout& text = layout();
  painter.save();
  painter.translate(topLeft);
  // The factors multiply: an optional card drawn as a ghost at 0.5 ends at 0.425 of the painter's
  // own opacity.
  painter.setOpacity(painter.opacity() * opacity * (event_.isRequired ? 1.0 : 0.85));
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, width_, height_);
  const double radius = raised ? 12 : (event_.isRequired ? theme_->cardTheme.borderRadius : 12);
  // A soft shadow stands for the card's elevation (2, or 8 for the copy under the pointer).
  const double lift = raised ? 4 : 1;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, raised ? 60 : 36));
  painter.drawRoundedRect(box.translated(0, lift), radius, radius);
  painter.setBrush(color_);
  painter.drawRoundedRect(box, radius, radius);

  // Every line is laid out or cut within the insets, so nothing needs clipping.
  double x = kInset;
  const double titleLine = t.titleSmall.lineHeight;
  // The title's row: beside the buttons, or below them on a narrow card.
  const double rowTop = titleBelowButtons_ ? kInset + kButton + kGap : kInset;
  const double rowHeight = titleBelowButtons_ ? titleLines_ * titleLine : kButton;
  // Centres the title in its row: one line of 20 beside the buttons starts 10 down, while two
  // lines of 24 are taller than 40 and start at the top.
  const double titleTop = rowTop + std::max(0.0, (rowHeight - titleLines_ * titleLine) / 2);
  // Below the buttons the small icons align with the title's first line, beside them with the
  // middle of the buttons.
  const double iconTop = titleBelowButtons_ ? rowTop + (titleLine - kSmallIcon) / 2 : rowTop + (kButton - kSmallIcon) / 2;
  if (event_.linkedDocumentId) {
    paintTimelineIcon(painter, QRectF(x, iconTop, kSmallIcon, kSmallIcon),
                      QStringLiteral("link"), false, faded(foreground_, 0.7));
    x += kSmallIcon + kIconGap;
  }
  if (!event_.connections.empty()) {
    paintTimelineIcon(painter, QRectF(x, iconTop, kSmallIcon, kSmallIcon),
                      QStringLiteral("call_split"), false, faded(foreground_, 0.7));
    x += kSmallIcon + kIconGap;
  }
  painter.setPen(foreground_);
  text.title->draw(&painter, QPointF(x, titleTop));
  // Insets of 12 leave a glyph of 16 in the middle of the 40 wide button.
  paintTimelineIcon(painter, actionsButtonRect().adjusted(12, 12, -12, -12), QStringLiteral("more_vert"), false,
                    faded(foreground_, 0.75));
  paintTimelineIcon(painter, deleteButtonRect().adjusted(12, 12, -12, -12), QStringLiteral("close"), false,
                    faded(foreground_, 0.6));

  // From here y repeats the constructor's height sum, moving by the theme's line heights and not
  // by the measured height of the layouts.
  double y = titleBelowButtons_ ? rowTop + titleLines_ * titleLine : rowTop + std::max(kButton, titleLines_ * titleLine);
  if (text.date) {
    y += kGap;
    painter.setPen(faded(foreground_, 0.7));
    text.date->draw(&painter, QPointF(kInset, y));
    y += t.bodySmall.lineHeight;
  }
  if (text.description) {
    y += kGap;
    painter.setPen(faded(foreground_, 0.8));
    text.description->draw(&painter, QPointF(kInset, y));
    y += descriptionLines_ * t.bodySmall.lineHeight;
  }
  if (text.duration) {
    y += kGap;
    paintTimelineIcon(painter, QRectF(kInset, y + (t.labelSmall.lineHeight - 12) / 2, 12, 12), QStringLiteral("timer"),
                      true, faded(foreground_, 0.6));
    painter.setPen(faded(foreground_, 0.6));
    text.duration->draw(&painter, QPointF(kInset + 16, y));
  }
  // Drawn last, so the dashes of an optional card lie over its fill.
  if (!event_.isRequired) {
    DashedBorderPainter(faded(foreground_, 0.4), 1.5, 6, 4, 12).paint(painter, box.size());
  }
  painter.restore();
}

}  // namespace tellwick::timeline
