#pragma once

// The ability form's two structured editors: the resources one use costs
// at each level (`usage_cost_options`) and the skills and abilities it
// requires (`requirement_options`). Both read the field map and report
// whole values; only the cost editor keeps rows of its own, for rows that
// have no resource name yet and so cannot be stored.

#include <QWidget>
#include <functional>
#include <vector>

#include "features/ttrpg/presentation/widgets/forms/ability_form_values.h"
#include "platform/json/json.h"

class QLabel;
class QVBoxLayout;

namespace tellwick::ttrpg {

using AbilityFieldChange = std::function<void(const QString& key, const Json& value)>;

class AbilityUsageCostEditor : public QWidget {
  Q_OBJECT

 public:
  AbilityUsageCostEditor(const Json* fields, AbilityFieldChange change, QWidget* parent = nullptr);

  // Follows the stored costs when they changed by another way than this
  // editor (a new level count, a value taken from elsewhere): named rows are
  // read again and the unnamed rows of levels that remain stay at the end.
  void refresh(int levels);
  const std::vector<std::vector<AbilityCostRow>>& rows() const { return rows_; }
  // How many levels have their rows' inputs.
  int madeLevels() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void rebuildLevel(int level);
  // Until a level's rows come near the view (or the writer acts on them) its
  // rows box stands empty at their height: 99 levels of three cost rows
  // would make opening the form slow.
  void holdLevel(int level);
  void takeRowHeight(int height);
  void fillLevelsInView();
  void send(int level);

  const Json* fields_;
  AbilityFieldChange change_;
  int levels_ = 0;
  std::vector<Json> expected_;  // the stored maps as this editor last left them
  std::vector<std::vector<AbilityCostRow>> rows_;
  std::vector<QWidget*> blocks_;
  std::vector<QWidget*> rowBoxes_;
  std::vector<bool> made_;
  int rowHeight_ = 0;  // of a made row, for the boxes held
  bool watchingScroll_ = false;
  QLabel* caption_;
  QVBoxLayout* column_;
};

class AbilityRequirementEditor : public QWidget {
  Q_OBJECT

 public:
  AbilityRequirementEditor(const Json* fields, AbilityFieldChange change, QWidget* parent = nullptr);

  // Rows are drawn again only when the stored lists differ from those shown.
  void refresh();

 private:
  void rebuild();
  void send(std::vector<Json> skills, std::vector<Json> prerequisites, bool redraw);

  const Json* fields_;
  AbilityFieldChange change_;
  std::vector<Json> skills_;
  std::vector<Json> prerequisites_;
  bool drawn_ = false;
  QWidget* skillRows_;
  QWidget* prerequisiteRows_;
};

}  // namespace tellwick::ttrpg
