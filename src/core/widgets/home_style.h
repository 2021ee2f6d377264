#pragma once

// What every view of the projects home draws with: the look on screen, fonts
// from the theme's text styles, icons from the icon fonts, a round icon
// button with a 48 by 48 target, the accessibility hints Qt's defaults
// cannot express (a value, a heading, a decorative view that screen readers
// skip) and the in-window layer that holds the home screen's dialogs.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icon_button.h"

class QAbstractButton;
class QDialog;
class QPainter;
class QRectF;

namespace tellwick::projects {

// A label for a button: every "&" doubled, so Qt shows it instead of taking
// it as the mnemonic marker.
inline QString buttonLabel(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
// An entity's UTF-8 text as a QString.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }
// The text colour of a label or any widget that draws with its palette.
void setForeground(QWidget* widget, const QColor& color);
// The colour scheme with every role filled.
ColorScheme resolvedScheme(const ThemeData& theme);

// A text style's font; `weight` (100..900) replaces the style's when above 0.
QFont homeFont(const TextStyle& style, int weight = 0, bool italic = false);

// Shows or hides a child only when that changes anything: showing a child
// explicitly before its window is first shown resets the font set on it
// once the window polishes it.
void setShown(QWidget* widget, bool shown);

// The colour of thin rules and dividers: the theme's divider colour (the
// outline-variant role unless a look sets its own).
QColor ruleColor(const ThemeData& theme);

// Draws a named icon of the icon fonts centred in `rect`.
void paintHomeIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                   bool outlined = true);
QIcon homeIcon(const QString& name, const QColor& color, int size = 20, bool outlined = true);

// Accessibility. Set these before the widget is first shown.
void setAccessibleValue(QWidget* widget, const QString& value);
// Announced as a heading.
void markAccessibleHeading(QWidget* widget);
// Skipped by screen readers (decorative illustrations).
void markDecorative(QWidget* widget);
// Announced as a button (cards that act like one).
void markAccessibleButton(QWidget* widget);
// Announced as a page tab, selected while checked, whose press opens its page.
void markAccessiblePageTab(QAbstractButton* button);
// The text of the value set above, for tests.
QString accessibleValueOf(const QWidget* widget);
bool isDecorative(const QWidget* widget);

// A small view that shows one icon.
class IconView : public QWidget {
  Q_OBJECT

 public:
  IconView(const QString& name, int size, const QColor& color, QWidget* parent = nullptr, bool outlined = true);

  void setIconName(const QString& name);
  void setColor(const QColor& color);
  // Rotation about the centre, in radians.
  void setRotation(double radians);
  // A rounded tile behind the icon; an invalid colour draws none.
  void setTile(const QColor& color, double radius, int tileSize);

  QString iconName() const { return name_; }
  QColor color() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  int size_;
  QColor color_;
  bool outlined_;
  double rotation_ = 0;
  QColor tile_;
  double tileRadius_ = 0;
  int tileSize_ = 0;
};

// A dialog of the home screen, shown inside the window over a scrim: a
// press on the scrim rejects it (a modal top-level dialog would never see
// that press), Escape rejects it, and the layer goes once the dialog has
// finished. The dialog is drawn as a rounded panel in the theme's high
// container colour. Returns the layer; it deletes itself and the dialog.
QWidget* showHomeDialog(QWidget* context, QDialog* dialog, const ThemeData& theme);

// The panel look of a dialog shown through showHomeDialog.
void paintDialogPanel(QPainter& painter, const QRectF& rect, const ThemeData& theme);

}  // namespace tellwick::projects
