#pragma once

// The collapsible filters above the List and Spreadsheet views: characters,
// locations, one plotline, a year range and the required flag. It keeps no
// criteria of its own: it shows the criteria it is given and reports every
// change as new criteria; only whether it is open and the typed year texts
// are its own.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/timeline/domain/usecases/timeline_utils.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace tellwick {
class ChoiceChip;
class DropDownField;
class FlowLayout;
class SegmentedButton;
}  // namespace tellwick

namespace tellwick::timeline {

// A whole number with an optional sign, white space around ignored; none
// for anything else (empty, a lone sign, letters, beyond 64 bits).
std::optional<std::int64_t> parseYearBound(const QString& text);

class TimelineFilterPanel : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    std::vector<FilterOption> characters;
    std::vector<FilterOption> locations;
    std::vector<FilterOption> plotlines;
  };

  TimelineFilterPanel(ThemeData theme, std::function<void(const TimelineFilterCriteria&)> onChanged,
                      std::function<void()> onClear, QWidget* parent = nullptr);
  ~TimelineFilterPanel() override;

  // New criteria from the screen: a year field is rewritten only when its
  // bound changed. Options rebuild the chips and the drop-down only when they changed.
  void setCriteria(const TimelineFilterCriteria& criteria);
  void setOptions(Options options);
  const TimelineFilterCriteria& criteria() const { return criteria_; }

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  QWidget* header() const { return header_; }
  QLabel* title() const { return title_; }
  QPushButton* clearButton() const { return clear_; }
  QWidget* body() const { return body_; }
  QLineEdit* yearFromField() const { return yearFrom_; }
  QLineEdit* yearToField() const { return yearTo_; }
  const std::vector<ChoiceChip*>& characterChips() const { return characterChips_; }
  const std::vector<ChoiceChip*>& locationChips() const { return locationChips_; }
  DropDownField* plotlineDropDown() const { return plotline_; }
  SegmentedButton* requiredControl() const { return required_; }
  // Whether the plotline, year and required controls stand in one row.
  bool controlsInOneRow() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildChips(QWidget* section, FlowLayout* flow, const std::vector<FilterOption>& options,
                  std::vector<ChoiceChip*>& chips, bool characters);
  void rebuildPlotlines();
  void renderHeader();
  void renderControls();
  void placeControls();
  void report(TimelineFilterCriteria next);

  ThemeData theme_;
  std::function<void(const TimelineFilterCriteria&)> onChanged_;
  std::function<void()> onClear_;
  TimelineFilterCriteria criteria_;
  Options options_;
  bool expanded_ = false;

  QWidget* header_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* arrow_ = nullptr;
  QWidget* body_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QVariantAnimation* fadeAnimation_ = nullptr;
  QWidget* characterSection_ = nullptr;
  FlowLayout* characterFlow_ = nullptr;
  QWidget* locationSection_ = nullptr;
  FlowLayout* locationFlow_ = nullptr;
  std::vector<ChoiceChip*> characterChips_;
  std::vector<ChoiceChip*> locationChips_;
  QBoxLayout* controls_ = nullptr;
  QWidget* plotlineSection_ = nullptr;
  DropDownField* plotline_ = nullptr;
  QLineEdit* yearFrom_ = nullptr;
  QLineEdit* yearTo_ = nullptr;
  SegmentedButton* required_ = nullptr;
};

}  // namespace tellwick::timeline
