#pragma once

// A screen reader on Linux takes a combo box's label from its "labelled by"
// relation, which comes from a label beside the combo whose buddy it is.
// Every combo box the app shows gets that relation from its accessible name:
// to the label beside it that reads the same ("Theme"), or else to a hidden
// one of that text, so it is read as "Theme, Sepia".

class QComboBox;
class QLabel;

namespace tellwick {

// Watches the application for combo boxes as they show (once, at start-up).
void relateComboLabels();

// The label `combo` is related to, made or found now; null without an
// accessible name or a parent.
QLabel* relateComboLabel(QComboBox* combo);

}  // namespace tellwick
