/*
 * Turns a list of consistency findings into a dialog and shows it on a modal layer. The
 * constructor sorts its own copy of the findings first, and the summary chips and the tiles are
 * then both built from that sorted list. Each tile owns its expanded state and toggles it from a
 * press on its header row. The accessors for chips and tiles look the widgets up among the
 * children instead of keeping lists of them. Closing goes through a signal, which the show
 * function connects to the layer.
 */
#include "features/ai/presentation/widgets/consistency_results_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/color_style.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/elided_label.h"

namespace tellwick::ai {

namespace {

// A default-constructed QColor is invalid, which is how an optional theme colour that was left out
// is recognised here.
QColor orWhenUnset(const QColor& color, const QColor& fallback) { return color.isValid() ? color : fallback; }

// Shared by chips and tiles, so a severity has the same colour in both. Warnings use the tertiary
// colour, or the secondary one if the theme has no tertiary. The return after the switch covers a
// value outside the three cases.
QColor severityColor(FindingSeverity severity, const ColorScheme& scheme) {
  switch (severity) {
    case FindingSeverity::error: return scheme.error;
    case FindingSeverity::warning: return orWhenUnset(scheme.tertiary, scheme.secondary);
    case FindingSeverity::info: return scheme.primary;
  }
  return scheme.primary;
}

// The icon is a label whose text is the icon's name, which is why setExpanded can swap the arrow
// with setText. QLabel draws its text in the palette's WindowText colour, so changing that role
// tints the icon and leaves the others as they were.
QLabel* coloredIcon(const QString& name, int size, const QColor& color, QWidget* parent, bool outlined = false) {
  QLabel* icon = formIconLabel(name, size, parent, outlined);
  QPalette palette = icon->palette();
  palette.setColor(QPalette::WindowText, color);
  icon->setPalette(palette);
  return icon;
}

// QLabel guesses by default whether a text is rich text, so markup in a model's reply would be
// rendered. Fixing the format to plain text shows it literally, so use this helper for any text
// that comes from a finding.
QLabel* plainText(const QString& text, TextStyle style, QWidget* parent, bool bold = false) {
  QLabel* label = styledLabel(text, style, parent, bold);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// The summary chip (`_SeverityBadge`): an 18-px icon and its label on the
// colour at alpha 25, outlined at alpha 50.
QWidget* severityBadge(const QString& icon, const QString& label, const QColor& color, const QColor& fill,
                       const QColor& outline, const ThemeData& theme, QWidget* parent) {
  auto* chip = new QFrame(parent);
  // This name does two jobs: the style sheet below selects the frame by it, which keeps the border
  // off the child labels, and summaryLabels finds the chips by it. The accessible name set next is
  // the text summaryLabels returns.
  chip->setObjectName(QStringLiteral("severityBadge"));
  chip->setAccessibleName(label);
  // An invalid outline falls back to the fill colour, so the chip keeps its 1-px border and its
  // size but shows no visible edge.
  chip->setStyleSheet(QStringLiteral("QFrame#severityBadge{background:%1;border:1px solid %2;border-radius:8px;}")
                          .arg(cssColor(fill), cssColor(outline.isValid() ? outline : fill)));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(6, 4, 10, 4);
  row->setSpacing(6);
  row->addWidget(coloredIcon(icon, 18, color, chip));
  TextStyle style = theme.textTheme.labelLarge;
  style.color = theme.colorScheme.onSurface;
  QLabel* text = plainText(label, style, chip);
  // plainText turned wrapping on; a chip's label stays on one line.
  text->setWordWrap(false);
  text->setObjectName(QStringLiteral("label"));
  row->addWidget(text);
  return chip;
}

// The pressable row of a tile.
class TileHeader : public QAbstractButton {
 public:
  explicit TileHeader(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // Size and height for width come from the row's layout, so the header grows when the description
  // wraps onto more lines. Without a layout the answers are an invalid size and -1, Qt's value for
  // no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

 protected:
  // QAbstractButton leaves paintEvent pure virtual, so it has to be defined. It is empty because
  // the child labels in the row do the drawing.
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

FindingTile::FindingTile(const ConsistencyFinding& finding, const ThemeData& theme, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("findingTile"));
  const ColorScheme& scheme = theme.colorScheme;
  const QColor color = severityColor(finding.severity, scheme);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new TileHeader(this);
  header_->setAccessibleName(finding.description);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(16);
  // Indexed by the severity's numeric value, so the order here must match the enumerators of
  // FindingSeverity. A new severity needs an entry here and in the two tables of the results
  // dialog.
  static const char* const icons[] = {"error", "warning_amber", "info_outline"};
  row->addWidget(coloredIcon(QString::fromLatin1(icons[static_cast<int>(finding.severity)]), 22, color, header_), 0,
                 Qt::AlignVCenter);
  auto* title = new projects::ElidedLabel(finding.description, 3, header_);
  title->setObjectName(QStringLiteral("description"));
  title->setFont(toFont(theme.textTheme.bodyLarge));
  title->setTextColor(scheme.onSurface);
  row->addWidget(title, 1);
  arrow_ = coloredIcon(QStringLiteral("expand_more"), 24, scheme.onSurfaceVariant, header_);
  row->addWidget(arrow_, 0, Qt::AlignVCenter);
  column->addWidget(header_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("findingBody"));
  auto* details = new QVBoxLayout(body_);
  details->setContentsMargins(56, 0, 16, 12);
  details->setSpacing(0);
  if (!finding.suggestion.isEmpty()) {
    TextStyle labelStyle = theme.textTheme.labelSmall;
    labelStyle.color = scheme.primary;
    details->addWidget(plainText(QStringLiteral("Suggestion"), labelStyle, body_, true));
    details->addSpacing(4);
    TextStyle bodyStyle = theme.textTheme.bodySmall;
    bodyStyle.color = scheme.onSurface;
    QLabel* suggestion = plainText(finding.suggestion, bodyStyle, body_);
    suggestion->setObjectName(QStringLiteral("suggestion"));
    details->addWidget(suggestion);
    details->addSpacing(8);
  }
  if (!finding.sourceReference.isEmpty()) {
    TextStyle labelStyle = theme.textTheme.labelSmall;
    labelStyle.color = scheme.onSurfaceVariant;
    details->addWidget(plainText(QStringLiteral("Reference"), labelStyle, body_, true));
    details->addSpacing(4);
    auto* box = new QFrame(body_);
    box->setObjectName(QStringLiteral("referenceBox"));
    // Only the start side carries the border.
    const QString startSide = layoutDirection() == Qt::RightToLeft ? QStringLiteral("right") : QStringLiteral("left");
    // The order inside the rule matters: "border:none" clears all four sides, and the one-sided
    // border after it then applies. Put the other way round, it would erase the coloured bar.
    box->setStyleSheet(QStringLiteral("QFrame#referenceBox{background:%1;border:none;border-%2:3px solid %3;"
                                      "border-radius:6px;}")
                           .arg(cssColor(scheme.surfaceContainerHighest), startSide, cssColor(withAlpha(color, 150))));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    TextStyle quoteStyle = theme.textTheme.bodySmall;
    quoteStyle.color = scheme.onSurface;
    QLabel* quote = plainText(finding.sourceReference, quoteStyle, box);
    quote->setObjectName(QStringLiteral("sourceReference"));
    QFont italic = quote->font();
    italic.setItalic(true);
    quote->setFont(italic);
    boxLayout->addWidget(quote);
    details->addWidget(box);
  }
  // Matches expanded_, which starts as false. The two must agree, because setExpanded returns
  // early when the flag already has the requested value.
  body_->hide();
  column->addWidget(body_);
  connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
}

// Flag, body visibility and arrow change together here, for presses on the header as well as for
// callers. The arrow is kept as a QWidget pointer, hence the cast before its text can be set.
void FindingTile::setExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  body_->setVisible(expanded);
  if (auto* arrow = qobject_cast<QLabel*>(arrow_)) arrow->setText(expanded ? QStringLiteral("expand_less")
                                                                           : QStringLiteral("expand_more"));
}

ConsistencyResultsDialog::ConsistencyResultsDialog(std::vector<ConsistencyFinding> findings, const ThemeData& theme,
                                                   QWidget* parent)
    : QWidget(parent), findings_(std::move(findings)) {
  setObjectName(QStringLiteral("consistencyResultsDialog"));
  // Errors come first because error compares lowest in the enum. The sort is stable, so equal
  // severities keep the order of the reply: info A, error B, warning C, error D becomes B, D, C,
  // A. It works on the member, since the parameter has been moved from by now.
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const ConsistencyFinding& a, const ConsistencyFinding& b) { return a.severity < b.severity; });
  const ColorScheme& scheme = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(coloredIcon(QStringLiteral("fact_check"), 24, scheme.primary, this));
  TextStyle titleStyle = theme.textTheme.headlineSmall;
  titleStyle.color = scheme.onSurface;
  QLabel* title = plainText(QStringLiteral("Consistency Check Results"), titleStyle, this);
  title->setObjectName(QStringLiteral("title"));
  titleRow->addWidget(title, 1);
  column->addLayout(titleRow);
  column->addSpacing(16);

  auto* chips = new QWidget(this);
  chips->setObjectName(QStringLiteral("summary"));
  auto* flow = new FlowLayout(chips, 8, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  static const char* const names[] = {"Errors", "Warnings", "Info"};
  static const char* const icons[] = {"error", "warning", "info"};
  // A severity without findings gets no chip: two errors and three warnings give "2 Errors" and "3
  // Warnings", with nothing for info.
  for (FindingSeverity severity : {FindingSeverity::error, FindingSeverity::warning, FindingSeverity::info}) {
    const auto count = std::count_if(findings_.begin(), findings_.end(),
                                     [severity](const ConsistencyFinding& f) { return f.severity == severity; });
    if (count == 0) continue;
    const QColor color = severityColor(severity, scheme);
    const int i = static_cast<int>(severity);
    flow->addWidget(severityBadge(QString::fromLatin1(icons[i]), QStringLiteral("%1 %2").arg(count).arg(QLatin1String(names[i])),
                                  color, withAlpha(color, 25), withAlpha(color, 50), theme, chips));
  }
  if (findings_.empty()) {
    const QColor fill = withOpacity(orWhenUnset(scheme.primaryContainer, scheme.primary), 0.3);
    // The invalid QColor passed as outline makes severityBadge reuse the fill for the border.
    flow->addWidget(severityBadge(QStringLiteral("check_circle"), QStringLiteral("No issues found"), scheme.primary,
                                  fill, QColor(), theme, chips));
  }
  column->addWidget(chips);
  column->addSpacing(12);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(cssColor(scheme.outlineVariant)));
  column->addWidget(divider);
  column->addSpacing(8);

  if (!findings_.empty()) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("findingsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so with the horizontal bar off long texts wrap
    // instead of running out of view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < findings_.size(); ++i) {
      // Separators go only between tiles, so three findings get two lines. They copy the divider's
      // style sheet to keep the same colour.
      if (i > 0) {
        auto* line = new QFrame(list);
        line->setFixedHeight(1);
        line->setStyleSheet(divider->styleSheet());
        rows->addWidget(line);
      }
      rows->addWidget(new FindingTile(findings_[i], theme, list));
    }
    // Takes up the spare height when the tiles are shorter than the viewport, so they stay at the
    // top at their own height.
    rows->addStretch(1);
    // Called after the list has its layout, as QScrollArea requires for the content to show up
    // properly.
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
  } else {
    // Takes the same stretch in the column as the list would, so the Close button stays at the
    // bottom in both cases. The stretches above and below the icon and texts centre them
    // vertically.
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("noFindings"));
    auto* centre = new QVBoxLayout(empty);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    centre->addStretch(1);
    centre->addWidget(coloredIcon(QStringLiteral("check_circle"), 48, scheme.primary, empty, true), 0,
                      Qt::AlignHCenter);
    // The style is taken by value, so setting its colour leaves the theme's own text style
    // untouched.
    const auto addCentred = [&](const QString& text, TextStyle style, const QColor& color) {
      style.color = color;
      QLabel* label = plainText(text, style, empty);
      label->setAlignment(Qt::AlignHCenter);
      centre->addWidget(label);
    };
    centre->addSpacing(12);
    addCentred(QStringLiteral("Your document looks consistent!"), theme.textTheme.titleMedium, scheme.onSurface);
    centre->addSpacing(4);
    addCentred(QStringLiteral("No contradictions or continuity errors detected."), theme.textTheme.bodySmall,
               scheme.onSurfaceVariant);
    centre->addStretch(1);
    column->addWidget(empty, 1);
  }

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:none;padding:10px 12px;}")
                           .arg(cssColor(scheme.primary)));
  close->setFont(toFont(theme.textTheme.labelLarge));
  actions->addWidget(close);
  column->addSpacing(16);
  column->addLayout(actions);
  close_ = close;
  // The button only emits the signal; the dialog does not close itself, so whoever hosts it must
  // connect closeRequested.
  connect(close, &QPushButton::clicked, this, &ConsistencyResultsDialog::closeRequested);
}

// Reads the labels back from the chips in the order they were created: errors, warnings, info.
// With no findings it returns the single entry "No issues found".
QStringList ConsistencyResultsDialog::summaryLabels() const {
  QStringList labels;
  for (QWidget* chip : findChildren<QWidget*>(QStringLiteral("severityBadge"))) labels << chip->accessibleName();
  return labels;
}

// The tiles are created in sorted order under one parent, so entry i belongs to findings()[i]. The
// separator lines are left out because they are not FindingTile objects.
std::vector<FindingTile*> ConsistencyResultsDialog::tiles() const {
  const QList<FindingTile*> found = findChildren<FindingTile*>();
  return {found.begin(), found.end()};
}

QSize ConsistencyResultsDialog::sizeHint() const {
  // The layer limits the height to the window.
  return {QWidget::sizeHint().width(), 100000};
}

// The findings are moved into the dialog, and closeRequested is tied to the layer's finish before
// the layer opens, so the button works as soon as it is visible.
ModalLayer* showConsistencyResultsDialog(QWidget* context, std::vector<ConsistencyFinding> findings,
                                         const ThemeData& theme) {
  auto* dialog = new ConsistencyResultsDialog(std::move(findings), theme);
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  applyResponsiveDialogConstraints(dialog, context);
  layer->setContent(dialog);
  QObject::connect(dialog, &ConsistencyResultsDialog::closeRequested, layer, &ModalLayer::finish);
  layer->open();
  return layer;
}

}  // namespace tellwick::ai
