#pragma once

// Form fields that link an entry to other things of the project. The single
// field holds one id or free text: a text field while empty or while the
// writer types into it, else the linked thing's name with "Change" and
// "Clear". The multi field holds a list of ids or free texts as chips. Both
// show a stored value by the name the search resolves it to, or as it is,
// and report every change to their owner, which stores it and hands the
// field the stored value again; neither writes the entry itself.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/ttrpg/presentation/widgets/shared/entity_suggestion.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace tellwick {
class FlowLayout;
class TimerSource;
}  // namespace tellwick

namespace tellwick::ttrpg {

class TtrpgTypingValidator;

struct EntityPickerOptions {
  QString label;
  QStringList entityTypes;  // none: every kind
  QString caption;
};

class EntityPickerField : public QWidget {
  Q_OBJECT

 public:
  EntityPickerField(EntityPickerOptions options, const std::optional<QString>& value,
                    std::function<void(const std::optional<QString>&)> onChanged, EntitySearch onSearch,
                    QWidget* parent = nullptr);

  // The owner's rebuild with the stored value.
  void setValue(const std::optional<QString>& value);
  QString value() const { return value_; }
  bool isDisplayMode() const;
  // The text the display mode shows (the resolved name, else the value).
  QString shownText() const;
  const std::optional<QString>& displayName() const { return displayName_; }
  QLineEdit* lineEdit() const { return edit_; }
  // "Browse entities" in the text mode, "Change" in the display mode.
  QToolButton* browseButton() const { return browse_; }
  QToolButton* clearButton() const { return clear_; }
  // The dialog's search pause runs on these (tests); the real timers otherwise.
  void setPickerTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resolveDisplayName();
  void openPicker();
  void clearValue();
  void updateMode();
  void setEditText(const QString& text);

  EntityPickerOptions options_;
  QString value_;
  std::function<void(const std::optional<QString>&)> onChanged_;
  EntitySearch onSearch_;
  std::optional<QString> displayName_;
  // Typing keeps the text mode until the focus leaves the field.
  bool editing_ = false;
  int resolveNumber_ = 0;
  std::shared_ptr<TimerSource> timers_;
  QStackedWidget* modes_ = nullptr;
  QLineEdit* edit_ = nullptr;
  TtrpgTypingValidator* validator_ = nullptr;
  QWidget* display_ = nullptr;
  QLabel* shown_ = nullptr;
  QToolButton* browse_ = nullptr;
  QToolButton* clear_ = nullptr;
};

class MultiEntityPickerField : public QWidget {
  Q_OBJECT

 public:
  MultiEntityPickerField(EntityPickerOptions options, const QStringList& values,
                         std::function<void(const QStringList&)> onChanged, EntitySearch onSearch,
                         QWidget* parent = nullptr);

  // The owner's rebuild: names of new values are looked up, names of values
  // no longer listed dropped.
  void setValues(const QStringList& values);
  QStringList values() const { return values_; }
  QStringList chipTexts() const;
  QList<QAbstractButton*> removeButtons() const;
  QLineEdit* textField() const { return edit_; }
  QToolButton* browseButton() const { return browse_; }
  const QHash<QString, QString>& displayNames() const { return displayNames_; }
  // The dialog's search pause runs on these (tests); the real timers otherwise.
  void setPickerTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }

 private:
  void addFreeText(const QString& text);
  void openPicker();
  void resolveDisplayNames();
  void resolveFrom(int index);
  void rebuildChips();

  EntityPickerOptions options_;
  QStringList values_;
  std::function<void(const QStringList&)> onChanged_;
  EntitySearch onSearch_;
  QHash<QString, QString> displayNames_;
  // One pass at a time, each search awaited before the next.
  QStringList pass_;
  bool resolving_ = false;
  bool resolveAgain_ = false;
  std::shared_ptr<TimerSource> timers_;
  QWidget* chipArea_ = nullptr;
  FlowLayout* chips_ = nullptr;
  QLineEdit* edit_ = nullptr;
  TtrpgTypingValidator* validator_ = nullptr;
  QToolButton* browse_ = nullptr;
};

}  // namespace tellwick::ttrpg
