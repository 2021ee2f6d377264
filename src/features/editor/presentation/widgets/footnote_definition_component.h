#pragma once

#include "features/editor/presentation/widgets/block_card.h"
#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A footnote's number and text.
class FootnoteDefinitionComponentViewModel final
    : public CustomBlockComponentViewModel<FootnoteDefinitionComponentViewModel> {
 public:
  FootnoteDefinitionComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  qint64 footnoteNumber = 0;
  QString bodyText{};

  QString typeName() const override { return QStringLiteral("FootnoteDefinitionComponentViewModel"); }
  auto compared() const { return std::tie(footnoteNumber, bodyText); }
};

// A footnote drawn as a numbered line under a thin rule: "3." then its text,
// then the Edit button when editing is offered. A double click anywhere on
// it edits too; it never folds.
class FootnoteDefinitionRow final : public QWidget {
 public:
  FootnoteDefinitionRow(const FootnoteDefinitionComponentViewModel& viewModel, const ColorScheme& scheme,
                        EditBlockCallback onEdit, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString nodeId_;
  QColor rule_;
  EditBlockCallback onEdit_;
};

class FootnoteDefinitionComponentBuilder final : public ComponentBuilder {
 public:
  FootnoteDefinitionComponentBuilder() = default;
  explicit FootnoteDefinitionComponentBuilder(EditBlockCallback edit) : onEdit(std::move(edit)) {}

  // A footnote does not fold.
  EditBlockCallback onEdit;
  // As the block cards' (CustomBlockComponentBuilder::cardScheme).
  std::optional<ColorScheme> cardScheme;

  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
  bool answersByClass() const override { return true; }
};

}  // namespace tellwick::editor
