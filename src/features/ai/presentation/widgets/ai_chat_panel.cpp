/*
 * Assembles the chat panel from a resize handle, two alternative headers, quick actions, a
 * foldable context section, the conversation, an error banner and the input row, and keeps them in
 * step with two state streams. User actions leave as events through the sources' send function;
 * results come back as new chat or budget states, are stored in shown_ and budgetShown_, and are
 * then rendered. Handlers compare the previous state with the new one, so dialogs, notices and
 * scrolling happen on a change and not on each update. The layout depends on the width of the
 * surrounding window, which is watched through an event filter once the panel is shown.
 * Subscribing to the streams has to come after all widgets are built.
 */
#include "features/ai/presentation/widgets/ai_chat_panel.h"

#include <QApplication>
#include <QDialog>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/menu_placement.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "features/ai/presentation/widgets/ai_context_toggles_block.h"
#include "features/ai/presentation/widgets/ai_conversation_area.h"
#include "features/ai/presentation/widgets/ai_quick_action_strip.h"
#include "core/widgets/elided_label.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

// Both headers use this height, and fitContextArea subtracts it when it works out the free space.
constexpr int kPanelHeaderHeight = 48;
constexpr int kPanelDotSize = 8;

// A theme may leave its divider colour unset, which shows as an invalid QColor; the outline
// variant stands in then.
QColor panelDividerColor(const ThemeData& theme) {
  return theme.dividerTheme.color.isValid() ? theme.dividerTheme.color : theme.colorScheme.outlineVariant;
}

// The line is a widget filled from its palette. A palette holds its colour, so followLook has to
// renew it when the look changes.
QWidget* panelDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  followLook(line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, panelDividerColor(currentAppTheme()));
    line->setPalette(palette);
  });
  return line;
}

// The provider's status as a round dot; absent while no provider is set up.
class PanelStatusDot : public QWidget {
 public:
  explicit PanelStatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(kPanelDotSize, kPanelDotSize); }
  // Hiding the dot also closes its gap in the header's layout. The repaint is needed because a
  // change between two visible statuses alters only the colour.
  void setStatus(AiProviderStatus status) {
    status_ = status;
    setVisible(status != AiProviderStatus::notConfigured);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = currentAppTheme().colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A tested provider gets the primary colour; the other statuses that leave the dot visible
    // share the second colour.
    painter.setBrush(status_ == AiProviderStatus::tested ? c.primary : tertiaryOrSecondary(c));
    painter.drawEllipse(rect());
  }

 private:
  AiProviderStatus status_ = AiProviderStatus::notConfigured;
};

// The tappable provider line; its labels let presses through to it.
class PanelProviderLine : public QAbstractButton {
 public:
  explicit PanelProviderLine(QWidget* parent) : QAbstractButton(parent) {}
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  // The small minimum width lets a tight header squeeze the line, so the provider text is elided
  // rather than pushing the buttons out.
  QSize minimumSizeHint() const override { return {24, layout() ? layout()->minimumSize().height() : 16}; }

 protected:
  // QAbstractButton leaves painting to its subclasses; nothing is drawn here because the child
  // label and arrow make up the whole look.
  void paintEvent(QPaintEvent*) override {}
};

// The round send and stop button, filled in the primary colour.
class PanelRoundButton : public IconButton {
 public:
  // IconButton is handed its icon colour rather than asking for it at paint time, so the colour is
  // set again with each look.
  PanelRoundButton(const QString& icon, const QString& tooltip, QWidget* parent) : IconButton(icon, tooltip, parent) {
    followLook(this, [this] { setIconColor(currentAppTheme().colorScheme.onPrimary); });
  }
  // Leaves the filled disc without its glyph, which makes room for the spinner that lies on the
  // send button.
  void setIconHidden(bool hidden) {
    hidden_ = hidden;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const ColorScheme& c = currentAppTheme().colorScheme;
    {
      // Qt allows one active painter on a widget at a time. The inner braces end this one before
      // the base class paints the glyph on top of the disc.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(isEnabled() ? c.primary : withOpacity(c.onSurface, 0.12));
      painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    if (!hidden_) IconButton::paintEvent(event);
  }

 private:
  bool hidden_ = false;
};

// The budget question: only its two buttons answer it; neither a press
// beside it nor Escape leaves the interrupted request hanging.
class PanelBudgetDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  // QDialog would reject itself on Escape. Accepting the key stops that and also keeps it from
  // reaching a parent.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }
};

QString panelText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Used for dragged and for stored widths alike, so width_ stays within the limits whichever way it
// is set.
double clampChatPanelWidth(double width) { return std::clamp(width, kAiChatPanelMinWidth, kAiChatPanelMaxWidth); }

QString budgetWarningText(const AiBudgetState& budget) {
  return QStringLiteral("You've used 90% of your monthly AI budget. Resets %1.").arg(budget.resetDateLabel());
}

// ---- Input field ----

AiChatInputField::AiChatInputField(QWidget* parent)
    : LimitedPlainTextEdit(std::numeric_limits<int>::max(), 1, 3, parent) {
  setObjectName(QStringLiteral("aiChatInput"));
  setAccessibleName(QStringLiteral("Message"));
  // Tab moves on to the next control instead of typing a tab character, so the keyboard can leave
  // the field.
  setTabChangesFocus(true);
}

// Enter only reports the wish to send; the panel's submit decides whether anything goes out and
// clears the field.
void AiChatInputField::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Shift is the only modifier tested, so the keypad's Enter, which carries a modifier of its own,
  // sends as well.
  if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
    event->accept();
    emit submitted();
    return;
  }
  if (enter) {
    // Shift+Enter: a line break, not a paragraph separator.
    textCursor().insertText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  LimitedPlainTextEdit::keyPressEvent(event);
}

// ---- Resize handle ----

AiChatResizeHandle::AiChatResizeHandle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aiChatResizeHandle"));
  setFixedWidth(kAiChatResizeHandleWidth);
  setCursor(Qt::SplitHCursor);
}

void AiChatResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), panelDividerColor(currentAppTheme()));
}

// The position is kept in screen coordinates because the handle moves along with the panel's edge;
// local coordinates would shift under the pointer during the drag.
void AiChatResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressX_ = event->globalPosition().x();
  event->accept();
}

// Reports the whole distance from the press, not the step since the last move. Moves without a
// recorded press are left to the base class.
void AiChatResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return QWidget::mouseMoveEvent(event);
  emit dragged(event->globalPosition().x() - *pressX_);
  event->accept();
}

// The last distance goes out before `released`, so the panel has its final width when it stores
// it. Releasing another button doesn't end the drag.
void AiChatResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  emit dragged(event->globalPosition().x() - *pressX_);
  pressX_.reset();
  emit released();
  event->accept();
}

// ---- Panel ----

AiChatPanel::AiChatPanel(const AiChatViewSources& sources, std::shared_ptr<AiConfigRepository> config,
                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      sources_(sources),
      config_(std::move(config)),
      onClose_(std::move(onClose)),
      shown_(sources_.chat.state()),
      budgetShown_(sources_.budget.state()) {
  setObjectName(QStringLiteral("aiChatPanel"));
  auto* frame = new QHBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  handle_ = new AiChatResizeHandle(this);
  frame->addWidget(handle_);
  // The width follows each drag signal on screen but is written to the configuration only once, on
  // release.
  connect(handle_, &AiChatResizeHandle::dragged, this, &AiChatPanel::setWidthFromDrag);
  connect(handle_, &AiChatResizeHandle::released, this, &AiChatPanel::storeWidth);

  content_ = new QWidget(this);
  frame->addWidget(content_, 1);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Both headers are built up front and kept; updateNarrow only swaps which one is visible, and
  // renderHeader fills both.
  wideHeader_ = buildWideHeader();
  narrowHeader_ = buildNarrowHeader();
  column->addWidget(wideHeader_);
  column->addWidget(narrowHeader_);
  column->addWidget(panelDivider(content_));

  quickActions_ = new AiQuickActionStrip(sources_.chat, sources_.send, content_);
  connect(quickActions_, &AiQuickActionStrip::promptSent, this, &AiChatPanel::scrollToEndAfterPaint);
  column->addWidget(quickActions_);
  column->addWidget(panelDivider(content_));

  contextArea_ = new QScrollArea(content_);
  contextArea_->setObjectName(QStringLiteral("aiChatContextSection"));
  contextArea_->setFrameShape(QFrame::NoFrame);
  contextArea_->setWidgetResizable(true);
  contextArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contextArea_->viewport()->setAutoFillBackground(false);
  contextBody_ = new QWidget;
  contextBody_->setAutoFillBackground(false);
  auto* context = new QVBoxLayout(contextBody_);
  context->setContentsMargins(0, 0, 0, 0);
  context->setSpacing(0);
  toggles_ = new AiContextTogglesBlock(sources_.chat, sources_.send, contextBody_);
  instructions_ = new AiInstructionsBlock(sources_, contextBody_);
  context->addWidget(toggles_);
  context->addWidget(instructions_);
  // The body was made without a parent; the scroll area takes ownership of it here.
  contextArea_->setWidget(contextBody_);
  // A layout request on the body means its content may have a new height, and eventFilter then
  // fits the area to it.
  contextBody_->installEventFilter(this);
  column->addWidget(contextArea_);
  contextDivider_ = panelDivider(content_);
  column->addWidget(contextDivider_);
  // The section and the divider below it are shown and hidden together by setContextOpen, so a
  // closed section leaves no double line.
  contextArea_->hide();
  contextDivider_->hide();

  conversation_ = new AiConversationArea(sources_, content_);
  // The stretch gives the conversation the height the other rows leave over.
  column->addWidget(conversation_, 1);
  errorBanner_ = buildErrorBanner();
  column->addWidget(errorBanner_);
  column->addWidget(panelDivider(content_));
  column->addWidget(buildInputRow());

  // One animation serves all scrolling, so a new request can stop the running glide instead of
  // competing with it.
  scrollAnimation_ = new QPropertyAnimation(conversation_->scrollArea()->verticalScrollBar(), "value", this);
  scrollAnimation_->setDuration(kAiChatScrollMs);
  scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  // Items still being laid out move the end while the list glides there.
  connect(conversation_->scrollArea()->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (scrollAnimation_->state() == QAbstractAnimation::Running) scrollAnimation_->setEndValue(max);
  });

  // The first drawing uses the snapshots taken in the initialiser list. It touches both headers,
  // the input row and the banner, so it can't move above their construction.
  render(shown_);
  renderBudget();
  applyWidth();
  chatSubscription_ = sources_.chat.stream().listen([this](const AiChatState& state) {
    // shown_ is replaced before the handler runs, because helpers such as renderBudget read the
    // member rather than an argument. The old value is kept for the comparisons in onChatChanged.
    const AiChatState previous = std::exchange(shown_, state);
    onChatChanged(previous, state);
  });
  budgetSubscription_ = sources_.budget.stream().listen([this](const AiBudgetState& state) {
    const AiBudgetState previous = std::exchange(budgetShown_, state);
    onBudgetChanged(previous, state);
  });
  // Comes last because its answers set the width and may open the context section, which needs the
  // finished widgets.
  readStoredSettings();
}

// The subscriptions go first, so a state change during the teardown can't call into the panel.
// Rejecting the budget question here sends no answer to the chat: the events are tied to clicks on
// its buttons, not to the dialog's result.
AiChatPanel::~AiChatPanel() {
  // Nothing typed into the instructions goes out once the panel is gone.
  chatSubscription_ = {};
  budgetSubscription_ = {};
  if (picker_) picker_->finish();
  // The question sits in the window; its answer would reach a chat that may go with the panel.
  if (fallbackDialog_) fallbackDialog_->reject();
  if (window_) window_->removeEventFilter(this);
}

ModalLayer* AiChatPanel::modelPicker() const { return picker_; }
// These getters follow the header now on screen. A pointer taken before the window crosses the
// narrow limit belongs to the hidden header afterwards.
QWidget* AiChatPanel::statusDot() const { return narrow_ ? narrowDot_ : wideDot_; }
ChoiceChip* AiChatPanel::modeChip() const { return narrow_ ? narrowChip_ : wideChip_; }
IconButton* AiChatPanel::closeButton() const { return narrow_ ? narrowClose_ : wideClose_; }

ChoiceChip* AiChatPanel::buildModeChip(QWidget* parent) {
  auto* chip = new ChoiceChip(QStringLiteral("Chat"), QStringLiteral("chat_bubble_outline"), parent);
  chip->setObjectName(QStringLiteral("aiChatModeChip"));
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The click only sends the event. Text, icon and tint change in renderHeader, when the new state
  // arrives.
  connect(chip, &QAbstractButton::clicked, this, [this] { sendChatEvent(sources_.send, ToggleToolUse()); });
  return chip;
}

// Builds the header for wide windows, with each action as its own button. Texts, colours and
// enabled states that depend on the chat are left to renderHeader and renderBudget.
QWidget* AiChatPanel::buildWideHeader() {
  const ThemeData theme = currentAppTheme();
  auto* header = new QWidget(content_);
  header->setObjectName(QStringLiteral("aiChatWideHeader"));
  header->setFixedHeight(kPanelHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 4, 0);
  row->setSpacing(4);
  wideDot_ = new PanelStatusDot(header);
  row->addWidget(wideDot_);
  row->addWidget(new IconMark(QStringLiteral("smart_toy"), 20, [](const ColorScheme& c) { return c.primary; }, header));

  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  // This stretch and the one after the provider line centre the two lines of text in the fixed
  // header height.
  titles->addStretch(1);
  titles->addWidget(lookLabel(QStringLiteral("AI Chat"), theme.textTheme.titleSmall, header, onSurface, 1, true));
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  providerLine_ = new PanelProviderLine(header);
  providerLine_->setObjectName(QStringLiteral("aiChatProviderLine"));
  auto* provider = new QHBoxLayout(providerLine_);
  provider->setContentsMargins(0, 0, 0, 0);
  provider->setSpacing(0);
  auto* text = new projects::ElidedLabel(QString(), 1, providerLine_);
  text->setTextFormat(Qt::PlainText);
  text->setFont(toFont(theme.textTheme.labelSmall));
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  // lookLabel makes a plain QLabel, so the eliding label needs its own colouring; 0.7 matches the
  // arrow beside it.
  followLook(text, [text] {
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, withOpacity(currentAppTheme().colorScheme.onSurface, 0.7));
    text->setPalette(palette);
  });
  providerText_ = text;
  provider->addWidget(providerText_, 1);
  providerArrow_ = new IconMark(QStringLiteral("arrow_drop_down"), 16,
                                [](const ColorScheme& c) { return withOpacity(c.onSurface, 0.7); }, providerLine_);
  providerArrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
  provider->addWidget(providerArrow_);
  connect(static_cast<QAbstractButton*>(providerLine_), &QAbstractButton::clicked, this, [this] {
    // Without models there is nothing to pick. renderHeader disables the line in that case as
    // well.
    if (!shown_.availableModels.empty()) openModelPicker();
  });
  line->addWidget(providerLine_, 1);
  // No colour is set here, since it depends on how much of the budget is used; renderBudget
  // chooses it.
  budgetLabel_ = new QLabel(header);
  budgetLabel_->setObjectName(QStringLiteral("aiChatBudgetLabel"));
  budgetLabel_->setTextFormat(Qt::PlainText);
  budgetLabel_->setFont(toFont(theme.textTheme.labelSmall));
  line->addWidget(budgetLabel_);
  titles->addLayout(line);
  titles->addStretch(1);
  row->addLayout(titles, 1);

  wideChip_ = buildModeChip(header);
  row->addWidget(wideChip_);
  contextButton_ = new IconButton(QStringLiteral("tune"), QStringLiteral("Context options"), header);
  connect(contextButton_, &QAbstractButton::clicked, this, &AiChatPanel::toggleContext);
  settingsButton_ = new IconButton(QStringLiteral("settings"), QStringLiteral("AI Settings"), header);
  connect(settingsButton_, &QAbstractButton::clicked, this, &AiChatPanel::openSettings);
  clearButton_ = new IconButton(QStringLiteral("cleaning_services"), QStringLiteral("Clear chat"), header);
  connect(clearButton_, &QAbstractButton::clicked, this, [this] { sendChatEvent(sources_.send, ClearHistory()); });
  wideClose_ = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
  for (IconButton* button : {contextButton_, settingsButton_, clearButton_, wideClose_}) {
    button->setIconSize(20);
    button->setFixedSize(32, 32);
    row->addWidget(button);
  }
  connect(wideClose_, &QAbstractButton::clicked, this, [this] {
    // The callback is optional, and calling an empty std::function would throw. renderHeader also
    // disables both close buttons when there is none.
    if (onClose_) onClose_();
  });
  return header;
}

// Keeps only the mode chip and the close button in sight and moves the other actions into a menu.
// It starts hidden; updateNarrow shows it when the window is narrow.
QWidget* AiChatPanel::buildNarrowHeader() {
  const ThemeData theme = currentAppTheme();
  auto* header = new QWidget(content_);
  header->setObjectName(QStringLiteral("aiChatNarrowHeader"));
  header->setFixedHeight(kPanelHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 4, 0);
  row->setSpacing(4);
  narrowDot_ = new PanelStatusDot(header);
  row->addWidget(narrowDot_);
  row->addWidget(new IconMark(QStringLiteral("smart_toy"), 20, [](const ColorScheme& c) { return c.primary; }, header));
  row->addWidget(lookLabel(QStringLiteral("AI Chat"), theme.textTheme.titleSmall, header, onSurface, 1, true), 1);
  narrowChip_ = buildModeChip(header);
  row->addWidget(narrowChip_);
  menuButton_ = new IconButton(QStringLiteral("more_vert"), QStringLiteral("More options"), header);
  connect(menuButton_, &QAbstractButton::clicked, this, [this] {
    // A fresh menu for each press shows the state of that moment, so nothing has to keep its
    // entries up to date.
    QMenu* menu = buildMoreMenu();
    popupInsideWindow(*menu, QRect(menuButton_->mapToGlobal(QPoint(0, 0)), menuButton_->size()), *this);
  });
  narrowClose_ = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
  for (IconButton* button : {menuButton_, narrowClose_}) {
    button->setIconSize(20);
    button->setFixedSize(32, 32);
    row->addWidget(button);
  }
  connect(narrowClose_, &QAbstractButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  header->hide();
  return header;
}

// The menu deletes itself when it closes, so the pointer returned is for showing it right away,
// not for keeping.
QMenu* AiChatPanel::buildMoreMenu() {
  const ColorScheme& c = currentAppTheme().colorScheme;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("aiChatMoreMenu"));
  QAction* context = menu->addAction(QStringLiteral("Context & instructions"), this, &AiChatPanel::toggleContext);
  // The primary colour marks an open context section, like the icon of the wide header's button.
  context->setIcon(formIcon(QStringLiteral("tune"), contextOpen_ ? c.primary : c.onSurfaceVariant, 20));
  // The entry is left out when there are no models to choose from. It bears the current model's
  // name, or "Switch model" while none is known.
  if (!shown_.availableModels.empty()) {
    const QString label = shown_.modelName ? panelText(*shown_.modelName) : QStringLiteral("Switch model");
    QAction* model = menu->addAction(label, this, &AiChatPanel::openModelPicker);
    model->setIcon(formIcon(QStringLiteral("swap_horiz"), c.onSurfaceVariant, 20));
  }
  QAction* settings = menu->addAction(QStringLiteral("AI Settings"), this, &AiChatPanel::openSettings);
  settings->setIcon(formIcon(QStringLiteral("settings"), c.onSurfaceVariant, 20));
  QAction* clear = menu->addAction(QStringLiteral("Clear chat"), this,
                                   [this] { sendChatEvent(sources_.send, ClearHistory()); });
  clear->setIcon(formIcon(QStringLiteral("cleaning_services"), c.onSurfaceVariant, 20));
  // The same condition as for the wide header's clear button: an empty chat has nothing to clear.
  clear->setEnabled(!shown_.messages.empty());
  return menu;
}

// Send and stop share one place at the end of the row; renderInput shows exactly one of them.
QWidget* AiChatPanel::buildInputRow() {
  const ThemeData theme = currentAppTheme();
  auto* rowWidget = new QWidget(content_);
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  input_ = new AiChatInputField(rowWidget);
  followLook(input_, [input = input_] {
    const ColorScheme& c = currentAppTheme().colorScheme;
    const QString sheet =
        QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 20px; padding: 6px 12px; }")
            .arg(c.surfaceContainerHighest.name());
    // Setting a style sheet restyles the field even if the text is the same, so the sheet is
    // replaced only when the colour in it differs.
    if (input->styleSheet() != sheet) input->setStyleSheet(sheet);
  });
  connect(input_, &AiChatInputField::submitted, this, &AiChatPanel::submit);
  row->addWidget(input_, 1, Qt::AlignVCenter);

  auto* send = new PanelRoundButton(QStringLiteral("send"), QStringLiteral("Send"), rowWidget);
  send_ = send;
  send_->setObjectName(QStringLiteral("aiChatSend"));
  send_->setIconSize(20);
  // The button and the Enter key lead to the same method, so its checks hold for both.
  connect(send_, &QAbstractButton::clicked, this, &AiChatPanel::submit);
  progress_ = new LoadingSpinner(theme.colorScheme.primary, send_, 20);
  // The spinner is a child of the button, outside any layout, and is placed by hand: (48 - 20) / 2
  // = 14 from the left and top centres it in a 48 pixel square.
  progress_->move((48 - 20) / 2, (48 - 20) / 2);
  progress_->hide();
  row->addWidget(send_, 0, Qt::AlignBottom);
  stop_ = new PanelRoundButton(QStringLiteral("stop"), QStringLiteral("Stop generating"), rowWidget);
  stop_->setObjectName(QStringLiteral("aiChatStop"));
  stop_->setIconSize(20);
  connect(stop_, &QAbstractButton::clicked, this, [this] { sendChatEvent(sources_.send, CancelStream()); });
  stop_->hide();
  row->addWidget(stop_, 0, Qt::AlignBottom);
  return rowWidget;
}

// The banner takes no room while hidden; render shows it as long as the state carries an error and
// empties its text otherwise.
QWidget* AiChatPanel::buildErrorBanner() {
  const ThemeData theme = currentAppTheme();
  auto* banner = new QWidget(content_);
  banner->setObjectName(QStringLiteral("aiChatErrorBanner"));
  banner->setAutoFillBackground(true);
  followLook(banner, [banner] {
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, currentAppTheme().colorScheme.errorContainer);
    banner->setPalette(palette);
  });
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  row->addWidget(new IconMark(QStringLiteral("error_outline"), 16,
                              [](const ColorScheme& c) { return c.onErrorContainer; }, banner),
                 0, Qt::AlignTop);
  errorText_ = lookLabel(QString(), theme.textTheme.bodySmall, banner,
                         [](const ColorScheme& c) { return c.onErrorContainer; });
  errorText_->setWordWrap(true);
  row->addWidget(errorText_, 1);
  banner->hide();
  return banner;
}

// ---- Reading the state ----

void AiChatPanel::render(const AiChatState& state) {
  renderHeader(state);
  renderInput(state);
  errorBanner_->setVisible(state.error.has_value());
  errorText_->setText(state.error ? panelText(*state.error) : QString());
}

// Fills both headers, the hidden one too, so swapping them needs no new drawing. Besides the state
// it reads contextOpen_ and onClose_, so a change to the open flag has to be followed by a call
// here.
void AiChatPanel::renderHeader(const AiChatState& state) {
  static_cast<PanelStatusDot*>(wideDot_)->setStatus(state.providerStatus);
  static_cast<PanelStatusDot*>(narrowDot_)->setStatus(state.providerStatus);
  // Provider "A" with model "B" reads "A / B"; without a model it is just "A". A model without a
  // provider isn't shown, because the whole line is hidden then.
  QString provider;
  if (state.providerName) {
    provider = panelText(*state.providerName);
    if (state.modelName) provider += QStringLiteral(" / ") + panelText(*state.modelName);
  }
  providerText_->setText(provider);
  // The label may cut the text short, so the tooltip carries it in full.
  providerText_->setToolTip(provider);
  providerLine_->setVisible(state.providerName.has_value());
  const bool models = !state.availableModels.empty();
  providerArrow_->setVisible(models);
  providerLine_->setCursor(models ? Qt::PointingHandCursor : Qt::ArrowCursor);
  providerLine_->setEnabled(models);

  const ThemeData theme = currentAppTheme();
  for (ChoiceChip* chip : {wideChip_, narrowChip_}) {
    const bool agent = state.toolUseEnabled;
    chip->setText(agent ? QStringLiteral("Agent") : QStringLiteral("Chat"));
    chip->setToolTip(agent ? QStringLiteral("Agent mode: AI can read and modify your project")
                           : QStringLiteral("Chat mode: AI is read-only"));
    chip->setAccessibleName(chip->text());
    chip->setIconName(agent ? QStringLiteral("build") : QStringLiteral("chat_bubble_outline"));
    chip->setSelected(agent);
    if (agent) {
      chip->setTint(theme.colorScheme.tertiaryContainer, theme.colorScheme.tertiaryContainer,
                    theme.colorScheme.onTertiaryContainer);
    } else {
      chip->setTint(QColor(), QColor());
    }
    // The chip has a fixed size policy and its text has just been set; this asks the layout to
    // take its new size hint into account.
    chip->updateGeometry();
  }
  clearButton_->setEnabled(!state.messages.empty());
  for (IconButton* close : {wideClose_, narrowClose_}) close->setEnabled(bool(onClose_));
  contextButton_->setIconName(QStringLiteral("tune"), !contextOpen_);
  contextButton_->setIconColor(contextOpen_ ? theme.colorScheme.primary : QColor());
  // Whether the budget is shown depends on appAiAvailable, which is part of the chat state, so a
  // chat change has to reach the budget label too.
  renderBudget();
}

// Combines both snapshots: the chat state says whether the app's own AI is available, the budget
// state gives the figures. Both members must be current before the call.
void AiChatPanel::renderBudget() {
  const AiBudgetState& budget = budgetShown_;
  const bool shown = shown_.appAiAvailable && budget.isLoaded;
  budgetLabel_->setVisible(shown);
  if (!shown) return;
  budgetLabel_->setText(budget.remainingLabel());
  const ColorScheme& c = currentAppTheme().colorScheme;
  const double used = budget.usagePercent();
  // The usage is a fraction: 0.49 gives the primary colour, 0.5 up to just under 0.9 the middle
  // one, and 0.9 or more the error colour.
  const QColor colour = used < 0.5 ? c.primary : used < 0.9 ? tertiaryOrSecondary(c) : c.error;
  QPalette palette = budgetLabel_->palette();
  palette.setColor(QPalette::WindowText, colour);
  budgetLabel_->setPalette(palette);
}

// Turns three kinds of waiting (a streaming answer, running tools, a plan awaiting a decision)
// into the hint and the enabled states. Only a plan whose status is pending counts; one already
// decided no longer blocks the input.
void AiChatPanel::renderInput(const AiChatState& state) {
  const bool awaiting = state.pendingPlan && state.pendingPlan->status == AiActionPlanStatus::pending;
  QString hint = QStringLiteral("Ask something...");
  // The order sets the priority: if an answer is streaming while a plan is pending, the hint
  // speaks of the response.
  if (state.isStreaming) hint = QStringLiteral("Waiting for response...");
  else if (state.isExecutingTools) hint = QStringLiteral("Executing actions...");
  else if (awaiting) hint = QStringLiteral("Review pending actions...");
  if (input_->placeholderText() != hint) {
    input_->setPlaceholderText(hint);
    // A plain text field repaints when its hint shows or hides, not when the
    // hint's words change: without this the field keeps the earlier words.
    input_->viewport()->update();
  }
  input_->setEnabled(!state.isStreaming && !state.isExecutingTools && !awaiting);
  // Streaming swaps send for stop. Running tools without streaming keep send in place, disabled,
  // with the spinner where its glyph was; a pending plan disables it with the glyph still showing.
  stop_->setVisible(state.isStreaming);
  send_->setVisible(!state.isStreaming);
  send_->setEnabled(!state.isExecutingTools && !awaiting);
  progress_->setVisible(state.isExecutingTools);
  static_cast<PanelRoundButton*>(send_)->setIconHidden(state.isExecutingTools);
}

// Runs after shown_ already holds the new state. The drawing is always renewed, while the
// question, the instructions and the scrolling react only to certain changes.
void AiChatPanel::onChatChanged(const AiChatState& previous, const AiChatState& next) {
  render(next);
  // Only the step from false to true opens the question, so further states that arrive while it is
  // still pending don't open a second one.
  if (!previous.budgetFallbackPending && next.budgetFallbackPending) showBudgetFallbackDialog();
  // Changes outside these four, such as a new model list or an error, must not pull the reader to
  // the end of the conversation.
  const bool watched = previous.messages != next.messages || previous.isStreaming != next.isStreaming ||
                       previous.customInstructions != next.customInstructions ||
                       previous.pendingPlan != next.pendingPlan;
  if (!watched) return;
  const QString wanted = panelText(next.customInstructions);
  const QString typed = instructions_->instructionsText();
  // The state can lag behind the typing, so text that already contains the stored value is left
  // alone: stored "Be br" doesn't overwrite a typed "Be brief", but stored "Use metric" replaces
  // it. An empty stored value leaves the field as it is.
  if (wanted != typed && !wanted.isEmpty() && !typed.contains(wanted)) instructions_->setInstructionsText(wanted);
  if (!next.messages.empty() || next.isStreaming) scrollToEndAfterPaint();
}

void AiChatPanel::onBudgetChanged(const AiBudgetState& previous, const AiBudgetState& next) {
  renderBudget();
  // The notice appears once per step from false to true, not with each budget update while the
  // warning stands.
  if (!previous.showWarning && next.showWarning) {
    showAppSnackBar(this, budgetWarningText(next), SnackBarLevel::warning, std::chrono::seconds(8));
  }
}

// ---- Actions ----

void AiChatPanel::submit() {
  // These are the conditions under which renderInput closes the field, checked here again so that
  // a message can't go out in the middle of a response, a tool run or an open plan.
  if (shown_.isStreaming) return;
  const bool awaiting = shown_.pendingPlan && shown_.pendingPlan->status == AiActionPlanStatus::pending;
  if (shown_.isExecutingTools || awaiting) return;
  const QString text = input_->toPlainText().trimmed();
  // Blanks alone send nothing and stay in the field, since it is cleared only after this check.
  if (text.isEmpty()) return;
  input_->clear();
  sendChatEvent(sources_.send, SendMessage(text.toStdString()));
  scrollToEndAfterPaint();
}

void AiChatPanel::openSettings() {
  if (!sources_.openAiSettings) return;
  // The settings may still be open when the panel is destroyed, so the callback holds a guarded
  // pointer and does nothing once the panel is gone.
  sources_.openAiSettings([self = QPointer<AiChatPanel>(this)] {
    if (!self) return;
    // The provider or its key may have changed in the settings, so both the configuration and the
    // model list are asked for again.
    sendChatEvent(self->sources_.send, CheckConfiguration());
    sendChatEvent(self->sources_.send, LoadAvailableModels());
  });
}

void AiChatPanel::toggleContext() { setContextOpen(!contextOpen_); }

// The flag is stored before the rest because fitContextArea returns early while it is false and
// renderHeader colours the button by it. Asking for the present state does nothing, so text being
// typed isn't reset.
void AiChatPanel::setContextOpen(bool open) {
  if (open == contextOpen_) return;
  contextOpen_ = open;
  // Each opening starts from the stored instructions, whatever the field held when the section was
  // closed.
  if (open) instructions_->setInstructionsText(panelText(shown_.customInstructions));
  contextArea_->setVisible(open);
  contextDivider_->setVisible(open);
  fitContextArea();
  renderHeader(shown_);
}

// Offers the models as a sheet at the bottom. A picker still open is finished first, so at most
// one stands at a time.
void AiChatPanel::openModelPicker() {
  if (shown_.availableModels.empty()) return;
  if (picker_) picker_->finish();
  const ThemeData theme = currentAppTheme();
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("aiModelPicker"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 16, 0, 16);
  column->setSpacing(0);
  QLabel* heading = lookLabel(QStringLiteral("Switch model"), theme.textTheme.titleMedium, sheet, onSurface, 1, true);
  heading->setContentsMargins(24, 0, 24, 8);
  column->addWidget(heading);
  auto* layer = new ModalLayer(this, nullptr, ModalLayer::Placement::bottom, theme);
  picker_ = layer;
  for (const std::string& model : shown_.availableModels) {
    // An optional compared with a string is false when it is empty, so no row is marked while the
    // current model is unknown.
    const bool current = shown_.modelName == model;
    auto* row = new QPushButton(panelText(model), sheet);
    row->setObjectName(QStringLiteral("aiModelRow"));
    row->setFlat(true);
    row->setCheckable(true);
    row->setChecked(current);
    row->setProperty(kButtonVariantProperty, QStringLiteral("text"));
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 24px; }"));
    if (current) row->setIcon(formIcon(QStringLiteral("check"), theme.colorScheme.primary, 20));
    // Handling the sent event may close the layer before the next statement, so the lambda checks
    // this guard instead of using the bare pointer.
    QPointer<ModalLayer> guard(layer);
    // The name is captured by value: the list it comes from belongs to shown_, which the next
    // state replaces.
    connect(row, &QPushButton::clicked, this, [this, guard, model] {
      sendChatEvent(sources_.send, SwitchModel(model));
      if (guard) guard->finish();
    });
    column->addWidget(row);
  }
  layer->setContent(sheet);
  layer->open();
}

// ---- Scrolling ----

void AiChatPanel::scrollToEndAfterPaint() {
  // Waiting for the next turn of the event loop lets the code that added items finish first. With
  // the panel as context, the call is dropped if the panel is destroyed meanwhile.
  QTimer::singleShot(0, this, [this] {
    QScrollArea* list = conversation_->scrollArea();
    if (!list->isVisible()) return;
    // The new items' layout first, so the end is the end of what is shown.
    if (QWidget* body = list->widget(); body && body->layout()) body->layout()->activate();
    // Layout requests are normally delivered later. Sending them now brings the scroll bar's
    // maximum up to date before it is read below.
    QApplication::sendPostedEvents(list, QEvent::LayoutRequest);
    QScrollBar* bar = list->verticalScrollBar();
    scrollAnimation_->stop();
    // Starting from the present position lets an interrupted glide go on from where it stands
    // instead of jumping back.
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(bar->maximum());
    scrollAnimation_->start();
  });
}

// ---- Width and layout ----

void AiChatPanel::setWidthFromDrag(double dx) {
  // A narrow panel has no width of its own, so there is nothing to drag.
  if (narrow_) return;
  // The distance counts from the press, so each step must start from the width at that moment.
  // From 400, distances of -50 and then -80 give 450 and 480, limits permitting; adding them up
  // would overshoot to 530.
  if (!dragging_) {
    dragging_ = true;
    dragStartWidth_ = width_;
  }
  // Dragging left widens the panel.
  width_ = clampChatPanelWidth(dragStartWidth_ - dx);
  applyWidth();
}

void AiChatPanel::storeWidth() {
  // Ending the gesture makes the next drag take a fresh starting width. The result of the write is
  // discarded, so a failed save leaves the width on screen unchanged.
  dragging_ = false;
  if (config_) (void)config_->setChatPanelWidth(width_);
}

// Applies width_ in a wide window and gives way to the host in a narrow one. It reads narrow_, so
// updateNarrow changes that flag first.
void AiChatPanel::applyWidth() {
  handle_->setVisible(!narrow_);
  if (narrow_) {
    content_->setMinimumWidth(0);
    content_->setMaximumWidth(QWIDGETSIZE_MAX);
    // A fixed width set earlier stays in force as minimum and maximum, so both have to be lifted
    // explicitly for the panel to follow its host.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    return;
  }
  // The content fills what is beside the handle, so a host that narrows the panel narrows it too.
  const int w = static_cast<int>(std::lround(width_));
  content_->setMinimumWidth(0);
  content_->setMaximumWidth(QWIDGETSIZE_MAX);
  // width_ covers the content alone; the handle's width is added to it.
  setFixedWidth(w + kAiChatResizeHandleWidth);
}

// Moves the resize filter to the window the panel is in now and checks the width at once, since a
// new window need not send a resize event.
void AiChatPanel::followWindow() {
  QWidget* top = window();
  if (top == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = top;
  // A panel that is itself the top window has no surroundings to measure; updateNarrow treats it
  // as wide.
  if (window_ && window_ != this) window_->installEventFilter(this);
  updateNarrow();
}

// The window's width decides, not the panel's own, which would change with the very layout chosen
// here. Most resizes don't cross the limit and end at the comparison.
void AiChatPanel::updateNarrow() {
  const bool narrow = window_ && window_ != this && window_->width() < kAiChatNarrowWindowWidth;
  if (narrow == narrow_) return;
  narrow_ = narrow;
  wideHeader_->setVisible(!narrow);
  narrowHeader_->setVisible(narrow);
  // From here on the order matters only in that narrow_ is already set: applyWidth and
  // fitContextArea both choose their branch by it.
  conversation_->setNarrow(narrow);
  applyWidth();
  fitContextArea();
}

// Sets a fixed height from the content's size hint. It must run again whenever the content, the
// mode or, in narrow mode, the panel's height changes.
void AiChatPanel::fitContextArea() {
  if (!contextOpen_) return;
  const int content = contextBody_->sizeHint().height();
  if (!narrow_) {
    contextArea_->setFixedHeight(content);
    return;
  }
  // Narrow: at most a quarter of the height left beside the fixed rows.
  const int fixed = kPanelHeaderHeight + quickActions_->height() + 4 + input_->parentWidget()->sizeHint().height() +
                    (errorBanner_->isVisible() ? errorBanner_->sizeHint().height() : 0);
  // In a very low panel the fixed rows can need more than there is; the free height then counts as
  // 0 instead of going negative.
  const int free = std::max(0, height() - fixed);
  // With a height of 600 and fixed rows of 200, 400 is free and the limit is 100: content of 300
  // is cut to 100 and scrolls, content of 60 keeps its 60.
  contextArea_->setFixedHeight(std::min(content, free / 4));
}

bool AiChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) updateNarrow();
  if (watched == contextBody_ && event->type() == QEvent::LayoutRequest) {
    // A filter sees the event before the body does, so the new size hint is read one turn later,
    // when the body has handled the request.
    QTimer::singleShot(0, this, [this] { fitContextArea(); });
  }
  return QWidget::eventFilter(watched, event);
}

// Before it is shown, the panel may not yet sit in its final window, so the window is looked up
// here and again at each later showing.
void AiChatPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  followWindow();
}

void AiChatPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the narrow mode derives the section's height from the panel's height; in a wide window it
  // follows the content alone.
  if (narrow_) fitContextArea();
}

// ---- Stored settings and notices ----

void AiChatPanel::readStoredSettings() {
  // Without a configuration the panel keeps its starting width and gives no first-use hint.
  if (!config_) return;
  QPointer<AiChatPanel> self(this);
  continueIn(this, config_->getChatPanelWidth(), [self](const Result<double, AiConfigError>& stored) {
    // A failed read leaves the width as it is. A stored width is clamped before use, since it may
    // lie outside the present limits.
    if (!self || !stored.ok()) return;
    self->width_ = clampChatPanelWidth(stored.value());
    self->applyWidth();
  });
  continueIn(this, config_->getHasSeenContextHint(), [self](const Result<bool, AiConfigError>& seen) {
    // The hint needs a clear "not seen": a read that fails counts as seen, so an error can't bring
    // the hint up.
    if (!self || !seen.ok() || seen.value()) return;
    // The answer may come before the panel was first shown, so the window is looked up now to make
    // narrow_ reliable for the next line.
    self->followWindow();
    // In a narrow window the section would take space from the conversation, so it stays closed
    // and the hint points to the menu instead.
    if (!self->narrow_) self->setContextOpen(true);
    (void)self->config_->setHasSeenContextHint();
    self->showFirstUseHint();
  });
}

void AiChatPanel::showFirstUseHint() {
  // The text is chosen when the timer fires, so it matches the header on screen at that moment.
  QTimer::singleShot(0, this, [this] {
    showAppSnackBar(this, narrow_ ? QStringLiteral("Tip: Click ⋮ to configure context and Agent mode.")
                                  : QStringLiteral("Tip: Configure context sources and Agent mode here."));
  });
}

// Asks whether to go on with the user's own key once the included budget is spent. The chat waits
// for one of the two answer events, so the dialog must not close without one while the panel
// lives.
void AiChatPanel::showBudgetFallbackDialog() {
  const ThemeData theme = currentAppTheme();
  auto* dialog = new PanelBudgetDialog;
  dialog->setObjectName(QStringLiteral("aiBudgetFallbackDialog"));
  dialog->setWindowTitle(QStringLiteral("AI budget used up"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(16);
  column->addWidget(lookLabel(QStringLiteral("AI budget used up"), theme.textTheme.headlineSmall, dialog));
  const QString body = QStringLiteral(
                           "Your included monthly AI budget is used up.\n\nYou have a personal API key configured. "
                           "Continue using AI with your own key?\n\nYour budget resets %1.")
                           .arg(budgetShown_.resetDateLabel());
  QLabel* text = lookLabel(body, theme.textTheme.bodyMedium, dialog);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* stop = new QPushButton(QStringLiteral("Stop for now"), dialog);
  stop->setProperty(kButtonVariantProperty, QStringLiteral("text"));
  auto* go = new QPushButton(QStringLiteral("Continue with my key"), dialog);
  go->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  // Enter chooses to continue.
  go->setDefault(true);
  buttons->addWidget(stop);
  buttons->addWidget(go);
  column->addLayout(buttons);
  // Remembered so that the destructor can close the question if the panel goes first.
  fallbackDialog_ = dialog;
  // The dialog closes before the event goes out, so a state change caused by the answer finds the
  // question already gone.
  connect(stop, &QPushButton::clicked, this, [this, dialog] {
    dialog->reject();
    sendChatEvent(sources_.send, BudgetFallbackDeclined());
  });
  connect(go, &QPushButton::clicked, this, [this, dialog] {
    dialog->accept();
    sendChatEvent(sources_.send, BudgetFallbackApproved());
  });
  auto* layer = static_cast<ModalLayer*>(showInWindowDialog(this, dialog, theme, true));
  // The guard refuses each attempt to dismiss the layer from outside, which leaves the two buttons
  // as the way out; Escape is stopped in the dialog itself.
  if (layer) layer->setDismissGuard([] { return false; });
}

}  // namespace tellwick::ai
