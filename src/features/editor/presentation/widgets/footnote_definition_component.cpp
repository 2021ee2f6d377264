/*
 * Draws a footnote as a plain row rather than a foldable block card. The builder copies number and
 * text into the view model, and createComponent wraps a function that makes a
 * FootnoteDefinitionRow from it. The edit callback decides whether the row can be edited: without
 * one there is no button and double clicks pass through.
 */
#include "features/editor/presentation/widgets/footnote_definition_component.h"

#include "features/documents/domain/entities/footnote_definition_node.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace tellwick::editor {

MutableComponentViewModelPtr FootnoteDefinitionComponentBuilder::createViewModel(const MutableDocument&,
                                                                                 const DocumentNode& node) const {
  return customBlockViewModel<FootnoteDefinitionNode, FootnoteDefinitionComponentViewModel>(
      node, [](const FootnoteDefinitionNode& n, FootnoteDefinitionComponentViewModel& vm) {
        vm.footnoteNumber = n.footnoteNumber();
        vm.bodyText = n.bodyText();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

FootnoteDefinitionRow::FootnoteDefinitionRow(const FootnoteDefinitionComponentViewModel& viewModel,
                                             const ColorScheme& scheme, EditBlockCallback onEdit, QWidget* parent)
    : QWidget(parent), nodeId_(viewModel.nodeId), rule_(cardOpacity(scheme.outlineVariant, 50)), onEdit_(std::move(onEdit)) {
  setObjectName(QStringLiteral("footnoteRow"));
  setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  // The top margin of 8 leaves room for the rule, which paintEvent draws from y 2 to 3.
  row->setContentsMargins(4, 8, 4, 6);
  row->setSpacing(6);
  QLabel* number = cardText(QString::number(viewModel.footnoteNumber) + QLatin1Char('.'),
                            {scheme.onSurfaceVariant, false, 700, 13}, this);
  number->setObjectName(QStringLiteral("footnoteNumber"));
  // Keeps a number such as "12." on one line when the row is narrow.
  number->setWordWrap(false);
  row->addWidget(number, 0, Qt::AlignTop);
  QLabel* body = cardTextOrPlaceholder(viewModel.bodyText, scheme, false, 13);
  body->setParent(this);
  row->addWidget(body, 1);
  // An empty callback, as in the reader, is false here.
  if (onEdit_) {
    const EditBlockCallback edit = onEdit_;
    const QString id = nodeId_;
    auto* button = new BlockCardButton(QStringLiteral("edit"), scheme.onSurfaceVariant, 24,
                                       [edit, id, this] { edit(id, this); }, this);
    button->setObjectName(QStringLiteral("editButton"));
    button->setToolTip(QStringLiteral("Edit"));
    row->addWidget(button, 0, Qt::AlignTop);
  }
}

void FootnoteDefinitionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted across the row's whole width, outside the layout's margins.
  painter.fillRect(QRectF(0, 2, width(), 1), rule_);
}

void FootnoteDefinitionRow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!onEdit_) {
    // An ignored event goes on to the parent widget, so the row does not swallow double clicks it
    // has no use for.
    event->ignore();
    return;
  }
  event->accept();
  onEdit_(nodeId_, this);
}

LayoutComponentPtr FootnoteDefinitionComponentBuilder::createComponent(
    const SingleColumnDocumentComponentContext& context, const SingleColumnLayoutComponentViewModel& viewModel) const {
  // Declines other view model classes.
  if (!dynamic_cast<const FootnoteDefinitionComponentViewModel*>(&viewModel)) return nullptr;
  // Copied so that the lambda does not depend on this builder staying alive.
  const EditBlockCallback edit = onEdit;
  const std::optional<ColorScheme> scheme = cardScheme;
  return std::make_unique<BlockCardComponent>(context.componentKey, [edit, scheme](const SingleColumnLayoutComponentViewModel& vm) {
    // Without a card scheme, the active one is looked up each time a row is made, not once for the
    // component.
    return new FootnoteDefinitionRow(static_cast<const FootnoteDefinitionComponentViewModel&>(vm),
                                     scheme ? *scheme : activeCardColorScheme(), edit);
  });
}

}  // namespace tellwick::editor
