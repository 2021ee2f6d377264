#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// An ability card's display values and its open sections.
class AbilityComponentViewModel final : public CustomBlockComponentViewModel<AbilityComponentViewModel> {
 public:
  AbilityComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  BlockFields fields{};
  QString name{};
  QString effect{};
  qint64 levels = 0;
  QString usageType{};
  QString speedType{};
  QString targetTypes{};
  std::set<qint64> expandedSections{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("AbilityComponentViewModel"); }
  auto compared() const {
    return std::tie(fields, name, effect, levels, usageType, speedType, targetTypes, expandedSections, isCollapsed);
  }
};

class AbilityComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
};

}  // namespace tellwick::editor
