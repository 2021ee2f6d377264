#pragma once

#include "features/editor/presentation/widgets/block_card.h"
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
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The first comma-separated part, trimmed; the parts, trimmed (empty ones dropped).
QString abilityFirstPart(const QString& list);
QStringList abilityParts(const QString& list);
// The display texts of the stored JSON fields; a text that is not JSON or
// not of the expected shape is shown as stored.
QString abilityUsageCost(const QString& stored);
QString abilitySkillRequirements(const QString& stored);
QString abilityPrerequisites(const QString& stored);
QString abilityRangesByLevel(const QString& stored);
QString abilityLevelValues(const QString& stored);
// The labelled rows of a section (1 Costs, 2 Requirements, 3 Level Values)
// whose values are not empty.
std::vector<std::pair<QString, QString>> abilitySectionRows(const BlockFields& fields, int section);

}  // namespace tellwick::editor
