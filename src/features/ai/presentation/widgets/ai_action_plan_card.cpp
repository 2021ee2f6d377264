/*
 * Shows one plan of tool calls and turns the writer's choices into chat events sent through send_.
 * The constructor builds the rows for every status once; rebuild() then fills the header and
 * badge, makes a card per call and ends in renderActions(), which picks the row of buttons to
 * show. A tick on a card goes through toggle(), which updates the selected ids and the buttons
 * without remaking the cards. The card never changes the plan's status itself: it sends an event
 * and waits for setPlan().
 */
#include "features/ai/presentation/widgets/ai_action_plan_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/form_controls.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "features/ai/presentation/widgets/tool_call_card.h"
#include "core/widgets/elided_label.h"

namespace tellwick::ai {

namespace {

// Calls that arrived with an error are included too; runnableCount() and the Apply handler leave
// them out later.
std::set<std::string> allCallIds(const AiActionPlan& plan) {
  std::set<std::string> ids;
  for (const AiToolCall& call : plan.toolCalls) ids.insert(call.id);
  return ids;
}

QColor badgeColor(AiActionPlanStatus status, const ColorScheme& colors) {
  switch (status) {
    case AiActionPlanStatus::partialFailure: return tertiaryOrSecondary(colors);
    case AiActionPlanStatus::rejected: return colors.outline;
    default: return colors.primary;
  }
}

}  // namespace

QString planBadgeText(AiActionPlanStatus status) {
  switch (status) {
    case AiActionPlanStatus::executing: return QStringLiteral("Running...");
    case AiActionPlanStatus::completed: return QStringLiteral("Done");
    case AiActionPlanStatus::partialFailure: return QStringLiteral("Partial");
    case AiActionPlanStatus::rejected: return QStringLiteral("Rejected");
    case AiActionPlanStatus::pending:
    case AiActionPlanStatus::approved: return {};
  }
  // Reached only by a value outside the enumerators, as the switch has no default.
  return {};
}

AiActionPlanCard::AiActionPlanCard(const AiActionPlan& plan, AiChatSend send, QWidget* parent)
    : QFrame(parent), plan_(plan), send_(std::move(send)), selectedIds_(allCallIds(plan)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 8);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new IconMark(QStringLiteral("checklist"), 20, [](const ColorScheme& c) { return c.primary; }, this),
                    0, Qt::AlignTop);
  header_ = new projects::ElidedLabel(QString(), 2, this);
  QFont headerFont = toFont(theme.textTheme.bodySmall);
  headerFont.setWeight(QFont::DemiBold);
  header_->setFont(headerFont);
  followLook(header_, [label = header_] { label->setTextColor(currentAppTheme().colorScheme.onSurface); });
  header->addWidget(header_, 1);
  badge_ = new QLabel(this);
  badge_->setTextFormat(Qt::PlainText);
  badge_->setFont(toFont(theme.textTheme.labelSmall));
  header->addWidget(badge_, 0, Qt::AlignTop);
  followLook(badge_, [this] { styleBadge(); });
  column->addLayout(header);

  cardColumn_ = new QVBoxLayout;
  cardColumn_->setSpacing(6);
  column->addLayout(cardColumn_);

  pendingRow_ = new QWidget(this);
  auto* pending = new QHBoxLayout(pendingRow_);
  pending->setContentsMargins(0, 0, 0, 0);
  pending->setSpacing(8);
  pending->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), pendingRow_);
  cancel_->setProperty(kButtonVariantProperty, QStringLiteral("text"));
  apply_ = new QPushButton(pendingRow_);
  apply_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  pending->addWidget(cancel_);
  pending->addWidget(apply_);
  column->addWidget(pendingRow_);
  connect(cancel_, &QPushButton::clicked, this, [this] { sendChatEvent(send_, RejectToolCalls(plan_.id)); });
  connect(apply_, &QPushButton::clicked, this, [this] {
    // An approval with no calls in it is never sent, even if the click comes while nothing can
    // run.
    if (runnableCount() == 0) return;
    std::vector<std::string> approved;
    // In the plan's order, which the set does not keep.
    for (const AiToolCall& call : plan_.toolCalls) {
      // With calls a, b and c, where b carries an error and c is unticked, only a is sent. The
      // test must match the one in runnableCount(), or the button's number would differ from what
      // is approved.
      if (selectedIds_.contains(call.id) && !call.error) approved.push_back(call.id);
    }
    sendChatEvent(send_, ApproveToolCalls(plan_.id, std::move(approved)));
  });

  undoRow_ = new QWidget(this);
  auto* undo = new QVBoxLayout(undoRow_);
  undo->setContentsMargins(0, 0, 0, 0);
  undo->setSpacing(4);
  auto* divider = new QFrame(undoRow_);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  undo->addWidget(divider);
  undo_ = new QPushButton(QStringLiteral("Undo All"), undoRow_);
  undo_->setProperty(kButtonVariantProperty, QStringLiteral("text"));
  followLook(undo_, [button = undo_] {
    setLabelledButtonIcon(button, formIcon(QStringLiteral("undo"), currentAppTheme().colorScheme.primary, 16), 16);
  });
  undo->addWidget(undo_, 0, Qt::AlignRight);
  column->addWidget(undoRow_);
  connect(undo_, &QPushButton::clicked, this, [this] { sendChatEvent(send_, UndoAiSession(plan_.id)); });

  rebuild();
}

// An equal plan returns early, which keeps the existing cards. The ids must be compared before
// plan_ is overwritten, because afterwards they would always match and a new plan would inherit
// the old selection.
void AiActionPlanCard::setPlan(const AiActionPlan& plan) {
  if (plan == plan_) return;
  if (plan.id != plan_.id) selectedIds_ = allCallIds(plan);
  plan_ = plan;
  rebuild();
}

void AiActionPlanCard::styleBadge() {
  const QColor tone = badgeColor(plan_.status, currentAppTheme().colorScheme);
  const QString sheet = QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
                            .arg(tone.name(QColor::HexArgb), withOpacity(tone, 0.12).name(QColor::HexArgb));
  // Setting a style sheet makes Qt restyle the label, so an unchanged one is skipped.
  if (badge_->styleSheet() != sheet) badge_->setStyleSheet(sheet);
}

void AiActionPlanCard::rebuild() {
  // The fallback counts all calls, including failed or unticked ones, so it can be higher than the
  // number on the Apply button.
  header_->setFullText(plan_.description.empty()
                           ? QStringLiteral("AI wants to make %1 changes").arg(plan_.toolCalls.size())
                           : QString::fromStdString(plan_.description));
  const QString badge = planBadgeText(plan_.status);
  badge_->setText(badge);
  badge_->setVisible(!badge.isEmpty());
  styleBadge();

  // Later: a tap on a card may be what changed the plan.
  for (ToolCallCard* card : cards_) {
    cardColumn_->removeWidget(card);
    // Deletion waits for the event loop, so the old card is hidden now to keep it from showing
    // beside its replacement.
    card->hide();
    card->deleteLater();
  }
  // Refilled below in the plan's order, one card per call, so cards_[i] belongs to
  // plan_.toolCalls[i]. toggle() depends on this pairing.
  cards_.clear();
  const bool pending = plan_.status == AiActionPlanStatus::pending;
  for (const AiToolCall& call : plan_.toolCalls) {
    ToolCallCard::Toggle toggle;
    // The id is copied because the callback outlives the loop's reference and plan_ may be
    // replaced meanwhile. Outside pending the toggle stays empty.
    if (pending) toggle = [this, id = call.id](bool selected) { this->toggle(id, selected); };
    auto* card = new ToolCallCard(call, selectedIds_.contains(call.id), pending, std::move(toggle), this);
    cardColumn_->addWidget(card);
    cards_.push_back(card);
  }
  renderActions();
}

void AiActionPlanCard::toggle(const std::string& id, bool selected) {
  if (selected) selectedIds_.insert(id);
  else selectedIds_.erase(id);
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    // No break after a match: if calls share an id they share one entry in the set, so all their
    // cards must change together.
    if (plan_.toolCalls[i].id == id) cards_[i]->setSelected(selected);
  }
  renderActions();
}

void AiActionPlanCard::renderActions() {
  const bool pending = plan_.status == AiActionPlanStatus::pending;
  pendingRow_->setVisible(pending);
  // The calls that will run: chosen, and not refused or failed on arrival.
  const std::size_t runnable = runnableCount();
  apply_->setText(runnable == 1 ? QStringLiteral("Apply 1 change") : QStringLiteral("Apply %1 changes").arg(runnable));
  apply_->setEnabled(runnable > 0);
  apply_->setVisible(runnable > 0);
  // Approved, executing and rejected plans show neither this row nor the pending one.
  undoRow_->setVisible(plan_.status == AiActionPlanStatus::completed ||
                       plan_.status == AiActionPlanStatus::partialFailure);
}

std::size_t AiActionPlanCard::runnableCount() const {
  std::size_t runnable = 0;
  // The whole && expression is the condition of the ?:, so a call adds 1 only if it is both
  // selected and free of errors. Three calls with one unticked and another failed give 1.
  for (const AiToolCall& call : plan_.toolCalls) runnable += selectedIds_.contains(call.id) && !call.error ? 1 : 0;
  return runnable;
}

void AiActionPlanCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withOpacity(currentAppTheme().colorScheme.outline, 0.5), 1));
  painter.setBrush(Qt::NoBrush);
  // A pen 1 wide is centred on its path, so the half-pixel inset keeps the stroke inside the
  // widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace tellwick::ai
