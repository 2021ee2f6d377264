/*
 * Draws a finished style report as a side panel and wraps the same panel in a sheet that follows
 * the cubit's state. The panel is built once from a fixed report: a header, count chips, optional
 * readability and pacing cards, then one folding section for each kind of finding that has
 * entries. Section rows are made at first opening from the shared report. The sheet replaces its
 * whole view on each state, with a spinner, a message or the panel, and carries keyboard focus
 * across the swap.
 */
#include "features/writing_aids/presentation/style_report_panel.h"

#include "platform/text/outside_text.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/widgets/elided_label.h"
#include "core/theme/current_theme.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::writing_aids {

namespace {

// The palette's 500 shades.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kPurple(0x9C, 0x27, 0xB0);
const QColor kTeal(0x00, 0x96, 0x88);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kGreen(0x4C, 0xAF, 0x50);

QColor tinted(QColor colour, double alpha) {
  colour.setAlphaF(alpha);
  return colour;
}

QString rgba(const QColor& colour) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(QString::number(colour.alphaF(), 'f', 3));
}

// A QLabel left to itself guesses the format and would render tags in its text as markup. Plain
// text keeps report text literal.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The icon is ordinary label text set in the icon font, so the name must be one that font can
// draw.
QLabel* iconLabel(const QString& name, int size, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(name, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(fonts::iconFont(false, size));
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
  return label;
}

QWidget* titleRow(const QString& icon, const QString& title, const QColor& primary, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(iconLabel(icon, 20, primary, row));
  auto* label = plainLabel(title, row);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  line->addWidget(label, 1);
  return row;
}

// The style rule is tied to the object name. Without that selector the background and border would
// also fall on the labels and frames inside the card.
QFrame* card(const ThemeData& theme, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("styleReportCard"));
  frame->setStyleSheet(QStringLiteral("#styleReportCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(theme.colorScheme.surfaceContainerLow.name(), theme.colorScheme.outlineVariant.name()));
  return frame;
}

// A card read aloud by its title, the icon and title at the top of its
// column, the column's rows `spacing` apart.
struct TitledCard {
  QFrame* frame;
  QVBoxLayout* column;
};
// The returned column is already the frame's layout, with the title row in it, so callers just
// append rows and add the frame to their own layout.
TitledCard titledCard(const ThemeData& theme, const QString& icon, const QString& title, int spacing, QWidget* parent) {
  QFrame* frame = card(theme, parent);
  frame->setAccessibleName(title);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(spacing);
  column->addWidget(titleRow(icon, title, theme.colorScheme.primary, frame));
  return {frame, column};
}

// A label on the left, a value on the right.
QWidget* valueRow(const QString& label, const QString& value, const ThemeData& theme, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  auto* name = plainLabel(label, row);
  // A panel narrowed for want of room wraps its labels rather than cutting its values off.
  name->setWordWrap(true);
  name->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
  // The label takes the spare width, which pushes the value to the right edge.
  line->addWidget(name, 1);
  auto* shown = plainLabel(value, row);
  shown->setObjectName(QStringLiteral("value"));
  QFont font = shown->font();
  font.setWeight(QFont::DemiBold);
  shown->setFont(font);
  line->addWidget(shown);
  row->setAccessibleName(label);
  return row;
}

// A pace other than "slow" or "fast", an empty or unknown one included, is drawn green, the colour
// the legend calls Medium.
QColor paceColour(const QString& pace) {
  if (pace == QLatin1String("slow")) return kBlue;
  if (pace == QLatin1String("fast")) return kRed;
  return kGreen;
}

// A small rounded label with the count in bold.
QLabel* countBadge(int count, const QColor& colour, QWidget* parent) {
  auto* badge = plainLabel(QString::number(count), parent);
  badge->setObjectName(QStringLiteral("countBadge"));
  badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 1px 8px; "
                                      "font-weight: 700; }")
                           .arg(rgba(tinted(colour, 0.15)), colour.name()));
  return badge;
}

}  // namespace

// Each limit belongs to the lower band: 5.0 is still Grade 5, 5.1 is Grade 6-8 and 12.1 is
// College+. Negative scores also land in the easiest band.
QString readabilityGradeText(double fleschKincaid) {
  if (fleschKincaid <= 5) return QStringLiteral("Grade 5 (Easy)");
  if (fleschKincaid <= 8) return QStringLiteral("Grade 6-8 (Middle School)");
  if (fleschKincaid <= 12) return QStringLiteral("Grade 9-12 (High School)");
  return QStringLiteral("College+");
}

// Rounds to one decimal with halves going up, so 8.05 gives "8.1" and -1.25 gives "-1.2".
QString oneDecimal(double value) {
  // A small nudge first: 8.05 is held as 8.04999…, which the writer reads as a half.
  const double rounded = std::floor(value * 10 + 0.5 + 1e-9) / 10;
  return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1);
}

// Turns segment lengths into whole percentages, one weight per segment and in the same order. Each
// is at least 1, so a tiny segment still shows. Lengths 300, 100 and 1 total 401 and give 75, 25
// and 1; the sum is 101, so users must divide by the actual sum and not by 100.
std::vector<int> pacingWeights(const std::vector<PacingSegment>& segments) {
  std::vector<double> lengths;
  double total = 0;
  for (const PacingSegment& segment : segments) {
    // Reversed or negative offsets give no length rather than a negative share.
    const double length = std::max(0.0, double(segment.endOffset) - double(segment.startOffset));
    lengths.push_back(length);
    total += length;
  }
  std::vector<int> weights;
  weights.reserve(segments.size());
  for (double length : lengths) {
    // With no length at all the division below has no meaning, so the segments share the bar
    // equally.
    if (total < 1) {
      weights.push_back(1);
      continue;
    }
    weights.push_back(std::clamp(int(std::lround(length / total * 100)), 1, 100));
  }
  return weights;
}

// The weights are computed from the member, since the parameter has been moved from by then. This
// relies on segments_ being declared before weights_ in the class, as members are initialised in
// declaration order.
PacingBar::PacingBar(std::vector<PacingSegment> segments, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), weights_(pacingWeights(segments_)) {
  setObjectName(QStringLiteral("pacingBar"));
  setFixedHeight(24);
  setMinimumWidth(40);
  setAccessibleName(QStringLiteral("Pacing"));
}

// Splits the current width by weight, left to right. At a width of 202, weights 75, 25 and 1 give
// blocks of 150, 50 and 2. With no segments the list is empty and nothing is painted.
std::vector<QRectF> PacingBar::blockRects() const {
  std::vector<QRectF> rects;
  long sum = 0;
  for (int weight : weights_) sum += weight;
  if (sum <= 0) return rects;
  double x = 0;
  for (int weight : weights_) {
    const double w = double(width()) * weight / double(sum);
    rects.emplace_back(x, 0, w, height());
    x += w;
  }
  return rects;
}

// The clip path rounds the outer corners of the whole bar while the blocks stay square where they
// meet. Rectangle i belongs to segment i because the weights keep the segment order.
void PacingBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 4, 4);
  p.setClipPath(clip);
  const std::vector<QRectF> rects = blockRects();
  for (std::size_t i = 0; i < rects.size(); ++i) p.fillRect(rects[i], paceColour(segments_[i].pace));
}

StyleReportPanel::StyleReportPanel(StyleReport report, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      report_(std::make_shared<const StyleReport>(std::move(report))),
      onClose_(std::move(onClose)),
      theme_(currentAppTheme()) {
  setObjectName(QStringLiteral("styleReportPanel"));
  // This sets both the minimum and the maximum width; the sheet lifts both again after
  // construction.
  setFixedWidth(kWidth);
  // The left border is painted; the content starts after it.
  setContentsMargins(1, 0, 0, 0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  column->addWidget(line);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("styleReportScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width. With the horizontal bar off, content that is too wide
  // cannot be scrolled to, so the rows have to wrap or be cut.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("styleReportBody"));
  body->setAutoFillBackground(false);
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(16, 16, 16, 16);
  list->setSpacing(12);
  // The body's layout must exist before any section is added, because addSection appends its card
  // through parent->layout(). The order of these calls is the order on screen.
  list->addWidget(buildSummaryRow(body));
  const StyleReport& r = *report_;
  if (r.readability) list->addWidget(buildReadabilityCard(*r.readability, body));
  if (r.pacing && !r.pacing->segments.empty()) list->addWidget(buildPacingCard(*r.pacing, body));

  // Each section holds its list by the shared report, so opening one late still reads it.
  const auto shared = report_;
  if (!r.grammarIssues.empty()) {
    addSection(body, QStringLiteral("Grammar Issues"), QStringLiteral("error_outline"), kRed,
               int(r.grammarIssues.size()), [this, shared](QWidget* into) {
                 for (const GrammarIssue& issue : shared->grammarIssues) into->layout()->addWidget(grammarIssueTile(issue, into));
               });
  }
  // Takes a pointer to the report's list member, so one lambda serves the four style lists. The
  // fill callback captures that pointer and the shared report by value, as it runs long after this
  // constructor and its local references are gone.
  const auto styleSection = [&](const std::vector<StyleItem> StyleReport::*items, const QString& title,
                                const QString& icon, const QColor& colour) {
    if ((r.*items).empty()) return;
    addSection(body, title, icon, colour, int((r.*items).size()), [this, shared, items](QWidget* into) {
      for (const StyleItem& item : (*shared).*items) into->layout()->addWidget(styleItemTile(item, into));
    });
  };
  styleSection(&StyleReport::overused, QStringLiteral("Overused Words"), QStringLiteral("repeat"), kOrange);
  styleSection(&StyleReport::cliches, QStringLiteral("Cliches"), QStringLiteral("auto_fix_off"), kPurple);
  styleSection(&StyleReport::sticky, QStringLiteral("Sticky Sentences"), QStringLiteral("segment"), kTeal);
  styleSection(&StyleReport::dialogueTags, QStringLiteral("Dialogue Tags"), QStringLiteral("format_quote"), kBlue);

  // A text without issues but with readability scores shows the readability card instead of this
  // message.
  if (r.totalIssues() == 0 && !r.readability) {
    auto* none = plainLabel(QStringLiteral("No issues found. Nice writing!"), body);
    none->setObjectName(QStringLiteral("styleReportNoIssues"));
    none->setAlignment(Qt::AlignCenter);
    list->addWidget(none);
  }
  // Takes up the spare height, so a short report stays at the top of the panel.
  list->addStretch(1);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
}

// The surface is filled first and the one-pixel divider drawn over its left edge, in the column
// the contents margin keeps free. A theme without a valid divider colour falls back to the outline
// variant.
void StyleReportPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), theme_.colorScheme.surface);
  const QColor divider = theme_.dividerTheme.color.isValid() ? theme_.dividerTheme.color : theme_.colorScheme.outlineVariant;
  p.fillRect(QRect(0, 0, 1, height()), divider);
}

QWidget* StyleReportPanel::buildHeader() {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("styleReportHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(8);
  row->addWidget(iconLabel(QStringLiteral("analytics"), 22, theme_.colorScheme.primary, header));
  auto* title = new projects::ElidedLabel(QStringLiteral("Style Analysis"), 1, header);
  title->setObjectName(QStringLiteral("styleReportTitle"));
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  font.setPixelSize(16);
  title->setFont(font);
  // The count and the close button keep their room in a narrowed panel; the
  // title gives way, cut with an ellipsis and whole in its tooltip.
  title->setMinimumWidth(48);
  row->addWidget(title, 1);
  // Always the plural word, also for one.
  auto* count = plainLabel(QStringLiteral("%1 issues").arg(report_->totalIssues()), header);
  count->setObjectName(QStringLiteral("styleReportCount"));
  count->setStyleSheet(QStringLiteral("color: %1;").arg(theme_.colorScheme.onSurfaceVariant.name()));
  row->addWidget(count);
  auto* close = new IconButton(QStringLiteral("close"), false, QStringLiteral("Close"), theme_, header);
  close->setObjectName(QStringLiteral("styleReportClose"));
  // The panel does not hide or delete itself; closing is left to the callback, which may be empty.
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  row->addWidget(close);
  return header;
}

QWidget* StyleReportPanel::buildSummaryRow(QWidget* parent) {
  auto* area = new QWidget(parent);
  area->setObjectName(QStringLiteral("styleReportSummary"));
  auto* flow = new FlowLayout(area, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  const StyleReport& r = *report_;
  const struct {
    QString label;
    std::size_t count;
    QColor colour;
  } chips[] = {
      {QStringLiteral("Grammar"), r.grammarIssues.size(), kRed},
      {QStringLiteral("Overused"), r.overused.size(), kOrange},
      {QStringLiteral("Cliches"), r.cliches.size(), kPurple},
      {QStringLiteral("Sticky"), r.sticky.size(), kTeal},
      {QStringLiteral("Dialogue"), r.dialogueTags.size(), kBlue},
  };
  // A kind without findings keeps its chip but in the neutral outline colour, so the kinds that
  // need attention stand out.
  for (const auto& chip : chips) {
    const QColor colour = chip.count == 0 ? theme_.colorScheme.outline : chip.colour;
    auto* box = new QFrame(area);
    box->setObjectName(QStringLiteral("summaryChip"));
    box->setProperty("chipColour", colour);
    box->setStyleSheet(QStringLiteral("#summaryChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(rgba(tinted(colour, 0.1)), rgba(tinted(colour, 0.3))));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 4, 10, 4);
    line->setSpacing(4);
    auto* count = plainLabel(QString::number(chip.count), box);
    count->setObjectName(QStringLiteral("chipCount"));
    count->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(colour.name()));
    auto* label = plainLabel(chip.label, box);
    label->setObjectName(QStringLiteral("chipLabel"));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    line->addWidget(count);
    line->addWidget(label);
    box->setAccessibleName(QStringLiteral("%1 %2").arg(chip.count).arg(chip.label));
    flow->addWidget(box);
  }
  return area;
}

QWidget* StyleReportPanel::buildReadabilityCard(const ReadabilityScores& scores, QWidget* parent) {
  const auto [frame, column] = titledCard(theme_, QStringLiteral("school"), QStringLiteral("Readability"), 6, parent);
  // The grade comes from the Flesch-Kincaid score alone; the other two scores are shown as numbers
  // and do not affect it.
  auto* badge = plainLabel(readabilityGradeText(scores.fleschKincaid), frame);
  badge->setObjectName(QStringLiteral("gradeBadge"));
  // At its own width where there is room; a narrowed panel cuts it rather than widening the card.
  badge->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 3px 10px; "
                                      "font-weight: 600; }")
                           .arg(theme_.colorScheme.primaryContainer.name(), theme_.colorScheme.onPrimaryContainer.name()));
  column->addWidget(badge, 0, Qt::AlignLeft);
  column->addWidget(valueRow(QStringLiteral("Flesch-Kincaid"), oneDecimal(scores.fleschKincaid), theme_, frame));
  column->addWidget(valueRow(QStringLiteral("Gunning Fog"), oneDecimal(scores.gunningFog), theme_, frame));
  column->addWidget(valueRow(QStringLiteral("Coleman-Liau"), oneDecimal(scores.colemanLiau), theme_, frame));
  auto* line = new QFrame(frame);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  column->addWidget(line);
  column->addWidget(valueRow(QStringLiteral("Avg sentence length"),
                             QStringLiteral("%1 words").arg(scores.avgSentenceLength), theme_, frame));
  column->addWidget(valueRow(QStringLiteral("Avg word length"), QStringLiteral("%1 chars").arg(scores.avgWordLength),
                             theme_, frame));
  return frame;
}

QWidget* StyleReportPanel::buildPacingCard(const PacingAnalysis& pacing, QWidget* parent) {
  const auto [frame, column] = titledCard(theme_, QStringLiteral("speed"), QStringLiteral("Pacing"), 10, parent);
  column->addWidget(new PacingBar(pacing.segments, frame));
  // Centred on one line where it fits; in a narrowed panel its entries wrap
  // rather than pushing the card past the panel's edge.
  auto* legendRow = new QWidget(frame);
  auto* centred = new QHBoxLayout(legendRow);
  centred->setContentsMargins(0, 0, 0, 0);
  auto* legend = new QWidget(legendRow);
  legend->setObjectName(QStringLiteral("pacingLegend"));
  auto* flow = new FlowLayout(legend, 14, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  // These pairs must agree with paceColour, which paints the bar, or the legend would name the
  // wrong blocks.
  for (const auto& [colour, label] : {std::pair{kBlue, QStringLiteral("Slow")}, std::pair{kGreen, QStringLiteral("Medium")},
                                      std::pair{kRed, QStringLiteral("Fast")}}) {
    auto* entry = new QWidget(legend);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* square = new QFrame(entry);
    square->setFixedSize(12, 12);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(colour.name()));
    row->addWidget(square);
    row->addWidget(plainLabel(label, entry));
    flow->addWidget(entry);
  }
  // Equal stretches on both sides centre the legend.
  centred->addStretch(1);
  centred->addWidget(legend);
  centred->addStretch(1);
  column->addWidget(legendRow);
  return frame;
}

// Adds one folded card to the parent's layout, which must already exist. The fill callback
// receives the section body and appends its rows to that body's layout; count should match the
// number of rows it makes, since it feeds both the badge and rowsMade_.
void StyleReportPanel::addSection(QWidget* parent, const QString& title, const QString& icon, const QColor& colour,
                                  int count, std::function<void(QWidget* body)> fill) {
  QFrame* frame = card(theme_, parent);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  // The rows come when the section is first opened, so a huge report opens at once.
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("sectionBody"));
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(16, 0, 16, 12);
  rows->setSpacing(8);
  ExpansionTileOptions options;
  options.leadingIcon = icon;
  options.trailing = countBadge(count, colour, nullptr);
  auto* tile = new AutoScrollExpansionTile(title, body, options, frame);
  tile->setObjectName(QStringLiteral("styleSection"));
  // The header's icon is looked up by object name and recoloured through its palette. If no such
  // child is found, the section still works with the icon's default colour.
  if (auto* leading = tile->header()->findChild<QWidget*>(QStringLiteral("leadingIcon"))) {
    QPalette palette = leading->palette();
    palette.setColor(QPalette::WindowText, colour);
    leading->setPalette(palette);
  }
  // The flag is shared because the lambda's own captures are constant, and it has to be remembered
  // from one call to the next.
  auto filled = std::make_shared<bool>(false);
  connect(tile, &AutoScrollExpansionTile::expansionChanged, this, [this, body, fill, filled, count](bool open) {
    // Rows are made at the first opening and then kept. Closing and opening again changes nothing,
    // so the rows are neither doubled nor counted twice.
    if (!open || *filled) return;
    *filled = true;
    fill(body);
    rowsMade_ += count;
  });
  column->addWidget(tile);
  parent->layout()->addWidget(frame);
  sections_.push_back(tile);
}

QWidget* StyleReportPanel::grammarIssueTile(const GrammarIssue& issue, QWidget* parent) {
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("grammarIssueTile"));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  auto* message = plainLabel(shownOutsideText(issue.message), tile);
  message->setWordWrap(true);
  column->addWidget(message);
  // An issue without replacements gets no chip row at all, which avoids an empty gap under the
  // message.
  if (!issue.replacements.isEmpty()) {
    auto* chips = new QWidget(tile);
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // At most three replacements are shown: of five, the first three appear and the rest are left
    // out without a mark.
    for (int i = 0; i < std::min<int>(3, int(issue.replacements.size())); ++i) {
      auto* chip = plainLabel(shownOutsideText(issue.replacements[i]), chips);
      chip->setObjectName(QStringLiteral("replacementChip"));
      chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 0 6px; "
                                         "font-size: 11px; }")
                              .arg(theme_.colorScheme.outlineVariant.name()));
      row->addWidget(chip);
    }
    row->addStretch(1);
    column->addWidget(chips);
  }
  return tile;
}

// Builds one finding: the quoted text in italics on up to two lines, then the suggestion on one
// line if there is one.
QWidget* StyleReportPanel::styleItemTile(const StyleItem& item, QWidget* parent) {
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("styleItemTile"));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  // Two lines at most, cut with an ellipsis.
  auto* text = plainLabel(QString(), tile);
  text->setObjectName(QStringLiteral("itemText"));
  QFont italic = text->font();
  italic.setItalic(true);
  text->setFont(italic);
  text->setWordWrap(true);
  // Measured with the italic font the label really uses, since the upright one can have other
  // widths.
  const QFontMetrics metrics(italic);
  // The text width left inside a panel of kWidth: the list's side margins, the section body's side
  // margins and 4 spare pixels come off. A kWidth of 320, for instance, would leave 252. The
  // figure stays tied to kWidth even when the sheet stretches the panel.
  const int width = kWidth - 2 * 16 - 2 * 16 - 4;
  // The service's text, shown as text: its bidi controls cannot reorder the quotes or what follows.
  const QString quoted = QStringLiteral("\"%1\"").arg(shownOutsideText(item.text));
  QString shown = quoted;
  // Eliding works on a single line, so two lines are treated as one of double width. Word wrap
  // leaves a gap at the end of the first line, hence the further cut by the width of "MM".
  if (metrics.horizontalAdvance(quoted) > 2 * width) {
    shown = metrics.elidedText(quoted, Qt::ElideRight, 2 * width - metrics.horizontalAdvance(QStringLiteral("MM")));
  }
  text->setText(shown);
  // Caps the label at two lines even if wrapping would need a third.
  text->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
  // Built from the item's full text, so the part cut from the label can still be read.
  text->setToolTip(withoutBidiControls(item.text, true));
  column->addWidget(text);
  if (!item.suggestion.isEmpty()) {
    auto* suggestion = plainLabel(metrics.elidedText(shownOutsideText(item.suggestion), Qt::ElideRight, width), tile);
    suggestion->setObjectName(QStringLiteral("itemSuggestion"));
    suggestion->setStyleSheet(QStringLiteral("color: %1;").arg(theme_.colorScheme.primary.name()));
    column->addWidget(suggestion);
  }
  return tile;
}

StyleReportSheetContent::StyleReportSheetContent(std::shared_ptr<StyleAnalysisCubit> cubit,
                                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), onClose_(std::move(onClose)), theme_(currentAppTheme()) {
  setObjectName(QStringLiteral("styleReportSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Without a cubit the sheet stays empty, with just its layout.
  if (!cubit_) return;
  // The current state is drawn directly, so the sheet has content before the next change arrives.
  // The layout has to be set by now, as showState adds the view to it.
  showState(cubit_->state());
  subscription_ = cubit_->stream().listen([this](const StyleAnalysisState& state) { showState(state); });
}

// Replaces the whole view for the given state instead of updating it in place. It runs once from
// the constructor and then for each state from the stream, so it must cope both with no previous
// view and with a repeated status.
void StyleReportSheetContent::showState(const StyleAnalysisState& state) {
  // The focus in the view going away (its Close) moves to the next one, so
  // that the sheet's keys, Escape among them, still reach it.
  const bool hadFocus = shown_ && shown_->isAncestorOf(QApplication::focusWidget());
  if (shown_) {
    // Hidden at once because deleteLater waits for the event loop, and the old view would
    // otherwise show beside the new one. The delay also matters if the state change began in one
    // of the old view's own handlers.
    shown_->hide();
    shown_->deleteLater();
    shown_ = nullptr;
  }
  // The old panel may be the view just scheduled for deletion, so the pointer must not outlive
  // this step.
  panel_ = nullptr;
  QWidget* view = nullptr;
  const auto addHeader = [this](QWidget* view, QVBoxLayout* column) {
    auto* header = new QWidget(view);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, theme_.colorScheme.surfaceContainerHighest);
    header->setPalette(palette);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 8);
    auto* title = plainLabel(QStringLiteral("Style Analysis"), header);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    row->addWidget(title, 1);
    auto* close = new IconButton(QStringLiteral("close"), false, QStringLiteral("Close"), theme_, header);
    connect(close, &QAbstractButton::clicked, this, [this] {
      if (onClose_) onClose_();
    });
    row->addWidget(close);
    column->addWidget(header);
  };
  if (state.status == StyleAnalysisStatus::loading) {
    view = new QWidget(this);
    view->setObjectName(QStringLiteral("styleSheetLoading"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 32);
    // An analysis may take a minute: the sheet says what it is and can be closed meanwhile.
    addHeader(view, column);
    column->addSpacing(32);
    column->addWidget(new LoadingSpinner(theme_.colorScheme.primary, view, 32), 0, Qt::AlignHCenter);
    auto* text = plainLabel(QStringLiteral("Analyzing style..."), view);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
  } else if (state.status == StyleAnalysisStatus::error || state.status == StyleAnalysisStatus::notConfigured) {
    view = new QWidget(this);
    view->setObjectName(QStringLiteral("styleSheetError"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 24);
    addHeader(view, column);
    // An absent message and an empty one both fall back to the same text, so the sheet never shows
    // a blank error.
    auto* message = plainLabel(state.errorMessage && !state.errorMessage->isEmpty() ? *state.errorMessage
                                                                                   : QStringLiteral("Unknown error"),
                               view);
    message->setObjectName(QStringLiteral("styleSheetMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setContentsMargins(24, 24, 24, 0);
    column->addWidget(message);
  } else if (state.report) {
    // The callback is copied, not moved, because the sheet needs it again for the next view. This
    // branch follows the loading and error checks, so a report still held during a new analysis
    // gives way to the spinner.
    panel_ = new StyleReportPanel(*state.report, onClose_, this);
    // The sheet is as wide as the window.
    panel_->setMinimumWidth(0);
    panel_->setMaximumWidth(QWIDGETSIZE_MAX);
    view = panel_;
  }
  // With neither a status to announce nor a report, the sheet stays blank until the next state.
  if (!view) return;
  layout()->addWidget(view);
  shown_ = view;
  // Shown before the focus moves, because a hidden widget gets the focus only once it becomes
  // visible.
  view->show();
  if (hadFocus) {
    QWidget* next = this;
    for (QWidget* child : view->findChildren<QWidget*>()) {
      // Takes the first child that accepts focus by Tab and is not hidden within the view.
      // Children that accept focus only by click are passed over.
      if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(view)) {
        next = child;
        break;
      }
    }
    // Nothing in the new view can take the focus, so the sheet itself does. The policy stays set
    // for later states.
    if (next == this) setFocusPolicy(Qt::StrongFocus);
    next->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace tellwick::writing_aids
