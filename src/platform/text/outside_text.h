#pragma once

// Text that came from outside (a server, another writer) shown as text: its
// bidi embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) and
// other control characters cannot reorder what is drawn after them.

#include <QString>

namespace tellwick {

bool isBidiControl(char16_t unit);

// The text without bidi controls and other control characters (line breaks
// kept when asked).
QString withoutBidiControls(const QString& text, bool keepLineBreaks);

// For the screen: the controls removed and the whole wrapped in one
// first-strong isolate, so its own direction stays inside it.
QString shownOutsideText(const QString& text);

// The first visible letter or digit, upper-cased (a whole character, also one
// outside the basic plane); "?" when there is none.
QString firstVisibleInitial(const QString& name);

}  // namespace tellwick
