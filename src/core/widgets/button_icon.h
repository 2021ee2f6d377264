#pragma once

// An icon for a button that also shows a label. The toolkit leaves about 2
// clear pixels between a button's icon and its text, which reads as
// touching; the icon carries 6 more on its trailing side, so the label
// starts 8 pixels after it.

class QAbstractButton;
class QIcon;

namespace tellwick {

inline constexpr int kButtonIconExtraGap = 6;

// Sets `icon`, drawn at `size` by `size`, and the icon size that keeps the gap.
void setLabelledButtonIcon(QAbstractButton* button, const QIcon& icon, int size);

}  // namespace tellwick
