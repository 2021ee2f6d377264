#pragma once

// "Configure Columns": every known column in the project's order with a box
// that shows or hides it and a handle to drag it to another place. Title
// stays shown and first. Ids the config holds but no column has keep their
// places unseen. Nothing is saved here: "Apply" hands back the new config.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/plotting/data/models/outliner_column_config.h"
#include "core/widgets/home_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tellwick::plotting {

// Moves the id of listed row `from` so that it lands in gap `to` of the
// listed rows (0 before the first, n after the last, counted before the row
// is taken out), keeping unlisted ids in their places within `order`.
std::vector<std::string> moveListedColumn(std::vector<std::string> order, int from, int to);

class OutlinerColumnPickerDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  OutlinerColumnPickerDialog(OutlinerColumnConfig config, const ThemeData& theme, QWidget* parent = nullptr);

  const std::vector<std::string>& order() const { return order_; }
  const std::vector<std::string>& visible() const { return visible_; }
  // The known columns in the order shown.
  std::vector<OutlinerColumn> listedColumns() const;
  QCheckBox* checkBoxFor(OutlinerColumn column) const;
  QWidget* handleFor(OutlinerColumn column) const;
  QWidget* rowFor(OutlinerColumn column) const;
  QPushButton* resetButton() const { return reset_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* applyButton() const { return apply_; }
  // What the dialog closed with: none after "Cancel" or a dismissal.
  const std::optional<OutlinerColumnConfig>& result() const { return result_; }

  // The drag of a row by its handle, in the list's coordinates.
  void beginDrag(OutlinerColumn column);
  void dragTo(int listY);
  void endDrag(int listY);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildRows();
  int gapAt(int listY) const;

  OutlinerColumnConfig config_;
  std::vector<std::string> order_;
  std::vector<std::string> visible_;
  std::optional<OutlinerColumnConfig> result_;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* dropLine_ = nullptr;
  std::vector<std::pair<OutlinerColumn, QWidget*>> rowWidgets_;
  std::optional<OutlinerColumn> dragging_;
  QPushButton* reset_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
};

// Opens the picker over `context`; `done` gets the new config after "Apply",
// none otherwise.
QPointer<OutlinerColumnPickerDialog> showOutlinerColumnPickerDialog(
    QWidget* context, const OutlinerColumnConfig& config, const ThemeData& theme,
    std::function<void(std::optional<OutlinerColumnConfig>)> done);

}  // namespace tellwick::plotting
