/*
 * Holds the values one NPC dialogue card displays and declares the builder that fills them from a
 * document node and then makes the card from them.
 */
#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A line spoken by a non-player character.
class NpcDialogueComponentViewModel final : public CustomBlockComponentViewModel<NpcDialogueComponentViewModel> {
 public:
  NpcDialogueComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString npcName{};
  QString dialogueText{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("NpcDialogueComponentViewModel"); }
  // The tuple refers to the members themselves, so it may be used only while the view model lives.
  // A new display field belongs in it too, or a comparison by this tuple would miss changes to
  // that field.
  auto compared() const { return std::tie(npcName, dialogueText, isCollapsed); }
};

class NpcDialogueComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

}  // namespace tellwick::editor
