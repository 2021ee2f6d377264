/*
 * Lets the user pick a folder's type, icon and colour and turns the picks into one change event.
 * Three optional fields hold the picks, empty meaning the default; a choice changes them and then
 * calls refresh(), which sets the marks from them, so the buttons' own checked state is not the
 * source. result() compares the picks with the copy of the folder taken at the start, to tell a
 * cleared value from one that was not set before. The function at the end puts the dialog in a
 * modal layer and closes it on either answer.
 */
#include "features/binder/presentation/folder_settings_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/binder/presentation/document_icons.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/presentation/binder_glyph.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::binder {

namespace {

// swatches_ is filled in this order, and refresh() finds a swatch's label by the same index. A
// folder labelled "red" or "yellow" has a colour but no swatch here: none is marked, and the label
// stays until a choice replaces or drops it.
constexpr const char* kFolderSettingsColors[] = {"blue", "amber", "green", "slate", "purple", "teal", "orange", "rose"};
// Indexed by the number of the FolderType, so the order must match the enum, and a type added to
// it needs its label here.
constexpr const char* kFolderSettingsTypeLabels[] = {
    "Manuscript", "Characters", "Locations", "Notes", "Research", "Lore", "Items", "Sessions", "Organizations"};

QLabel* folderSettingsCaption(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  projects::styleLabel(label, theme.textTheme.titleSmall, projects::schemeOf(theme).onSurface, QFont::DemiBold);
  return label;
}

}  // namespace

FolderSettingsDialog::FolderSettingsDialog(const DocumentEntity& folder, const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      folder_(folder),
      theme_(theme),
      selectedType_(folder.folderType),
      selectedIcon_(iconDataFromString(folder.icon)),
      selectedColor_(folder.colorLabel) {
  setAccessibleName(QStringLiteral("Folder Appearance"));
  const ColorScheme scheme = projects::schemeOf(theme_);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Folder Appearance"), theme_, this));

  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  rows->addWidget(folderSettingsCaption(QStringLiteral("Folder Type"), theme_, body));
  type_ = new QComboBox(body);
  type_->setAccessibleName(QStringLiteral("Folder Type"));
  type_->addItem(binderGlyphIcon(QStringLiteral("folder"), scheme.onSurfaceVariant, 18), QStringLiteral("Custom"));
  for (int i = 0; i <= static_cast<int>(FolderType::organizations); ++i) {
    const auto type = static_cast<FolderType>(i);
    type_->addItem(binderGlyphIcon(QString::fromLatin1(folderTypeDefaultIcon(type)), scheme.onSurfaceVariant, 18),
                   QString::fromLatin1(kFolderSettingsTypeLabels[i]));
  }
  // "Custom" takes entry 0, so the types are shifted by one: type number 2 is entry 3. The handler
  // below subtracts the one again.
  type_->setCurrentIndex(selectedType_ ? static_cast<int>(*selectedType_) + 1 : 0);
  // activated comes with a choice by the user, even of the entry already shown, so picking the
  // same type again also drops the icon and colour.
  connect(type_, &QComboBox::activated, this, [this](int index) {
    selectedType_ = index == 0 ? std::nullopt : std::optional(static_cast<FolderType>(index - 1));
    if (selectedType_) {  // the type's own defaults show
      selectedIcon_.reset();
      selectedColor_.reset();
    }
    refresh();
  });
  rows->addWidget(type_);

  // Takes the member pointer by reference and fills it in, so each call must come before the
  // connect that uses the button.
  const auto headed = [&](const QString& caption, QPushButton*& useDefault) {
    auto* line = new QHBoxLayout;
    line->addWidget(folderSettingsCaption(caption, theme_, body));
    line->addStretch();
    useDefault = projects::dialogButton(QStringLiteral("Use Default"), projects::ButtonLook::text, theme_, body);
    line->addWidget(useDefault);
    rows->addLayout(line);
  };
  headed(QStringLiteral("Icon"), defaultIcon_);
  connect(defaultIcon_, &QPushButton::clicked, this, [this] {
    selectedIcon_.reset();
    refresh();
  });
  auto* grid = new QGridLayout;
  grid->setSpacing(6);
  int cell = 0;
  // Cells are added in the order of selectableFolderIcons(), so an index from markedIcon() fits
  // both lists. With seven to a row, cell 9 lands in row 1, column 2.
  for (const char* name : selectableFolderIcons()) {
    auto* button = new QToolButton(body);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(22, 22));
    // A click toggles the button by itself; refresh() then sets the check from the picks, so
    // clicking the marked cell does not unmark it.
    button->setCheckable(true);
    button->setAccessibleName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(name));
    button->setProperty("iconName", QString::fromLatin1(name));
    connect(button, &QToolButton::clicked, this, [this, icon = QString::fromLatin1(name)] {
      selectedIcon_ = icon;
      refresh();
    });
    grid->addWidget(button, cell / 7, cell % 7);
    iconCells_.push_back(button);
    ++cell;
  }
  rows->addLayout(grid);
  headed(QStringLiteral("Color"), defaultColor_);
  connect(defaultColor_, &QPushButton::clicked, this, [this] {
    selectedColor_.reset();
    refresh();
  });
  auto* swatchRow = new QHBoxLayout;
  swatchRow->setSpacing(8);
  for (const char* label : kFolderSettingsColors) {
    auto* swatch = new QToolButton(body);
    swatch->setFixedSize(32, 32);
    swatch->setCheckable(true);
    swatch->setAccessibleName(QString::fromLatin1(label));
    swatch->setToolTip(QString::fromLatin1(label));
    connect(swatch, &QToolButton::clicked, this, [this, value = std::string(label)] {
      selectedColor_ = value;
      refresh();
    });
    swatchRow->addWidget(swatch);
    swatches_.push_back(swatch);
  }
  swatchRow->addStretch();
  rows->addLayout(swatchRow);
  column->addWidget(projects::dialogScrollBody(body, 340, this), 1);

  auto* actions = projects::dialogActions(column);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, this);
  save_ = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, theme_, this);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  connect(cancel_, &QPushButton::clicked, this, &FolderSettingsDialog::cancelled);
  connect(save_, &QPushButton::clicked, this, [this] { emit saved(result()); });
  // Comes last, since it uses both "Use Default" buttons, the cells and the swatches.
  refresh();
}

int FolderSettingsDialog::markedIcon() const {
  const QString shown = selectedIcon_   ? *selectedIcon_
                        : selectedType_ ? QString::fromLatin1(folderTypeDefaultIcon(*selectedType_))
                                        : QStringLiteral("folder");
  const auto icons = selectableFolderIcons();
  for (std::size_t i = 0; i < icons.size(); ++i) {
    if (QString::fromLatin1(icons[i]) == shown) return static_cast<int>(i);
  }
  // No cell has this index, so refresh() leaves the whole grid unmarked.
  return -1;
}

// A clear flag is set when the folder had a value and now has none. With "teal" stored and "Use
// Default" pressed, colorLabel is empty and clearColorLabel true; with no label stored, the flag
// is false.
UpdateFolderSettingsEvent FolderSettingsDialog::result() const {
  UpdateFolderSettingsEvent event;
  event.documentId = folder_.id;
  if (selectedType_) event.folderType = folderTypeName(*selectedType_);
  event.clearFolderType = !selectedType_ && folder_.folderType.has_value();
  if (selectedIcon_) {
    const std::string stored = iconDataToString(*selectedIcon_);
    if (!stored.empty()) event.icon = stored;
  }
  // Tested on the event, not on selectedIcon_: an icon without a stored text leaves event.icon
  // unset and so counts as cleared.
  event.clearIcon = !event.icon && folder_.icon.has_value();
  event.colorLabel = selectedColor_;
  event.clearColorLabel = !selectedColor_ && folder_.colorLabel.has_value();
  return event;
}

// Must run after every change to the picks. setChecked() does not emit clicked, so the handlers
// are not called again from here.
void FolderSettingsDialog::refresh() {
  const ColorScheme scheme = projects::schemeOf(theme_);
  defaultIcon_->setVisible(selectedIcon_.has_value());
  defaultColor_->setVisible(selectedColor_.has_value());
  const int marked = markedIcon();
  for (std::size_t i = 0; i < iconCells_.size(); ++i) {
    QToolButton* cellButton = iconCells_[i];
    const bool on = static_cast<int>(i) == marked;
    cellButton->setChecked(on);
    // The chosen cell's glyph in the colour meant for its fill: the primary
    // colour vanished on a primary container as dark as it.
    cellButton->setIcon(binderGlyphIcon(cellButton->property("iconName").toString(),
                                        on ? scheme.onPrimaryContainer : scheme.onSurfaceVariant, 22));
    cellButton->setStyleSheet(
        on ? QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 8px; }")
                 .arg(scheme.primaryContainer.name(), scheme.primary.name())
           : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; "
                            "border-radius: 8px; }")
                 .arg(scheme.outlineVariant.name()));
  }
  for (std::size_t i = 0; i < swatches_.size(); ++i) {
    const std::string label = kFolderSettingsColors[i];
    // An empty pick equals no label, so then no swatch is marked.
    const bool on = selectedColor_ == label;
    const QColor fill = colorFromLabel(label, scheme).value_or(QColor(Qt::gray));
    swatches_[i]->setChecked(on);
    swatches_[i]->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: %2px solid %3; border-radius: 16px; }")
            .arg(fill.name())
            .arg(on ? 3 : 1)
            .arg(on ? scheme.onSurface.name() : scheme.outlineVariant.name()));
  }
}

// The layer is told to finish before save runs; an empty save just closes it. The layer is also
// the connections' context, so they end with it, and the returned pointer becomes null once it is
// destroyed.
QPointer<ModalLayer> showFolderSettingsDialog(QWidget* context, const DocumentEntity& folder, const ThemeData& theme,
                                              std::function<void(const UpdateFolderSettingsEvent&)> save) {
  auto* dialog = new FolderSettingsDialog(folder, theme);
  auto* layer = new ModalLayer(context, dialog, ModalLayer::Placement::center, theme);
  QObject::connect(dialog, &FolderSettingsDialog::saved, layer, [layer, save](const UpdateFolderSettingsEvent& e) {
    layer->finish();
    if (save) save(e);
  });
  QObject::connect(dialog, &FolderSettingsDialog::cancelled, layer, [layer] { layer->finish(); });
  return layer;
}

}  // namespace tellwick::binder
