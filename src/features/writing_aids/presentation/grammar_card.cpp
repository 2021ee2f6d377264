/*
 * Shows the grammar issue behind a wave in the editor as a tooltip or a small card, and carries
 * out what is chosen on the card. The controller's event filter turns hovers, clicks, menu
 * requests and Alt+Enter into a span, and openCard builds a GrammarCard for it. The card itself
 * only emits signals; the controller closes it and then edits the document or calls the shared
 * highlight data's actions. A span counts only while the document still holds the node it was made
 * for, which is tested at lookup and again before the edit.
 */
#include "features/writing_aids/presentation/grammar_card.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "brava_editor/views/brava_editor.h"
#include "platform/text/outside_text.h"

namespace tellwick::writing_aids {

namespace {

// Used twice in spanAt, to find the line above the point and to stretch that line's box; the two
// uses have to agree.
constexpr int kSlackBelowLine = 3;  // the wave reaches under the line box

}  // namespace

QString grammarShownText(const QString& serverText) { return shownOutsideText(serverText); }

// Both the button's label and applyReplacement go through here, so a replacement left empty by the
// cleaning is offered as "(remove)" and does just that.
QString grammarInsertedText(const QString& replacement) { return withoutBidiControls(replacement, false); }

QString grammarCategoryName(GrammarCategory category) {
  switch (category) {
    case GrammarCategory::grammar: return QStringLiteral("Grammar");
    case GrammarCategory::style: return QStringLiteral("Style");
    case GrammarCategory::spelling: return QStringLiteral("Spelling");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("Grammar");
}

GrammarCard::GrammarCard(const GrammarIssue& issue, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("grammarCard"));
  setAccessibleName(QStringLiteral("Grammar suggestion"));
  setAccessibleDescription(withoutBidiControls(issue.message, false));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setMaximumWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  // A name made of blanks counts as missing, but a usable one is shown untrimmed.
  const QString category = issue.categoryName.trimmed().isEmpty() ? grammarCategoryName(issue.category) : issue.categoryName;
  category_ = new QLabel(grammarShownText(category), this);
  category_->setObjectName(QStringLiteral("grammarCardCategory"));
  // QLabel would otherwise guess the format and could render the server's text as markup.
  category_->setTextFormat(Qt::PlainText);
  category_->setAccessibleName(QStringLiteral("Category: ") + withoutBidiControls(category, false));
  QFont small = category_->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  category_->setFont(small);
  category_->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(category_);
  message_ = new QLabel(grammarShownText(issue.message), this);
  message_->setObjectName(QStringLiteral("grammarCardMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setAccessibleName(withoutBidiControls(issue.message, false));
  column->addWidget(message_);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  for (const QString& replacement : issue.replacements) {
    if (replacements_.size() == static_cast<std::size_t>(GrammarIssue::kMaxReplacements)) break;
    const QString inserted = grammarInsertedText(replacement);
    // An empty replacement removes the words.
    auto* button = new QPushButton(inserted.isEmpty() ? QStringLiteral("(remove)") : grammarShownText(inserted), this);
    button->setObjectName(QStringLiteral("grammarCardReplacement"));
    button->setAccessibleName(inserted.isEmpty() ? QStringLiteral("Remove the words")
                                                 : QStringLiteral("Replace with ") + inserted);
    // Emits the replacement as the issue lists it, not the cleaned text: applyReplacement cleans
    // it itself and passes the original on to the accepted action. It is captured by value because
    // the loop's reference ends with the constructor.
    connect(button, &QPushButton::clicked, this, [this, replacement] { emit replacementChosen(replacement); });
    row->addWidget(button);
    replacements_.push_back(button);
  }
  row->addStretch(1);
  // A layout that was never added has no owner, so the unused row is deleted by hand.
  if (!replacements_.empty()) column->addLayout(row);
  else delete row;
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  ignore_ = new QPushButton(QStringLiteral("Ignore"), this);
  ignore_->setObjectName(QStringLiteral("grammarCardIgnore"));
  ignore_->setToolTip(QStringLiteral("Hide this one for now"));
  ignoreRule_ = new QPushButton(QStringLiteral("Ignore rule"), this);
  ignoreRule_->setObjectName(QStringLiteral("grammarCardIgnoreRule"));
  ignoreRule_->setToolTip(QStringLiteral("Never flag this kind of issue in this project"));
  // Without a rule id there is nothing to ignore by; focusNextPrevChild leaves the disabled button
  // out as well.
  ignoreRule_->setEnabled(!issue.ruleId.isEmpty());
  connect(ignore_, &QPushButton::clicked, this, &GrammarCard::ignoreChosen);
  connect(ignoreRule_, &QPushButton::clicked, this, &GrammarCard::ignoreRuleChosen);
  actions->addWidget(ignore_);
  actions->addWidget(ignoreRule_);
  actions->addStretch(1);
  column->addLayout(actions);
  // Lets openCard focus the card itself and land on the first replacement, or on Ignore when there
  // is none.
  setFocusProxy(replacements_.empty() ? ignore_ : replacements_.front());
}

bool GrammarCard::event(QEvent* event) {
  // Escape and Enter are the card's while it has the focus, before any shortcut of the window.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
      // An accepted ShortcutOverride makes Qt send the key on as an ordinary key press instead of
      // firing a shortcut, so it can reach keyPressEvent or the Tab handling.
      event->accept();
      return true;
    }
  }
  return QFrame::event(event);
}

void GrammarCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit dismissed();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // With no button of the card focused, Enter falls to the same button the focus proxy names.
    if (!focused || !isAncestorOf(focused)) focused = replacements_.empty() ? ignore_ : replacements_.front();
    if (focused && focused->isEnabled()) focused->click();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool GrammarCard::focusNextPrevChild(bool next) {
  // Tab walks the card's buttons round, never out of it.
  std::vector<QPushButton*> order = replacements_;
  order.push_back(ignore_);
  if (ignoreRule_->isEnabled()) order.push_back(ignoreRule_);
  const auto at = std::find(order.begin(), order.end(), focusWidget());
  const auto index = at == order.end() ? 0 : static_cast<std::size_t>(at - order.begin());
  const std::size_t count = order.size();
  // Adding count - 1 steps back without going below zero in unsigned arithmetic. With four
  // buttons, back from the first is (0 + 3) % 4 = 3, the last, and forward from there is (3 + 1) %
  // 4 = 0. The count is at least one because Ignore is always in the list.
  order[(index + (next ? 1 : count - 1)) % count]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

GrammarCardController::GrammarCardController(editor::BravaEditor& editor, std::shared_ptr<GrammarHighlightData> data)
    : editor_(&editor), data_(std::move(data)) {
  editor.installEventFilter(this);
  // The view is built after the layers: watched once it is there.
  QTimer::singleShot(0, this, [this] { watchViewport(); });
  if (data_) {
    // A new list: the card's issue may be gone, or its words moved.
    listChanged_ = connect(data_.get(), &GrammarHighlightData::changed, this, [this] { closeCard(false); });
  }
  // Closes the card once the focus lands outside it or leaves the application (now is null). The
  // editor is not refocused, as that would pull the focus back from where the user just put it.
  focusChanged_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (card_ && (!now || (now != card_ && !card_->isAncestorOf(now)))) closeCard(false);
  });
}

GrammarCardController::~GrammarCardController() {
  // Both handlers read card_, and members are destroyed before the QObject base drops its
  // connections, so they are cut here first.
  disconnect(listChanged_);
  disconnect(focusChanged_);
  // The card's parent is the window, not this controller, so it would otherwise stay on screen.
  if (card_) card_->deleteLater();
}

void GrammarCardController::watchViewport() {
  // A viewport already watched is left alone, so the filters are installed once.
  if (!editor_ || viewport_) return;
  viewport_ = editor_->view().viewport();
  if (!viewport_) return;
  viewport_->installEventFilter(this);
  editor_->view().installEventFilter(this);
  viewport_->setMouseTracking(true);
}

// Finds the span whose wave or words lie under the point. The y is tried as it is and 3 higher:
// with a line ending at 100, a point at 102 is below the line, but 99 finds its paragraph, and the
// box stretched to 103 contains the point.
std::optional<GrammarHighlightData::Span> GrammarCardController::spanAt(const QPoint& viewportPoint) const {
  if (!editor_ || !data_ || data_->spans().empty()) return std::nullopt;
  const QPointF at = editor_->view().documentPointFromViewport(QPointF(viewportPoint));
  const editor::SingleColumnDocumentLayout& layout = editor_->layout();
  // The line above the point too: the wave hangs a little under its line.
  for (const double y : {at.y(), at.y() - kSlackBelowLine}) {
    const int index = layout.findComponentIndexAtOffset(y);
    const editor::NodePtr node = index >= 0 ? editor_->editContext().document.getNodeAt(index) : nullptr;
    if (!node) continue;
    const auto [from, to] = data_->spansOf(node->id());
    for (std::size_t i = from; i < to; ++i) {
      const GrammarHighlightData::Span& span = data_->spans()[i];
      // The span keeps the node it was made for; a different node under the same id means the
      // paragraph has changed since, so none of its spans fit.
      if (span.node != node) break;
      // A span that wraps has a box for each line, so the empty space beside its words does not
      // count as a hit.
      for (const QRectF& line : editor::selectionLineBoxes(layout, span.nodeId, span.start, span.end)) {
        if (line.adjusted(0, 0, 0, kSlackBelowLine).contains(at)) return span;
      }
    }
  }
  return std::nullopt;
}

std::optional<GrammarHighlightData::Span> GrammarCardController::spanAtCaret() const {
  if (!editor_ || !data_) return std::nullopt;
  const auto& selection = editor_->editContext().composer.selection();
  if (!selection) return std::nullopt;
  const editor::DocumentPosition& caret = selection->extent();
  const auto* text = caret.nodePositionAs<editor::TextNodePosition>();
  const editor::NodePtr node = editor_->editContext().document.getNodeById(caret.nodeId());
  if (!text || !node) return std::nullopt;
  const auto [from, to] = data_->spansOf(caret.nodeId());
  for (std::size_t i = from; i < to; ++i) {
    const GrammarHighlightData::Span& span = data_->spans()[i];
    if (span.node != node) break;
    // Both ends count: for a span from 4 to 9 the caret may stand anywhere from 4 to 9, so also
    // right behind the last letter. Where two spans touch, the earlier in the list wins.
    if (text->offset() >= span.start && text->offset() <= span.end) return span;
  }
  return std::nullopt;
}

// Relies on the caller having checked editor_, as openCard does.
std::optional<QRectF> GrammarCardController::firstLineOf(const GrammarHighlightData::Span& span) const {
  const auto lines = editor::selectionLineBoxes(editor_->layout(), span.nodeId, span.start, span.end);
  if (lines.empty()) return std::nullopt;
  return lines.front();
}

GrammarCard* GrammarCardController::openCard(const GrammarHighlightData::Span& span) {
  if (!editor_ || !data_ || span.issue >= data_->issues().size()) return nullptr;
  closeCard(false);
  // Copied, so the handlers below do not depend on the list still holding this issue at the same
  // index.
  const GrammarIssue issue = data_->issues()[span.issue];
  QWidget* host = editor_->window();
  auto* card = new GrammarCard(issue, host);
  card_ = card;
  const std::shared_ptr<GrammarHighlightData> data = data_;
  connect(card, &GrammarCard::replacementChosen, this, [this, span](const QString& replacement) {
    // A copy on the stack, independent of the lambda, which belongs to a connection of the card
    // being closed.
    const GrammarHighlightData::Span kept = span;
    closeCard();
    applyReplacement(kept, replacement);
  });
  connect(card, &GrammarCard::ignoreChosen, this, [this, data, issue] {
    closeCard();
    // An action may be unset, and calling an empty std::function throws.
    if (data->actions().ignore) data->actions().ignore(issue);
  });
  connect(card, &GrammarCard::ignoreRuleChosen, this, [this, data, issue] {
    closeCard();
    if (data->actions().ignoreRule) data->actions().ignoreRule(issue.ruleId);
  });
  connect(card, &GrammarCard::dismissed, this, [this] { closeCard(); });
  // Gives the card its real size, which the placing below reads.
  card->adjustSize();
  // Below the span's first line, kept inside the window.
  QPoint at = editor_->mapTo(host, QPoint(0, 0));
  if (const auto line = firstLineOf(span); line && viewport_) {
    const QPointF below = editor_->view().viewportPointFromDocument(line->bottomLeft());
    at = viewport_->mapTo(host, below.toPoint() + QPoint(0, 4));
  }
  // In a window 800 wide, a card 300 wide wanted at 600 moves to 500. The inner max keeps the
  // upper bound from falling below 0, which std::clamp does not allow, when the card is wider than
  // the window.
  at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - card->width())));
  // Flips the card above the line when it would pass the window's bottom. With y 700, a card 120
  // high and a window 760 high, 820 is too far, so y becomes 700 - 120 - 28 = 552 and the card
  // ends at 672, 24 above the line's bottom edge.
  if (at.y() + card->height() > host->height()) at.setY(std::max(0, at.y() - card->height() - 28));
  card->move(at);
  card->show();
  card->raise();
  // Comes after show(), since a hidden widget cannot take the focus at once.
  card->setFocus(Qt::PopupFocusReason);
  return card;
}

void GrammarCardController::closeCard(bool refocusEditor) {
  if (!card_) return;
  QPointer<GrammarCard> card = card_;
  // Emptied before hide(), because hiding a focused card can move the focus and bring the
  // focusChanged handler back here; that nested call then returns at the top.
  card_.clear();
  card->hide();
  // Deferred, since this often runs inside a click signal of one of the card's own buttons.
  card->deleteLater();
  if (refocusEditor && editor_) editor_->requestFocus();
}

bool GrammarCardController::applyReplacement(const GrammarHighlightData::Span& span, const QString& replacement) {
  if (!editor_ || !data_) return false;
  const editor::BravaEditorContext& context = editor_->editContext();
  const editor::NodePtr node = context.document.getNodeById(span.nodeId);
  const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
  // Tested again because the paragraph may have changed while the card was open. On false nothing
  // is edited and the accepted action is not called.
  if (!text || node != span.node || span.end > text->text().length()) return false;
  const QString written = grammarInsertedText(replacement);
  using editor::DocumentPosition;
  // One request list: one entry of the history, undone in one step. The
  // replacement takes the styles of the words it replaces.
  editor::EditRequests requests{std::make_shared<editor::DeleteContentRequest>(editor::DocumentRange(
      DocumentPosition::text(span.nodeId, span.start), DocumentPosition::text(span.nodeId, span.end)))};
  // An empty text leaves just the deletion, and the caret then goes to span.start.
  if (!written.isEmpty()) {
    requests.push_back(std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(span.nodeId, span.start), written,
                                                                   text->text().getAllAttributionsAt(span.start)));
  }
  // Must come last, as the position exists only once the text is in: five letters put at 10 leave
  // the caret at 15.
  requests.push_back(std::make_shared<editor::ChangeSelectionRequest>(
      editor::DocumentSelection::collapsed(DocumentPosition::text(span.nodeId, span.start + static_cast<int>(written.size()))),
      editor::SelectionChangeType::placeCaret, QStringLiteral("contentChange")));
  // Copied before the edit, which may lead to a new list where the index means another issue.
  const GrammarIssue issue = span.issue < data_->issues().size() ? data_->issues()[span.issue] : GrammarIssue{};
  context.editor.execute(requests);
  if (data_->actions().accepted) data_->actions().accepted(issue, replacement);
  return true;
}

bool GrammarCardController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_) {
    switch (event->type()) {
      case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto span = spanAt(help->pos());
        if (!span || span->issue >= data_->issues().size()) {
          QToolTip::hideText();
          return false;
        }
        // Plain text, never markup: the server's words are shown as they are.
        QToolTip::showText(help->globalPos(),
                           Qt::convertFromPlainText(grammarShownText(data_->issues()[span->issue].message), Qt::WhiteSpaceNormal),
                           viewport_);
        return true;
      }
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a plain left press arms the click, so Shift+click and the like keep their meaning
        // for the editor.
        pressed_ = mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier;
        pressedAt_ = mouse->position().toPoint();
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // Moving more than 4 in total counts as a drag, not a click: 3 across and 2 down make 5,
        // so selecting text opens no card.
        if (!pressed_ || mouse->button() != Qt::LeftButton || (at - pressedAt_).manhattanLength() > 4) break;
        pressed_ = false;
        // After the editor has placed the caret: the card takes the focus then.
        if (const auto span = spanAt(at)) {
          QTimer::singleShot(0, this, [this, at] {
            // Looked up anew, since the document, its layout or the list may have changed before
            // the timer ran.
            if (const auto still = spanAt(at)) openCard(*still);
          });
        }
        break;
      }
      case QEvent::ContextMenu: {
        const auto span = spanAt(static_cast<QContextMenuEvent*>(event)->pos());
        if (!span) break;
        openCard(*span);
        return true;
      }
      default: break;
    }
    // Presses and releases go on to the editor, which still places the caret.
    return false;
  }
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, so that bit is masked out before the
    // comparison.
    const bool altEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                          (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    if (!altEnter) return false;
    const auto span = spanAtCaret();
    if (!span) return false;
    event->accept();
    // Qt sends ShortcutOverride first and the key press after it. The first only claims the key
    // from shortcuts; opening on both would build the card twice.
    if (event->type() == QEvent::KeyPress) openCard(*span);
    return true;
  }
  if (event->type() == QEvent::ContextMenu && watched != viewport_) {
    // The menu key: the card of the issue at the caret.
    auto* menu = static_cast<QContextMenuEvent*>(event);
    // Requests made with the mouse are left to the viewport branch, which goes by the pointer
    // instead of the caret.
    if (menu->reason() != QContextMenuEvent::Keyboard) return false;
    const auto span = spanAtCaret();
    if (!span) return false;
    openCard(*span);
    return true;
  }
  return false;
}

}  // namespace tellwick::writing_aids
