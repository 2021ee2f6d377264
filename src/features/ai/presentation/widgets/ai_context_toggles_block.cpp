/*
 * Draws the chat's context switches and sends chat events for clicks on them. The constructor
 * builds the fixed parts, renders the current state and then listens to the chat's stream. The
 * click handlers here just send ToggleContext or RefreshProjectContext; the chips and the loading
 * ring are set from the next state that reaches render. Chips are rebuilt when the list of keys
 * changes and otherwise updated in place.
 */
#include "features/ai/presentation/widgets/ai_context_toggles_block.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/ai/presentation/widgets/ai_agent_settings_block.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"

namespace tellwick::ai {

// A count that is missing, zero or negative adds nothing: "characters" with 3 gives "Characters
// (3)", with 0 just "Characters".
QString contextChipLabel(const std::string& key, const std::map<std::string, int>& counts) {
  static const std::map<std::string, QString> labels = {{"characters", QStringLiteral("Characters")},
                                                        {"locations", QStringLiteral("Locations")},
                                                        {"plotBeats", QStringLiteral("Plot Beats")},
                                                        {"previousChapters", QStringLiteral("Prev. Chapters")}};
  const auto label = labels.find(key);
  QString text = label != labels.end() ? label->second : QString::fromStdString(key);
  const auto count = counts.find(key);
  if (count != counts.end() && count->second > 0) text += QStringLiteral(" (%1)").arg(count->second);
  return text;
}

AiContextTogglesBlock::AiContextTogglesBlock(StateHolder<AiChatState>& chat, AiChatSend send, QWidget* parent)
    : QWidget(parent), send_(std::move(send)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 8);
  column->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(lookLabel(QStringLiteral("Include in context:"), theme.textTheme.labelMedium, this));
  loading_ = new LoadingSpinner(theme.colorScheme.primary, this, 14);
  top->addWidget(loading_);
  top->addStretch(1);
  refresh_ = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh context"), this);
  refresh_->setIconSize(18);
  connect(refresh_, &QAbstractButton::clicked, this, [this] { sendChatEvent(send_, RefreshProjectContext()); });
  top->addWidget(refresh_);
  column->addLayout(top);

  chipBox_ = new QWidget(this);
  new FlowLayout(chipBox_, 8, 6);
  column->addWidget(chipBox_);

  agent_ = new AiAgentSettingsBlock(chat, send_, this);
  column->addWidget(agent_);

  // Stays after the widgets above are built, because render uses the ring, the button, the chip
  // box and the agent block unchecked.
  render(chat.state());
  subscription_ = chat.stream().listen([this](const AiChatState& state) { render(state); });
}

void AiContextTogglesBlock::render(const AiChatState& state) {
  loading_->setVisible(state.isLoadingContext);
  refresh_->setEnabled(!state.isLoadingContext);

  std::vector<std::string> keys;
  for (const auto& [key, on] : state.contextToggles) keys.push_back(key);
  // Order counts here, since chips_ and contextToggles are matched by index below. Flipping a
  // switch leaves the keys equal, so the pressed chip is kept.
  if (keys != keys_) {
    // Later: the press that changed the state may still be running in a chip.
    for (ChoiceChip* chip : chips_) {
      chipBox_->layout()->removeWidget(chip);
      chip->hide();
      chip->deleteLater();
    }
    chips_.clear();
    keys_ = keys;
    for (const std::string& key : keys_) {
      auto* chip = new ChoiceChip(QString(), QString(), chipBox_);
      // The handler holds its own copy of the key; a reference into keys_ would dangle once keys_
      // is replaced.
      connect(chip, &QAbstractButton::clicked, this, [this, key] { sendChatEvent(send_, ToggleContext(key)); });
      chipBox_->layout()->addWidget(chip);
      chips_.push_back(chip);
    }
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const QString label = contextChipLabel(keys_[i], state.contextCounts);
    // A new count can change the chip's width, so the layout is told; equal text skips that work.
    if (chips_[i]->text() != label) {
      chips_[i]->setText(label);
      chips_[i]->setAccessibleName(label);
      chips_[i]->updateGeometry();
    }
    chips_[i]->setSelected(state.contextToggles[i].second);
  }

  agent_->setVisible(state.toolUseEnabled);
  // Passed on even while the block is hidden, so it is up to date when tool use is switched on.
  agent_->render(state.toolSettings);
}

}  // namespace tellwick::ai
