/*
 * Builds a scrollable column of widgets from a story template, once, in the constructor: beats are
 * grouped by act number, and each group becomes a painted header followed by its tiles. Headers
 * and badges paint themselves, while tiles are frames styled by style sheet and sized by Qt
 * layouts. The list of shown texts grows in the same loop that adds the widgets, so both keep one
 * order. Nothing here rebuilds the column later, so another template or theme needs a new widget.
 */
#include "features/plotting/presentation/widgets/templates/beat_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <map>

#include "core/theme/color_style.h"
#include "core/widgets/form_controls.h"
#include "features/plotting/domain/templates/story_template.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::plotting {

namespace {

QLabel* beatLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(text, parent);
  // Without this QLabel guesses the format, and a beat text that looks like HTML would be rendered
  // as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  projects::styleLabel(label, style, color, weight);
  return label;
}

// A box tinted with the act's colour: its number in a filled circle and "Act <n>".
class ActHeader : public QWidget {
 public:
  ActHeader(int act, const ThemeData& theme, QWidget* parent) : QWidget(parent), act_(act), theme_(theme) {
    setObjectName(QStringLiteral("act-header"));
    setAccessibleName(QStringLiteral("Act ") + QString::number(act));
    // At this height the 24-wide circle sits 10 from the top, (44 - 24) / 2.
    setFixedHeight(44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = actColor(act_);
    painter.setPen(Qt::NoPen);
    // Only the box is thinned to 12 %; the circle and the title use the full colour and so stand
    // out from it.
    painter.setBrush(withOpacity(color, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(12, (height() - 24) / 2.0, 24, 24));
    QFont number = toFont(theme_.textTheme.labelMedium);
    number.setBold(true);
    painter.setFont(number);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(12, (height() - 24) / 2.0, 24, 24), Qt::AlignCenter, QString::number(act_));
    QFont title = toFont(theme_.textTheme.titleSmall);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(color);
    // The title starts at 46: 12 margin, 24 circle and a gap of 10.
    painter.drawText(QRectF(46, 0, width() - 46, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Act ") + QString::number(act_));
  }

 private:
  int act_;
  ThemeData theme_;
};

// A small rounded badge with a text (the beat's number, its percent).
class BeatBadge : public QWidget {
 public:
  // The text is fixed for the badge's life, so its size is worked out once here and not in each
  // paint.
  BeatBadge(QString text, const TextStyle& style, QColor fill, QColor ink, int radius, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), fill_(std::move(fill)), ink_(std::move(ink)), radius_(radius) {
    font_ = toFont(style);
    font_.setWeight(QFont::DemiBold);
    setAccessibleName(text_);
    // Measured after the weight is set, since a heavier font can be wider. The extra 16 and 4
    // leave 8 at each side and 2 above and below.
    const QFontMetrics metrics(font_);
    setFixedSize(metrics.horizontalAdvance(text_) + 16, metrics.height() + 4);
  }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    painter.setFont(font_);
    painter.setPen(ink_);
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  QColor fill_;
  QColor ink_;
  int radius_;
  QFont font_;
};

// Lays out the number at the left and a column of name, description and optional tip at the right.
// The tile belongs to `parent`, and its labels and badges belong to the tile or its tip box.
QWidget* beatTile(const StoryBeat& beat, const ThemeData& theme, QWidget* parent) {
  const ColorScheme& s = theme.colorScheme;
  auto* tile = new QFrame(parent);
  tile->setObjectName(QStringLiteral("beat-tile"));
  tile->setAccessibleName(QString::fromStdString(beat.name));
  // The object name in the selector matters: QLabel is itself a QFrame, so a bare QFrame rule
  // would also put this border and background on the labels inside the tile.
  tile->setStyleSheet(QStringLiteral("QFrame#beat-tile{background:%1;border:1px solid %2;border-radius:12px;}")
                          .arg(cssColor(s.surfaceContainerLow), cssColor(withOpacity(s.outlineVariant, 0.7))));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  auto* number = new BeatBadge(QString::number(beat.number), theme.textTheme.labelMedium, s.secondaryContainer,
                               s.onSecondaryContainer, 6, tile);
  // Replaces the width the badge measured for its text, so that the names line up whether the
  // number is 5 or 12.
  number->setFixedSize(28, 28);
  row->addWidget(number, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  auto* top = new QHBoxLayout();
  top->addWidget(beatLabel(QString::fromStdString(beat.name), theme.textTheme.titleSmall, s.onSurface, tile, 600), 1);
  auto* percent = new BeatBadge(beatPercentText(beat.position), theme.textTheme.labelSmall, s.tertiaryContainer,
                                s.onTertiaryContainer, 8, tile);
  percent->setObjectName(QStringLiteral("beat-percent"));
  top->addWidget(percent, 0, Qt::AlignTop);
  column->addLayout(top);
  column->addWidget(beatLabel(QString::fromStdString(beat.description), theme.textTheme.bodySmall, s.onSurfaceVariant, tile));
  // A missing tip and an empty one are treated alike: no box is added.
  if (beat.tip && !beat.tip->empty()) {
    auto* tipBox = new QFrame(tile);
    tipBox->setObjectName(QStringLiteral("beat-tip"));
    tipBox->setStyleSheet(QStringLiteral("QFrame#beat-tip{background:%1;border-radius:8px;}")
                              .arg(cssColor(withOpacity(s.primaryContainer, 0.35))));
    auto* tipRow = new QHBoxLayout(tipBox);
    tipRow->setContentsMargins(8, 6, 8, 6);
    tipRow->setSpacing(6);
    auto* bulb = formIconLabel(QStringLiteral("lightbulb"), 16, tipBox, true);
    bulb->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(s.primary)));
    tipRow->addWidget(bulb, 0, Qt::AlignTop);
    auto* tip = beatLabel(QString::fromStdString(*beat.tip), theme.textTheme.bodySmall, s.onSurface, tipBox);
    // Starts from the label's own font so that only the slant is changed.
    QFont italic = tip->font();
    italic.setItalic(true);
    tip->setFont(italic);
    tipRow->addWidget(tip, 1);
    column->addWidget(tipBox);
  }
  row->addLayout(column, 1);
  return tile;
}

}  // namespace

// Zero and negative act numbers fall to the grey as well.
QColor actColor(int actNumber) {
  switch (actNumber) {
    case 1: return QColor(0x21, 0x96, 0xF3);
    case 2: return QColor(0xFF, 0x98, 0x00);
    case 3: return QColor(0x4C, 0xAF, 0x50);
    default: return QColor(0x9E, 0x9E, 0x9E);
  }
}

QString beatPercentText(double position) {
  // llround takes halves away from zero, so 0.125 gives 12.5 and then "13%". The value is not
  // clamped: 1.2 gives "120%".
  return QString::number(static_cast<long long>(std::llround(position * 100))) + QStringLiteral("%");
}

// Keeps a pointer to the template, not a copy, so the template must outlive the preview.
BeatPreview::BeatPreview(const StoryTemplate& storyTemplate, const ThemeData& given, QWidget* parent)
    : QScrollArea(parent), template_(&storyTemplate) {
  ThemeData theme = given;
  // Done before any child is made, because headers copy this theme and tiles bake its colours into
  // their style sheets.
  theme.colorScheme = theme.colorScheme.resolved();
  setObjectName(QStringLiteral("beat-preview"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(8);
  // The map's ordering puts the acts in ascending order, while push_back keeps the template's
  // order within an act. Beats of acts 2, 1, 2 come out as the second, then the first and the
  // third. The pointers lead into the template's own beats and are used only in this constructor.
  std::map<int, std::vector<const StoryBeat*>> byAct;
  for (const auto& beat : storyTemplate.beats) byAct[beat.actNumber].push_back(&beat);
  for (const auto& [act, beats] : byAct) {
    // Extra space separates an act from the one before it; the first act has none above it.
    column->addSpacing(act == byAct.begin()->first ? 0 : 8);
    column->addWidget(new ActHeader(act, theme, content));
    shown_ << QStringLiteral("Act ") + QString::number(act);
    for (const StoryBeat* beat : beats) {
      column->addWidget(beatTile(*beat, theme, content));
      shown_ << QString::fromStdString(beat->name);
    }
  }
  // Takes up the spare height when the viewport is taller than the content, which would otherwise
  // be spread among the tiles.
  column->addStretch(1);
  setWidget(content);
}

}  // namespace tellwick::plotting
