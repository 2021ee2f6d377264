/*
 * Builds a radio list of game systems and hands the choice back through signals and one callback.
 * A row's id in the button group is its system's index in kStatBlockSystems, which ties clicks,
 * selected_ and rowFor() together. A click only changes selected_; Save emits it, and
 * showTtrpgSystemPickerDialog() turns saving, cancelling or another finish of the overlay into a
 * single report.
 */
#include "features/shell/presentation/ttrpg_system_picker_dialog.h"

#include "core/theme/apply_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/shell_style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace tellwick::projects {

namespace {

constexpr int kContentWidth = 320;

}  // namespace

TtrpgSystemPickerDialog::TtrpgSystemPickerDialog(quick_insert::StatBlockSystem initialSystem, const ThemeData& theme,
                                                 QWidget* parent)
    : QWidget(parent), selected_(initialSystem) {
  setObjectName(QStringLiteral("ttrpgSystemPickerDialog"));
  setAccessibleName(QStringLiteral("Game System"));
  const ColorScheme s = resolvedScheme(theme);
  auto* column = dialogColumn(this);
  column->addWidget(dialogTitle(QStringLiteral("Game System"), theme, this));

  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  rows_ = new QButtonGroup(this);
  rows_->setExclusive(true);
  // The click handler and rowFor() use this id as an index into kStatBlockSystems, so it must
  // start at 0 and advance once per row.
  int id = 0;
  for (quick_insert::StatBlockSystem system : quick_insert::kStatBlockSystems) {
    // Button texts read "&" as a mnemonic marker; "&&" shows the sign.
    auto* row = new QRadioButton(QString(quick_insert::statBlockSystemLabel(system)).replace(QLatin1Char('&'), QStringLiteral("&&")), list);
    row->setAccessibleName(quick_insert::statBlockSystemLabel(system));
    row->setMinimumHeight(48);
    row->setChecked(system == initialSystem);
    row->setCursor(Qt::PointingHandCursor);
    rows_->addButton(row, id++);
    listColumn->addWidget(row);
  }
  auto* note = new QLabel(QStringLiteral("Adapts GM notes, skill checks, and stat block defaults."), list);
  note->setWordWrap(true);
  styleLabel(note, theme.textTheme.bodySmall, s.onSurfaceVariant);
  listColumn->addSpacing(8);
  listColumn->addWidget(note);
  column->addWidget(dialogScrollBody(list, kContentWidth, this), 1);
  // idClicked comes from clicks, not from setChecked(), so marking the initial row does not run
  // this. Saving without touching a row works because selected_ already starts as initialSystem.
  connect(rows_, &QButtonGroup::idClicked, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(quick_insert::kStatBlockSystems.size())) return;
    selected_ = quick_insert::kStatBlockSystems[static_cast<std::size_t>(index)];
  });

  auto* actions = dialogActions(column);
  cancel_ = dialogButton(QStringLiteral("Cancel"), ButtonLook::text, theme, this);
  save_ = dialogButton(QStringLiteral("Save"), ButtonLook::text, theme, this);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  connect(cancel_, &QAbstractButton::clicked, this, &TtrpgSystemPickerDialog::cancelled);
  connect(save_, &QAbstractButton::clicked, this, [this] { emit saved(selected_); });
  // rowFor() looks the row up by id, so this has to follow the loop that fills the group. It gives
  // null for a system that is not in the array, and then no row gets the property.
  if (QRadioButton* current = rowFor(initialSystem)) current->setProperty("initialFocus", true);
}

QRadioButton* TtrpgSystemPickerDialog::rowFor(quick_insert::StatBlockSystem system) const {
  for (std::size_t i = 0; i < quick_insert::kStatBlockSystems.size(); ++i) {
    if (quick_insert::kStatBlockSystems[i] == system) return qobject_cast<QRadioButton*>(rows_->button(static_cast<int>(i)));
  }
  return nullptr;
}

QPointer<ModalOverlay> showTtrpgSystemPickerDialog(QWidget* context, quick_insert::StatBlockSystem currentSystem,
                                                  const ThemeData& theme,
                                                  std::function<void(std::optional<quick_insert::StatBlockSystem>)> onClosed) {
  auto* dialog = new TtrpgSystemPickerDialog(currentSystem, theme);
  auto* overlay = new ModalOverlay(context, dialog, ModalOverlay::Placement::center, theme);
  // Whichever way it closes, the caller hears once.
  auto callback = std::make_shared<std::function<void(std::optional<quick_insert::StatBlockSystem>)>>(std::move(onClosed));
  // Each connection below holds its own copy of this lambda, so the callback lives in shared
  // storage: emptying it through one copy empties it for the others.
  auto report = [callback](std::optional<quick_insert::StatBlockSystem> result) {
    // The slot is emptied before the call, so a report made while the callback is still running
    // finds nothing to call. An empty onClosed is skipped the same way.
    if (auto fn = std::exchange(*callback, {})) fn(result);
  };
  QObject::connect(dialog, &TtrpgSystemPickerDialog::saved, overlay, [overlay, report](quick_insert::StatBlockSystem system) {
    // Report before finishing: the finished handler reports none, and if it ran first the saved
    // system would be lost.
    report(system);
    overlay->finish();
  });
  QObject::connect(dialog, &TtrpgSystemPickerDialog::cancelled, overlay, [overlay, report] {
    report(std::nullopt);
    overlay->finish();
  });
  // Covers a close that came from neither button. After Save or Cancel the slot is already empty
  // and this does nothing.
  QObject::connect(overlay, &ModalOverlay::finished, overlay, [report] { report(std::nullopt); });
  return overlay;
}

}  // namespace tellwick::projects
