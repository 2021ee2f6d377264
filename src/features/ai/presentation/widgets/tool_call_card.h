#pragma once

// One proposed tool call: its status mark (a checkbox while pending), its
// title and arguments, its risk and, when it failed, its error. A tap toggles
// the selection only while the card is enabled and the call is pending.

#include <QFrame>
#include <QString>
#include <functional>

#include "features/ai/domain/models/ai_tool_call.h"

class QCheckBox;

namespace tellwick::projects {
class ElidedLabel;
}

namespace tellwick::ai {

// "documentId" -> "Document Id", "new_title" -> "New Title", "targetDocumentID" -> "Target Document ID".
QString titleCaseArgumentName(const QString& name);
// The first three arguments with a non-empty value, "Name: value" joined with
// ", "; values that are not texts in their compact JSON.
QString toolCallArgumentsLine(const AiToolCall& call);

class ToolCallCard : public QFrame {
  Q_OBJECT

 public:
  using Toggle = std::function<void(bool selected)>;
  ToolCallCard(const AiToolCall& call, bool selected, bool enabled, Toggle toggle, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  const AiToolCall& call() const { return call_; }

  // The checkbox while pending, else the status icon (accessible name: the status).
  QWidget* statusMark() const { return statusMark_; }
  QCheckBox* checkBox() const { return checkBox_; }  // null unless pending
  projects::ElidedLabel* titleLabel() const { return title_; }
  projects::ElidedLabel* argumentsLabel() const { return arguments_; }  // null without arguments
  projects::ElidedLabel* errorLabel() const { return error_; }          // null unless failed with a text
  QWidget* riskMark() const { return riskMark_; }                       // null for a safe call

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool canToggle() const;

  AiToolCall call_;
  bool selected_;
  bool enabled_;
  Toggle toggle_;
  QWidget* statusMark_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  projects::ElidedLabel* title_ = nullptr;
  projects::ElidedLabel* arguments_ = nullptr;
  projects::ElidedLabel* error_ = nullptr;
  QWidget* riskMark_ = nullptr;
};

}  // namespace tellwick::ai
