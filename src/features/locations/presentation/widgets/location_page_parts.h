#pragma once

// The small parts the Locations pages share: a page's bar, icon and text labels.

#include <QColor>
#include <QString>

#include "core/theme/theme_data.h"

class QHBoxLayout;
class QLabel;
class QWidget;

namespace tellwick::locations {

// A 64-high bar with the title; actions go into the returned layout after it.
QWidget* locationAppBar(const QString& title, const ThemeData& theme, QWidget* parent, QLabel** titleOut = nullptr,
                        QHBoxLayout** barOut = nullptr);
QLabel* locationIconLabel(const QString& name, const QColor& color, int size, QWidget* parent);
QLabel* locationTextLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                          Qt::Alignment alignment = Qt::AlignCenter);
QColor withAlpha(QColor color, double alpha);

}  // namespace tellwick::locations
