/*
 * Shows the agent's tool settings as a one-line summary with controls that fold out beneath it,
 * and turns each choice into a chat event. Data runs in a circle: a control's value goes to
 * sendChanged, which builds new settings from the chat state and sends them, and render puts
 * settings back into the controls when its caller has new ones. Beyond the first render in the
 * constructor, the block doesn't listen to the state itself. The fold is separate from that
 * circle: it lives in one flag here and is announced by a signal. The child widgets have to exist
 * before setExpanded or render runs, since both use them unchecked.
 */
#include "features/ai/presentation/widgets/ai_agent_settings_block.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"

namespace tellwick::ai {

namespace {

// A row that answers a press anywhere on it.
class PressableRow : public QWidget {
 public:
  // Tab focus lets the keyboard reach the row, while a mouse press doesn't pull the focus away
  // from another field.
  PressableRow(std::function<void()> pressed, QWidget* parent) : QWidget(parent), pressed_(std::move(pressed)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  // The action runs on release, and only with the pointer still over the row, so a press can be
  // taken back by dragging off it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) pressed_();
  }
  // Space, Return and Enter act like a click and stop here; other keys go to the base class so
  // that they can travel on to the parent.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      pressed_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> pressed_;
};

// Zero is the value behind "Unlimited", and it leads the list: {1, 3, 5, 10} becomes Unlimited
// (0), 1, 3, 5, 10.
std::vector<DropDownField::Item> limitItems(std::initializer_list<int> values) {
  std::vector<DropDownField::Item> items{{QStringLiteral("Unlimited"), 0}};
  for (int value : values) items.push_back({QString::number(value), value});
  return items;
}

// The control arrives without a parent, so this row becomes its owner. The closing stretch keeps
// label and control together on the left.
QWidget* labelledControl(const QString& label, QWidget* control, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(lookLabel(label, currentAppTheme().textTheme.bodySmall, row));
  control->setParent(row);
  line->addWidget(control);
  line->addStretch(1);
  return row;
}

}  // namespace

// A limit of 0 reads as the infinity sign: auto-approve with 0 gives "Auto · ∞ turns". A trust
// level other than autoApprove reads as "Confirm".
QString agentSettingsSummary(const AiToolSettings& settings) {
  const QString trust = settings.trustLevel == AiTrustLevel::autoApprove ? QStringLiteral("Auto") : QStringLiteral("Confirm");
  const QString turns = settings.maxTurns == 0 ? QStringLiteral("\u221e") : QString::number(settings.maxTurns);
  return trust + QStringLiteral(" \u00b7 ") + turns + QStringLiteral(" turns");
}

AiAgentSettingsBlock::AiAgentSettingsBlock(StateHolder<AiChatState>& chat, AiChatSend send, QWidget* parent)
    : QWidget(parent), chat_(chat), send_(std::move(send)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  header_ = new PressableRow([this] { setExpanded(!expanded_); }, this);
  header_->setAccessibleName(QStringLiteral("Agent settings"));
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(4);
  // Both arrows are built once, and setExpanded shows one of them at a time.
  arrow_ = new IconMark(QStringLiteral("expand_more"), 18, [](const ColorScheme& c) { return c.onSurfaceVariant; }, header_);
  arrowUp_ = new IconMark(QStringLiteral("expand_less"), 18, [](const ColorScheme& c) { return c.onSurfaceVariant; }, header_);
  row->addWidget(arrow_);
  row->addWidget(arrowUp_);
  row->addWidget(lookLabel(QStringLiteral("Agent settings"), theme.textTheme.labelMedium, header_));
  row->addStretch(1);
  summary_ = lookLabel(QString(), theme.textTheme.labelSmall, header_, onSurface, 0.7);
  row->addWidget(summary_);
  column->addWidget(header_);

  controls_ = new QWidget(this);
  auto* rows = new QVBoxLayout(controls_);
  rows->setContentsMargins(8, 0, 0, 4);
  rows->setSpacing(4);
  // The second string of each item is a key, not a text: render selects by toString(trustLevel),
  // and the chosen key is read back with aiTrustLevelFromName. Keep the keys in step with those
  // two.
  trust_ = new DropDownField(QString(), QString(),
                             {{QStringLiteral("Confirm all"), QStringLiteral("confirmAll")},
                              {QStringLiteral("Auto-approve"), QStringLiteral("autoApprove")}},
                             nullptr, false);
  turns_ = new DropDownField(QString(), QString(), limitItems({1, 3, 5, 10}), nullptr, false);
  calls_ = new DropDownField(QString(), QString(), limitItems({5, 10, 20, 50}), nullptr, false);
  // The labels stand beside the bare drop-downs; a screen reader hears the same words.
  trust_->comboBox()->setAccessibleName(QStringLiteral("Trust level"));
  turns_->comboBox()->setAccessibleName(QStringLiteral("Max turns"));
  calls_->comboBox()->setAccessibleName(QStringLiteral("Max calls/turn"));
  rows->addWidget(labelledControl(QStringLiteral("Trust level:"), trust_, controls_));
  rows->addWidget(labelledControl(QStringLiteral("Max turns:"), turns_, controls_));
  rows->addWidget(labelledControl(QStringLiteral("Max calls/turn:"), calls_, controls_));
  safeguard_ = new SwitchRow(QStringLiteral("Block custom block edits"),
                             QStringLiteral("Prevent AI from editing documents with stat blocks, etc."), QString(),
                             true, controls_);
  rows->addWidget(safeguard_);
  column->addWidget(controls_);

  // A key that names no trust level sends nothing. The empty arguments of copyWith leave the
  // settings in those places as they are.
  connect(trust_, &DropDownField::chosen, this, [this](const QVariant& value) {
    const auto level = aiTrustLevelFromName(value.toString());
    if (level) sendChanged([&](const AiToolSettings& s) { return s.copyWith({}, {}, *level); });
  });
  // "Unlimited" arrives as a real 0 and is passed on as a value, which differs from leaving the
  // argument empty.
  connect(turns_, &DropDownField::chosen, this, [this](const QVariant& value) {
    sendChanged([&](const AiToolSettings& s) { return s.copyWith(value.toInt()); });
  });
  connect(calls_, &DropDownField::chosen, this, [this](const QVariant& value) {
    sendChanged([&](const AiToolSettings& s) { return s.copyWith({}, value.toInt()); });
  });
  connect(safeguard_, &SwitchRow::toggled, this, [this](bool on) {
    sendChanged([&](const AiToolSettings& s) { return s.copyWith({}, {}, {}, on); });
  });

  // The flag is false already, so this emits no signal; it is needed to hide the controls and the
  // upward arrow.
  setExpanded(false);
  render(chat_.state().toolSettings);
}

// Visibility is set on each call, but the signal goes out only on a real change. The flag is
// stored first, so a listener that asks isExpanded gets the new answer.
void AiAgentSettingsBlock::setExpanded(bool expanded) {
  const bool changed = expanded_ != expanded;
  expanded_ = expanded;
  arrow_->setVisible(!expanded);
  arrowUp_->setVisible(expanded);
  controls_->setVisible(expanded);
  if (changed) emit expandedChanged(expanded);
}

void AiAgentSettingsBlock::render(const AiToolSettings& settings) {
  summary_->setText(agentSettingsSummary(settings));
  trust_->setCurrentValue(toString(settings.trustLevel));
  turns_->setCurrentValue(settings.maxTurns);
  calls_->setCurrentValue(settings.maxToolCallsPerTurn);
  safeguard_->setChecked(settings.customBlockSafeguard);
}

// The starting point is the chat state at the moment of the choice, not what the controls show, so
// the settings a control doesn't own keep their current values.
void AiAgentSettingsBlock::sendChanged(const std::function<AiToolSettings(const AiToolSettings&)>& change) {
  sendChatEvent(send_, UpdateToolSettings(change(chat_.state().toolSettings)));
}

}  // namespace tellwick::ai
