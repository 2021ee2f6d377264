#pragma once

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

class FootnoteDefinitionComponentBuilder final : public ComponentBuilder {
 public:
  FootnoteDefinitionComponentBuilder() = default;
  explicit FootnoteDefinitionComponentBuilder(EditBlockCallback edit) : onEdit(std::move(edit)) {}

  // A footnote does not fold.
  EditBlockCallback onEdit;

  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
};

}  // namespace tellwick::editor
