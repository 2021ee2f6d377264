/*
 * Turns the rows of the stat block renderer into Qt widgets, one per row and in the same order.
 * The row's kind picks a text label, a thin rule or a wrapping group of abilities. Text passes
 * through runHtml, which escapes and styles each run, and richLabel, which wraps the result in a
 * label. Colours come only from the scheme passed in.
 */
#include "features/editor/presentation/widgets/stat_block_body.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/color_scheme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::editor {

namespace {

using quick_insert::StatBlockRow;
using quick_insert::StatBlockRun;

// A run of weight 700 in italics becomes "font-weight:700; font-style:italic; color:…". The text
// goes in with the last arg call, so a "%1" written in it stays as it is.
QString runHtml(const StatBlockRun& run, const ColorScheme& scheme) {
  const QColor colour = run.colour == StatBlockRun::Colour::secondary ? scheme.onSurfaceVariant : scheme.onSurface;
  return QStringLiteral("<span style=\"font-weight:%1;%2 color:%3;\">%4</span>")
      .arg(run.weight)
      .arg(run.italic ? QStringLiteral(" font-style:italic;") : QString())
      .arg(colour.name(), run.text.toHtmlEscaped());
}

// Blanks a line starts with stay: the text is laid out as written.
QLabel* richLabel(const QString& html, QWidget* parent = nullptr) {
  auto* label = new QLabel(QStringLiteral("<div style=\"white-space:pre-wrap;\">") + html + QStringLiteral("</div>"), parent);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("font-size: 13px;"));
  return label;
}

QWidget* textRow(const StatBlockRow& row, const ColorScheme& scheme) {
  QString html;
  for (const StatBlockRun& run : row.runs) html += runHtml(run, scheme);
  QLabel* label = richLabel(html);
  label->setObjectName(QStringLiteral("statBlockRow"));
  label->setContentsMargins(0, row.spaceAbove, 0, row.spaceBelow);
  return label;
}

QWidget* dividerRow(const ColorScheme& scheme) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("statBlockDivider"));
  box->setFixedHeight(8);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* line = new QFrame(box);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  // The 1 px line is centred in the 8 px box, and the other 7 px form the gap around it.
  layout->addWidget(line, 0, Qt::AlignVCenter);
  return box;
}

QWidget* abilityRow(const StatBlockRow& row, const ColorScheme& scheme) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("statBlockAbilities"));
  auto* flow = new FlowLayout(box, 12, 4);
  flow->setContentsMargins(0, row.spaceAbove, 0, row.spaceBelow);
  for (const quick_insert::StatBlockAbilityItem& item : row.abilities) {
    // The label is set in weight 700 and carries the blank that parts it from its value, which
    // keeps the run's default weight.
    QLabel* label = richLabel(runHtml({item.label + QLatin1Char(' '), 700}, scheme) + runHtml({item.value}, scheme), box);
    label->setObjectName(QStringLiteral("statBlockAbility"));
    // Undoes the wrapping that richLabel turns on: a label and its value stay together, and only
    // the flow layout breaks between items.
    label->setWordWrap(false);
    label->setAccessibleName(item.label + QLatin1Char(' ') + item.value);
    flow->addWidget(label);
  }
  return box;
}

}  // namespace

std::vector<QWidget*> statBlockBodyWidgets(const std::vector<StatBlockRow>& rows, const ColorScheme& scheme) {
  std::vector<QWidget*> widgets;
  widgets.reserve(rows.size());
  for (const StatBlockRow& row : rows) {
    // Each kind has to set this, because the code after the switch uses it without a test; a new
    // kind needs its own case.
    QWidget* widget = nullptr;
    switch (row.kind) {
      case StatBlockRow::Kind::text:
        widget = textRow(row, scheme);
        break;
      case StatBlockRow::Kind::divider:
        widget = dividerRow(scheme);
        break;
      case StatBlockRow::Kind::abilities:
        widget = abilityRow(row, scheme);
        break;
    }
    widget->setAccessibleName(row.plainText());
    widgets.push_back(widget);
  }
  return widgets;
}

}  // namespace tellwick::editor
