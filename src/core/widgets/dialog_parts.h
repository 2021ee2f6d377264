#pragma once

// The parts the shell's dialogs and cards are made of: a padded column, a
// title, labels in a text style, a scrolling body, the action row and
// buttons in the theme's looks. All text is shown as plain text.

#include <QString>

#include "core/theme/theme_data.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tellwick::projects {

enum class ButtonLook { text, filled, textError, filledError };

// 24 around, 16 between the parts.
QVBoxLayout* dialogColumn(QWidget* dialog);
QLabel* dialogTitle(const QString& title, const ThemeData& theme, QWidget* parent);
void styleLabel(QLabel* label, const TextStyle& style, const QColor& color, int weight = 0);
// Scrolls vertically; as wide as `contentWidth` and as tall as its content wants.
QWidget* dialogScrollBody(QWidget* content, int contentWidth, QWidget* parent);
// The row of buttons at the end of the column, aligned to the end.
QHBoxLayout* dialogActions(QVBoxLayout* column);
QPushButton* dialogButton(const QString& text, ButtonLook look, const ThemeData& theme, QWidget* parent,
                          const char* iconName = nullptr);
// Gives a button made by dialogButton the colours of `theme` (a switched look).
void styleDialogButton(QPushButton* button, ButtonLook look, const ThemeData& theme, const char* iconName = nullptr);

}  // namespace tellwick::projects
