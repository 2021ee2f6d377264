#include "core/accessibility/combo_label_relation.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>

namespace tellwick {

namespace {

constexpr char kRelatedLabelName[] = "comboLabelRelation";

class ComboLabelWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* combo = qobject_cast<QComboBox*>(watched)) relateComboLabel(combo);
    }
    return false;
  }
};

}  // namespace

void relateComboLabels() {
  static ComboLabelWatch* watch = nullptr;
  if (watch || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Lives as long as the application it listens to.
  watch = new ComboLabelWatch;
  qApp->installEventFilter(watch);
}

QLabel* relateComboLabel(QComboBox* combo) {
  QWidget* parent = combo ? combo->parentWidget() : nullptr;
  const QString name = combo ? combo->accessibleName() : QString();
  if (!parent || name.isEmpty()) return nullptr;
  // Only a label beside the combo counts for the relation.
  QLabel* made = nullptr;
  QLabel* same = nullptr;
  for (QObject* child : parent->children()) {
    auto* label = qobject_cast<QLabel*>(child);
    if (!label) continue;
    if (label->buddy() == combo && label->objectName() != QLatin1String(kRelatedLabelName)) return label;
    if (label->buddy() == combo) made = label;
    if (!same && !label->buddy() && label->text().trimmed() == name) same = label;
  }
  if (same) {
    if (made) made->deleteLater();
    same->setBuddy(combo);
    return same;
  }
  if (!made) {
    made = new QLabel(parent);
    made->setObjectName(QLatin1String(kRelatedLabelName));
    made->setBuddy(combo);
    made->hide();
  }
  // Follows a name changed since (a field renamed for its section).
  // A lone "&" would make the label a shortcut to the combo.
  if (QString text = QString(name).replace(QLatin1Char('&'), QLatin1String("&&")); made->text() != text) {
    made->setText(text);
  }
  return made;
}

}  // namespace tellwick
