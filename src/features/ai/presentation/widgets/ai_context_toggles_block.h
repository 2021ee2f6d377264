#pragma once

// The first block of the chat's context section: "Include in context:" with
// the loading ring and "Refresh context", one chip per context switch in the
// state's order (with its item count above 0), and in Agent mode the agent's
// settings.

#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "platform/stream/stream.h"

namespace tellwick {
class ChoiceChip;
class IconButton;
class LoadingSpinner;
}  // namespace tellwick

namespace tellwick::ai {

class AiAgentSettingsBlock;

// "Characters", "Locations", "Plot Beats", "Prev. Chapters", else the key;
// then " (n)" for a count above 0.
QString contextChipLabel(const std::string& key, const std::map<std::string, int>& counts);

class AiContextTogglesBlock : public QWidget {
  Q_OBJECT

 public:
  AiContextTogglesBlock(StateHolder<AiChatState>& chat, AiChatSend send, QWidget* parent = nullptr);

  LoadingSpinner* loadingRing() const { return loading_; }
  IconButton* refreshButton() const { return refresh_; }
  const std::vector<ChoiceChip*>& chips() const { return chips_; }
  AiAgentSettingsBlock* agentSettings() const { return agent_; }

 private:
  void render(const AiChatState& state);

  AiChatSend send_;
  LoadingSpinner* loading_ = nullptr;
  IconButton* refresh_ = nullptr;
  QWidget* chipBox_ = nullptr;
  std::vector<std::string> keys_;
  std::vector<ChoiceChip*> chips_;
  AiAgentSettingsBlock* agent_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::ai
