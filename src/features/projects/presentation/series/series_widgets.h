#pragma once

// The small parts the series detail screen is made of: a tonal button, a
// spinner, a centred message or empty state, and the list dialog that the
// books and bible tabs pick a project or a character in. They draw with the
// home screen's helpers (home_style.h).

#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <functional>
#include <vector>

#include "core/theme/theme_data.h"

class QDialog;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace tellwick::series {

// A filled button in the secondary-container colour with an icon.
QPushButton* seriesTonalButton(const QString& text, const QString& iconName, const ThemeData& theme,
                               QWidget* parent);

// A centred column: an optional large icon, a title and a smaller text.
struct SeriesEmptyState {
  QString icon;
  QString title;
  QString text;
  QColor iconColor;  // invalid: the theme's outline colour
  int iconSize = 64;
};
QWidget* seriesEmptyState(const SeriesEmptyState& state, const ThemeData& theme, QWidget* parent);
// A transparent vertical scroll area around a column of widgets; the
// column's layout has the given margins and spacing.
struct SeriesScrollColumn {
  QScrollArea* scroll = nullptr;
  QWidget* list = nullptr;
  QVBoxLayout* column = nullptr;
};
SeriesScrollColumn seriesScrollColumn(QWidget* parent, QMargins margins, int spacing);
// A 1-high rule in the theme's divider colour.
QWidget* seriesDivider(const ThemeData& theme, QWidget* parent);
// Removes every item of `layout`, deleting its widgets later.
void clearSeriesLayout(QLayout* layout);

// A widget holding `child` centred both ways.
QWidget* seriesCentred(QWidget* child, QWidget* parent);

// One row of a list dialog: a book icon or a round avatar with a letter, a
// title and an optional one-line subtitle.
struct SeriesListRow {
  QString key;
  QString title;
  QString subtitle;
  QString icon;          // icon-font name; empty draws the avatar
  QString avatarLetter;  // "?" for an empty name
};

// A dialog of rows 300 high as wide as dialogs may be, with "Cancel";
// choosing a row closes it and calls `onChosen` with the row's key. Returns
// the dialog (it deletes itself).
QDialog* showSeriesListDialog(QWidget* context, const ThemeData& theme, const QString& title,
                                    const std::vector<SeriesListRow>& rows,
                                    std::function<void(const QString& key)> onChosen);

// The first letter of a name in upper case, "?" for an empty name.
QString seriesAvatarLetter(const QString& name);

}  // namespace tellwick::series
