/*
 * Turns a selection into the anchor of a comment and asks for the comment's text in a modal
 * dialog. An anchor covers one node only, whatever the selection spans. The dialog just emits
 * `saved` or `cancelled`; `showAddCommentDialog()` ties both to the layer that shows it and passes
 * a saved text to the caller's function.
 */
#include "features/editor/presentation/dialogs/add_comment_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/node_position.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/editor/presentation/dialogs/dialog_heading.h"

namespace tellwick::editor {

std::optional<CommentAnchor> commentAnchorFor(const MutableDocument& document, const DocumentSelection& selection) {
  // A remembered selection may name a node deleted since.
  if (!document.getNodeById(selection.base().nodeId()) || !document.getNodeById(selection.extent().nodeId())) {
    return std::nullopt;
  }
  // Puts the ends in document order, so a selection dragged backwards gives the same anchor.
  const DocumentRange range = selection.normalize(document);
  const NodePtr startNode = document.getNodeById(range.start().nodeId());
  const auto* text = dynamic_cast<const TextNode*>(startNode.get());
  CommentAnchor anchor;
  anchor.nodeId = startNode->id();
  if (const auto* start = range.start().nodePositionAs<TextNodePosition>()) anchor.startOffset = start->offset();
  const auto* end = range.end().nodePositionAs<TextNodePosition>();
  if (end && range.end().nodeId() == anchor.nodeId) {
    anchor.endOffset = end->offset();
  } else if (text) {
    // The selection ends in another node, so the anchor stops at the end of the first. From offset
    // 6 of "Hello world" into the next paragraph it is 6 to 11, with the quote "world".
    anchor.endOffset = int(text->text().plainText().size());
  }
  if (text) {
    const QString plain = text->text().plainText();
    // Only the quote is clamped to the text; the anchor keeps its offsets as they came. A caret
    // without a selected stretch leaves the quote unset.
    const int from = std::clamp(anchor.startOffset, 0, int(plain.size()));
    const int to = std::clamp(anchor.endOffset, 0, int(plain.size()));
    if (to > from) anchor.quote = plain.mid(from, to - from);
  }
  return anchor;
}

QString commentQuoteShown(const QString& quote) {
  // 80 characters pass whole; 81 become 77 and three dots, which is 80 again.
  return quote.size() > 80 ? quote.left(77) + QStringLiteral("...") : quote;
}

namespace {

// The quote beside a bar in the primary colour, in italics, up to three lines.
QWidget* addCommentQuoteBox(QLabel*& label, const QString& quote, const ThemeData& theme, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* bar = new QFrame(box);
  bar->setFixedWidth(3);
  // A plain frame does not paint its Window colour unless it fills its background.
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, theme.colorScheme.primary);
  bar->setPalette(palette);
  row->addWidget(bar);
  // Handed back through the reference, which is how the dialog's `quote_` gets its label.
  label = new QLabel(box);
  label->setWordWrap(true);
  QFont italic = label->font();
  italic.setItalic(true);
  label->setFont(italic);
  const QFontMetrics metrics(italic);
  // Measured in the italic font set above; a line spacing of 16 allows 50 pixels, and further
  // lines are cut off.
  label->setMaximumHeight(metrics.lineSpacing() * 3 + 2);
  label->setText(commentQuoteShown(quote));
  row->addWidget(label, 1);
  return box;
}

}  // namespace

AddCommentDialog::AddCommentDialog(const QString& quote, const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("addCommentDialog"));
  setMinimumWidth(360);
  setMaximumWidth(560);
  auto* column = new QVBoxLayout(this);
  column->addWidget(editorDialogHeading(tr("Add Comment"), this));
  column->addWidget(addCommentQuoteBox(quote_, quote, theme, this));
  column->addWidget(new QLabel(tr("Comment"), this));
  body_ = new QPlainTextEdit(this);
  body_->setPlaceholderText(tr("Write your comment..."));
  body_->setTabChangesFocus(true);
  body_->setFixedHeight(QFontMetrics(body_->font()).lineSpacing() * 4 + 16);
  // Typing and pasting stop at the limit.
  connect(body_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = body_->toPlainText();
    // setPlainText() below emits textChanged again; that nested call finds the text at the limit
    // and returns here, which ends the recursion.
    if (text.size() <= kBodyLimit) return;
    QTextCursor cursor = body_->textCursor();
    // setPlainText() sends the cursor to the start, so its place is noted first and limited to the
    // text that is kept.
    const int at = std::min(cursor.position(), kBodyLimit);
    body_->setPlainText(text.left(kBodyLimit));
    cursor = body_->textCursor();
    cursor.setPosition(at);
    body_->setTextCursor(cursor);
  });
  column->addWidget(body_);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setFlat(true);
  save_ = new QPushButton(tr("Save"), this);
  save_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  save_->setDefault(true);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  column->addLayout(actions);
  connect(cancel_, &QPushButton::clicked, this, &AddCommentDialog::cancelled);
  connect(save_, &QPushButton::clicked, this, [this] {
    const QString body = body_->toPlainText().trimmed();
    // A text of white space only emits nothing, so the dialog stays open.
    if (!body.isEmpty()) emit saved(body);
  });
  setFocusProxy(body_);
}

QPointer<ModalLayer> showAddCommentDialog(QWidget* context, const QString& quote, const ThemeData& theme,
                                          std::function<void(const QString& body)> save) {
  auto* dialog = new AddCommentDialog(quote, theme);
  auto* layer = new ModalLayer(context, dialog, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  // The layer is the receiver, so the connection ends when either the dialog or the layer is
  // destroyed. finish() is called before `save`, which may be empty.
  QObject::connect(dialog, &AddCommentDialog::saved, layer, [layer, save = std::move(save)](const QString& body) {
    layer->finish();
    if (save) save(body);
  });
  QObject::connect(dialog, &AddCommentDialog::cancelled, layer, [layer] { layer->finish(); });
  // The writer can type at once, without clicking into the field.
  dialog->bodyField()->setFocus(Qt::OtherFocusReason);
  return layer;
}

}  // namespace tellwick::editor
