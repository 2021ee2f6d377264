#pragma once

// The Overview tab's module card of an organization in a tabletop-module
// project: its module id (fixed or a preview of the name) and how it exports.
// Outside such projects it shows nothing.

#include <QWidget>

#include "core/theme/theme_data.h"
#include "features/organizations/domain/entities/organization_entity.h"

namespace tellwick::organizations {

class ModuleIdCard;

class QobOrganizationSection : public QWidget {
  Q_OBJECT

 public:
  QobOrganizationSection(const OrganizationEntity& organization, bool isTtrpg, const ThemeData& theme,
                         QWidget* parent = nullptr);

  // Null outside tabletop-module projects.
  ModuleIdCard* card() const { return card_; }

 private:
  ModuleIdCard* card_ = nullptr;
};

}  // namespace tellwick::organizations
