/*
 * Builds a skill-check form with just the fields the given game system uses, and turns the entries
 * into one callout string. The system is fixed at construction; number_, attribute_ and
 * difficulty_ stay null when it has no use for them, and later methods test for that. The skill
 * field is present in each case and takes free text, helped by a completer that opens on focus and
 * on an emptied field. Insert formats the fields into result_ and accepts.
 */
#include "features/quick_insert/presentation/skill_check_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "features/quick_insert/data/skill_check_text.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"
#include "features/quick_insert/presentation/insert_dialog_fields.h"
#include "features/quick_insert/presentation/tabletop_dialog_frame.h"

namespace tellwick::quick_insert {

SkillCheckDialog::SkillCheckDialog(StatBlockSystem system, const ThemeData& theme, QWidget* parent)
    : QDialog(parent), system_(system) {
  setObjectName(QStringLiteral("skillCheckDialog"));
  TabletopDialogFrame frame(this, QStringLiteral("Insert ") + skillCheckLabel(system), theme, 380);
  QVBoxLayout* column = frame.column();

  // No label means the system has no number, and then neither the field nor its message label is
  // made.
  if (const std::optional<QString> label = skillCheckNumberLabel(system)) {
    column->addWidget(frame.caption(*label));
    number_ = new QLineEdit(frame.content());
    number_->setObjectName(QStringLiteral("skillCheckNumber"));
    number_->setAccessibleName(*label);
    number_->setPlaceholderText(QStringLiteral("e.g., 15"));
    numberMessage_ = new FieldMessageLabel(theme.colorScheme, frame.content());
    makeDigitsOnly(number_, numberMessage_);
    column->addWidget(number_);
    column->addWidget(numberMessage_);
  }
  if (skillCheckHasAttribute(system)) {
    column->addWidget(frame.caption(QStringLiteral("Attribute")));
    attribute_ = new QComboBox(frame.content());
    attribute_->setObjectName(QStringLiteral("skillCheckAttribute"));
    attribute_->setAccessibleName(QStringLiteral("Attribute"));
    attribute_->addItems(skillCheckAttributes());
    // Filling an empty combo box selects its first item. Clearing that leaves the attribute unset
    // until the user picks one, which formatResult() recognises by the negative index.
    attribute_->setCurrentIndex(-1);
    column->addWidget(attribute_);
  }

  const QString skillLabel = skillCheckSkillLabel(system);
  column->addWidget(frame.caption(skillLabel));
  skill_ = new QLineEdit(frame.content());
  skill_->setObjectName(QStringLiteral("skillCheckSkill"));
  skill_->setAccessibleName(skillLabel);
  skill_->setPlaceholderText(QStringLiteral("Type to search..."));
  completer_ = new QCompleter(new QStringListModel(skillCheckOptions(system), this), this);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  // Matches anywhere in an option, not just at its start, so typing "hand" would also find
  // "Sleight of Hand" in a list that holds it.
  completer_->setFilterMode(Qt::MatchContains);
  // Tells the completer not to rely on the list being sorted. Matches keep the list's order, which
  // decides what takeSuggestion() sees as the first one.
  completer_->setModelSorting(QCompleter::UnsortedModel);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setMaxVisibleItems(8);
  completer_->popup()->setMaximumSize(380, 200);
  completer_->popup()->setObjectName(QStringLiteral("skillSuggestions"));
  skill_->setCompleter(completer_);
  // The line edit has no signal for gaining focus, so eventFilter() watches for it.
  skill_->installEventFilter(this);
  // An emptied field lists every suggestion again.
  connect(skill_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.isEmpty()) showAllSuggestions();
  });
  connect(skill_, &QLineEdit::returnPressed, this, &SkillCheckDialog::takeSuggestion);
  column->addWidget(skill_);

  if (skillCheckHasDifficulty(system)) {
    column->addWidget(frame.caption(QStringLiteral("Difficulty")));
    difficulty_ = new SegmentedButton({{QStringLiteral("Regular"), {}}, {QStringLiteral("Hard"), {}}, {QStringLiteral("Extreme"), {}}},
                                      0, frame.content());
    difficulty_->setObjectName(QStringLiteral("skillCheckDifficulty"));
    column->addWidget(difficulty_);
  }

  cancel_ = frame.addButton(QStringLiteral("Cancel"));
  insert_ = frame.addButton(QStringLiteral("Insert"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog accepts even when formatResult() gives none, so a caller sees the same empty result
  // as after Cancel.
  connect(insert_, &QPushButton::clicked, this, [this] {
    result_ = formatResult();
    accept();
  });
  (number_ ? static_cast<QWidget*>(number_) : skill_)->setFocus();
}

// Passes the texts on as typed, untrimmed, and leaves a part unset when its field is absent or no
// attribute is chosen. The difficulty is the text of the selected segment, so renaming a segment
// also changes what the formatter receives.
std::optional<QString> SkillCheckDialog::formatResult() const {
  SkillCheckInput input;
  if (number_) input.number = number_->text();
  if (attribute_ && attribute_->currentIndex() >= 0) input.attribute = attribute_->currentText();
  input.skill = skill_->text();
  if (difficulty_) input.difficulty = difficulty_->segment(difficulty_->selectedIndex())->text();
  return formatSkillCheck(system_, input);
}

QString SkillCheckDialog::numberMessage() const { return numberMessage_ ? numberMessage_->message() : QString(); }

bool SkillCheckDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == skill_ && event->type() == QEvent::FocusIn && skill_->text().isEmpty()) {
    // After the focus change settles, or the popup would take the focus away at once.
    QTimer::singleShot(0, this, [this] {
      // Checked again because the focus may have moved on, or a character been typed, before the
      // timer ran.
      if (skill_->hasFocus() && skill_->text().isEmpty()) showAllSuggestions();
    });
  }
  // The event isn't swallowed; the field still gets its focus handling.
  return QDialog::eventFilter(watched, event);
}

// An empty prefix matches every option. It has to be reset here, because the completer may still
// hold the prefix of the text that was just deleted.
void SkillCheckDialog::showAllSuggestions() {
  completer_->setCompletionPrefix(QString());
  if (completer_->completionCount() > 0) completer_->complete();
}

// Completes the skill on Return. Text that matches nothing is kept as free text, and text equal to
// an option apart from case is kept as typed. Anything else becomes the first match: with Arcana
// listed before Athletics, "a" turns into Arcana. An empty field matches everything, so it takes
// the first option in the list.
void SkillCheckDialog::takeSuggestion() {
  // A highlighted row was taken by the completer itself; otherwise the first.
  completer_->setCompletionPrefix(skill_->text());
  if (completer_->completionCount() == 0) return;
  const QString first = completer_->completionModel()->index(0, 0).data().toString();
  for (const QString& option : skillCheckOptions(system_)) {
    if (option.compare(skill_->text(), Qt::CaseInsensitive) == 0) return;
  }
  // setText() doesn't emit textEdited, so the handler that reopens the full list isn't triggered.
  skill_->setText(first);
  completer_->popup()->hide();
}

QFuture<std::optional<QString>> showSkillCheckDialog(QWidget* context, StatBlockSystem system, const ThemeData& theme) {
  return showTabletopDialog<SkillCheckDialog, QString>(context, new SkillCheckDialog(system, theme), theme,
                                                       [](const SkillCheckDialog& d) { return d.result(); });
}

}  // namespace tellwick::quick_insert
