#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::workspace {
struct DesignTheme;
}

namespace tellwick::editor {

// A stat block card: the game system, the statistics and an optional linked character.
class StatBlockComponentViewModel final : public CustomBlockComponentViewModel<StatBlockComponentViewModel> {
 public:
  StatBlockComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString system{};
  BlockFields fields{};
  QString name{};
  std::optional<QString> linkedCharacterId{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("StatBlockComponentViewModel"); }
  auto compared() const { return std::tie(system, fields, name, linkedCharacterId, isCollapsed); }
};

class StatBlockComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  StatBlockComponentBuilder() = default;
  StatBlockComponentBuilder(ToggleCollapseCallback toggle, EditBlockCallback edit,
                            std::shared_ptr<const workspace::DesignTheme> theme = nullptr)
      : CustomBlockComponentBuilder(std::move(toggle), std::move(edit)), designTheme(std::move(theme)) {}

  // Only handed on to the stat block card.
  std::shared_ptr<const workspace::DesignTheme> designTheme;

  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
};

}  // namespace tellwick::editor
