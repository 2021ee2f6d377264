#pragma once

// The compile studio's Format step panels and the saved-preset card. A panel
// is given the settings and an action; each user edit reports once, as the
// chosen value (the two selectors) or as complete new settings made with
// copyWith. Given new settings, a panel brings its controls in line without
// reporting, and replaces a field's text only when the value really changed,
// so typing never moves the caret.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/widgets/form_controls.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/usecases/compile/compile_run.h"  // exportFormatLabel

class QLabel;
class QVBoxLayout;

namespace tellwick {
class ChoiceChip;
class DenseTextField;
class DropDownField;
class SegmentedButton;
class SliderRow;
class SwitchRow;
class SyncedLineEdit;
}  // namespace tellwick

namespace tellwick::exporting {

using SettingsAction = std::function<void(const CompileSettings&)>;

// The icon-font name of the format's icon.
QString exportFormatIcon(ExportFormat format);
// The icon-font name of a layout type's icon.
QString writingLayoutTypeIcon(WritingLayoutType type);
// Font, size and page size in inches: Times New Roman 12pt • 8.5×11.0".
QString layoutPresetSummary(const WritingLayoutPreset& preset);

// A panel's heading: medium title style, bold.
QLabel* panelHeading(const QString& text, QWidget* parent);

class FormatSelector : public QWidget {
  Q_OBJECT

 public:
  FormatSelector(ExportFormat current, std::function<void(ExportFormat)> onSelected, QWidget* parent = nullptr);
  void setFormat(ExportFormat format);
  ChoiceChip* chip(ExportFormat format) const;

 private:
  std::vector<ChoiceChip*> chips_;
};

class LayoutPresetSelector : public QWidget {
  Q_OBJECT

 public:
  LayoutPresetSelector(const QString& currentId, std::function<void(const QString&)> onSelected,
                       QWidget* parent = nullptr);
  void setPresetId(const QString& id);
  SelectableCard* card(const QString& id) const;

 private:
  std::vector<std::pair<QString, SelectableCard*>> cards_;
  std::vector<std::pair<SelectableCard*, std::vector<QLabel*>>> texts_;
  std::optional<QString> shownId_;  // restyling every card per settings change is costly
};

class FormattingOptions : public QWidget {
  Q_OBJECT

 public:
  FormattingOptions(const CompileSettings& settings, SettingsAction onChanged, QWidget* parent = nullptr);
  void setSettings(const CompileSettings& settings);
  // Under a design theme that sets the type: its name and the settings it
  // hands the compile. The font controls then show the theme's values, locked,
  // under a note that names the theme; none gives them back.
  void setThemeTypography(const std::optional<QString>& themeName, const std::optional<CompileSettings>& themed);

  DropDownField* pageSizeField() const { return pageSize_; }
  QLabel* themeNote() const { return themeNote_; }
  DropDownField* fontField() const { return font_; }
  SliderRow* fontSizeSlider() const { return fontSize_; }
  SliderRow* lineSpacingSlider() const { return lineHeight_; }

 private:
  CompileSettings settings_;
  SettingsAction onChanged_;
  DropDownField* pageSize_;
  DropDownField* font_;
  SliderRow* fontSize_;
  SliderRow* lineHeight_;
  QLabel* themeNote_;
  std::optional<CompileSettings> themed_;
  void showTypography();
};

class ContentOptions : public QWidget {
  Q_OBJECT

 public:
  ContentOptions(const CompileSettings& settings, SettingsAction onChanged, QWidget* parent = nullptr);
  ~ContentOptions() override;
  void setSettings(const CompileSettings& settings);

  SwitchRow* row(const QString& title) const;
  DenseTextField* sceneBreakField() const { return sceneBreakField_; }
  QWidget* revisionPassRow() const { return passRow_; }
  QLabel* revisionPassText() const { return passText_; }
  DropDownField* revisionPassField() const { return pass_; }

 private:
  void refresh();
  CompileSettings settings_;
  SettingsAction onChanged_;
  std::vector<SwitchRow*> rows_;
  QWidget* sceneBreakRow_;
  DenseTextField* sceneBreakField_;
  std::unique_ptr<SyncedLineEdit> sceneBreakSync_;
  QWidget* passRow_;
  QLabel* passText_;
  DropDownField* pass_;
};

class MarkdownExportOptions : public QWidget {
  Q_OBJECT

 public:
  MarkdownExportOptions(const CompileSettings& settings, SettingsAction onChanged, QWidget* parent = nullptr);
  ~MarkdownExportOptions() override;
  void setSettings(const CompileSettings& settings);

  SegmentedButton* flavorButton() const { return flavor_; }
  SwitchRow* frontMatterRow() const { return frontMatter_; }
  QWidget* frontMatterFields() const { return fields_; }
  DenseTextField* titleField() const { return title_; }
  DenseTextField* authorField() const { return author_; }
  DenseTextField* dateField() const { return date_; }

 private:
  CompileSettings settings_;
  SettingsAction onChanged_;
  SegmentedButton* flavor_;
  SwitchRow* frontMatter_;
  QWidget* fields_;
  DenseTextField* title_;
  DenseTextField* author_;
  DenseTextField* date_;
  std::unique_ptr<SyncedLineEdit> titleSync_;
  std::unique_ptr<SyncedLineEdit> authorSync_;
};

class ScreenplayExportOptions : public QWidget {
  Q_OBJECT

 public:
  ScreenplayExportOptions(const CompileSettings& settings, SettingsAction onChanged, QWidget* parent = nullptr);
  void setSettings(const CompileSettings& settings);
  SwitchRow* autoContdRow() const { return autoContd_; }
  SwitchRow* sceneNumbersRow() const { return sceneNumbers_; }
  SwitchRow* printNotesRow() const { return printNotes_; }

 private:
  CompileSettings settings_;
  SettingsAction onChanged_;
  SwitchRow* autoContd_;
  SwitchRow* sceneNumbers_;
  SwitchRow* printNotes_;
};

// One saved preset: its format's icon, name and label, a check when
// selected and a delete button.
class PresetCard : public SelectableCard {
  Q_OBJECT

 public:
  PresetCard(const CompileSettings& preset, bool selected, std::function<void()> onTap,
             std::function<void()> onDelete, QWidget* parent = nullptr);
  QAbstractButton* deleteButton() const { return delete_; }

 private:
  QAbstractButton* delete_;
};

}  // namespace tellwick::exporting
