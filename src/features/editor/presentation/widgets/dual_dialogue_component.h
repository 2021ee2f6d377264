/*
 * Declares the view model and the builder for a dual dialogue block, and the title rule its card
 * uses. The builder fills the view model from the node and later draws from it alone, while the
 * shared base compares it to tell whether the card must be redrawn.
 */
#pragma once

#include "features/editor/presentation/widgets/block_card.h"
#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// Two speeches side by side.
class DualDialogueComponentViewModel final : public CustomBlockComponentViewModel<DualDialogueComponentViewModel> {
 public:
  DualDialogueComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString character1{};
  QString dialogue1{};
  QString character2{};
  QString dialogue2{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("DualDialogueComponentViewModel"); }
  // Fold state belongs here too: without it, folding would leave the view model equal and the card
  // unchanged. The hash runs over the same tuple, so equality and hash stay in step.
  auto compared() const { return std::tie(character1, dialogue1, character2, dialogue2, isCollapsed); }
};

class DualDialogueComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// "Dual Dialogue" expanded; "ANNA / BEN" collapsed.
QString dualDialogueTitle(const QString& character1, const QString& character2, bool collapsed);

}  // namespace tellwick::editor
