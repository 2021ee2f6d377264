#pragma once

// The second block of the chat's context section: whose instructions are in
// use ("Edit" opens the AI settings while the global ones are), "Load preset",
// and the field of at most 2000 characters whose text goes to the state one
// second after the last change.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <memory>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "platform/stream/stream.h"

class QLabel;
class QPushButton;

namespace tellwick {
class IconButton;
class Timer;
}  // namespace tellwick

namespace tellwick::ai {

inline constexpr int kAiInstructionsLimit = 2000;
inline constexpr int kAiInstructionsDebounceMs = 1000;

// A plain text field that refuses typing and pasting beyond its limit
// without ever cutting a longer text it is given, and grows with its text
// between a least and a most number of visible lines.
class LimitedPlainTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  LimitedPlainTextEdit(int limit, int minLines, int maxLines, QWidget* parent = nullptr);
  int limit() const { return limit_; }
  int visibleLines() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // How many characters may still go in place of the selection.
  qsizetype room() const;
  void fitHeight();

  int limit_;
  int minLines_;
  int maxLines_;
};

class AiInstructionsBlock : public QWidget {
  Q_OBJECT

 public:
  explicit AiInstructionsBlock(const AiChatViewSources& sources, QWidget* parent = nullptr);
  ~AiInstructionsBlock() override;

  // The frame fills the field when the section opens and keeps it in step;
  // this sends nothing and drops a wait for an earlier edit.
  void setInstructionsText(const QString& text);
  QString instructionsText() const;

  QLabel* headingLabel() const { return heading_; }
  QPushButton* editLink() const { return edit_; }
  IconButton* presetButton() const { return presets_; }
  LimitedPlainTextEdit* field() const { return field_; }
  QLabel* counter() const { return counter_; }

 private:
  void render(const AiChatState& state);
  void showPresetMenu();
  void textEdited();

  AiChatViewSources sources_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> debounce_;
  bool filling_ = false;
  QLabel* heading_ = nullptr;
  QPushButton* edit_ = nullptr;
  IconButton* presets_ = nullptr;
  LimitedPlainTextEdit* field_ = nullptr;
  QLabel* counter_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::ai
