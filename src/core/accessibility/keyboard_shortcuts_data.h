#pragma once

// The application's keyboard shortcuts by area, as the shortcuts reference
// lists them. The reference only shows them; each feature binds its own keys.
//
// Keys text: alternatives are separated by " / ", keys pressed together are
// joined by "+" ("Ctrl+Shift+Z / Ctrl+Y"); a "/" without spaces is a key
// ("Ctrl+/").

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tellwick {

struct ShortcutEntry {
  QString action;
  QString keys;
  std::optional<QString> note;  // shown under the action
};

struct ShortcutCategory {
  QString title;
  QString icon;  // an icon-font name
  bool outlinedIcon = false;
  std::vector<ShortcutEntry> shortcuts;
};

// The ten areas in the order the reference shows them.
extern const std::vector<ShortcutCategory> keyboardShortcutCategories;

// A keys text as the badges show it: each alternative's keys, trimmed.
std::vector<QStringList> shortcutKeyAlternatives(const QString& keys);

}  // namespace tellwick
