/*
 * Turns an ability node into a card in two steps: createViewModel copies the node's values into a
 * view model, and createComponent hands that model on with abilityCard, which builds the widgets.
 * The card shows a header with badges, then chips, the effect, the level count and up to three
 * titled sections. Section rows come from a table that pairs each stored key with a label and, for
 * JSON values, a formatter. The formatters fall back to the stored text when its shape is not the
 * one they read.
 */
#include "features/editor/presentation/widgets/ability_component.h"

#include "features/documents/domain/entities/ability_node.h"
#include "platform/json/json.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tellwick::editor {

MutableComponentViewModelPtr AbilityComponentBuilder::createViewModel(const MutableDocument&,
                                                                      const DocumentNode& node) const {
  return customBlockViewModel<AbilityNode, AbilityComponentViewModel>(
      node, [](const AbilityNode& n, AbilityComponentViewModel& vm) {
        // The whole field map is kept beside the picked values because abilitySectionRows looks up
        // its keys in it when the card is built.
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Ability"));
        vm.effect = n.field(QStringLiteral("effect"));
        vm.levels = n.levels();
        vm.usageType = n.field(QStringLiteral("usage_type"));
        vm.speedType = n.field(QStringLiteral("speed_type"));
        vm.targetTypes = n.targetTypes();
        vm.expandedSections = n.expandedSections();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

// Empty parts go after trimming, so "a, ,b " gives "a" and "b".
QStringList abilityParts(const QString& list) {
  QStringList parts;
  for (const QString& part : list.split(QLatin1Char(','))) {
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) parts << trimmed;
  }
  return parts;
}

// Splitting keeps empty parts and yields at least one, even for an empty text, so first() has an
// element to return. Unlike abilityParts it does not skip blanks: ", melee" gives an empty text.
QString abilityFirstPart(const QString& list) { return list.split(QLatin1Char(',')).first().trimmed(); }

namespace {

// A key of an object as text; a missing key gives an empty text.
QString abilityKeyText(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? QString() : cardJsonText(*found);
}

// A JSON list of objects, each turned into one text, joined; the stored
// text when it is no such list.
template <class Each>
QString abilityJoinObjects(const QString& stored, Each each) {
  const std::optional<Json> json = cardParseJson(stored);
  // Text that does not parse, or parses to something other than a list, is returned unchanged.
  if (!json || !json->is_array()) return stored;
  QStringList parts;
  int n = 0;
  for (const Json& element : *json) {
    // One element that is not an object gives up the whole list, so the result is never a mix of
    // formatted and missing entries.
    if (!element.is_object()) return stored;
    // The counter goes up before the call, so the first element is number 1.
    parts << each(element, ++n);
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// Flattens a list of objects into one text, each key with its amount in front: key "mana" with
// value text "5" becomes "5 mana". An object with several keys gives several parts.
QString abilityUsageCost(const QString& stored) {
  const std::optional<Json> json = cardParseJson(stored);
  if (!json || !json->is_array()) return stored;
  QStringList parts;
  for (const Json& element : *json) {
    // Elements that are not objects are skipped here, while abilityJoinObjects returns the stored
    // text for them.
    if (!element.is_object()) continue;
    for (auto it = element.begin(); it != element.end(); ++it) {
      const QString value = cardJsonText(it.value());
      // Costs of nothing are left out. Null is tested by type, whatever text cardJsonText makes of
      // it.
      if (it.value().is_null() || value.isEmpty() || value == QLatin1String("0")) continue;
      parts << value + QLatin1Char(' ') + QString::fromStdString(it.key());
    }
  }
  // With no cost left this is an empty text, and abilitySectionRows then drops the row.
  return parts.join(QStringLiteral(", "));
}

// Each object becomes name and minimum, such as "Stealth 3". A missing key leaves its side blank
// but the space stays.
QString abilitySkillRequirements(const QString& stored) {
  return abilityJoinObjects(stored, [](const Json& o, int) {
    return abilityKeyText(o, "skill_name") + QLatin1Char(' ') + abilityKeyText(o, "min_value");
  });
}

// Each object becomes a name and a level, such as "Fireball Lv2"; several are joined with commas.
QString abilityPrerequisites(const QString& stored) {
  return abilityJoinObjects(stored, [](const Json& o, int) {
    return abilityKeyText(o, "ability_name") + QStringLiteral(" Lv") + abilityKeyText(o, "min_level");
  });
}

// The level is the element's place in the list, not a stored value: a second element with 5, 10
// and 20 reads "Lv2: 5-10-20". Reordering the list therefore changes the levels shown.
QString abilityRangesByLevel(const QString& stored) {
  return abilityJoinObjects(stored, [](const Json& o, int n) {
    return QStringLiteral("Lv%1: ").arg(n) + abilityKeyText(o, "minimum") + QLatin1Char('-') +
           abilityKeyText(o, "standard") + QLatin1Char('-') + abilityKeyText(o, "maximum");
  });
}

// Reads an object of objects, keyed by level: "2" holding damage 10 reads "Lv2: damage=10". Levels
// are parted by semicolons because commas already part the entries within a level.
QString abilityLevelValues(const QString& stored) {
  const std::optional<Json> json = cardParseJson(stored);
  if (!json || !json->is_object()) return stored;
  QStringList levels;
  for (auto level = json->begin(); level != json->end(); ++level) {
    // A single level that is not an object makes the whole text show as stored.
    if (!level.value().is_object()) return stored;
    QStringList entries;
    for (auto entry = level.value().begin(); entry != level.value().end(); ++entry) {
      entries << QString::fromStdString(entry.key()) + QLatin1Char('=') + cardJsonText(entry.value());
    }
    levels << QStringLiteral("Lv") + QString::fromStdString(level.key()) + QStringLiteral(": ") +
                  entries.join(QStringLiteral(", "));
  }
  return levels.join(QStringLiteral("; "));
}

// Walks the table in order, so the order of its lines is the order of the rows on the card. A
// section number that is not in the table gives no rows.
std::vector<std::pair<QString, QString>> abilitySectionRows(const BlockFields& fields, int section) {
  struct Row {
    int section;
    const char* label;
    const char* key;
    // Null means the stored text is shown as it is.
    QString (*shown)(const QString&);
  };
  static const Row rows[] = {
      {1, "Charges", "charges", nullptr},
      {1, "Recharge", "recharge_condition", nullptr},
      {1, "Upgrade Point Cost", "upgrade_point_cost", nullptr},
      {1, "Usage Cost", "usage_cost", abilityUsageCost},
      {1, "Rest Requirement", "rest_requirement", nullptr},
      {2, "Skill Requirements", "skill_requirements", abilitySkillRequirements},
      {2, "Ability Prerequisites", "ability_prerequisites", abilityPrerequisites},
      {2, "Skill Check Options", "skill_check_options", nullptr},
      {2, "Opposing Skill Options", "opposing_skill_options", nullptr},
      {3, "Charges by Level", "charges_by_level", nullptr},
      {3, "Targets by Level", "number_of_targets_by_level", nullptr},
      {3, "Recharge by Level", "recharge_condition_by_level", nullptr},
      {3, "Ranges by Level", "ranges_by_level", abilityRangesByLevel},
      {3, "Custom Level Values", "level_values", abilityLevelValues},
  };
  std::vector<std::pair<QString, QString>> out;
  for (const Row& row : rows) {
    if (row.section != section) continue;
    const QString stored = fields.value(QLatin1String(row.key));
    // Emptiness is tested twice: here for a value that is not stored, and again after formatting,
    // since a usage cost of only zeros formats to an empty text.
    if (stored.isEmpty()) continue;
    const QString shown = row.shown ? row.shown(stored) : stored;
    if (!shown.isEmpty()) out.emplace_back(QString::fromLatin1(row.label), shown);
  }
  return out;
}

namespace {

// Builds a title line and, only when open, the rows under it. A closed section holds no row
// widgets, so opening it takes a newly built section, not a change of visibility.
QWidget* abilitySection(const std::vector<std::pair<QString, QString>>& rows, bool open, const QString& title,
                        const ColorScheme& scheme) {
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("abilitySection"));
  // The state is also kept as a dynamic property, readable from outside through the object name
  // and "open".
  section->setProperty("open", open);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* titleLine = new QWidget(section);
  auto* line = new QHBoxLayout(titleLine);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  auto* icon = new BlockCardIcon(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                 scheme.onSurfaceVariant, 16, titleLine);
  icon->setObjectName(QStringLiteral("sectionIcon"));
  line->addWidget(icon);
  line->addWidget(cardText(title, {scheme.onSurfaceVariant, false, 600, 13}, titleLine), 1);
  column->addWidget(titleLine);
  if (open) {
    for (const auto& [label, value] : rows) {
      QWidget* pair = cardPair(label, value, scheme, true);
      pair->setContentsMargins(20, 0, 0, 0);
      pair->setParent(section);
      column->addWidget(pair);
    }
  }
  return section;
}

QWidget* abilityCard(const AbilityComponentViewModel& vm, const ColorScheme& scheme,
                     const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("auto_fix_high"),
                       .iconColor = scheme.tertiary,
                       .title = vm.name,
                       .expandTooltip = QStringLiteral("Expand ability"),
                       .collapseTooltip = QStringLiteral("Collapse ability")};
  // The header badge shows only the first usage type; the chips in the body list them all. The
  // speed type below works the same way.
  if (!vm.usageType.isEmpty()) {
    style.badges.push_back({abilityFirstPart(vm.usageType), scheme.tertiaryContainer, scheme.onTertiaryContainer});
  }
  if (!vm.speedType.isEmpty()) {
    style.badges.push_back({abilityFirstPart(vm.speedType), scheme.primaryContainer, scheme.onPrimaryContainer});
  }
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A collapsed card keeps its header alone and returns before finish(), which follows the last
  // added part on the expanded path.
  if (vm.isCollapsed) return card;
  std::vector<QWidget*> chips;
  for (const QString& part : abilityParts(vm.usageType)) {
    chips.push_back(cardChip(part, scheme.tertiaryContainer, scheme.onTertiaryContainer));
  }
  for (const QString& part : abilityParts(vm.speedType)) {
    chips.push_back(cardChip(part, scheme.primaryContainer, scheme.onPrimaryContainer));
  }
  for (const QString& part : abilityParts(vm.targetTypes)) {
    chips.push_back(cardChip(part, scheme.secondaryContainer, scheme.onSecondaryContainer));
  }
  // Without this test an ability with no types would get an empty flow row.
  if (!chips.empty()) card->addPart(cardFlow(chips, 4));
  if (!vm.effect.isEmpty()) card->addPart(cardText(vm.effect, {scheme.onSurface}));
  if (vm.levels > 1) {
    card->addPart(cardText(QStringLiteral("%1 levels").arg(vm.levels), {scheme.onSurfaceVariant, true, 400, 12}));
  }
  // Indexed by section number minus one, so the order must match the section numbers in the
  // abilitySectionRows table.
  const QString titles[] = {QStringLiteral("Costs"), QStringLiteral("Requirements"),
                            QStringLiteral("Level Values (%1 levels)").arg(vm.levels)};
  for (int section = 1; section <= 3; ++section) {
    // An ability with one level or none has no level section, even when by-level values are
    // stored.
    if (section == 3 && vm.levels <= 1) continue;
    const auto rows = abilitySectionRows(vm.fields, section);
    // A section without rows is left out together with its title.
    if (rows.empty()) continue;
    // The set holds the numbers of the open sections, 1 to 3, the same numbers the table uses.
    card->addPart(abilitySection(rows, vm.expandedSections.count(section) > 0, titles[section - 1], scheme));
  }
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr AbilityComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                            const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<AbilityComponentViewModel>(context, viewModel, *this, abilityCard);
}

}  // namespace tellwick::editor
