/*
 * Builds a scrolling page from a heading, a rounded box with the token budget, and two tip blocks
 * of which one is shown at a time. The constructor creates the widgets once under body_, hands
 * that to the scroll area, then applies the wide layout and the first budget text. After that the
 * page changes in two ways: a new state from the budget stream rewrites the budget label, and
 * setNarrow() swaps the tip blocks and tightens the spacing. Both budget updates take their
 * wording from hostedBudgetText().
 */
#include "features/ai/presentation/widgets/ai_hosted_welcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"

namespace tellwick::ai {

namespace {

// Word wrap lets a label shrink to the page's width. Without it a long sentence would set the
// page's least width, and with the horizontal scroll bar off its end would be out of reach.
QLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent, bool bold = false, double opacity = 1) {
  QLabel* label = lookLabel(text, style, parent, onSurface, opacity, bold);
  label->setWordWrap(true);
  return label;
}

// The rounded box behind the budget line.
class BudgetBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The colour is read from the current theme at each paint, so a repaint after a theme change
  // needs no stored colour to be refreshed.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentAppTheme().colorScheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

}  // namespace

// Until isLoaded is set the figures are not read, so a default state can't be shown as a real
// balance.
QString hostedBudgetText(const AiBudgetState& state) {
  if (!state.isLoaded) return QStringLiteral("1M tokens included monthly");
  return formatTokenCount(state.tokensRemaining()) + QStringLiteral(" of ") + formatTokenCount(state.budgetLimit) +
         QStringLiteral(" tokens remaining");
}

AiHostedWelcome::AiHostedWelcome(StateHolder<AiBudgetState>& budget, QWidget* parent) : QScrollArea(parent) {
  const ThemeData theme = currentAppTheme();
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);

  // Made without a parent because setWidget() below takes ownership. The labels and boxes are its
  // children and go with it.
  body_ = new QWidget;
  body_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body_);
  column->setSpacing(12);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  heading->addWidget(new IconMark(QStringLiteral("auto_awesome"), 24, [](const ColorScheme& c) { return c.primary; }, body_));
  heading->addWidget(wrapped(QStringLiteral("Your writing assistant is ready"), theme.textTheme.titleMedium, body_, true), 1);
  column->addLayout(heading);
  column->addWidget(wrapped(QStringLiteral("Powered by Gemini Flash. No setup needed."), theme.textTheme.bodyMedium,
                            body_, false, 0.8));

  auto* box = new BudgetBox(body_);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(12, 10, 12, 10);
  boxRow->setSpacing(8);
  boxRow->addWidget(new IconMark(QStringLiteral("data_usage"), 18, [](const ColorScheme& c) { return c.primary; }, box));
  budget_ = wrapped(QString(), theme.textTheme.bodySmall, box);
  boxRow->addWidget(budget_, 1);
  column->addWidget(box);

  narrowTips_ = new QWidget(body_);
  auto* narrow = new QVBoxLayout(narrowTips_);
  narrow->setContentsMargins(0, 0, 0, 0);
  narrow->setSpacing(8);
  narrow->addWidget(wrapped(QStringLiteral("Brainstorm ideas, get feedback on scenes, find plot holes, or write "
                                           "synopses. Use the quick actions above to get started."),
                            theme.textTheme.bodySmall, narrowTips_));
  narrow->addWidget(tip(QStringLiteral("key"), QStringLiteral("Need unlimited AI? Add your own API key in Settings"),
                        narrowTips_));
  column->addWidget(narrowTips_);

  wideTips_ = new QWidget(body_);
  auto* wide = new QVBoxLayout(wideTips_);
  wide->setContentsMargins(0, 0, 0, 0);
  wide->setSpacing(6);
  wide->addWidget(wrapped(QStringLiteral("Great for"), theme.textTheme.labelLarge, wideTips_, true));
  // The texts come from a runtime array, where QStringLiteral can't be used, hence fromUtf8().
  for (const char* text : {"Brainstorming characters, plot ideas, names", "Getting feedback on scenes and dialogue",
                           "Finding plot holes and inconsistencies", "Writing synopses, blurbs, and outlines"}) {
    wide->addWidget(tip(QStringLiteral("check"), QString::fromUtf8(text), wideTips_));
  }
  wide->addSpacing(6);
  wide->addWidget(wrapped(QStringLiteral("Keep in mind"), theme.textTheme.labelLarge, wideTips_, true));
  wide->addWidget(tip(QStringLiteral("info_outline"),
                      QStringLiteral("Large documents use more tokens \u2014 pasting a full novel for review will use "
                                     "budget quickly"),
                      wideTips_));
  wide->addWidget(tip(QStringLiteral("info_outline"),
                      QStringLiteral("Generating long-form content (whole chapters) is expensive \u2014 use short, "
                                     "focused prompts"),
                      wideTips_));
  wide->addSpacing(6);
  wide->addWidget(tip(QStringLiteral("key"), QStringLiteral("Need unlimited AI? Add your own API key in Settings"),
                      wideTips_));
  column->addWidget(wideTips_);
  // The resizable body fills a viewport taller than the text. The stretch takes that spare height,
  // so the rows stay together at the top.
  column->addStretch(1);
  setWidget(body_);

  // Has to come after both tip blocks and the body's layout exist, since setNarrow() uses all
  // three without a null check.
  setNarrow(false);
  // The present state is shown directly, so the label has text without waiting for the stream's
  // next change.
  budget_->setText(hostedBudgetText(budget.state()));
  subscription_ = budget.stream().listen([this](const AiBudgetState& state) { budget_->setText(hostedBudgetText(state)); });
}

// The icon is aligned to the top so that it stays beside the first line when the text wraps. The
// label's stretch of 1 gives it the width the icon leaves.
QWidget* AiHostedWelcome::tip(const QString& icon, const QString& text, QWidget* parent) const {
  const ThemeData theme = currentAppTheme();
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(new IconMark(icon, 16, [](const ColorScheme& c) { return c.onSurfaceVariant; }, row), 0, Qt::AlignTop);
  line->addWidget(wrapped(text, theme.textTheme.bodySmall, row), 1);
  return row;
}

// The two blocks get opposite visibility, so the key tip that both contain appears once. Narrow
// uses margins of 12 and spacing of 8, wide uses 24 and 12. The call can be repeated, as it only
// sets values on existing widgets.
void AiHostedWelcome::setNarrow(bool narrow) {
  narrow_ = narrow;
  narrowTips_->setVisible(narrow);
  wideTips_->setVisible(!narrow);
  const int margin = narrow ? 12 : 24;
  body_->layout()->setContentsMargins(margin, margin, margin, margin);
  body_->layout()->setSpacing(narrow ? 8 : 12);
}

}  // namespace tellwick::ai
