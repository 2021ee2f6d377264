/*
 * Shows a fixed list of prompts as a row of chips and sends a chip's prompt to the chat when it is
 * clicked. The constructor makes one chip for each entry of aiQuickActions(), puts the row in a
 * horizontal scroller, and then follows the chat state. render() runs for the present state and
 * each later one, and switches all chips together.
 */
#include "features/ai/presentation/widgets/ai_quick_action_strip.h"

#include <QHBoxLayout>

#include "core/widgets/form_controls.h"
#include "core/widgets/horizontal_scroll_hint.h"

namespace tellwick::ai {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<AiQuickAction>& aiQuickActions() {
  static const std::vector<AiQuickAction> actions = {
      {QStringLiteral("Brainstorm ideas"),
       QStringLiteral("Help me brainstorm ideas for developing the current scene further. Consider the existing "
                      "characters and plot context.")},
      {QStringLiteral("Find plot holes"),
       QStringLiteral("Analyze the current document for potential plot holes, inconsistencies, or loose ends that need "
                      "addressing.")},
      {QStringLiteral("Suggest names"),
       QStringLiteral("Suggest 10 character names that fit the tone and genre of this story. Provide a brief note on "
                      "the feel of each name.")},
      {QStringLiteral("Describe setting"),
       QStringLiteral("Write a vivid, sensory description of the setting in the current scene. Include sight, sound, "
                      "smell, and atmosphere.")},
  };
  return actions;
}

AiQuickActionStrip::AiQuickActionStrip(StateHolder<AiChatState>& chat, AiChatSend send, QWidget* parent)
    : QWidget(parent), send_(std::move(send)) {
  setFixedHeight(40);
  auto* row = new QWidget;
  auto* chips = new QHBoxLayout(row);
  chips->setContentsMargins(8, 4, 8, 4);
  chips->setSpacing(8);
  for (const AiQuickAction& action : aiQuickActions()) {
    auto* chip = new ChoiceChip(action.label, QString(), row);
    chip->setAccessibleName(action.label);
    // Each chip keeps its own copy of the prompt. The event goes out before promptSent(), so a
    // listener to that signal runs after the message was handed over.
    connect(chip, &QAbstractButton::clicked, this, [this, prompt = action.prompt] {
      sendChatEvent(send_, SendMessage(prompt.toStdString()));
      emit promptSent();
    });
    chips->addWidget(chip);
    chips_.push_back(chip);
  }
  // Spare width goes to the stretch, which keeps the chips at their own size on the left.
  chips->addStretch(1);
  scroller_ = new HorizontalScrollHint(row, 24, false, std::nullopt, this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller_);
  // Needed before the subscription, so that a strip created during a reply starts with its chips
  // disabled.
  render(chat.state());
  subscription_ = chat.stream().listen([this](const AiChatState& state) { render(state); });
}

void AiQuickActionStrip::render(const AiChatState& state) {
  for (ChoiceChip* chip : chips_) chip->setEnabled(!state.isStreaming);
}

}  // namespace tellwick::ai
