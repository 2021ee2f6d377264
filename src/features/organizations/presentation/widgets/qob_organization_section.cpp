/*
 * Wraps the module id card for one organization and adds a row about its export type. The
 * constructor does all the work: it derives the id from the custom fields and the name, builds the
 * card, then hands it the row.
 */
#include "features/organizations/presentation/widgets/qob_organization_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "features/organizations/presentation/widgets/module_id_card.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::organizations {

QobOrganizationSection::QobOrganizationSection(const OrganizationEntity& organization, bool isTtrpg,
                                               const ThemeData& theme, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("qobOrganizationSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Leaves an empty layout and a null card_, which is what card() then returns.
  if (!isTtrpg) return;
  // An organization without a stored id gets a preview that starts from "org"; a blank name shows
  // "org_...".
  card_ = new ModuleIdCard(
      moduleIdOf(organization.customFields, "org", organization.name),
      {QStringLiteral("These fields control how this organization is"),
       QStringLiteral("This ID is stable and will not change if you rename the organization.")},
      theme, this);
  const ColorScheme& s = theme.colorScheme;
  // Made without a parent, because setLastRow below gives it to the card, which then deletes it.
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  auto* icon = new QLabel(row);
  icon->setPixmap(formIcon(QStringLiteral("account_balance"), s.onSurfaceVariant, 18).pixmap(18, 18));
  line->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QLabel(
      QStringLiteral("Organizations export as \"organization\" type by default. QoB may map eligible organizations "
                     "(e.g. those typed as \"Faction\") to the faction entity type based on module configuration."),
      row);
  text->setObjectName(QStringLiteral("moduleExportInfo"));
  projects::styleLabel(text, theme.textTheme.bodySmall, s.onSurfaceVariant);
  text->setWordWrap(true);
  line->addWidget(text, 1);
  card_->setLastRow(row);
  column->addWidget(card_);
}

}  // namespace tellwick::organizations
