#pragma once

// The tabletop-module card of a location's Overview: the id the exported
// module names the location by, locked into the custom fields at its first
// save so a rename keeps it. The chip copies the id.

#include <QWidget>

#include "core/theme/theme_data.h"
#include "features/locations/domain/entities/location_entity.h"

class QLabel;
class QToolButton;

namespace tellwick::locations {

class QobLocationSection : public QWidget {
  Q_OBJECT

 public:
  QobLocationSection(const ThemeData& theme, QWidget* parent = nullptr);

  // The id fixed in the custom fields the first time; unchanged once stored.
  static LocationEntity ensureYmraEntityId(const LocationEntity& location);

  void setLocation(const LocationEntity& location);
  QString shownId() const;
  bool isPersisted() const { return persisted_; }
  QToolButton* chip() const { return chip_; }
  QLabel* explanation() const { return explanation_; }
  // Puts the id on the clipboard and says so.
  void copyId();

 private:
  ThemeData theme_;
  bool persisted_ = false;
  QToolButton* chip_ = nullptr;
  QLabel* explanation_ = nullptr;
};

}  // namespace tellwick::locations
