#pragma once

// Icons of the binder's buttons and menus, drawn from the icon font.

#include <QColor>
#include <QIcon>
#include <QString>

#include "features/documents/domain/document_type.h"

namespace tellwick::binder {

// The named glyph in `color`, `size` logical pixels square, sharp at twice that.
QIcon binderGlyphIcon(const QString& name, const QColor& color, int size = 20);
// A filled circle, for colour choices.
QIcon binderDotIcon(const QColor& color, int size = 16);
// The glyph name a document of that type is shown with.
QString documentTypeGlyph(DocumentType type);

}  // namespace tellwick::binder
