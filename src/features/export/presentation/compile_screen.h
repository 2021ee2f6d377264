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

#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/export_health_checks.h"
#include "features/export/presentation/export_preview_screen.h"
#include "features/workspace/domain/entities/design_theme.h"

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
class CompileDocumentsStep;
class CompilePresetStep;
class QuickExportBanner;
class ExportPreviewScreen;
class SavePresetDialog;
struct QuickStartPreset;
class ExportHealthCard;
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
  // The project's own title-page entries and author (an import fills them).
  std::optional<TitlePageData> projectTitlePage;
  std::optional<QString> projectAuthor;
  std::function<void(const CompileSettings&)> onCompile;
  // The same compile into memory, for the device preview of a PDF; unset,
  // the preview estimates the pages.
  PreviewPdfCompile compilePreview;
  std::optional<QString> designThemeName;
  // The active theme itself: what it hands the compile (its type) is shown as such.
  std::optional<workspace::DesignTheme> designTheme;
  // Null: no saved presets are read.
  CompilePresetsRepository* presetsRepository = nullptr;
  // Null: the compile tutorial never shows by itself.
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // Opens the tabletop module-package export for the project; unset, the
  // packaging card is not shown.
  std::function<void(const QString& projectId, const QString& projectTitle)> openModuleExport;
  // The design-theme line's "Edit"; unset, the app's router opens the
  // project's design workspace.
  std::function<void()> goToDesign;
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
  // A saved preset with the current selection; opens the Preview step.
  void applyPreset(const CompileSettings& preset);
  void applyQuickStartChip(const QuickStartPreset& chip);
  void deletePreset(const QString& name);
  // Stores the preset first in the list and reloads; false when storing failed.
  bool savePreset(const CompileSettings& preset);
  // The newest saved preset with the current selection, handed to the compile
  // callback once; a second start from inside that call does nothing.
  void quickExport();
  SavePresetDialog* showSavePresetDialog();
  // The device preview as a full page over the window, with the current
  // settings and every document; its export closes it, then compiles.
  ExportPreviewScreen* openPreview();
  const std::optional<QString>& selectedPresetName() const { return selectedPresetName_; }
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
  CompileDocumentsStep* documentsStep() const { return documentsStep_; }
  CompilePresetStep* presetStep() const { return presetStep_; }
  QuickExportBanner* quickExportBanner() const { return banner_; }
  QWidget* designThemeLine() const { return themeLine_; }
  QPushButton* designThemeEditButton() const { return themeEdit_; }
  QPushButton* savePresetButton() const { return savePresetButton_; }
  ExportHealthCard* healthCard() const { return health_; }
  // The documents as the Documents step lists them: binder tree order.
  const std::vector<CompileDocumentFacts>& documentFacts() const { return facts_; }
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
  // A theme change makes the studio again in the new look.
  bool event(QEvent* event) override;

 private:
  // Every widget of the studio, inside ui_.
  void buildUi();
  QWidget* buildFormatStep();
  QWidget* buildPreviewStep();
  QWidget* buildControls();
  void syncMetadataControllers(const CompileSettings& settings);
  void rebuild();
  void rebuildSummary();
  // The settings as the design theme hands them to the compile; none when no
  // theme sets this compile's type.
  std::optional<CompileSettings> themedSettings(const CompileSettings& settings) const;
  void loadPresets();
  QWidget* buildDesignThemeLine();
  // A tile's tick: stored at once, the title and author fields left alone.
  void setSelection(const DocumentIdSet& ids);

  CompileScreenArgs args_;
  CompileSettings settings_;
  std::vector<CompileDocumentFacts> facts_;
  std::unique_ptr<CompilePresetsState> presetsState_;
  int currentStep_ = 0;
  std::optional<QString> selectedPresetName_;
  bool tutorialScheduled_ = false;
  bool isQuickExporting_ = false;
  bool lookRefreshQueued_ = false;
  // The look the parts were made in.
  ThemeData builtLook_;
  QWidget* ui_ = nullptr;  // holds every widget of the studio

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
  std::vector<QLabel*> summaryValues_;
  CompileDocumentsStep* documentsStep_ = nullptr;
  CompilePresetStep* presetStep_ = nullptr;
  QuickExportBanner* banner_ = nullptr;
  QWidget* themeLine_ = nullptr;
  QPushButton* themeEdit_ = nullptr;
  QPushButton* savePresetButton_ = nullptr;
  ExportHealthCard* health_ = nullptr;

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
