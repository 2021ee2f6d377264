#pragma once

#include "features/editor/presentation/widgets/block_card.h"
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
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The roll label of each row: d100 spans ("01-25") for the die type
// "d100" exactly, else the row numbers from 1.
QStringList randomTableRollLabels(const QString& dieType, int rowCount);

}  // namespace tellwick::editor
