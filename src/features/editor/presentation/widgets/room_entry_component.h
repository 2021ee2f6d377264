/*
 * Declares the view model that carries a room entry's content and the builder that makes it from a
 * node and then makes the component from it.
 */
#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A dungeon room card.
class RoomEntryComponentViewModel final : public CustomBlockComponentViewModel<RoomEntryComponentViewModel> {
 public:
  RoomEntryComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  // An empty text leaves its part out of the card, except the name, which is passed on as the
  // title either way.
  QString roomName{};
  QString readAloud{};
  QString description{};
  QString monsters{};
  QString treasure{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("RoomEntryComponentViewModel"); }
  // The tuple holds references to the fields, so it must not outlive the view model. A field
  // missing here would not count when two models are compared through it.
  auto compared() const { return std::tie(roomName, readAloud, description, monsters, treasure, isCollapsed); }
};

class RoomEntryComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

}  // namespace tellwick::editor
