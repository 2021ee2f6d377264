#pragma once

#include "features/editor/presentation/widgets/block_card.h"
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
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The colours the card takes from a design theme: the accent (the entity
// accent, or the accent only when the entity accent is absent) and the
// entity background, each none when it does not parse.
struct StatBlockThemeColors {
  std::optional<QColor> accent;
  std::optional<QColor> background;
};
StatBlockThemeColors statBlockThemeColors(const workspace::DesignTheme* theme);

// What the card paints, by the design theme's colours or the scheme's roles.
struct StatBlockCardColors {
  QColor outline;
  QColor background;
  QColor headerBackground;
  QColor headerRule;
  QColor icon;
  QColor badgeBackground;
  QColor badgeText;
};
StatBlockCardColors statBlockCardColors(const ColorScheme& scheme, const StatBlockThemeColors& theme);

}  // namespace tellwick::editor
