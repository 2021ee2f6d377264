#pragma once

// The toolkit's own combo box interface on Linux answers the combo's name
// with its current value, so a reader said "Sepia, combo box" for Theme
// whatever name the combo was given. This one answers the name from the
// accessible name (or the label it is the buddy of) and keeps the current
// text for the value and a read-only text, with the pop-up list (and an
// editable combo's line) as children and Press / ShowMenu opening the list.
// The combo's own change notice (a value change) still reaches the reader.
// Header only, so the application and the test runner install the same thing.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace tellwick {

class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return editLine() ? 2 : 1; }

  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
    if (index == 1 && editLine()) return QAccessible::queryAccessibleInterface(editLine());
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object()) return -1;
    if (child->object() == combo()->view()) return 0;
    if (editLine() && child->object() == editLine()) return 1;
    return -1;
  }

  QAccessibleInterface* focusChild() const override {
    // While the list is open its current row has the keys.
    if (listShown()) {
      if (QAccessibleInterface* list = child(0)) {
        if (QAccessibleInterface* row = list->focusChild()) return row;
      }
    }
    return QAccessibleWidget::focusChild();
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.hasPopup = true;
    state.expanded = listShown();
    state.collapsed = !state.expanded;
    state.editable = combo()->isEditable();
    return state;
  }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return value();
    if (type != QAccessible::Name) return QAccessibleWidget::text(type);
    // The accessible name, else the label whose buddy it is; never the value.
    QString name = QAccessibleWidget::text(QAccessible::Name);
    if (name.isEmpty()) name = combo()->toolTip();
    return name;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
  }

  QString localizedActionDescription(const QString& action) const override {
    if (action == pressAction() || action == showMenuAction()) return QStringLiteral("Opens the list of choices");
    return QAccessibleWidget::localizedActionDescription(action);
  }

  void doAction(const QString& action) override {
    if (action != pressAction() && action != showMenuAction()) {
      QAccessibleWidget::doAction(action);
    } else if (listShown()) {
      combo()->hidePopup();
    } else {
      combo()->showPopup();
    }
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == showMenuAction()) return {QStringLiteral("Alt+Down")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

  // The value as a read-only text, where a reader looks for a combo's choice.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString shown = value();
    const int size = static_cast<int>(shown.size());
    startOffset = qBound(0, startOffset, size);
    endOffset = endOffset < 0 ? size : qBound(startOffset, endOffset, size);
    return shown.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(value().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
  QLineEdit* editLine() const { return combo()->isEditable() ? combo()->lineEdit() : nullptr; }
  bool listShown() const { return combo()->view() && combo()->view()->isVisible(); }
  QString value() const { return editLine() ? editLine()->text() : combo()->currentText(); }
};

inline QAccessibleInterface* comboBoxAccessibleFactory(const QString&, QObject* object) {
  // Asked for the most derived class first, so every subclass is answered here too.
  if (auto* combo = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(combo);
  return nullptr;
}

// Once per process, after the application object exists.
inline void installComboBoxAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(comboBoxAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace tellwick
