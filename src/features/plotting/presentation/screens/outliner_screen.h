#pragma once

// Outliner: the project's manuscript as a table, one row per chapter, scene,
// beat and part folder in binder order, over a binder state holder of its
// own. Rows are filtered by status and label and sorted by any column; the
// columns (chosen, ordered, resized, sorted) are kept per project. Every edit
// goes to the binder as an event, so the binder and every other open view
// show it, and the rows change when the binder's next state arrives.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_state.h"
#include "features/plotting/data/models/outliner_column_config.h"
#include "features/plotting/data/repositories/outliner_column_preferences.h"
#include "features/plotting/presentation/screens/outliner_rows.h"
#include "platform/stream/stream.h"

class QLabel;
class QStackedLayout;

namespace tellwick {
class IconButton;
class PreferenceStore;
}  // namespace tellwick
namespace tellwick::binder {
class BinderBloc;
}
namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::plotting {

class OutlinerColumnPickerDialog;
class OutlinerFilterDialog;
class OutlinerTable;

struct OutlinerScreenServices {
  // A fresh state holder for this screen; it is closed with the screen.
  std::function<std::shared_ptr<binder::BinderBloc>()> createBinderBloc;
  std::shared_ptr<PreferenceStore> preferences;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;  // none: the first-visit tutorial is not offered
  std::function<ThemeData()> theme;
};

class OutlinerScreen : public QWidget {
  Q_OBJECT

 public:
  enum class View { initial, loading, loaded, empty, error };

  OutlinerScreen(QString projectId, OutlinerScreenServices services, QWidget* parent = nullptr);
  ~OutlinerScreen() override;

  View view() const { return view_; }
  binder::BinderBloc& bloc() const { return *bloc_; }
  const OutlinerColumnConfig& config() const { return config_; }
  const OutlinerFilter& filter() const { return filter_; }
  OutlinerTable* table() const { return table_; }
  QWidget* filterChip() const { return chip_; }
  QLabel* filterChipLabel() const { return chipLabel_; }
  IconButton* filterChipClose() const { return chipClose_; }
  IconButton* filterButton() const { return filterButton_; }
  IconButton* columnsButton() const { return columnsButton_; }
  IconButton* shortcutsButton() const { return shortcutsButton_; }
  IconButton* helpButton() const { return helpButton_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QWidget* retryButton() const { return retry_; }
  OutlinerFilterDialog* filterDialog() const;
  OutlinerColumnPickerDialog* columnPicker() const;

  void openFilterDialog();
  void openColumnPicker();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void renderLoaded(const binder::BinderLoaded& loaded);
  void saveConfig(OutlinerColumnConfig config);
  void onRowUpdate(const OutlinerRowData& row);
  void clearFilters();

  std::string projectId_;
  OutlinerScreenServices services_;
  ThemeData theme_;
  std::shared_ptr<binder::BinderBloc> bloc_;
  OutlinerColumnPreferences preferences_;
  OutlinerColumnConfig config_ = OutlinerColumnConfig::defaults();
  OutlinerFilter filter_;
  // The loaded state the rows on screen were drawn from.
  std::optional<binder::BinderLoaded> drawn_;
  Subscription stateSubscription_;
  View view_ = View::initial;
  bool shownOnce_ = false;

  QStackedLayout* stack_ = nullptr;
  QWidget* initialView_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* errorView_ = nullptr;
  QWidget* emptyView_ = nullptr;
  OutlinerTable* table_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* retry_ = nullptr;
  QWidget* chip_ = nullptr;
  QLabel* chipLabel_ = nullptr;
  IconButton* chipClose_ = nullptr;
  IconButton* filterButton_ = nullptr;
  IconButton* columnsButton_ = nullptr;
  IconButton* shortcutsButton_ = nullptr;
  IconButton* helpButton_ = nullptr;
  QPointer<OutlinerFilterDialog> filterDialog_;
  QPointer<OutlinerColumnPickerDialog> picker_;
};

}  // namespace tellwick::plotting
