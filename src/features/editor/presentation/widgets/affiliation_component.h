/*
 * Declares the view model that carries an affiliation's values from the document node to its card,
 * and the builder that makes first the model and then the component. The sign rules for colour and
 * text are free functions, usable without building a card.
 */
#pragma once

#include "features/editor/presentation/widgets/block_card.h"
#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A change of standing with a faction.
class AffiliationComponentViewModel final : public CustomBlockComponentViewModel<AffiliationComponentViewModel> {
 public:
  AffiliationComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString affiliationName{};
  QString affiliationType{};
  // Signed: above zero is a gain, below zero a loss, and zero takes the neutral colours.
  qint64 change = 0;
  QString reason{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("AffiliationComponentViewModel"); }
  // A field added above must be listed here too, or it takes no part in the comparison. The tuple
  // holds references, so it must not outlive the view model.
  auto compared() const { return std::tie(affiliationName, affiliationType, change, reason, isCollapsed); }
};

class AffiliationComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The stripe, icon and badge colours by the change's sign.
CardRoleColors affiliationChangeColors(const ColorScheme& scheme, qint64 change);
// "+3", "-2", "0".
QString affiliationChangeText(qint64 change);

}  // namespace tellwick::editor
