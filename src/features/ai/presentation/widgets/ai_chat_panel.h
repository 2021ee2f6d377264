#pragma once

// The chat beside the editor: a header with the provider, the mode chip and
// the panel's actions, the quick actions, the context section, the
// conversation, the error banner and the message input. It keeps no
// conversation of its own: it draws the chat's and the budget's states and
// sends the chat's events. On wide windows a handle on its left edge resizes
// it; the width and the first-use hint flag live in the AI configuration.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "features/ai/presentation/widgets/ai_instructions_block.h"
#include "platform/stream/stream.h"

class QDialog;
class QLabel;
class QMenu;
class QPropertyAnimation;
class QScrollArea;

namespace tellwick {
class ChoiceChip;
class IconButton;
class LoadingSpinner;
class ModalLayer;
}  // namespace tellwick

namespace tellwick::ai {

class AiConfigRepository;
class AiContextTogglesBlock;
class AiConversationArea;
class AiQuickActionStrip;

inline constexpr double kAiChatPanelMinWidth = 250;
inline constexpr double kAiChatPanelMaxWidth = 600;
inline constexpr int kAiChatResizeHandleWidth = 4;
// Below this window width the panel takes its narrow form.
inline constexpr int kAiChatNarrowWindowWidth = 600;
inline constexpr int kAiChatScrollMs = 300;

double clampChatPanelWidth(double width);

// "You've used 90% of your monthly AI budget. Resets <date>."
QString budgetWarningText(const AiBudgetState& budget);

// The message field: Enter asks to send, Shift+Enter breaks the line; one to three lines high.
class AiChatInputField : public LimitedPlainTextEdit {
  Q_OBJECT

 public:
  explicit AiChatInputField(QWidget* parent = nullptr);

 signals:
  void submitted();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class AiChatResizeHandle : public QWidget {
  Q_OBJECT

 public:
  explicit AiChatResizeHandle(QWidget* parent = nullptr);

 signals:
  // Horizontal movement since the press, in logical pixels.
  void dragged(double dx);
  void released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<double> pressX_;
};

class AiChatPanel : public QWidget {
  Q_OBJECT

 public:
  // `config` unset: 350 wide, no hint, nothing stored. `onClose` unset: the Close buttons are disabled.
  AiChatPanel(const AiChatViewSources& sources, std::shared_ptr<AiConfigRepository> config,
              std::function<void()> onClose, QWidget* parent = nullptr);
  ~AiChatPanel() override;

  double panelWidth() const { return width_; }
  bool isNarrow() const { return narrow_; }
  bool isContextOpen() const { return contextOpen_; }
  void setContextOpen(bool open);

  AiChatResizeHandle* resizeHandle() const { return handle_; }
  QWidget* wideHeader() const { return wideHeader_; }
  QWidget* narrowHeader() const { return narrowHeader_; }
  QWidget* statusDot() const;
  QWidget* providerLine() const { return providerLine_; }
  QLabel* providerLabel() const { return providerText_; }
  QWidget* providerArrow() const { return providerArrow_; }
  QLabel* budgetLabel() const { return budgetLabel_; }
  // The chip of the header on screen.
  ChoiceChip* modeChip() const;
  IconButton* contextButton() const { return contextButton_; }
  IconButton* settingsButton() const { return settingsButton_; }
  IconButton* clearButton() const { return clearButton_; }
  IconButton* closeButton() const;
  IconButton* menuButton() const { return menuButton_; }
  // The narrow header's menu as it is built when opened.
  QMenu* buildMoreMenu();

  AiQuickActionStrip* quickActions() const { return quickActions_; }
  QScrollArea* contextSection() const { return contextArea_; }
  AiContextTogglesBlock* contextToggles() const { return toggles_; }
  AiInstructionsBlock* instructions() const { return instructions_; }
  AiConversationArea* conversation() const { return conversation_; }
  QWidget* errorBanner() const { return errorBanner_; }
  QLabel* errorLabel() const { return errorText_; }
  AiChatInputField* inputField() const { return input_; }
  IconButton* sendButton() const { return send_; }
  IconButton* stopButton() const { return stop_; }
  LoadingSpinner* sendProgress() const { return progress_; }
  QPropertyAnimation* scrollAnimation() const { return scrollAnimation_; }

  void openModelPicker();
  ModalLayer* modelPicker() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildWideHeader();
  QWidget* buildNarrowHeader();
  ChoiceChip* buildModeChip(QWidget* parent);
  QWidget* buildInputRow();
  QWidget* buildErrorBanner();
  void render(const AiChatState& state);
  void renderHeader(const AiChatState& state);
  void renderInput(const AiChatState& state);
  void renderBudget();
  void onChatChanged(const AiChatState& previous, const AiChatState& next);
  void onBudgetChanged(const AiBudgetState& previous, const AiBudgetState& next);
  void submit();
  void openSettings();
  void toggleContext();
  void scrollToEndAfterPaint();
  void setWidthFromDrag(double dx);
  void storeWidth();
  void applyWidth();
  void followWindow();
  void updateNarrow();
  void fitContextArea();
  void readStoredSettings();
  void showFirstUseHint();
  void showBudgetFallbackDialog();

  AiChatViewSources sources_;
  std::shared_ptr<AiConfigRepository> config_;
  std::function<void()> onClose_;
  double width_ = 350;
  double dragStartWidth_ = 350;
  bool dragging_ = false;
  bool narrow_ = false;
  bool contextOpen_ = false;
  AiChatState shown_;
  AiBudgetState budgetShown_;
  QPointer<QWidget> window_;

  AiChatResizeHandle* handle_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* wideHeader_ = nullptr;
  QWidget* narrowHeader_ = nullptr;
  QWidget* wideDot_ = nullptr;
  QWidget* narrowDot_ = nullptr;
  QWidget* providerLine_ = nullptr;
  QLabel* providerText_ = nullptr;
  QWidget* providerArrow_ = nullptr;
  QLabel* budgetLabel_ = nullptr;
  ChoiceChip* wideChip_ = nullptr;
  ChoiceChip* narrowChip_ = nullptr;
  IconButton* contextButton_ = nullptr;
  IconButton* settingsButton_ = nullptr;
  IconButton* clearButton_ = nullptr;
  IconButton* wideClose_ = nullptr;
  IconButton* narrowClose_ = nullptr;
  IconButton* menuButton_ = nullptr;
  AiQuickActionStrip* quickActions_ = nullptr;
  QScrollArea* contextArea_ = nullptr;
  QWidget* contextBody_ = nullptr;
  QWidget* contextDivider_ = nullptr;
  AiContextTogglesBlock* toggles_ = nullptr;
  AiInstructionsBlock* instructions_ = nullptr;
  AiConversationArea* conversation_ = nullptr;
  QWidget* errorBanner_ = nullptr;
  QLabel* errorText_ = nullptr;
  AiChatInputField* input_ = nullptr;
  IconButton* send_ = nullptr;
  IconButton* stop_ = nullptr;
  LoadingSpinner* progress_ = nullptr;
  QPropertyAnimation* scrollAnimation_ = nullptr;
  QPointer<ModalLayer> picker_;
  QPointer<QDialog> fallbackDialog_;
  Subscription chatSubscription_;
  Subscription budgetSubscription_;
};

}  // namespace tellwick::ai
