/*
 * Lets the writer edit the chat's instructions in a field with a length limit, and reports changes
 * as UpdateCustomInstructions events. Typing restarts a one-shot timer and the text is sent when
 * it fires, while a preset fills the field and is sent at once. Text set through
 * setInstructionsText() raises filling_, which keeps the field's change signal from being taken
 * for an edit. The chat stream drives the heading and the "Edit" link but never the field's text.
 */
#include "features/ai/presentation/widgets/ai_instructions_block.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/menu_placement.h"
#include "features/ai/domain/models/instruction_preset.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

// ---- LimitedPlainTextEdit ----

LimitedPlainTextEdit::LimitedPlainTextEdit(int limit, int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), limit_(limit), minLines_(minLines), maxLines_(maxLines) {
  // The document's size changes when lines are added, removed or rewrapped, so this one signal
  // covers typing, pasting and filling.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
}

// With limits of 1 and 3, an empty text gives 1 line, two lines give 2, and seven give 3, after
// which the field scrolls.
int LimitedPlainTextEdit::visibleLines() const {
  // The plain layout measures in lines, wrapped ones included.
  return std::clamp(static_cast<int>(document()->documentLayout()->documentSize().height()), minLines_, maxLines_);
}

void LimitedPlainTextEdit::fitHeight() {
  // The style sheet's font and frame must be in force before they are measured, or the height
  // would be worked out from the default look.
  ensurePolished();
  // What the look adds around the text area (border, padding), measured once laid out.
  const int chrome = isVisible() ? height() - viewport()->height() : 2 * frameWidth() + 8;
  // For example, two lines at a line spacing of 16 with a document margin of 4 give 2 * 16 + 2 * 4
  // = 40, before the chrome and the slack.
  const int text = visibleLines() * fontMetrics().lineSpacing() + 2 * static_cast<int>(document()->documentMargin());
  // A little slack, or the plain layout counts one line short and shows a scroll bar.
  const int wanted = text + chrome + 4;
  // Setting the height causes a resize, and resizeEvent() calls back here. Skipping an unchanged
  // height ends that loop.
  if (minimumHeight() != wanted || maximumHeight() != wanted) setFixedHeight(wanted);
}

// A new width can wrap the text into a different number of lines, so the height is fitted again.
void LimitedPlainTextEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  fitHeight();
}

void LimitedPlainTextEdit::showEvent(QShowEvent* event) {
  QPlainTextEdit::showEvent(event);
  fitHeight();
}

// Selected characters count as free because the insertion replaces them: with a limit of 2000,
// 1990 characters and 20 of them selected, 30 fit. A text set by code may exceed the limit, and
// then the result stops at 0 instead of going negative.
qsizetype LimitedPlainTextEdit::room() const {
  const qsizetype selected = textCursor().selectedText().size();
  return std::max<qsizetype>(0, limit_ - (toPlainText().size() - selected));
}

void LimitedPlainTextEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
  // Return and Enter are named because their text is a control character that isPrint() rejects.
  // Backspace and the like also fail isPrint() and pass through, so a full field can still be
  // shortened.
  const bool inserts = !shortcut && !typed.isEmpty() &&
                       (typed.at(0).isPrint() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
  if (inserts && room() < typed.size()) {
    // Accepting the event uses the key up here, so it isn't offered to a parent widget.
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LimitedPlainTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  const qsizetype fits = room();
  if (event->commitString().size() > fits) {
    // Composed input arrives as a commit string rather than key presses. The event is rebuilt with
    // as much of that string as fits, keeping the preedit text, attributes and replacement range:
    // with room for 2, a commit of 5 characters inserts the first 2.
    QInputMethodEvent trimmed(event->preeditString(), event->attributes());
    trimmed.setCommitString(event->commitString().left(fits), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&trimmed);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  // A paste that is too long is cut, not refused: with 1990 of 2000 used and nothing selected, 50
  // pasted characters leave the first 10. When nothing fits, the document and selection stay
  // untouched.
  const QString text = source->text().left(room());
  if (!text.isEmpty()) textCursor().insertText(text);
}

// ---- AiInstructionsBlock ----

AiInstructionsBlock::AiInstructionsBlock(const AiChatViewSources& sources, QWidget* parent)
    : QWidget(parent), sources_(sources), timers_(sources.timers ? sources.timers : makeQtTimerSource()) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 8);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  heading_ = lookLabel(QString(), theme.textTheme.labelMedium, this);
  top->addWidget(heading_);
  edit_ = new QPushButton(QStringLiteral("Edit"), this);
  edit_->setProperty(kButtonVariantProperty, QStringLiteral("text"));
  edit_->setFlat(true);
  edit_->setCursor(Qt::PointingHandCursor);
  QFont link = toFont(theme.textTheme.labelSmall);
  link.setUnderline(true);
  edit_->setFont(link);
  followLook(edit_, [edit = edit_] {
    const QString sheet = QStringLiteral("QPushButton { padding: 0 4px; min-height: 0; color: %1; }")
                              .arg(currentAppTheme().colorScheme.primary.name());
    // Assigning a style sheet restyles the button even if the text is the same, so equal sheets
    // are skipped.
    if (edit->styleSheet() != sheet) edit->setStyleSheet(sheet);
  });
  connect(edit_, &QPushButton::clicked, this, [this] {
    // The writer edits the global instructions there; nothing is sent on the way back.
    if (sources_.openAiSettings) sources_.openAiSettings({});
  });
  top->addWidget(edit_);
  top->addStretch(1);
  presets_ = new IconButton(QStringLiteral("auto_awesome"), QStringLiteral("Load preset"), this);
  presets_->setIconSize(18);
  connect(presets_, &QAbstractButton::clicked, this, [this] { showPresetMenu(); });
  top->addWidget(presets_);
  column->addLayout(top);

  field_ = new LimitedPlainTextEdit(kAiInstructionsLimit, 1, 3, this);
  field_->setObjectName(QStringLiteral("aiChatInstructions"));
  field_->setAccessibleName(QStringLiteral("Instructions"));
  // The look's sheet sets the fields' type; this one is smaller.
  field_->setStyleSheet(QStringLiteral("QPlainTextEdit { font-size: %1px; padding: 4px 8px; }")
                            .arg(theme.textTheme.bodySmall.fontSize));
  field_->setPlaceholderText(QStringLiteral("e.g., \"Never write prose, only critique\""));
  field_->setTabChangesFocus(true);
  column->addWidget(field_);
  counter_ = lookLabel(QString(), theme.textTheme.labelSmall, this, onSurface, 0.7);
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    counter_->setText(QStringLiteral("%1/%2").arg(field_->toPlainText().size()).arg(kAiInstructionsLimit));
    // The counter follows every change, but only the writer's own edits start the wait before
    // sending.
    if (!filling_) textEdited();
  });

  setInstructionsText(QString::fromStdString(sources_.chat.state().customInstructions));
  render(sources_.chat.state());
  subscription_ = sources_.chat.stream().listen([this](const AiChatState& state) { render(state); });
}

// The timer's callback uses this block's field and sender, so the wait is dropped before they go.
// An edit still waiting is not sent.
AiInstructionsBlock::~AiInstructionsBlock() { debounce_.reset(); }

void AiInstructionsBlock::setInstructionsText(const QString& text) {
  debounce_.reset();
  filling_ = true;
  // Setting the same text again would move the cursor to the start and clear the undo history, so
  // it is skipped. The counter is then set by hand, as an unchanged text raises no signal.
  if (field_->toPlainText() != text) field_->setPlainText(text);
  counter_->setText(QStringLiteral("%1/%2").arg(field_->toPlainText().size()).arg(kAiInstructionsLimit));
  filling_ = false;
}

QString AiInstructionsBlock::instructionsText() const { return field_->toPlainText(); }

void AiInstructionsBlock::render(const AiChatState& state) {
  heading_->setText(state.isUsingProjectInstructions ? QStringLiteral("Instructions (project):")
                                                     : QStringLiteral("Instructions (global default):"));
  edit_->setVisible(!state.isUsingProjectInstructions);
}

// Edits at 0 and 600 ms lead to one event at about 1600 ms. The text is read when the timer fires,
// so that event carries the latest edit.
void AiInstructionsBlock::textEdited() {
  // Replacing the handle drops the wait before it.
  debounce_ = timers_->startSingleShot(kAiInstructionsDebounceMs, [this] {
    debounce_.reset();
    sendChatEvent(sources_.send, UpdateCustomInstructions(field_->toPlainText().toStdString()));
  });
}

void AiInstructionsBlock::showPresetMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("aiChatPresetMenu"));
  for (const InstructionPreset& preset : instructionPresets()) {
    // The preset's text is copied into the action, which runs later than this loop. Filling the
    // field first also drops any waiting edit, so an older edit can't follow the preset's event.
    menu->addAction(preset.name, this, [this, text = preset.instructions] {
      setInstructionsText(text);
      sendChatEvent(sources_.send, UpdateCustomInstructions(text.toStdString()));
    });
  }
  popupInsideWindow(*menu, QRect(presets_->mapToGlobal(QPoint(0, 0)), presets_->size()), *this);
}

}  // namespace tellwick::ai
