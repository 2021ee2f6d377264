#pragma once

// Where the writer defines the project's named styles: the list on the left,
// the editor of the selected style on the right. Edits go to a working copy;
// nothing is stored until Save, and Save waits for the store: on success it
// shows "Styles saved" and closes, on failure it says so and stays open with
// the working list.

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/documents/domain/style_definition.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tellwick::editor {

class FontFamilyPicker;
class FormatToggle;
class StepperNumberField;

// Edits one style: its name and the formatting keys below; every other key
// of the formatting is kept as it was.
class StyleEditor : public QWidget {
  Q_OBJECT

 public:
  StyleEditor(const ThemeData& theme, const StyleDefinition& style, std::function<void(const StyleDefinition&)> changed,
              QWidget* parent = nullptr);

  const QString& styleId() const { return style_.id; }
  QLineEdit* nameField() const { return name_; }
  FontFamilyPicker* fontPicker() const { return font_; }
  StepperNumberField* sizeField() const { return size_; }
  StepperNumberField* lineHeightField() const { return lineHeight_; }
  StepperNumberField* indentField() const { return indent_; }
  // "bold", "italic", "underline".
  FormatToggle* toggle(const QString& key) const;
  // "left", "center", "right", "justify".
  QAbstractButton* alignmentButton(const QString& value) const;

  // None removes the key.
  void setFormatting(const QString& key, const std::optional<Json>& value);

 private:
  void emitChange();
  void showFormatting();

  ThemeData theme_;
  StyleDefinition style_;
  Json formatting_;
  std::function<void(const StyleDefinition&)> changed_;
  QLineEdit* name_ = nullptr;
  FontFamilyPicker* font_ = nullptr;
  StepperNumberField* size_ = nullptr;
  StepperNumberField* lineHeight_ = nullptr;
  StepperNumberField* indent_ = nullptr;
  std::array<FormatToggle*, 3> toggles_{};
  std::array<QAbstractButton*, 4> alignments_{};
};

class ManageStylesDialog : public QDialog {
  Q_OBJECT

 public:
  // True when the store kept the list.
  using SaveStyles = std::function<bool(const std::vector<StyleDefinition>&)>;

  ManageStylesDialog(const ThemeData& theme, QString projectId, std::vector<StyleDefinition> styles, SaveStyles save,
                     QWidget* parent = nullptr);

  const std::vector<StyleDefinition>& styles() const { return styles_; }
  std::optional<std::size_t> selectedIndex() const { return selected_; }

  void addStyle();
  void updateStyle(std::size_t index, const StyleDefinition& style);
  void deleteStyle(std::size_t index);
  void selectStyle(std::size_t index);
  void save();

  // The list's rows as "name / Paragraph", "*" before the selected one; the
  // empty hint when there are none.
  QStringList listRows() const;
  // Null while nothing is selected.
  StyleEditor* editor() const { return editor_; }
  QString placeholderText() const;
  QAbstractButton* saveButton() const { return saveButton_; }
  QAbstractButton* cancelButton() const { return cancelButton_; }

 private:
  void rebuildList();
  void showEditor();

  ThemeData theme_;
  QString projectId_;
  std::vector<StyleDefinition> styles_;
  std::optional<std::size_t> selected_;
  SaveStyles save_;
  QVBoxLayout* listColumn_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* rightColumn_ = nullptr;
  QLabel* placeholder_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  StyleEditor* editor_ = nullptr;
  QAbstractButton* saveButton_ = nullptr;
  QAbstractButton* cancelButton_ = nullptr;
};

}  // namespace tellwick::editor
