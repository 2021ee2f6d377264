#pragma once

// The compile studio: a four-step wizard (Preset, Documents, Format, Preview)
// over one CompileSettings value, handed to its caller on "Export". The
// screen writes nothing itself and takes every service through its
// constructor.

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/binder/domain/document_entity.h"
#include "features/export/domain/entities/compile_settings.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick {
class VerticalStepper;
}
namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::exporting {

class CompilePresetsRepository;
class CompilePresetsState;
class ContentOptions;
class FormatSelector;
class FormattingOptions;
class LayoutPresetSelector;
class MarkdownExportOptions;
class ScreenplayExportOptions;
class SectionRulesEditor;
class TitlePageEditor;
class TokenReplacementsEditor;

struct CompileScreenArgs {
  QString projectId;
  QString projectTitle;
  std::optional<QString> projectType;
  std::vector<binder::DocumentEntity> documents;
  std::function<void(const CompileSettings&)> onCompile;
  std::optional<QString> designThemeName;
  // Null: no saved presets are read.
  CompilePresetsRepository* presetsRepository = nullptr;
  // Null: the compile tutorial never shows by itself.
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // The export preview and the save-preset dialog belong to the screens that
  // build them; unset, their buttons do nothing.
  std::function<void(const CompileSettings&)> openPreview;
  std::function<void(const CompileSettings&)> savePreset;
};

// "Quarto (.qmd)" or "Markdown (.md)" for Markdown, else the format's label.
QString resolvedFormatDisplayName(const CompileSettings& settings);

class CompileScreen : public QWidget {
  Q_OBJECT

 public:
  explicit CompileScreen(CompileScreenArgs args, QWidget* parent = nullptr);
  ~CompileScreen() override;

  const CompileSettings& settings() const { return settings_; }
  int currentStep() const { return currentStep_; }
  const std::vector<CompileSettings>& presets() const;

  // Stores the settings and rebuilds when they differ by value; the Title and
  // Author fields follow either way.
  void updateSettings(const CompileSettings& settings);
  void stepContinue();
  void stepCancel();
  void openStep(int step);

  VerticalStepper* stepper() const { return stepper_; }
  QPushButton* continueButton() const { return continue_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* backButton() const { return back_; }
  QLineEdit* titleField() const { return title_; }
  QLineEdit* authorField() const { return author_; }
  QLabel* outputName() const { return outputName_; }
  QWidget* outputBox() const { return outputBox_; }
  // The summary's value for a row label ("Format", "Revision Marks"); empty
  // when the row is not shown.
  QString summaryValue(const QString& label) const;

  LayoutPresetSelector* layoutSelector() const { return layouts_; }
  FormatSelector* formatSelector() const { return formats_; }
  MarkdownExportOptions* markdownOptions() const { return markdown_; }
  ScreenplayExportOptions* screenplayOptions() const { return screenplay_; }
  FormattingOptions* formattingOptions() const { return formatting_; }
  ContentOptions* contentOptions() const { return content_; }
  SectionRulesEditor* sectionRulesEditor() const { return sectionRules_; }
  TitlePageEditor* titlePageEditor() const { return titlePage_; }
  TokenReplacementsEditor* replacementsEditor() const { return replacements_; }

 signals:
  // Every stored change of the settings.
  void settingsChanged(const tellwick::exporting::CompileSettings& settings);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildFormatStep();
  QWidget* buildPreviewStep();
  QWidget* buildControls();
  void syncMetadataControllers(const CompileSettings& settings);
  void rebuild();
  void rebuildSummary();

  CompileScreenArgs args_;
  CompileSettings settings_;
  std::unique_ptr<CompilePresetsState> presetsState_;
  int currentStep_ = 0;
  std::optional<QString> selectedPresetName_;
  bool tutorialScheduled_ = false;

  VerticalStepper* stepper_ = nullptr;
  QPushButton* continue_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* back_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLineEdit* author_ = nullptr;
  QLabel* outputName_ = nullptr;
  QLabel* outputIcon_ = nullptr;
  QWidget* outputBox_ = nullptr;
  QVBoxLayout* summaryRows_ = nullptr;
  std::vector<std::pair<QString, QString>> summary_;

  LayoutPresetSelector* layouts_ = nullptr;
  FormatSelector* formats_ = nullptr;
  MarkdownExportOptions* markdown_ = nullptr;
  ScreenplayExportOptions* screenplay_ = nullptr;
  FormattingOptions* formatting_ = nullptr;
  ContentOptions* content_ = nullptr;
  SectionRulesEditor* sectionRules_ = nullptr;
  TitlePageEditor* titlePage_ = nullptr;
  TokenReplacementsEditor* replacements_ = nullptr;
};

}  // namespace tellwick::exporting

Q_DECLARE_METATYPE(tellwick::exporting::CompileSettings)
