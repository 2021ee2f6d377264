#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A random table card: die, rows and the title it shows.
class RandomTableComponentViewModel final : public CustomBlockComponentViewModel<RandomTableComponentViewModel> {
 public:
  RandomTableComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString dieType{};
  std::optional<QString> title{};
  QStringList rows{};
  QString displayTitle{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("RandomTableComponentViewModel"); }
  auto compared() const { return std::tie(dieType, title, rows, displayTitle, isCollapsed); }
};

class RandomTableComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
};

}  // namespace tellwick::editor
