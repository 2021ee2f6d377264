#pragma once

// A hazard in three folding sections: the basic description every system
// uses, the qob mechanics (damage, conditions, skill checks, trigger and
// area) and notes. It keeps nothing of its own: every refresh reads the map,
// and each entry list is written whole from the entries it showed.

#include <QIcon>
#include <vector>

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

class QAbstractButton;
class QCheckBox;
class QToolButton;

namespace tellwick::ttrpg {

class HazardForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit HazardForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  struct EntryRow {
    QWidget* row = nullptr;
    TtrpgChoiceField* choice = nullptr;
    TtrpgTextField* text = nullptr;
    QToolButton* remove = nullptr;
  };

  TtrpgCollapsibleSection* basicSection() const { return basic_; }
  TtrpgCollapsibleSection* mechanicsSection() const { return mechanics_; }
  TtrpgCollapsibleSection* notesSection() const { return notes_; }
  const std::vector<EntryRow>& damageRows() const { return damage_.rows; }
  const std::vector<EntryRow>& conditionRows() const { return conditions_.rows; }
  QAbstractButton* addDamageButton() const { return damage_.add; }
  QAbstractButton* addConditionButton() const { return conditions_.add; }
  QCheckBox* reusableBox() const { return reusable_; }

 private:
  // One of the two entry lists: its key, its choice key and text key.
  struct EntryList {
    const char* key;
    const char* choiceKey;
    const char* textKey;
    QString choiceLabel;
    QStringList choices;
    bool displayLabels;
    QVBoxLayout* layout = nullptr;
    QAbstractButton* add = nullptr;
    std::vector<EntryRow> rows;
  };

  void buildBasic();
  void buildMechanics();
  void buildEntryList(EntryList& list, const QString& heading, const QString& addLabel, Json newEntry,
                      QVBoxLayout* into);
  EntryRow makeEntryRow(EntryList& list, int index);
  void drawEntries(EntryList& list);
  void sendEntries(const EntryList& list, const std::function<void(std::vector<Json>&)>& edit);
  TtrpgTextField* addNumberField(const QString& key, const QString& label, const QString& caption, QBoxLayout* into);

  TtrpgCollapsibleSection* basic_ = nullptr;
  TtrpgCollapsibleSection* mechanics_ = nullptr;
  TtrpgCollapsibleSection* notes_ = nullptr;
  EntryList damage_;
  EntryList conditions_;
  QCheckBox* reusable_ = nullptr;
  QIcon removeIcon_;
};

}  // namespace tellwick::ttrpg
