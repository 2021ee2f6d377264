/*
 * Builds the about row of the settings page and the dialog it opens. The constructor asks once
 * whether an update is available and adds the chip then; the callback isn't kept, so a later
 * update doesn't show in an existing section. Developer mode decides whether the row is
 * interactive at construction and is looked up again on each click.
 */
#include "features/settings/presentation/about_section.h"

#include "features/settings/bloc/dev_mode_cubit.h"
#include "features/settings/presentation/settings_dialog.h"
#include "features/settings/presentation/settings_widgets.h"
#include "platform/fonts/icon_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tellwick::settings {

namespace {

constexpr char kAboutVersion[] = "1.0.0";

QWidget* aboutUpdateChip() {
  auto* chip = new QWidget;
  chip->setObjectName(QStringLiteral("updateChip"));
  chip->setAccessibleName(QStringLiteral("Update available"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  // The text is an icon name, which the icon font set on the next line draws as a glyph.
  auto* icon = new QLabel(QStringLiteral("system_update"), chip);
  icon->setFont(fonts::iconFont(true, 16));
  icon->setForegroundRole(QPalette::Highlight);
  auto* label = new QLabel(QStringLiteral("Update available"), chip);
  QFont small = label->font();
  small.setPixelSize(11);
  label->setFont(small);
  row->addWidget(icon);
  row->addWidget(label);
  // Selecting by object name keeps the border off the two labels inside the chip.
  chip->setStyleSheet(QStringLiteral("#updateChip { border: 1px solid palette(mid); border-radius: 8px; }"));
  return chip;
}

}  // namespace

AboutSection::AboutSection(std::function<bool()> isUpdateAvailable, std::shared_ptr<DevModeCubit> devMode,
                           QWidget* parent)
    : QWidget(parent), devMode_(std::move(devMode)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tile_ = new SettingsTile(QStringLiteral("info"), QStringLiteral("About tellwick"), this);
  tile_->setSubtitle(QStringLiteral("Version ") + QLatin1String(kAboutVersion));
  // An empty callback is allowed and means no chip; calling it unchecked would throw.
  if (isUpdateAvailable && isUpdateAvailable()) {
    chip_ = aboutUpdateChip();
    tile_->setTrailing(chip_);
  }
  // Only developer mode has anything to open.
  tile_->setInteractive(devMode_ && devMode_->state());
  connect(tile_, &QAbstractButton::clicked, this, [this] {
    if (devMode_ && devMode_->state()) showAboutDialog();
  });
  layout->addWidget(tile_);
}

void AboutSection::showAboutDialog() {
  auto* dialog = new SettingsDialog(QStringLiteral("tellwick"));
  QLabel* icon = dialog->addParagraph(QStringLiteral("description"));
  icon->setFont(fonts::iconFont(true, 48));
  // Gives screen readers a name in place of the label's text, which is the icon's name.
  icon->setAccessibleName(QStringLiteral("tellwick"));
  dialog->addParagraph(QStringLiteral("Version ") + QLatin1String(kAboutVersion));
  dialog->addParagraph(QStringLiteral("A distraction-free writing app for novelists and storytellers."));
  connect(dialog->addTextButton(QStringLiteral("Close")), &QPushButton::clicked, dialog, &QDialog::accept);
  showSettingsDialog(this, dialog);
}

}  // namespace tellwick::settings
