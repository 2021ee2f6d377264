#pragma once

// The agent's limits in the context section (Agent mode only): a row with the
// summary ("Confirm · 3 turns") that folds the four controls out; each control
// sends the state's tool settings with only its own value changed.

#include <QString>
#include <QWidget>
#include <functional>

#include "features/ai/bloc/ai_chat_view_sources.h"

class QLabel;

namespace tellwick {
class DropDownField;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::ai {

class IconMark;

// Trust word, " · ", the turn limit or "∞", " turns".
QString agentSettingsSummary(const AiToolSettings& settings);

class AiAgentSettingsBlock : public QWidget {
  Q_OBJECT

 public:
  AiAgentSettingsBlock(StateHolder<AiChatState>& chat, AiChatSend send, QWidget* parent = nullptr);

  // The flag is the panel's; it starts folded.
  void setExpanded(bool expanded);
  bool isExpanded() const { return expanded_; }
  void render(const AiToolSettings& settings);

  QWidget* headerRow() const { return header_; }
  QLabel* summaryLabel() const { return summary_; }
  QWidget* controls() const { return controls_; }
  DropDownField* trustLevelField() const { return trust_; }
  DropDownField* maxTurnsField() const { return turns_; }
  DropDownField* maxCallsField() const { return calls_; }
  SwitchRow* safeguardRow() const { return safeguard_; }

 signals:
  void expandedChanged(bool expanded);

 private:
  void sendChanged(const std::function<AiToolSettings(const AiToolSettings&)>& change);

  StateHolder<AiChatState>& chat_;
  AiChatSend send_;
  bool expanded_ = false;
  QWidget* header_ = nullptr;
  IconMark* arrow_ = nullptr;
  IconMark* arrowUp_ = nullptr;
  QLabel* summary_ = nullptr;
  QWidget* controls_ = nullptr;
  DropDownField* trust_ = nullptr;
  DropDownField* turns_ = nullptr;
  DropDownField* calls_ = nullptr;
  SwitchRow* safeguard_ = nullptr;
};

}  // namespace tellwick::ai
