#pragma once

// What an empty conversation shows when the hosted assistant serves the
// writer: what it is, how much of the month's budget is left, and tips, in a
// shorter form on narrow windows. Nothing in it is a control.

#include <QScrollArea>
#include <QString>

#include "features/ai/bloc/ai_budget_state.h"
#include "platform/state/state_holder.h"
#include "platform/stream/stream.h"

class QLabel;

namespace tellwick::ai {

// "1M tokens included monthly" before figures arrive, else "<remaining> of <limit> tokens remaining".
QString hostedBudgetText(const AiBudgetState& state);

class AiHostedWelcome : public QScrollArea {
  Q_OBJECT

 public:
  explicit AiHostedWelcome(StateHolder<AiBudgetState>& budget, QWidget* parent = nullptr);

  // The frame's narrow layout (a window under 600 wide).
  void setNarrow(bool narrow);
  bool isNarrow() const { return narrow_; }

  QLabel* budgetLabel() const { return budget_; }
  QWidget* narrowTips() const { return narrowTips_; }
  QWidget* wideTips() const { return wideTips_; }

 private:
  QWidget* tip(const QString& icon, const QString& text, QWidget* parent) const;

  bool narrow_ = false;
  QWidget* body_ = nullptr;
  QLabel* budget_ = nullptr;
  QWidget* narrowTips_ = nullptr;
  QWidget* wideTips_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::ai
