/*
 * Builds the scratchpad's user interface and ties its editor to stored text, suggestions and item
 * creation. Text is loaded per project, and an edit starts a timer whose end saves it, with
 * growing waits after failures. Changes of text, caret, focus or tags recompute the suggestion
 * list, and an event filter on the editor hands it the keys while it shows. Convert and Automate
 * turn text into items through the onConvert callback and afterwards offer to remove what was
 * converted. Callbacks that can run later hold a QPointer or depend on a timer or subscription
 * that the panel owns.
 */
#include "features/scratchpad/presentation/widgets/scratchpad_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/text_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/scratchpad/presentation/widgets/scratchpad_dialogs.h"
#include "features/scratchpad/presentation/widgets/scratchpad_editor.h"
#include "features/scratchpad/presentation/widgets/scratchpad_highlighter.h"
#include "features/tags/bloc/tags_bloc.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/state/continue_in.h"
#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad {

namespace {

using exporting::serializer::jsTrim;

const QString kTip = QStringLiteral(
    "Tip: Type / to start a structured block (/character, /location, etc.). A blank line ends the block. Click Help "
    "for more.");

// Writes the alpha as QColor's number from 0 to 255, not as a fraction: black at half strength
// becomes rgba(0,0,0,128).
QString css(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

QString suggestionIcon(ScratchpadSuggestionKind kind) {
  switch (kind) {
    case ScratchpadSuggestionKind::blockType: return QStringLiteral("notes");
    case ScratchpadSuggestionKind::fieldKey: return QStringLiteral("key");
    case ScratchpadSuggestionKind::tagValue: return QStringLiteral("sell");
    case ScratchpadSuggestionKind::textSnippet: return QStringLiteral("text_snippet");
  }
  // Covers a value the switch does not list and gives every path a result.
  return QStringLiteral("notes");
}

// The caller passes the occasion in `when`, such as "dispose" or "edit". The whole line goes
// through redactSecrets() because the database's message is not under this code's control.
void logSaveFailure(const char* when, const database::DatabaseError& error) {
  logDebug(redactSecrets(QStringLiteral("Scratchpad: failed to save on ") + QLatin1String(when) +
                         QStringLiteral(": ") + QString::fromStdString(error.message())));
}

// The 4-px strip at the side panel's left edge.
class ResizeHandle : public QWidget {
 public:
  ResizeHandle(std::function<void(int)> onDrag, QWidget* parent) : QWidget(parent), onDrag_(std::move(onDrag)) {
    setObjectName(QStringLiteral("scratchpad_resize_handle"));
    setFixedWidth(ScratchpadPanel::kHandleWidth);
    setCursor(Qt::SplitHCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Global coordinates are used because the handle itself can move as the panel's width changes,
    // which would distort positions measured inside it.
    lastX_ = int(event->globalPosition().x());
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const int x = int(event->globalPosition().x());
    // Passes on only the step since the last event, not the distance from the press. Going from x
    // 500 to 490 reports -10, and storing 490 keeps the next event from counting those pixels
    // again.
    onDrag_(x - lastX_);
    lastX_ = x;
  }

 private:
  std::function<void(int)> onDrag_;
  int lastX_ = 0;
};

}  // namespace

// The list of suggestions above the editor: never focused, so the editor
// keeps the keys, and it keeps every wheel turn to itself.
class SuggestionBox : public QFrame {
 public:
  SuggestionBox(ScratchpadPanel* panel, const ThemeData& theme) : QFrame(panel), panel_(panel), theme_(theme) {
    setObjectName(QStringLiteral("scratchpad_autocomplete_container"));
    setFocusPolicy(Qt::NoFocus);
    setMaximumHeight(240);
    setStyleSheet(QStringLiteral("#scratchpad_autocomplete_container { background: %1; border: 1px solid %2; "
                                 "border-radius: 8px; }")
                      .arg(css(theme.colorScheme.surfaceContainerHighest), css(theme.dividerTheme.color)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    area_ = new QScrollArea(this);
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setStyleSheet(QStringLiteral("background: transparent;"));
    rows_ = new QWidget(area_);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    area_->setWidget(rows_);
    column->addWidget(area_, 1);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(theme.dividerTheme.color)));
    column->addWidget(divider);
    auto* hints = new QWidget(this);
    auto* hintRow = new QHBoxLayout(hints);
    hintRow->setContentsMargins(10, 6, 10, 6);
    hintRow->setSpacing(6);
    // The keys named here are the ones handleKey() acts on, so a change there needs a change to
    // these hints.
    for (const auto& [key, word] : {std::pair{"↑↓", "Navigate"}, std::pair{"⏎/Tab", "Accept"}, std::pair{"Esc", "Close"}}) {
      auto* chip = styledLabel(QString::fromUtf8(key), theme.textTheme.labelSmall, hints);
      chip->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 3px; padding: 0 4px;")
                              .arg(css(theme.dividerTheme.color)));
      hintRow->addWidget(chip);
      hintRow->addWidget(styledLabel(QString::fromUtf8(word), theme.textTheme.labelSmall, hints));
      hintRow->addSpacing(6);
    }
    hintRow->addStretch(1);
    column->addWidget(hints);
  }

  // With `rebuild` the rows are made anew from `list` and the scroll position returns to the top.
  // Without it `list` is not read: the existing rows are only restyled for the new selection, so
  // moving through the list keeps its scroll position. The method does not make the box visible.
  void show(const std::vector<ScratchpadAutocompleteSuggestion>& list, int selected, bool rebuild) {
    if (rebuild) {
      while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
      }
      rowWidgets_.clear();
      for (std::size_t i = 0; i < list.size(); ++i) {
        QWidget* row = makeRow(list[i], int(i));
        rowsLayout_->addWidget(row);
        rowWidgets_.push_back(row);
      }
      area_->verticalScrollBar()->setValue(0);
    }
    for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
      const bool on = int(i) == selected;
      // The selector names the row's own object, so the background is not inherited by the labels
      // inside it. The object name set in makeRow() therefore has to stay in step with this rule.
      rowWidgets_[i]->setStyleSheet(
          QStringLiteral("#%1 { background: %2; }")
              .arg(rowWidgets_[i]->objectName(), on ? css(withAlpha(theme_.colorScheme.primary, 24)) : "transparent"));
      // The label and the icon are found by the object names that makeRow() gives them; renaming
      // one there would silently end its highlighting here.
      if (auto* label = rowWidgets_[i]->findChild<QLabel*>(QStringLiteral("suggestionLabel"))) {
        QFont font = label->font();
        font.setWeight(on ? QFont::DemiBold : QFont::Medium);
        label->setFont(font);
      }
      if (auto* icon = rowWidgets_[i]->findChild<QLabel*>(QStringLiteral("suggestionIcon"))) {
        icon->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(css(on ? theme_.colorScheme.primary : theme_.colorScheme.onSurfaceVariant)));
      }
    }
    // Sized to its rows, up to the box's limit.
    int height = 0;
    for (QWidget* row : rowWidgets_) height += row->sizeHint().height();
    // The cap of 200 leaves 40 of the box's 240 pixels for the divider and the key hints. Five
    // rows of 36 pixels give 182 and fit without scrolling; eight give 290, so the area stays at
    // 200 and scrolls.
    area_->setFixedHeight(std::min(height + 2, 240 - 40));
  }

  void reveal(int index) {
    if (index >= 0 && index < int(rowWidgets_.size())) area_->ensureWidgetVisible(rowWidgets_[std::size_t(index)], 0, 0);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override { event->accept(); }

 private:
  class Row : public QWidget {
   public:
    Row(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
      // Lets the row paint the background that show() sets through its style sheet.
      setAttribute(Qt::WA_StyledBackground);
      setFocusPolicy(Qt::NoFocus);
      setCursor(Qt::PointingHandCursor);
    }

   protected:
    void mousePressEvent(QMouseEvent* event) override {
      event->accept();
      onTap_();
    }

   private:
    std::function<void()> onTap_;
  };

  // Builds one row: icon, label with optional detail, and a preview of the text to be inserted.
  // The row knows its suggestion only by `index`, so it is valid just for the list it was built
  // from, and a changed list needs a rebuild.
  QWidget* makeRow(const ScratchpadAutocompleteSuggestion& s, int index) {
    QPointer<ScratchpadPanel> panel = panel_;
    auto* row = new Row([panel, index] { if (panel) panel->applySuggestion(index); }, rows_);
    row->setObjectName(QStringLiteral("scratchpad_autocomplete_item_%1").arg(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    QLabel* icon = formIconLabel(suggestionIcon(s.kind), 16, row);
    icon->setObjectName(QStringLiteral("suggestionIcon"));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* label = styledLabel(s.label, theme_.textTheme.bodyMedium, row);
    label->setObjectName(QStringLiteral("suggestionLabel"));
    // Plain text format keeps a label that contains something like <b> from being rendered as rich
    // text. The detail and the preview are treated the same way.
    label->setTextFormat(Qt::PlainText);
    texts->addWidget(label);
    if (s.detail) {
      QLabel* detail = styledLabel(*s.detail, theme_.textTheme.bodySmall, row);
      detail->setTextFormat(Qt::PlainText);
      texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    QString shown = s.insertText;
    // Keeps the preview on one line: an insert text of "a", a line break and "b" is shown as a⏎b.
    // Only this copy changes; s.insertText keeps its line break.
    shown.replace(u'\n', QString::fromUtf8("⏎"));
    QLabel* insert = styledLabel(shown, theme_.textTheme.labelSmall, row);
    insert->setTextFormat(Qt::PlainText);
    QFont mono = insert->font();
    mono.setFamilies({QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    insert->setFont(mono);
    insert->setMaximumWidth(120);
    // Elided after the monospace font is set, because the cut depends on that font's metrics. The
    // 120 matches the maximum width above, so the label does not clip the ellipsis.
    insert->setText(insert->fontMetrics().elidedText(shown, Qt::ElideRight, 120));
    layout->addWidget(insert);
    return row;
  }

  ScratchpadPanel* panel_;
  ThemeData theme_;
  QScrollArea* area_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  std::vector<QWidget*> rowWidgets_;
};

// Members are initialised in the order of their declaration, so services_ has to be declared
// before autocomplete_, which reads its clock, and args_ before panelWidth_, which clamps its
// initial width.
ScratchpadPanel::ScratchpadPanel(ScratchpadPanelArgs args, ScratchpadPanelServices services, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      services_(std::move(services)),
      autocomplete_(services_.clock),
      panelWidth_(std::clamp(args_.initialWidth, kMinWidth, kMaxWidth)) {
  setObjectName(QStringLiteral("scratchpadPanel"));
  // A caller may leave the timer source out; it has to be filled in before checkTip() or an edit
  // starts a timer.
  if (!services_.timers) services_.timers = makeQtTimerSource();
  const ThemeData& theme = services_.theme;

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("scratchpadBody"));
  body_->setAttribute(Qt::WA_StyledBackground);
  if (args_.fullScreen) {
    // With stretches of 1, 100 and 1 the body takes nearly the whole width until it reaches its
    // maximum. Beyond that the two sides share the rest equally, which keeps the body centred.
    body_->setMaximumWidth(kFullScreenMaxWidth);
    row->addStretch(1);
    row->addWidget(body_, 100);
    row->addStretch(1);
  } else {
    handle_ = new ResizeHandle([this](int dx) { resizeBy(dx); }, this);
    row->addWidget(handle_);
    // The body fills the panel: the editor's panels row may narrow it on a small window.
    row->addWidget(body_, 1);
    body_->setStyleSheet(QStringLiteral("#scratchpadBody { background: %1; border-left: 1px solid %2; }")
                             .arg(css(theme.colorScheme.surface), css(theme.dividerTheme.color)));
    setFixedWidth(kHandleWidth + panelWidth_);
  }
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());

  // The order in which pages are added gives their indexes: 0 loading, 1 error, 2 editor. load(),
  // showLoadError(), updateButtons() and refreshSuggestions() use these numbers directly. The
  // stack has to exist before buildErrorView(), which takes it as parent.
  content_ = new QStackedWidget(body_);
  auto* loadingView = new QWidget(content_);
  auto* loadingColumn = new QVBoxLayout(loadingView);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new LoadingSpinner(theme.colorScheme.primary, loadingView, 36), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  content_->addWidget(loadingView);
  content_->addWidget(buildErrorView());

  auto* editorArea = new QWidget(content_);
  auto* editorColumn = new QVBoxLayout(editorArea);
  editorColumn->setContentsMargins(12, 12, 12, 12);
  editorColumn->setSpacing(8);
  suggestionBox_ = new SuggestionBox(this, theme);
  // The constructor needs the panel itself for clicks on rows; afterwards the box moves into the
  // editor area so that it is laid out above the editor.
  suggestionBox_->setParent(editorArea);
  suggestionBox_->hide();
  editorColumn->addWidget(suggestionBox_);
  editor_ = new ScratchpadEditor(theme.brightness() == Brightness::dark, theme.colorScheme.primary, editorArea);
  editor_->setObjectName(QStringLiteral("scratchpadEditor"));
  editor_->setFont(toFont(theme.textTheme.bodyMedium));
  QPalette palette = editor_->palette();
  palette.setColor(QPalette::Base, args_.fullScreen ? theme.scaffoldBackgroundColor : theme.colorScheme.surface);
  palette.setColor(QPalette::Text, theme.colorScheme.onSurface);
  palette.setColor(QPalette::PlaceholderText, withAlpha(theme.colorScheme.onSurface, 102));
  editor_->setPalette(palette);
  editorColumn->addWidget(editor_, 1);
  content_->addWidget(editorArea);
  column->addWidget(content_, 1);

  // Shows no text: its accessible name carries the messages of announce(). It has to exist before
  // load() runs at the end of this constructor.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("scratchpadStatus"));
  status_->setFixedSize(1, 1);
  status_->setAccessibleName(QString());

  editor_->installEventFilter(this);
  // settingText_ marks text put in by load() and by clearing, which is already what the store
  // holds and so must not schedule a save. Suggestions are recomputed in both cases.
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingText_) onEdited();
    refreshSuggestions();
  });
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] { refreshSuggestions(); });
  // The argument is a copy of the shared pointer, so setTags() can move it back into the same
  // member. The call is made for its subscription to the stream.
  setTags(services_.tags);

  // Comes after all widgets are built, since loading fills the editor or the error message,
  // switches pages and updates the header's buttons.
  load();
  checkTip();
}

// Drops both timers first, because their callbacks use the panel, and then writes unsaved text
// directly instead of waiting for a timer. Text equal to lastSaved_ is not written again. A
// failure is only logged, as no retry can follow.
ScratchpadPanel::~ScratchpadPanel() {
  saveTimer_.reset();
  tipTimer_.reset();
  if (!services_.repository || loading_) return;
  const QString text = editor_->toPlainText();
  if (text == lastSaved_) return;
  if (auto saved = services_.repository->saveContent(args_.projectId, text.toStdString()); !saved) {
    logSaveFailure("dispose", saved.error());
  }
}

// Creates the spinner and the action buttons that updateButtons() later changes, so it has to run
// before the first load().
QWidget* ScratchpadPanel::buildHeader() {
  const ThemeData& theme = services_.theme;
  auto* header = new QWidget(body_);
  header->setObjectName(QStringLiteral("scratchpadHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setFixedHeight(48);
  header->setStyleSheet(QStringLiteral("#scratchpadHeader { background: %1; border-bottom: 1px solid %2; }")
                            .arg(css(theme.colorScheme.surfaceContainerHighest), css(theme.dividerTheme.color)));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(4);
  QLabel* icon = formIconLabel(QStringLiteral("sticky_note_2"), 18, header, true);
  icon->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colorScheme.primary)));
  row->addWidget(icon);
  row->addSpacing(4);
  QLabel* title = styledLabel(QStringLiteral("Scratchpad"), theme.textTheme.titleSmall, header, true);
  title->setObjectName(QStringLiteral("scratchpadTitle"));
  row->addWidget(title, 1);
  spinner_ = new LoadingSpinner(theme.colorScheme.primary, header, 16);
  spinner_->hide();
  row->addWidget(spinner_);
  // Captures by reference, which holds because it is called only while buildHeader() runs. The
  // click handler outlives that call and therefore owns its moved `run`. The button is returned so
  // that those with a changing enabled state can be kept.
  const auto button = [&](const QString& iconName, const QString& tooltip, const QString& name,
                          std::function<void()> run) {
    auto* b = new IconButton(iconName, true, tooltip, theme, header);
    b->setObjectName(name);
    b->setIconSize(20);
    b->setFixedSize(36, 36);
    connect(b, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
    row->addWidget(b);
    return b;
  };
  button(QStringLiteral("help_outline"), QStringLiteral("Scratchpad help"), QStringLiteral("scratchpad_help_button"),
         [this] { showHelp(); });
  automateButton_ = button(QStringLiteral("auto_fix_high"), QStringLiteral("Automate: create multiple items from structured text"),
                           QStringLiteral("scratchpad_automate_button"), [this] { runAutomate(); });
  convertButton_ = button(QStringLiteral("transform"), QStringLiteral("Convert to project item"),
                          QStringLiteral("scratchpad_convert_button"), [this] { runConvert(); });
  clearButton_ = button(QStringLiteral("delete"), QStringLiteral("Clear scratchpad"),
                        QStringLiteral("scratchpad_clear_button"), [this] { askToClear(); });
  if (!args_.fullScreen) {
    button(QStringLiteral("close"), QStringLiteral("Close scratchpad"), QStringLiteral("scratchpad_close_button"),
           [this] {
             // onClose is optional, and calling an empty std::function would throw.
             if (args_.onClose) args_.onClose();
           });
  }
  return header;
}

QWidget* ScratchpadPanel::buildErrorView() {
  const ThemeData& theme = services_.theme;
  auto* view = new QWidget(content_);
  view->setObjectName(QStringLiteral("scratchpadError"));
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  QLabel* icon = formIconLabel(QStringLiteral("error_outline"), 48, view);
  icon->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colorScheme.error)));
  column->addWidget(icon, 0, Qt::AlignCenter);
  errorMessage_ = styledLabel(QStringLiteral("An error occurred"), theme.textTheme.bodyMedium, view);
  errorMessage_->setObjectName(QStringLiteral("scratchpadErrorMessage"));
  errorMessage_->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colorScheme.error)));
  errorMessage_->setAlignment(Qt::AlignCenter);
  column->addWidget(errorMessage_, 0, Qt::AlignCenter);
  auto* retry = new QPushButton(formIcon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18),
                                QStringLiteral("Retry"), view);
  retry->setObjectName(QStringLiteral("scratchpadRetry"));
  retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 20px; "
                                      "padding: 10px 20px; }")
                           .arg(css(theme.colorScheme.onPrimary), css(theme.colorScheme.primary)));
  // Retry goes through the same load() as the first attempt, so it shows the loading page again
  // and ends on either the editor or this page.
  connect(retry, &QPushButton::clicked, this, [this] { load(); });
  column->addWidget(retry, 0, Qt::AlignCenter);
  column->addStretch(1);
  return view;
}

// Makes a message known to assistive technology by changing the accessible name of the invisible
// status label. The name is set even when accessibility is inactive, so a later query reads the
// current state; only the event is left out. An empty text withdraws the message.
void ScratchpadPanel::announce(const QString& text) {
  status_->setAccessibleName(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

// Reads the project's text synchronously and ends with the editor page or the error page. A
// missing repository counts as a failed load. Both endings clear loading_ and then call
// updateButtons().
void ScratchpadPanel::load() {
  loading_ = true;
  content_->setCurrentIndex(0);
  announce(QStringLiteral("Loading scratchpad"));
  if (!services_.repository) return showLoadError();
  auto content = services_.repository->getContent(args_.projectId);
  if (!content) {
    logDebug(redactSecrets(QStringLiteral("Scratchpad: failed to load: ") +
                           QString::fromStdString(content.error().message())));
    return showLoadError();
  }
  lastSaved_ = QString::fromStdString(content.value());
  // setPlainText() emits textChanged at once; without the flag the text just loaded would be
  // scheduled for saving as if it had been typed.
  settingText_ = true;
  editor_->setPlainText(lastSaved_);
  settingText_ = false;
  loading_ = false;
  // The page is switched before updateButtons(), which enables the actions only when loading_ is
  // off and page 2 is current.
  content_->setCurrentIndex(2);
  announce(QString());
  updateButtons();
}

void ScratchpadPanel::showLoadError() {
  loading_ = false;
  errorMessage_->setText(QStringLiteral("Failed to load scratchpad"));
  content_->setCurrentIndex(1);
  announce(QStringLiteral("Error: Failed to load scratchpad"));
  updateButtons();
}

// Offers the help tip once per project after a delay. Assigning tipTimer_ also replaces a tip
// still waiting from the project shown before.
void ScratchpadPanel::checkTip() {
  if (!services_.repository || services_.repository->hasTipBeenShown(args_.projectId)) return;
  // Marked before it shows: offered once, also when the panel is covered then.
  services_.repository->markTipShown(args_.projectId);
  tipTimer_ = services_.timers->startSingleShot(kTipDelayMs, [this] {
    tipTimer_.reset();
    // A panel hidden at this moment skips the tip, and it does not come back, since it is already
    // marked as shown.
    if (!isVisible()) return;
    QPointer<ScratchpadPanel> self(this);
    showAppSnackBar(this, kTip, SnackBarLevel::info, std::chrono::seconds(5), true,
                    SnackBarAction{QStringLiteral("Help"), [self] {
                                     if (self) self->showHelp();
                                   }});
  });
}

void ScratchpadPanel::setProjectId(const std::string& projectId) {
  if (projectId == args_.projectId) return;
  // A set saveTimer_ means that an edit or a retry is still waiting. It is written now, while
  // args_.projectId still names the project the text belongs to; changing the id first would store
  // it under the new one.
  if (saveTimer_ && services_.repository && !loading_) {
    saveTimer_.reset();
    if (auto saved = services_.repository->saveContent(args_.projectId, editor_->toPlainText().toStdString());
        !saved) {
      logSaveFailure("project switch", saved.error());
    }
  }
  saveTimer_.reset();
  // Wait and failure notice belong to the saves of the project being left, so the new one starts
  // with the short wait and can report its own first failure.
  retryDelayMs_ = kFirstRetryMs;
  failureShown_ = false;
  clearSuggestions();
  args_.projectId = projectId;
  load();
  checkTip();
}

// Read when the convert menu is opened, so nothing on screen has to be refreshed.
void ScratchpadPanel::setProjectType(std::optional<projects::ProjectType> type) { args_.projectType = type; }

void ScratchpadPanel::setTheme(const ThemeData& theme) {
  services_.theme = theme;
  // The highlighter keeps its own copy of these two values and has to be told; dialogs opened
  // later read the stored theme.
  editor_->highlighter()->setLook(theme.brightness() == Brightness::dark, theme.colorScheme.primary);
}

void ScratchpadPanel::setTags(std::shared_ptr<tags::TagsBloc> tags) {
  services_.tags = std::move(tags);
  // Ends the subscription to the previous source before a new one starts, also when the new
  // pointer is null.
  tagsWatch_ = {};
  // The tags arrive after the panel opens; a shown list takes them in.
  if (services_.tags) {
    tagsWatch_ = services_.tags->stream().listen([this](const tags::TagsState&) { refreshSuggestions(); });
  }
}

void ScratchpadPanel::updateButtons() {
  // Empty text, a running load and the error page all disable the three actions. Text of only
  // spaces enables them, and runConvert() and runAutomate() then answer with a message.
  const bool hasText = !loading_ && content_->currentIndex() == 2 && !editor_->toPlainText().isEmpty();
  automateButton_->setEnabled(hasText);
  convertButton_->setEnabled(hasText);
  clearButton_->setEnabled(hasText);
  spinner_->setVisible(saving_);
}

void ScratchpadPanel::onEdited() {
  updateButtons();
  // A new edit restarts the usual wait, also after failed saves.
  scheduleSave(kSaveDelayMs);
}

// Both edits and retries come through here and share one handle, so a new call takes the place of
// the save still waiting. A burst of typing therefore ends in one save after its last change.
void ScratchpadPanel::scheduleSave(int delayMs) {
  saveTimer_ = services_.timers->startSingleShot(delayMs, [this] {
    // Reset before save(), so that a set handle always stands for a save still to come, which
    // setProjectId() relies on. It also cannot wipe the new handle that a failed save() stores for
    // its retry.
    saveTimer_.reset();
    save();
  });
}

// Writes the current text, not the text as it was when the timer started. Success brings the wait
// and the failure notice back to their starting values; failure schedules another try.
void ScratchpadPanel::save() {
  if (!services_.repository) return;
  const QString text = editor_->toPlainText();
  saving_ = true;
  updateButtons();
  auto saved = services_.repository->saveContent(args_.projectId, text.toStdString());
  saving_ = false;
  updateButtons();
  if (saved) {
    lastSaved_ = text;
    retryDelayMs_ = kFirstRetryMs;
    failureShown_ = false;
    return;
  }
  // The text stays on screen; the next try waits longer, up to 30 s.
  if (!failureShown_) {
    logSaveFailure("edit", saved.error());
    showAppErrorSnackBar(this, QStringLiteral("Failed to save"));
    failureShown_ = true;
  }
  // The current wait is used for this try and the doubled one is kept for the next. A wait of 5 s
  // schedules 5 s and stores 10 s; from 20 s the doubled 40 s is cut to the limit.
  const int delay = retryDelayMs_;
  retryDelayMs_ = std::min(retryDelayMs_ * 2, kLongestRetryMs);
  scheduleSave(delay);
}

QStringList ScratchpadPanel::projectTagNames() const {
  QStringList names;
  if (!services_.tags) return names;
  const auto* loaded = std::get_if<tags::TagsLoaded>(&services_.tags->state());
  // The bloc may still hold another project's tags, for example right after a switch; those must
  // not be offered here, so the result is empty until the ids match.
  if (!loaded || loaded->projectId != args_.projectId) return names;
  for (const auto& tag : loaded->tags) names.append(QString::fromStdString(tag.name));
  return names;
}

// Single entry point for changes of text, caret, focus and tags. Suggestions need a focused
// editor, no selection and the editor page; otherwise the list is closed.
void ScratchpadPanel::refreshSuggestions() {
  const QTextCursor cursor = editor_->textCursor();
  if (!editor_->hasFocus() || cursor.hasSelection() || content_->currentIndex() != 2) {
    clearSuggestions();
    return;
  }
  // A cursor position counts a paragraph break as one character, just as toPlainText() writes it
  // as one line break, so it serves as an index into that text.
  auto next = autocomplete_.suggest(cursor.position(), projectTagNames(), editor_->toPlainText());
  // An unchanged list returns early, which keeps its rows, selection and scroll position.
  if (next == suggestions_) return;
  suggestions_ = std::move(next);
  // The selection keeps its index where the new list allows it: index 4 in a list that shrinks to
  // 3 entries becomes 2. An empty list resets it to 0.
  selected_ = suggestions_.empty() ? 0 : std::clamp(selected_, 0, int(suggestions_.size()) - 1);
  if (suggestions_.empty()) {
    suggestionBox_->hide();
    return;
  }
  suggestionBox_->show(suggestions_, selected_, true);
  // The box's own show() hides QWidget::show() and only fills the rows, so visibility is set
  // separately.
  suggestionBox_->setVisible(true);
}

void ScratchpadPanel::clearSuggestions() {
  selected_ = 0;
  if (suggestions_.empty()) return;
  suggestions_.clear();
  suggestionBox_->hide();
}

// Stops at both ends without wrapping: with 3 entries, a step down from index 2 changes nothing.
void ScratchpadPanel::moveSelection(int by) {
  const int next = selected_ + by;
  if (next < 0 || next >= int(suggestions_.size())) return;
  selected_ = next;
  suggestionBox_->show(suggestions_, selected_, false);
  suggestionBox_->reveal(selected_);
}

void ScratchpadPanel::applySuggestion(int index) {
  if (index < 0 || index >= int(suggestions_.size())) return;
  // Copied, because clearSuggestions() empties the vector before the last use of this suggestion.
  const ScratchpadAutocompleteSuggestion chosen = suggestions_[std::size_t(index)];
  const QString text = editor_->toPlainText();
  const QString next = chosen.applyTo(text);
  // If applyTo() leaves the text as it is although the range does not already hold the insert
  // text, the suggestion does not apply and nothing is touched. If the range does hold it, the
  // method goes on, and in effect only the caret moves.
  if (next == text && text.mid(chosen.replaceStart, chosen.replaceEnd - chosen.replaceStart) != chosen.insertText) {
    return;
  }
  clearSuggestions();
  // One undoable edit that replaces only the typed command.
  QTextCursor cursor = editor_->textCursor();
  cursor.setPosition(chosen.replaceStart);
  cursor.setPosition(chosen.replaceEnd, QTextCursor::KeepAnchor);
  cursor.insertText(chosen.insertText);
  // The caret lands right behind the inserted text: a start of 5 and 11 inserted characters give
  // 16. The clamp keeps it within the new text.
  const int caret = std::clamp(chosen.replaceStart + int(chosen.insertText.size()), 0, int(next.size()));
  cursor.setPosition(caret);
  editor_->setTextCursor(cursor);
  refreshSuggestions();
}

// Returns true for the keys that belong to the open list, and eventFilter() then keeps them from
// the editor. That holds even when nothing moves, as for Up on the first entry.
bool ScratchpadPanel::handleKey(int key) {
  switch (key) {
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    // Closes the list only until the next change of text, caret, focus or tags, when
    // refreshSuggestions() may open it again.
    case Qt::Key_Escape: clearSuggestions(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: applySuggestion(selected_); return true;
    default: return false;
  }
}

bool ScratchpadPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        // Claimed while the list shows, before the screen's and the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!suggestions_.empty() && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
             key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab)) {
          // An accepted ShortcutOverride makes Qt deliver the key to the editor as an ordinary
          // KeyPress instead of triggering a shortcut. The case below then acts on it; nothing is
          // applied here.
          event->accept();
          return true;
        }
        break;
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // With no list open the editor gets its keys untouched. Repeats of a held key also go to
        // the editor, so the list moves one entry per press.
        if (suggestions_.empty() || key->isAutoRepeat()) break;
        // Enter on the numeric keypad carries KeypadModifier and is let through. Combinations such
        // as Shift+Enter stay with the editor.
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) break;
        if (handleKey(key->key())) return true;
        break;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        // Recomputed because the list depends on focus. The break leaves the event itself to the
        // editor, which needs it for its caret.
        refreshSuggestions();
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ScratchpadPanel::resizeBy(int dx) {
  // Dragging left widens the panel.
  panelWidth_ = std::clamp(panelWidth_ - dx, kMinWidth, kMaxWidth);
  setFixedWidth(kHandleWidth + panelWidth_);
}

// Replaces the whole text through a cursor, which keeps the change in the undo history;
// setPlainText() would discard that history. settingText_ is left unset on purpose of saving:
// textChanged reaches onEdited(), which schedules the write. The caret ends behind the new text.
void ScratchpadPanel::replaceText(const QString& text) {
  QTextCursor cursor(editor_->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  editor_->setTextCursor(cursor);
}

void ScratchpadPanel::showHelp() {
  showInWindowDialog(this, new ScratchpadHelpDialog(services_.theme), services_.theme, true);
}

void ScratchpadPanel::askToClear() {
  auto* dialog = new ScratchpadQuestionDialog(QStringLiteral("Clear Scratchpad"),
                                              QStringLiteral("Are you sure you want to clear all notes?"),
                                              QStringLiteral("Cancel"), QStringLiteral("Clear"), services_.theme);
  dialog->setObjectName(QStringLiteral("scratchpadClearDialog"));
  QPointer<ScratchpadPanel> self(this);
  connect(dialog, &QDialog::accepted, this, [self] {
    if (!self || !self->services_.repository) return;
    // The store is cleared before the editor, so a failure leaves both as they were.
    if (auto cleared = self->services_.repository->clearContent(self->args_.projectId); !cleared) {
      // The text stays; nothing else changes.
      logDebug(redactSecrets(QStringLiteral("Scratchpad: failed to clear: ") +
                             QString::fromStdString(cleared.error().message())));
      return;
    }
    // The store is already empty, so no waiting save is needed. Clearing lastSaved_ makes it match
    // the empty editor, and the destructor then finds nothing to write.
    self->saveTimer_.reset();
    self->lastSaved_.clear();
    self->settingText_ = true;
    self->editor_->clear();
    self->settingText_ = false;
    self->clearSuggestions();
    self->updateButtons();
  });
  showInWindowDialog(this, dialog, services_.theme, true);
}

void ScratchpadPanel::runConvert() {
  const QString text = editor_->toPlainText();
  const QTextCursor cursor = editor_->textCursor();
  // Without a usable selection the whole text is converted. A selection from 12 to 20 takes the 8
  // characters from index 12.
  const bool selected = cursor.hasSelection() && cursor.selectionEnd() <= text.size();
  const int from = selected ? cursor.selectionStart() : 0;
  const int to = selected ? cursor.selectionEnd() : int(text.size());
  const QString chosenText = text.mid(from, to - from);
  if (jsTrim(chosenText).isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Nothing to convert. Write or select some text first."));
    return;
  }
  auto* menu = new ScratchpadConvertDialog(ScratchpadConversionService::targetsFor(args_.projectType), services_.theme);
  menu->setObjectName(QStringLiteral("scratchpadConvertDialog"));
  QPointer<ScratchpadPanel> self(this);
  // `menu` is the sender of this signal and so still exists while the handler reads its choice.
  // The text and its range are captured by value, because the scratchpad can change before the
  // item has been created.
  connect(menu, &QDialog::accepted, this, [self, menu, chosenText, text, from, to] {
    const auto target = menu->chosen();
    if (!self || !target || !self->args_.onConvert) return;
    const ConversionPreparation item = self->conversion_.prepare(chosenText, *target);
    self->args_.onConvert(item).then(self.data(), [self, item, text, from, to](ConversionOutcome outcome) {
      if (!self) return;
      // On failure the scratchpad is left alone; removal is offered only for an item that was
      // created.
      if (!outcome.created()) {
        showAppErrorSnackBar(self, outcome.error.isEmpty() ? QStringLiteral("Failed to create document") : outcome.error);
        return;
      }
      const QString question = u'"' + item.title + QStringLiteral("\" has been added to ") +
                               conversionTargetDestination(item.target) +
                               QStringLiteral(".\n\nRemove the converted text from the scratchpad?");
      auto* ask = new ScratchpadQuestionDialog(QStringLiteral("Created ") + conversionTargetLabel(item.target),
                                               question, QStringLiteral("Keep"), QStringLiteral("Remove"),
                                               self->services_.theme);
      ask->setObjectName(QStringLiteral("scratchpadCreatedDialog"));
      connect(ask, &QDialog::accepted, self, [self, text, from, to] {
        if (!self) return;
        const QString now = self->editor_->toPlainText();
        const QString converted = text.mid(from, to - from);
        int at = from;
        // Text written since the convert stays: only the converted words go,
        // where they still stand or where they stand once; else nothing goes.
        if (now != text && now.mid(from, converted.size()) != converted) {
          at = now.count(converted) == 1 ? int(now.indexOf(converted)) : -1;
        }
        if (at < 0) return;
        self->replaceText(jsTrim(now.left(at) + now.mid(at + converted.size())));
      });
      showInWindowDialog(self, ask, self->services_.theme, true);
    });
  });
  showInWindowDialog(this, menu, services_.theme, true);
}

void ScratchpadPanel::runAutomate() {
  const QString text = editor_->toPlainText();
  if (jsTrim(text).isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Scratchpad is empty. Add structured text first."));
    return;
  }
  ImportParseResult parsed = parser_.parse(text);
  // Text without a recognised block ends here with a hint at the format, so the preview has at
  // least one block to show.
  if (parsed.blocks.empty()) {
    showAppSnackBar(this, QStringLiteral("No structured blocks found. Use the format:\nCharacter: Name\nbody text..."),
                    SnackBarLevel::info, std::chrono::seconds(4));
    return;
  }
  auto* preview = new AutomatePreviewDialog(parsed.blocks, services_.theme);
  preview->setObjectName(QStringLiteral("scratchpadAutomatePreview"));
  QPointer<ScratchpadPanel> self(this);
  connect(preview, &QDialog::accepted, this, [self, parsed] {
    if (!self) return;
    // Starts the chain at block 0 with an empty result list, which all the steps share through the
    // pointer.
    self->runBlock(std::make_shared<std::vector<AutomateItemResult>>(), parsed, 0);
  });
  showInWindowDialog(this, preview, services_.theme, true);
}

// Converts block `next` and calls itself for the following one, so results keep the order of the
// blocks. With 3 blocks it runs for 0, 1 and 2, and the call with 3 shows the results. A failed
// block is recorded and does not stop the rest.
void ScratchpadPanel::runBlock(std::shared_ptr<std::vector<AutomateItemResult>> results, ImportParseResult parsed,
                               std::size_t next) {
  if (next >= parsed.blocks.size()) {
    showAutomateResults(std::move(results), parsed);
    return;
  }
  const ParsedBlock block = parsed.blocks[next];
  // Without a converter each block is recorded as failed, so the results dialog still appears and
  // lists them all.
  if (!args_.onConvert) {
    results->push_back({block, false, QStringLiteral("Conversion returned false")});
    runBlock(std::move(results), std::move(parsed), next + 1);
    return;
  }
  QPointer<ScratchpadPanel> self(this);
  // One item at a time, each after the binder answered the one before.
  continueIn(this, args_.onConvert(conversion_.prepareBlock(block)),
             [self, results, parsed, next, block](ConversionOutcome outcome) {
               // If the panel is gone when the answer arrives, the chain ends and the remaining
               // blocks are not started.
               if (!self) return;
               if (outcome.created()) {
                 results->push_back({block, true, std::nullopt});
               } else {
                 // A failure without its own message gets a fixed one, so the results have an
                 // error to show.
                 results->push_back({block, false, outcome.error.isEmpty() ? QStringLiteral("Conversion returned false")
                                                                           : outcome.error});
               }
               self->runBlock(results, parsed, next + 1);
             });
}

void ScratchpadPanel::showAutomateResults(std::shared_ptr<std::vector<AutomateItemResult>> results,
                                          const ImportParseResult& parsed) {
  auto* dialog = new AutomateResultsDialog(*results, services_.theme);
  dialog->setObjectName(QStringLiteral("scratchpadAutomateResults"));
  QPointer<ScratchpadPanel> self(this);
  // Captures only the remaining text, as the blocks are already part of the results.
  connect(dialog, &QDialog::accepted, this, [self, results, remaining = parsed.remainingText] {
    if (!self) return;
    std::vector<ParsedBlock> failed;
    for (const auto& result : *results) {
      // Blocks that failed are kept for another try: if the second of three fails, only that one
      // is handed to rebuildText() with the text outside the blocks, and the two created ones drop
      // out.
      if (!result.success) failed.push_back(result.block);
    }
    self->replaceText(ScratchpadConversionService::rebuildText(remaining, failed));
  });
  showInWindowDialog(this, dialog, services_.theme, true);
}

}  // namespace tellwick::scratchpad
