#pragma once

#include "features/editor/presentation/widgets/block_card.h"
#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A callout with its label and the name of its outlined icon.
class CalloutBoxComponentViewModel final : public CustomBlockComponentViewModel<CalloutBoxComponentViewModel> {
 public:
  CalloutBoxComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString calloutType{};
  QString typeLabel{};
  QString typeIcon{};
  QString text{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("CalloutBoxComponentViewModel"); }
  auto compared() const { return std::tie(calloutType, typeLabel, typeIcon, text, isCollapsed); }
};

class CalloutBoxComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The outlined icon for a callout type: warning_amber, lightbulb, dangerous, else info.
QString calloutTypeIcon(const QString& calloutType);

// Amber for "warning", green for "tip", error for "danger", else primary (exact case).
QColor calloutTypeColor(const ColorScheme& scheme, const QString& calloutType);
// The type colour at 8 %.
QColor calloutBackground(const ColorScheme& scheme, const QString& calloutType);

}  // namespace tellwick::editor
