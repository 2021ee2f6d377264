/*
 * Shows two settings rows, each opening a sheet of choices that are kept as strings in the
 * preference store. Picking a choice writes its string, and render() then reads the store again to
 * set the subtitles, so the section holds no copy that could drift from it. Both readers fall back
 * to a default when the store is null, the read fails, or the value is unset or unknown.
 */
#include "features/settings/presentation/touch_input_section.h"

#include "features/settings/presentation/settings_widgets.h"
#include "platform/prefs/preference_store.h"

#include <QInputDevice>
#include <QVBoxLayout>
#include <array>

namespace tellwick::settings {

namespace {

// Pairs the string that is stored with the text shown for it. Changing a value makes choices
// already stored under the old string fall back to the default.
struct TextInputChoice {
  const char* value;
  const char* label;
};

constexpr std::array<TextInputChoice, 3> kTextInputChoices = {{
    {"automatic", "Automatic"},
    {"ime", "Input method (composition shown in the text)"},
    {"keyboard", "Keyboard only"},
}};

// Matching is case-sensitive, so the capitals in "iOS" matter. currentTouchProfile() spells these
// values out itself: a profile added only here would read back as "android".
constexpr std::array<TextInputChoice, 3> kTouchProfileChoices = {{
    {"android", "Android style (handles and a toolbar)"},
    {"iOS", "iOS style (magnifier and bubble toolbar)"},
    {"off", "Off (touch works as a mouse)"},
}};

// Looks at the devices Qt lists at the time of the call; a touchpad has a device type of its own
// and does not count.
bool qtKnowsATouchscreen() {
  for (const QInputDevice* device : QInputDevice::devices()) {
    if (device->type() == QInputDevice::DeviceType::TouchScreen) return true;
  }
  return false;
}

}  // namespace

TouchInputSection::TouchInputSection(std::shared_ptr<PreferenceStore> preferences, QWidget* parent,
                                     std::function<bool()> hasTouchscreen)
    : QWidget(parent), preferences_(std::move(preferences)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  textInput_ = new SettingsTile(QStringLiteral("keyboard"), QStringLiteral("Text input"), this);
  textInput_->setChevron();
  connect(textInput_, &QAbstractButton::clicked, this, &TouchInputSection::openTextInputSheet);
  layout->addWidget(textInput_);
  touchGestures_ = new SettingsTile(QStringLiteral("touch_app"), QStringLiteral("Touch gestures"), this);
  touchGestures_->setChevron();
  connect(touchGestures_, &QAbstractButton::clicked, this, &TouchInputSection::openTouchGesturesSheet);
  layout->addWidget(touchGestures_);
  // Without a touchscreen the choice would change nothing.
  touchGestures_->setVisible(hasTouchscreen ? hasTouchscreen() : qtKnowsATouchscreen());
  render();
}

// Only "off" and "iOS" pass through; everything else, an empty value included, becomes "android".
QString TouchInputSection::currentTouchProfile() const {
  QString value;
  if (preferences_) {
    const auto stored = preferences_->getString(kTouchProfileKey);
    if (stored.ok() && stored.value()) value = QString::fromStdString(*stored.value());
  }
  return value == QLatin1String("off") || value == QLatin1String("iOS") ? value : QStringLiteral("android");
}

void TouchInputSection::openTouchGesturesSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Touch gestures"));
  const QString now = currentTouchProfile();
  for (const auto& choice : kTouchProfileChoices) {
    // The callback runs after this method has returned, so it holds its value by copy.
    const std::string value = choice.value;
    sheet->addChoice(QLatin1String(choice.label), now == QLatin1String(choice.value), [this, value] {
      if (preferences_) (void)preferences_->setString(kTouchProfileKey, value);
      // Reads the store again instead of using the picked value; without a store the subtitle
      // therefore stays at the default.
      render();
    });
  }
  sheet->showSheet();
}

// Accepts whatever kTextInputChoices lists, so a new choice in that table is recognised here
// without further change.
QString TouchInputSection::current() const {
  QString value;
  if (preferences_) {
    const auto stored = preferences_->getString(kTextInputKey);
    if (stored.ok() && stored.value()) value = QString::fromStdString(*stored.value());
  }
  for (const auto& choice : kTextInputChoices) {
    if (value == QLatin1String(choice.value)) return value;
  }
  return QStringLiteral("automatic");
}

// Both readers return a value that is in their table, so one label matches for each row. The
// gestures subtitle is set even while its row is hidden.
void TouchInputSection::render() {
  for (const auto& choice : kTextInputChoices) {
    if (current() == QLatin1String(choice.value)) textInput_->setSubtitle(QLatin1String(choice.label));
  }
  for (const auto& choice : kTouchProfileChoices) {
    if (currentTouchProfile() == QLatin1String(choice.value)) touchGestures_->setSubtitle(QLatin1String(choice.label));
  }
}

void TouchInputSection::openTextInputSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Text input"));
  // The mark in the sheet reflects the store at the moment of opening.
  const QString now = current();
  for (const auto& choice : kTextInputChoices) {
    const std::string value = choice.value;
    sheet->addChoice(QLatin1String(choice.label), now == QLatin1String(choice.value), [this, value] {
      if (preferences_) (void)preferences_->setString(kTextInputKey, value);
      render();
    });
  }
  sheet->showSheet();
}

}  // namespace tellwick::settings
