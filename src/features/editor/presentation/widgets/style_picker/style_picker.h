#pragma once

// The toolbar's drop-down of the project's named paragraph styles: shows the
// style of the caret paragraph, applies another or removes it, and leads to
// the named-styles dialog. It keeps no state of its own beyond its inputs.

#include <QFont>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/documents/domain/style_definition.h"

class QMenu;

namespace tellwick::editor {

struct StylePickerCallbacks {
  std::function<void(const std::optional<QString>&)> onStyleSelected;  // none removes the style
  std::function<void()> onManageStyles;
};

class StylePicker : public QToolButton {
  Q_OBJECT

 public:
  // The values of the two entries that are not styles.
  static inline const QString kNoneValue = QStringLiteral("__none__");
  static inline const QString kManageValue = QStringLiteral("__manage__");

  StylePicker(const ThemeData& theme, StylePickerCallbacks callbacks, QWidget* parent = nullptr);

  // Character styles in `styles` are left out.
  void setStyles(const std::vector<StyleDefinition>& styles, const std::optional<QString>& selectedId);
  const std::vector<StyleDefinition>& paragraphStyles() const { return styles_; }

  // "No Style" (in italics), the selected style's name, or "Unknown".
  QString label() const;
  bool labelIsItalic() const { return !selectedId_; }

  // A fresh menu of the entries; each action's data is its value.
  QMenu* buildMenu(QWidget* parent);
  // What choosing the entry of `value` does.
  void choose(const QString& value);

  // A style's name in the menu: bold, italic and underline as the style sets them.
  static QFont previewFont(const StyleDefinition& style, QFont base);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  StylePickerCallbacks callbacks_;
  std::vector<StyleDefinition> styles_;
  std::optional<QString> selectedId_;
};

}  // namespace tellwick::editor
