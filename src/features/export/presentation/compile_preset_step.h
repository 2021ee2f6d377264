#pragma once

// The studio's Preset step: the project's saved presets, the quick-start
// chips and, in tabletop projects, the module packaging card; the quick
// export banner and the save dialog that go with it.

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/export/domain/entities/compile_settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick {
class ChoiceChip;
class DenseTextField;
}

namespace tellwick::exporting {

class PresetCard;

// A filled button with an 18 px icon in the theme's primary colours.
QPushButton* studioFilledButton(const QString& text, const QString& icon, QWidget* parent);

// One quick-start chip: the format, layout and flavour it sets, and the font
// family of the one chip that has its own.
struct QuickStartPreset {
  QString label;
  QString icon;
  ExportFormat format;
  QString layoutPresetId;
  MarkdownFlavor markdownFlavor = MarkdownFlavor::standard;
  std::optional<QString> fontFamily{};
};

// The chips in their order; the tabletop chip last and only for tabletop projects.
std::vector<QuickStartPreset> quickStartPresets(bool tabletop);
// The settings with the chip's choices; selection, title, author and filters stay.
CompileSettings applyQuickStart(const CompileSettings& settings, const QuickStartPreset& chip);
// Shown as selected: no saved preset applied, and format, layout and flavour equal the chip's.
bool isQuickStartSelected(const CompileSettings& settings, const std::optional<QString>& selectedPresetName,
                          const QuickStartPreset& chip);

struct CompilePresetStepCallbacks {
  std::function<void(const CompileSettings&)> applyPreset{};
  std::function<void(const QString&)> deletePreset{};
  std::function<void(const QuickStartPreset&)> quickStart{};
  // Unset: no packaging card.
  std::function<void()> openModuleExport{};
};

class CompilePresetStep : public QWidget {
  Q_OBJECT

 public:
  CompilePresetStep(bool tabletop, CompilePresetStepCallbacks callbacks, QWidget* parent = nullptr);

  // Cards are made again only when the list, the loading flag or the applied name changes.
  void setPresets(const std::vector<CompileSettings>& presets, bool loading,
                  const std::optional<QString>& selectedPresetName);
  void setSettings(const CompileSettings& settings, const std::optional<QString>& selectedPresetName);

  QWidget* spinner() const { return spinner_; }
  QWidget* savedSection() const { return saved_; }
  const std::vector<PresetCard*>& presetCards() const { return cards_; }
  const std::vector<ChoiceChip*>& chips() const { return chips_; }
  ChoiceChip* chip(const QString& label) const;
  QWidget* packagingCard() const { return packaging_; }
  QPushButton* packagingButton() const { return packagingButton_; }

 private:
  CompilePresetStepCallbacks callbacks_;
  std::vector<QuickStartPreset> quickStarts_;
  std::vector<CompileSettings> presets_;
  bool loading_ = true;
  bool presetsShown_ = false;
  std::optional<QString> selectedName_;

  QWidget* spinner_ = nullptr;
  QWidget* saved_ = nullptr;
  QVBoxLayout* cardColumn_ = nullptr;
  std::vector<PresetCard*> cards_;
  std::vector<ChoiceChip*> chips_;
  QWidget* packaging_ = nullptr;
  QPushButton* packagingButton_ = nullptr;
};

// Above the stepper: the newest saved preset, exported again in one click.
class QuickExportBanner : public QFrame {
  Q_OBJECT

 public:
  explicit QuickExportBanner(QWidget* parent = nullptr);
  // Hidden without a preset.
  void setPreset(const std::optional<CompileSettings>& preset);
  QLabel* nameLabel() const { return name_; }
  QLabel* formatLabel() const { return format_; }
  QPushButton* quickExportButton() const { return quickExport_; }
  QPushButton* customizeButton() const { return customize_; }

 signals:
  void quickExportRequested();
  void customizeRequested();

 private:
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* format_ = nullptr;
  QPushButton* quickExport_ = nullptr;
  QPushButton* customize_ = nullptr;
};

// "Save Preset": one name field prefilled with the settings' name. An empty
// name is refused; any other text, blanks included, is taken as it is.
class SavePresetDialog : public QWidget {
  Q_OBJECT

 public:
  SavePresetDialog(const QString& name, QWidget* parent = nullptr);
  QLineEdit* nameField() const;
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  void submit();
  // Shown under the field when storing failed; the dialog stays open.
  void showFailure(const QString& text);
  QString failureText() const;

 signals:
  void saveRequested(const QString& name);
  void cancelled();

 private:
  DenseTextField* field_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace tellwick::exporting
