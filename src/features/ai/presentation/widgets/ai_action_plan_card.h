#pragma once

// A plan of tool calls: the header with its status badge, one card per call,
// "Cancel" and "Apply <n> changes" (the calls that will run; absent when none will) while it waits for approval, and
// "Undo All" once it ran. It keeps which calls the writer left selected; a
// plan with a new id selects all of its calls again.

#include <QFrame>
#include <set>
#include <string>
#include <vector>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "features/ai/domain/models/ai_action_plan.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tellwick::projects {
class ElidedLabel;
}

namespace tellwick::ai {

class ToolCallCard;

// "Running...", "Done", "Partial", "Rejected"; empty for pending and approved.
QString planBadgeText(AiActionPlanStatus status);

class AiActionPlanCard : public QFrame {
  Q_OBJECT

 public:
  AiActionPlanCard(const AiActionPlan& plan, AiChatSend send, QWidget* parent = nullptr);

  // The same id keeps the selection; another id selects all its calls.
  void setPlan(const AiActionPlan& plan);
  const AiActionPlan& plan() const { return plan_; }
  const std::set<std::string>& selectedIds() const { return selectedIds_; }

  projects::ElidedLabel* headerLabel() const { return header_; }
  QLabel* badge() const { return badge_; }  // hidden while pending or approved
  const std::vector<ToolCallCard*>& toolCallCards() const { return cards_; }
  QPushButton* cancelButton() const { return cancel_; }
  // "Apply 1 change", "Apply 3 changes": the calls that will run; hidden when none will.
  QPushButton* applyButton() const { return apply_; }
  QPushButton* undoButton() const { return undo_; }
  QWidget* pendingActions() const { return pendingRow_; }
  QWidget* undoActions() const { return undoRow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void styleBadge();
  void renderActions();
  std::size_t runnableCount() const;
  void toggle(const std::string& id, bool selected);

  AiActionPlan plan_;
  AiChatSend send_;
  std::set<std::string> selectedIds_;
  projects::ElidedLabel* header_ = nullptr;
  QLabel* badge_ = nullptr;
  QVBoxLayout* cardColumn_ = nullptr;
  std::vector<ToolCallCard*> cards_;
  QWidget* pendingRow_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
  QWidget* undoRow_ = nullptr;
  QPushButton* undo_ = nullptr;
};

}  // namespace tellwick::ai
