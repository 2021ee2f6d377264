#pragma once

// The small dialog in which the user picks a tabletop project's game system:
// one radio row per system, "Cancel" and "Save". Nothing is stored here; the
// caller gets the choice (or none) when the dialog closes.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

class QAbstractButton;
class QButtonGroup;
class QRadioButton;

namespace tellwick::projects {

class ModalOverlay;

class TtrpgSystemPickerDialog : public QWidget {
  Q_OBJECT

 public:
  TtrpgSystemPickerDialog(quick_insert::StatBlockSystem initialSystem, const ThemeData& theme, QWidget* parent = nullptr);

  quick_insert::StatBlockSystem selected() const { return selected_; }
  QRadioButton* rowFor(quick_insert::StatBlockSystem system) const;
  QAbstractButton* saveButton() const { return save_; }
  QAbstractButton* cancelButton() const { return cancel_; }

 signals:
  void saved(quick_insert::StatBlockSystem system);
  void cancelled();

 private:
  quick_insert::StatBlockSystem selected_;
  QButtonGroup* rows_ = nullptr;
  QAbstractButton* save_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
};

// Shows the dialog over the window of `context` with `currentSystem`
// marked; `onClosed` gets the saved system, or none when the dialog was
// cancelled or dismissed. Runs `onClosed` exactly once.
QPointer<ModalOverlay> showTtrpgSystemPickerDialog(QWidget* context, quick_insert::StatBlockSystem currentSystem,
                                                  const ThemeData& theme,
                                                  std::function<void(std::optional<quick_insert::StatBlockSystem>)> onClosed);

}  // namespace tellwick::projects
