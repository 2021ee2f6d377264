#pragma once

// The "Font Family" field of the named-style editor and its "Choose Font"
// dialog: the application's built-in fonts, searched by display name, grouped
// by category and each row drawn in its own family, or the default font. It
// reports the family name, or none for the default.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/settings/domain/app_font.h"

class QLineEdit;
class QVBoxLayout;
class QAbstractButton;

namespace tellwick::editor {

// The first built-in font whose family or display name equals `value`.
std::optional<AppFont> selectedBuiltInFont(const std::optional<QString>& value);

// The built-in fonts passing `search` (display name contains it, ignoring
// case), grouped in category order, each group in list order.
std::vector<std::pair<FontCategory, std::vector<AppFont>>> fontChooserGroups(const QString& search);

class FontChooserDialog : public QDialog {
  Q_OBJECT

 public:
  FontChooserDialog(const ThemeData& theme, const std::optional<QString>& value, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  // The rows and headings as shown: "Default", "# Serif", "EB Garamond", …
  // with a "*" before a selected row.
  QStringList shownEntries() const;
  // The row showing `text`; null when it is not shown.
  QAbstractButton* row(const QString& text) const;
  // Set once a row was chosen: the family, or none for the default.
  const std::optional<std::optional<QString>>& choice() const { return choice_; }

 private:
  void rebuild();

  ThemeData theme_;
  std::optional<QString> value_;
  QLineEdit* search_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  std::optional<std::optional<QString>> choice_;
};

class FontFamilyPicker : public QWidget {
  Q_OBJECT

 public:
  FontFamilyPicker(const ThemeData& theme, std::function<void(const std::optional<QString>&)> changed,
                   QWidget* parent = nullptr);

  void setValue(const std::optional<QString>& value);
  const std::optional<QString>& value() const { return value_; }

  // What the field shows, and in which family (none: the default font).
  QString shownText() const;
  std::optional<QString> shownFamily() const;
  bool shownItalic() const { return !value_; }

  // Opens the dialog over the window; it reports when a row is chosen.
  FontChooserDialog* showFontPicker();

  QSize sizeHint() const override { return {240, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ThemeData theme_;
  std::function<void(const std::optional<QString>&)> changed_;
  std::optional<QString> value_;
};

}  // namespace tellwick::editor
