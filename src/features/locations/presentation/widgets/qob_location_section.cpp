/*
 * Shows a location's module id in a chip, with a lock that tells whether the id is already stored.
 * The constructor only lays out the widgets; setLocation fills them and has to be called again
 * whenever the location changes. The chip's text is the one place the shown id is kept, and both
 * shownId and copyId read it from there. Showing an id stores nothing: that takes
 * ensureYmraEntityId and a caller that saves its result.
 */
#include "features/locations/presentation/widgets/qob_location_section.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/locations/presentation/widgets/location_page_parts.h"

namespace tellwick::locations {

QobLocationSection::QobLocationSection(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("qobLocationSection"));
  // Refers to the member, not the parameter; setLocation reads the same stored theme again for the
  // lock icon.
  const ColorScheme& s = theme_.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  header->addWidget(locationIconLabel(QStringLiteral("extension"), s.primary, 20, this));
  auto* title = locationTextLabel(QStringLiteral("QoB Module"), theme_.textTheme.titleMedium, s.onSurface, this,
                                  Qt::AlignLeft | Qt::AlignVCenter);
  // A widget hands out its font read-only, so a copy is changed and set back, which keeps the
  // family and size the label was styled with.
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title, 1);
  column->addLayout(header);
  column->addSpacing(12);

  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addWidget(locationTextLabel(QStringLiteral("Entity ID"), theme_.textTheme.labelSmall,
                                   withAlpha(s.onSurface, 0.7), this, Qt::AlignLeft | Qt::AlignVCenter));
  chip_ = new QToolButton(this);
  chip_->setObjectName(QStringLiteral("entityIdChip"));
  chip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  chip_->setIconSize({16, 16});
  chip_->setCursor(Qt::PointingHandCursor);
  chip_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // QColor::name() yields #rrggbb without alpha, so a translucent scheme colour would come out
  // opaque here.
  chip_->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px;"
                                      " color: %2; background: transparent; }"
                                      "QToolButton:hover { background: %3; }")
                           .arg(s.outlineVariant.name(), s.onSurface.name(), s.surfaceContainerHigh.name()));
  row->addWidget(chip_);
  row->addStretch(1);
  column->addLayout(row);
  column->addSpacing(8);
  // Starts empty because its wording depends on the stored state, which is known only in
  // setLocation.
  explanation_ =
      locationTextLabel({}, theme_.textTheme.bodySmall, withAlpha(s.onSurface, 0.5), this, Qt::AlignLeft);
  QFont italic = explanation_->font();
  italic.setItalic(true);
  explanation_->setFont(italic);
  column->addWidget(explanation_);
  connect(chip_, &QToolButton::clicked, this, &QobLocationSection::copyId);
}

// Works on the given location alone and leaves the chip as it is; the lock closes once the
// returned copy is passed to setLocation.
LocationEntity QobLocationSection::ensureYmraEntityId(const LocationEntity& location) {
  return ensureLocationModuleId(location);
}

void QobLocationSection::setLocation(const LocationEntity& location) {
  // This flag picks the icon, tooltip and explanation below, so the three always agree. While no
  // id is stored, the chip shows the one derived from the current name, and a rename followed by
  // another call can change it; a stored id stays the same through renames.
  persisted_ = locationModuleIdStored(location);
  chip_->setText(locationModuleId(location));
  chip_->setIcon(formIcon(persisted_ ? QStringLiteral("lock") : QStringLiteral("lock_open"),
                          theme_.colorScheme.onSurface, 16));
  // Keeps the icon's name readable from outside, so it has to be set together with the icon.
  chip_->setProperty("iconName", persisted_ ? QStringLiteral("lock") : QStringLiteral("lock_open"));
  chip_->setToolTip(persisted_ ? QStringLiteral("Persisted - click to copy")
                               : QStringLiteral("Will be persisted on next save - click to copy"));
  explanation_->setText(persisted_ ? QStringLiteral("This ID is locked and will not change if the location is renamed.")
                                   : QStringLiteral("This ID will be locked on the next save. Once persisted, it will "
                                                    "not change if the location is renamed."));
}

QString QobLocationSection::shownId() const { return chip_->text(); }

void QobLocationSection::copyId() {
  QGuiApplication::clipboard()->setText(chip_->text());
  showAppSnackBar(this, QStringLiteral("Entity ID copied"));
}

}  // namespace tellwick::locations
