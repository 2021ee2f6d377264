#pragma once

// The card that shows an entity's id in an exported tabletop module: the
// heading, the id chip that copies, the pending mark while the id is only a
// preview of the name, a note, and a last row the caller supplies. It keeps
// no state: each record shown builds it again.

#include <QFrame>
#include <QString>

#include <string>

#include "core/theme/theme_data.h"
#include "platform/json/json.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tellwick::organizations {

struct ModuleId {
  std::string id;
  bool fixed = false;
};

// The stored "ymraEntityId" when it is a text that is not empty; otherwise
// the preview of `prefix` and the trimmed name, or "<prefix>_..." for a blank name.
ModuleId moduleIdOf(const Json& customFields, const std::string& prefix, const std::string& name);
// True when "ymraEntityId" is a text that is not empty.
bool hasFixedModuleId(const Json& customFields);
// The custom fields with "ymraEntityId" fixed from the name unless one is fixed already.
Json withFixedModuleId(const Json& customFields, const std::string& prefix, const std::string& name);

struct ModuleIdCardTexts {
  QString entityLine;  // the tooltip's middle line
  QString fixedNote;
};

class ModuleIdCard : public QFrame {
  Q_OBJECT

 public:
  ModuleIdCard(const ModuleId& id, const ModuleIdCardTexts& texts, const ThemeData& theme, QWidget* parent = nullptr);

  QAbstractButton* idChip() const { return chip_; }
  QLabel* pendingMark() const { return pending_; }
  QLabel* note() const { return note_; }
  QLabel* infoMark() const { return info_; }
  QString shownId() const { return id_; }
  // Below the divider.
  void setLastRow(QWidget* row);

 private:
  QString id_;
  QVBoxLayout* column_ = nullptr;
  QAbstractButton* chip_ = nullptr;
  QLabel* pending_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* info_ = nullptr;
};

}  // namespace tellwick::organizations
