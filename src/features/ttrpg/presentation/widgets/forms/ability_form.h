#pragma once

// An ability (and a spell or feat of a qob project) with its levels: effect,
// level count, usage / speed / target chips, per-level costs, requirements,
// ranges, targets and free values. It keeps one input per level and key
// while the level count stays; a refresh updates their values in place and
// a new count adds or removes the inputs of the levels that come or go.

#include <QStringList>
#include <vector>

#include "features/ttrpg/presentation/widgets/forms/ability_form_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

class QLabel;
class QVBoxLayout;

namespace tellwick {
class ChoiceChip;
class FlowLayout;
}  // namespace tellwick

namespace tellwick::ttrpg {

class AbilityRequirementEditor;
class AbilityUsageCostEditor;

class AbilityForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit AbilityForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  int levels() const { return levels_; }
  // The per-level inputs of a key, level 1 first ("minimum", "standard" and
  // "maximum" name the range fields).
  std::vector<TtrpgTextField*> levelFields(const QString& key) const;
  ChoiceChip* chip(const QString& key, const QString& value) const;
  TtrpgCollapsibleSection* section(const QString& title) const;
  AbilityUsageCostEditor* costEditor() const { return costs_; }

 private:
  struct PerLevel {
    QString key;
    QString label;
    QLabel* caption = nullptr;
    FlowLayout* flow = nullptr;
    std::vector<TtrpgTextField*> fields;
  };
  struct RangeRow {
    QWidget* row = nullptr;
    TtrpgTextField* fields[3] = {};
  };
  struct ChipGroup {
    QString key;
    AbilityLegacy legacy = AbilityLegacy::none;
    std::vector<ChoiceChip*> chips;
  };

  void addChips(const QString& key, const QString& label, const QStringList& values, AbilityLegacy legacy,
                QVBoxLayout* into);
  PerLevel& addPerLevel(const QString& key, const QString& label, QVBoxLayout* into);
  void drawLevels();
  void drawPerLevel(PerLevel& group);
  void drawRanges();
  void drawLevelValues();
  void sendInt(const QString& key, int level, const QString& text);

  int levels_ = 0;
  std::vector<ChipGroup> chipGroups_;
  std::vector<PerLevel> perLevel_;  // reserved up front: fields point into it
  std::vector<RangeRow> ranges_;
  std::vector<TtrpgTextField*> levelValues_;
  QVBoxLayout* rangeRows_ = nullptr;
  FlowLayout* valueFields_ = nullptr;
  TtrpgCollapsibleSection* levelSection_ = nullptr;
  AbilityUsageCostEditor* costs_ = nullptr;
  AbilityRequirementEditor* requirements_ = nullptr;
};

}  // namespace tellwick::ttrpg
