/*
 * Turns a quest node into a collapsible card. createViewModel copies the node's fields as text,
 * and questCard builds the widget from that copy, asking the helpers for the type's colours, the
 * task texts and the rewards line. A part with nothing to show is left out rather than shown
 * empty. The helpers depend on nothing but their arguments.
 */
#include "features/editor/presentation/widgets/quest_component.h"

// The tabletop PDF capitalises badges by the same rule.
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"

#include "features/documents/domain/entities/quest_node.h"
#include "platform/json/json.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tellwick::editor {

MutableComponentViewModelPtr QuestComponentBuilder::createViewModel(const MutableDocument&,
                                                                    const DocumentNode& node) const {
  return customBlockViewModel<QuestNode, QuestComponentViewModel>(
      node, [](const QuestNode& n, QuestComponentViewModel& vm) {
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Quest"));
        vm.questType = n.field(QStringLiteral("quest_type"), QStringLiteral("side"));
        vm.description = n.field(QStringLiteral("description"));
        // Still the stored JSON text; it is parsed when an open card is built.
        vm.tasks = n.tasks();
        vm.rewardsUpgradePoints = n.rewardsUpgradePoints();
        vm.rewardsCurrency = n.rewardsCurrency();
        vm.sourceNpc = n.sourceNpc();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

CardRoleColors questTypeColors(const ColorScheme& s, const QString& questType) {
  // "Main" and "MAIN" therefore match "main". A type that matches none of the names falls through
  // to the neutral colours at the end.
  const QString t = questType.toLower();
  if (t == QLatin1String("main")) return {s.tertiary, s.tertiaryContainer, s.onTertiaryContainer};
  if (t == QLatin1String("side")) return {s.outline, s.surfaceContainerHighest, s.onSurfaceVariant};
  if (t == QLatin1String("faction")) return {s.primary, s.primaryContainer, s.onPrimaryContainer};
  if (t == QLatin1String("personal")) return {s.secondary, s.secondaryContainer, s.onSecondaryContainer};
  return {s.onSurfaceVariant, s.surfaceContainerHigh, s.onSurfaceVariant};
}

// For example, [{"description":"Find the key"},{"id":2},{"description":""}] gives just "Find the
// key": an object without a description and an empty description are skipped one by one.
QStringList parseQuestTasks(const QString& tasks) {
  if (tasks.isEmpty()) return {};
  const std::optional<Json> json = cardParseJson(tasks);
  if (!json || !json->is_array()) return {};
  QStringList out;
  for (const Json& element : *json) {
    if (!element.is_object()) return {};
    const auto found = element.find("description");
    if (found == element.end()) continue;
    // Stricter than a missing key: a description that is a number or null discards the whole list,
    // including the texts already collected.
    if (!found->is_string()) return {};
    const QString text = QString::fromStdString(found->get<std::string>());
    if (!text.isEmpty()) out.push_back(text);
  }
  return out;
}

// Each amount is judged as text, so only exactly "0" counts as zero. "3" with "0" gives "Rewards:
// 3 UP", while "00" would be shown.
QString questRewardsLine(const QString& upgradePoints, const QString& currency) {
  QStringList parts;
  if (!upgradePoints.isEmpty() && upgradePoints != QLatin1String("0")) parts << upgradePoints + QStringLiteral(" UP");
  if (!currency.isEmpty() && currency != QLatin1String("0")) parts << currency + QStringLiteral(" currency");
  return parts.isEmpty() ? QString() : QStringLiteral("Rewards: ") + parts.join(QStringLiteral(", "));
}

namespace {

QWidget* questCard(const QuestComponentViewModel& vm, const ColorScheme& scheme, const ToggleCollapseCallback& toggle,
                   const EditBlockCallback& edit) {
  const CardRoleColors colors = questTypeColors(scheme, vm.questType);
  BlockCardStyle style{.icon = QStringLiteral("assignment"),
                       .iconColor = colors.accent,
                       .title = vm.name,
                       .expandTooltip = QStringLiteral("Expand quest"),
                       .collapseTooltip = QStringLiteral("Collapse quest")};
  // The badge has to be in the style before the card is constructed from it.
  if (!vm.questType.isEmpty()) {
    style.badges.push_back({export_pdf::capitalize(vm.questType), colors.badgeBackground, colors.badgeText});
  }
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // Returning here also spares a collapsed card the parsing of its tasks.
  if (vm.isCollapsed) return card;
  if (!vm.sourceNpc.isEmpty()) card->addPart(cardPair(QStringLiteral("Source"), vm.sourceNpc, scheme, true));
  if (!vm.description.isEmpty()) card->addPart(cardText(vm.description, {scheme.onSurface}));
  const QStringList tasks = parseQuestTasks(vm.tasks);
  // Tested after parsing, so a stored list without a usable description does not leave a lone
  // "Tasks" heading.
  if (!tasks.isEmpty()) {
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("questTasks"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(cardText(QStringLiteral("Tasks"), {scheme.onSurfaceVariant, false, 600, 13}, list));
    for (int i = 0; i < tasks.size(); ++i) {
      auto* row = new QWidget(list);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(12, 0, 0, 0);
      line->setSpacing(0);
      // Numbered by place among the kept texts, so skipped entries leave no gap: the first row
      // reads "1. ".
      QLabel* number = cardText(QStringLiteral("%1. ").arg(i + 1), {scheme.onSurfaceVariant, false, 400, 13}, row);
      // The number stays on one line and at the top, next to the first line of a task that wraps;
      // the stretch of 1 gives the task text the remaining width.
      number->setWordWrap(false);
      line->addWidget(number, 0, Qt::AlignTop);
      line->addWidget(cardText(tasks[i], {scheme.onSurface, false, 400, 13}, row), 1);
      column->addWidget(row);
    }
    card->addPart(list);
  }
  const QString rewards = questRewardsLine(vm.rewardsUpgradePoints, vm.rewardsCurrency);
  if (!rewards.isEmpty()) card->addPart(cardText(rewards, {scheme.onSurfaceVariant, true, 400, 13}));
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr QuestComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                          const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<QuestComponentViewModel>(context, viewModel, *this, questCard);
}

}  // namespace tellwick::editor
