#pragma once

// A quest: description and type, its giver and starting place, numbered
// tasks, rewards with their affiliation changes, failure conditions,
// connected quests, prerequisites, tags and notes. Tasks, rewards, the
// connected quests and tags are working copies made once when it opens, older
// shapes converted; a converted value is written only when its section is
// edited.

#include <QIcon>
#include <QStringList>
#include <vector>

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

class QAbstractButton;
class QToolButton;

namespace tellwick::ttrpg {

class TtrpgChipInputField;
class TtrpgDynamicListBuilder;

class QuestForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit QuestForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  TtrpgDynamicListBuilder* taskList() const { return taskList_; }
  TtrpgChipInputField* tagChips() const { return tags_; }
  int changeRows() const { return static_cast<int>(changeRows_.size()); }
  TtrpgTextField* changeField(int row, const char* key) const;
  TtrpgChoiceField* changeType(int row) const { return changeRows_.at(row).type; }
  QToolButton* changeRemove(int row) const { return changeRows_.at(row).remove; }
  QAbstractButton* addChangeButton() const { return addChange_; }

 private:
  struct ChangeRow {
    QWidget* row = nullptr;
    TtrpgTextField* name = nullptr;
    TtrpgChoiceField* type = nullptr;
    TtrpgTextField* change = nullptr;
    TtrpgTextField* reason = nullptr;
    QToolButton* remove = nullptr;
  };

  void buildRewards();
  ChangeRow makeChangeRow(int index);
  void drawChanges();
  void setChange(int index, const char* key, Json value);
  void storeChanges();
  void emitRewards();

  std::vector<Json> tasks_;
  Json rewards_;
  std::vector<Json> changes_;
  QStringList tagList_;
  QStringList connectsTo_;
  std::vector<ChangeRow> changeRows_;
  QVBoxLayout* changesLayout_ = nullptr;
  QAbstractButton* addChange_ = nullptr;
  TtrpgDynamicListBuilder* taskList_ = nullptr;
  TtrpgChipInputField* tags_ = nullptr;
  QIcon removeIcon_;
};

}  // namespace tellwick::ttrpg
