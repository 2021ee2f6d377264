#pragma once

// The single-line fields of the layout panels: a caption above a dense
// line edit with a unit beside the text. A field shows the value it is given
// and reports what the user typed once the typing is finished: 400 ms after
// the last key, on Enter, or when the focus leaves it. So each finished edit
// becomes one undoable step, never one per keystroke. While an edit waits to
// be reported, a new value from outside never rewrites the text.

#include <QString>
#include <QValidator>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/time/timer_source.h"

class QLabel;
class QLineEdit;
class QHBoxLayout;

namespace tellwick::page_layout {

inline constexpr int kLayoutEditQuietMs = 400;

// Which characters a field takes.
enum class FieldCharacters { unsignedNumber, signedNumber, hexColor };

// Drops the characters a field does not take instead of refusing the edit
// (pasting "12px" gives "12"); a signed number refuses a text with a second
// ".", so the field keeps what it had; a colour is cut to 8 digits.
class PropertyTextFilter final : public QValidator {
 public:
  PropertyTextFilter(FieldCharacters characters, QObject* parent);
  State validate(QString& input, int& pos) const override;

 private:
  FieldCharacters characters_;
};

// A whole decimal number: an optional leading "-", digits with at most one
// "." before, between or after them ("5.", ".5", "-0.5"); none otherwise.
std::optional<double> parseLayoutNumber(const QString& text);

// What a number field shows after it is given a value: `current` when that
// does not fight the user (equal to `display`, ending in ".", empty when
// `keepEmpty`, or a number within `tolerance` of `shown`), else `display`.
QString resyncedNumberText(const QString& current, const QString& display, std::optional<double> shown,
                           double tolerance, bool keepEmpty);

class PropertyField : public QWidget {
  Q_OBJECT

 public:
  ~PropertyField() override;
  QLineEdit* lineEdit() const { return edit_; }
  QString label() const { return label_; }
  // An edit waits to be reported.
  bool hasPendingEdit() const { return dirty_; }
  // Reports a waiting edit now.
  void flush();
  // Forgets a waiting edit unreported (the field now shows another element).
  void discardPendingEdit();

 protected:
  // `unit` sits at the end of the text, `prefix` before it; a null timer
  // source uses Qt's timers.
  PropertyField(const QString& label, FieldCharacters characters, std::shared_ptr<TimerSource> timers,
                QWidget* parent, const QString& unit = {}, const QString& prefix = {});

  // Reports the finished text when it holds a value the field reports.
  virtual void report(const QString& text) = 0;
  // Replaces the text without it counting as an edit.
  void showText(const QString& text);
  QHBoxLayout* fieldRow() const { return row_; }

 private:
  void edited();
  void reportNow();

  QString label_;
  QLineEdit* edit_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> quiet_;
  bool dirty_ = false;
};

}  // namespace tellwick::page_layout
