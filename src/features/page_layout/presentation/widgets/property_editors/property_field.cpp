/*
 * Filters, times and reports the text typed into a single-line field. A user edit passes the
 * validator, marks the field dirty and restarts a quiet timer; the timer or the line edit's
 * finished signal then hands the text to the subclass. The dirty flag keeps those two paths from
 * reporting one edit twice. Text set by code goes through showText and leaves the flag alone. The
 * number helpers tell subclasses what a text means and when a new value should leave it standing.
 */
#include "features/page_layout/presentation/widgets/property_editors/property_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::page_layout {

namespace {

// Compares with ASCII ranges because QChar::isDigit would also take the digits of other scripts.
bool fieldTakes(FieldCharacters characters, QChar c) {
  const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
  switch (characters) {
    case FieldCharacters::unsignedNumber:
      return digit || c == QLatin1Char('.');
    case FieldCharacters::signedNumber:
      return digit || c == QLatin1Char('.') || c == QLatin1Char('-');
    case FieldCharacters::hexColor:
      return digit || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
  }
  return false;
}

// The label is a child of the line edit and lies over it, so it lets mouse events through: a click
// on the unit still reaches the text field.
QLabel* fieldSideLabel(const QString& text, QLineEdit* edit, const ThemeData& theme) {
  auto* label = new QLabel(text, edit);
  label->setTextFormat(Qt::PlainText);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setFont(toFont(theme.textTheme.bodySmall));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  label->setPalette(pal);
  return label;
}

}  // namespace

PropertyTextFilter::PropertyTextFilter(FieldCharacters characters, QObject* parent)
    : QValidator(parent), characters_(characters) {}

// Rewrites the text and the cursor in place, and the line edit takes both over. The cursor moves
// back by the characters dropped before it: "1a2" with the cursor at 3 becomes "12" with the
// cursor at 2.
QValidator::State PropertyTextFilter::validate(QString& input, int& pos) const {
  QString kept;
  int keptPos = 0;
  for (int i = 0; i < input.size(); ++i) {
    if (!fieldTakes(characters_, input.at(i))) continue;
    kept += input.at(i);
    if (i < pos) ++keptPos;
  }
  // Invalid makes the line edit undo the whole change, so typing a second "." into "1.5" leaves
  // "1.5".
  if (characters_ == FieldCharacters::signedNumber && kept.count(QLatin1Char('.')) >= 2) return Invalid;
  if (characters_ == FieldCharacters::hexColor && kept.size() > 8) kept.truncate(8);
  input = kept;
  pos = std::min(keptPos, static_cast<int>(kept.size()));
  // Even empty text is Acceptable: with any other state QLineEdit would hold back editingFinished,
  // and Enter or a lost focus would not report the edit.
  return Acceptable;
}

std::optional<double> parseLayoutNumber(const QString& text) {
  // Takes "5.", ".5" and "-0.5", but not "", "-", "." or "1.2.3".
  static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!number.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  QString plain = text;
  if (plain.endsWith(QLatin1Char('.'))) plain.chop(1);
  // The C locale keeps "." as the decimal sign whatever the system's language is.
  const double value = QLocale::c().toDouble(plain, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString resyncedNumberText(const QString& current, const QString& display, std::optional<double> shown,
                           double tolerance, bool keepEmpty) {
  if (current == display) return current;
  // Decimals may be about to follow, so "5." stays even when the new value is 7.
  if (current.endsWith(QLatin1Char('.'))) return current;
  if (keepEmpty && current.isEmpty()) return current;
  // The same number in another spelling stays: with 1.25 shown and a tolerance of 0.005, "1.254"
  // is kept and "1.26" is replaced.
  if (const auto typed = parseLayoutNumber(current); typed && shown && std::abs(*typed - *shown) <= tolerance) {
    return current;
  }
  return display;
}

PropertyField::PropertyField(const QString& label, FieldCharacters characters, std::shared_ptr<TimerSource> timers,
                             QWidget* parent, const QString& unit, const QString& prefix)
    : QWidget(parent), label_(label), timers_(timers ? std::move(timers) : makeQtTimerSource()) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  QLabel* caption = styledLabel(label, theme.textTheme.labelSmall, this);
  caption->setObjectName(QStringLiteral("fieldLabel"));
  QPalette pal = caption->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  caption->setPalette(pal);
  column->addWidget(caption);
  row_ = new QHBoxLayout;
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(8);
  edit_ = new QLineEdit(this);
  edit_->setAccessibleName(label);
  edit_->setValidator(new PropertyTextFilter(characters, edit_));
  edit_->setFont(toFont(theme.textTheme.bodySmall));
  edit_->setMinimumHeight(32);
  edit_->setMinimumWidth(40);
  if (characters != FieldCharacters::hexColor) edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:4px;padding:0 6px;background:transparent;"
                                      "color:%2;}QLineEdit:focus{border:2px solid %3;}")
                           .arg(theme.colorScheme.outline.name(), theme.colorScheme.onSurface.name(),
                                theme.colorScheme.primary.name()));
  // This layout sits inside the line edit itself; the stretch pushes the prefix to the left end
  // and the unit to the right.
  auto* inside = new QHBoxLayout(edit_);
  inside->setContentsMargins(6, 0, 6, 0);
  int left = 0;
  int right = 0;
  if (!prefix.isEmpty()) {
    QLabel* before = fieldSideLabel(prefix, edit_, theme);
    before->setObjectName(QStringLiteral("fieldPrefix"));
    inside->addWidget(before);
    left = before->sizeHint().width() + 2;
  }
  inside->addStretch(1);
  if (!unit.isEmpty()) {
    QLabel* after = fieldSideLabel(unit, edit_, theme);
    after->setObjectName(QStringLiteral("fieldUnit"));
    inside->addWidget(after);
    right = after->sizeHint().width() + 4;
  }
  // Reserves the width of the side labels, so long text doesn't run beneath them.
  edit_->setTextMargins(left, 0, right, 0);
  row_->addWidget(edit_, 1);
  column->addLayout(row_);

  // textEdited fires for the user's changes only; textChanged would also count the text that
  // showText sets.
  connect(edit_, &QLineEdit::textEdited, this, [this] { edited(); });
  connect(edit_, &QLineEdit::editingFinished, this, [this] { flush(); });
}

// A focused field that goes with its view loses the focus while its
// children are destroyed: that "editing finished" must not reach a half
// destroyed field (its edit is dropped, as any waiting edit of a view that goes).
PropertyField::~PropertyField() { edit_->disconnect(this); }

// Each key replaces the timer and starts the wait again: keys at 0, 300 and 500 ms lead to one
// report at 900 ms.
void PropertyField::edited() {
  dirty_ = true;
  // The timer that fires is kept until the next edit: it is not destroyed from its own signal.
  quiet_ = timers_->startSingleShot(kLayoutEditQuietMs, [this] { reportNow(); });
}

void PropertyField::flush() {
  quiet_.reset();
  reportNow();
}

void PropertyField::reportNow() {
  if (!dirty_) return;
  // Cleared before the report, because the callback may lead straight back to setValue, which
  // number fields ignore while an edit is pending.
  dirty_ = false;
  report(edit_->text());
}

void PropertyField::discardPendingEdit() {
  quiet_.reset();
  dirty_ = false;
}

void PropertyField::showText(const QString& text) {
  if (edit_->text() == text) return;
  // setText moves the cursor to the end, so the old place is restored, cut to the new length: 5 in
  // "12.50" becomes 4 in "3.00".
  const int cursor = edit_->cursorPosition();
  edit_->setText(text);
  edit_->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

}  // namespace tellwick::page_layout
