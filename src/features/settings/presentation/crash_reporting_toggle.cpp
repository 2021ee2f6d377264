/*
 * Shows a switch for the stored crash-reporting choice above a note on the reports: the choice is
 * read once in the constructor, and each flip recolours the icon, writes the choice back and says
 * when it takes effect.
 */
#include "features/settings/presentation/crash_reporting_toggle.h"

#include "core/utils/app_snack_bar.h"
#include "features/settings/presentation/settings_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace tellwick::settings {

CrashReportingToggle::CrashReportingToggle(OptIn optIn, QWidget* parent) : QWidget(parent), optIn_(std::move(optIn)) {
  // The store serves reads from memory, so the loading row never shows.
  if (optIn_.read) optedIn_ = optIn_.read().value_or(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tile_ = new SettingsTile(QStringLiteral("bug_report"), QStringLiteral("Crash Reporting"), this);
  tile_->setSubtitle(QStringLiteral("Help improve tellwick by sending anonymous crash reports"));
  // The icon gets the highlight colour only while opted in. toggle() repeats this rule, so change
  // both together.
  tile_->setIconColor(optedIn_ ? std::optional<QColor>(QApplication::palette().color(QPalette::Highlight)) : std::nullopt);
  // The switch has its stored position before toggled is connected, so building the view neither
  // writes the choice nor shows a message.
  connect(tile_->makeSwitch(optedIn_), &QAbstractButton::toggled, this, &CrashReportingToggle::toggle);
  layout->addWidget(tile_);
  auto* note = new QLabel(QStringLiteral("Crash reports include stack traces and device info only. No manuscript "
                                         "content, file names, or API keys are collected. Reports are retained for 90 "
                                         "days."),
                          this);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  QFont small = note->font();
  small.setPixelSize(12);
  note->setFont(small);
  note->setForegroundRole(QPalette::PlaceholderText);
  note->setContentsMargins(16, 0, 16, 8);
  layout->addWidget(note);
}

void CrashReportingToggle::toggle(bool value) {
  optedIn_ = value;
  tile_->setIconColor(value ? std::optional<QColor>(QApplication::palette().color(QPalette::Highlight)) : std::nullopt);
  // Without a store the flip still changes optedIn_, the icon and the message, but the choice
  // lasts only as long as this widget.
  if (optIn_.write) optIn_.write(value);
  showAppSnackBar(this,
                  value ? QStringLiteral("Crash reporting enabled. Takes effect on next launch.")
                        : QStringLiteral("Crash reporting disabled. Takes effect on next launch."),
                  SnackBarLevel::info, std::chrono::seconds(3));
}

}  // namespace tellwick::settings
