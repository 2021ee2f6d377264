/*
 * Declares the view model that carries a DM note's display values and the builder that fills it
 * from a node and makes its card. The layout compares view models to decide on a redraw, so the
 * two classes meet in the values listed by compared().
 */
#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A note for the game master only.
class DmNoteComponentViewModel final : public CustomBlockComponentViewModel<DmNoteComponentViewModel> {
 public:
  DmNoteComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString noteText{};
  QString gmTitle{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("DmNoteComponentViewModel"); }
  // std::tie holds references, so comparing copies no strings. A new field the card shows must be
  // added here as well.
  auto compared() const { return std::tie(noteText, gmTitle, isCollapsed); }
};

class DmNoteComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

}  // namespace tellwick::editor
