/*
 * Builds the form for creating or editing a goal and turns its fields into a GoalEntity. The
 * constructor fills every field from the goal being edited or from defaults, and metricChosen()
 * and pickDeadline() then react to the writer's choices. save() is the one way out with a result:
 * it parses the target, collects the fields into a GoalForm, adds the project's counts as a
 * GoalFormContext and passes what buildGoal() returns to onSave_. The two drop-downs carry no data
 * of their own, so their row numbers are cast straight to GoalType and GoalMetric.
 */
#include "features/goals/presentation/goal_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"

namespace tellwick::goals {

namespace {

// The texts that change with the metric: the drop-down entry, the label over the target, the unit
// after it, and a note below that is hidden when empty.
struct MetricText {
  const char* entry;
  const char* label;
  const char* suffix;
  const char* explanation;
};
// A row's index is cast to GoalMetric and back, so the rows must stay in that enum's order; a row
// moved here would save goals under another metric.
constexpr MetricText kMetrics[] = {
    {"Words", "Target Word Count", "words", ""},
    {"Pages (250 words/page)", "Target Pages", "pages", "1 page = 250 words"},
    {"Documents (Final status)", "Target Documents", "documents", "Counts documents marked as Final"},
    {"Custom units", "Target", "units", ""},
};
// Indexed by GoalType in the same way: the order here must follow the enum, as save() casts the
// chosen row back.
constexpr const char* kTypes[] = {"Daily", "Weekly", "Monthly", "Project", "Custom"};

// Converts to local time before taking the parts, so the day shown is the writer's own. Parts are
// not padded: 3 January 2026 gives "1/3/2026".
QString shortDate(const DateTime& d) {
  const DateTime local = d.toLocal();
  return QStringLiteral("%1/%2/%3").arg(local.month()).arg(local.day()).arg(local.year());
}

// Re-exports bodyLayout() as public, because pickInWindow() is a free function and fills the
// dialog from outside.
class DeadlinePicker final : public projects::HomeDialog {
 public:
  using HomeDialog::HomeDialog;
  using HomeDialog::bodyLayout;
};

// A calendar in the window's layer between the bounds.
std::optional<QDate> pickInWindow(QWidget* context, const ThemeData& theme, QDate initial, QDate earliest,
                                  QDate latest) {
  auto* dialog = new DeadlinePicker(theme);
  dialog->setTitle(QStringLiteral("Deadline"));
  auto* calendar = new QCalendarWidget(dialog);
  calendar->setMinimumDate(earliest);
  calendar->setMaximumDate(latest);
  calendar->setSelectedDate(initial);
  calendar->setGridVisible(false);
  dialog->bodyLayout()->addWidget(calendar);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* ok = dialog->addFilledButton(QStringLiteral("OK"));
  // Lives on this stack frame and is written by the handlers below through a reference. That holds
  // because exec() does not return until the dialog has closed. Cancel leaves it empty, which the
  // caller reads as "no choice".
  std::optional<QDate> picked;
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, [&picked, calendar, dialog] {
    picked = calendar->selectedDate();
    dialog->accept();
  });
  // Qt sends activated on a double click or Enter on a day, so either one picks that day without
  // going through OK.
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, [&picked, dialog](QDate day) {
    picked = day;
    dialog->accept();
  });
  showInWindowDialog(context, dialog, theme);
  dialog->exec();
  return picked;
}

}  // namespace

// The starting values must be in place before metricChosen() is connected at the end, and `goal`
// refers to the member because the `inputs` parameter has been moved from.
GoalDialog::GoalDialog(const ThemeData& theme, GoalDialogInputs inputs, std::function<void(const GoalEntity&)> onSave,
                       QWidget* parent)
    : HomeDialog(theme, parent), inputs_(std::move(inputs)), onSave_(std::move(onSave)) {
  // Filled once here so that pickDeadline() and save() can call the clock without testing it.
  if (!inputs_.now) inputs_.now = [] { return DateTime::now(); };
  const std::optional<GoalEntity>& goal = inputs_.editing;
  setTitle(goal ? QStringLiteral("Edit Goal") : QStringLiteral("New Goal"));
  setObjectName(QStringLiteral("goalDialog"));
  setMinimumWidth(420);
  QVBoxLayout* body = bodyLayout();

  addFieldLabel(QStringLiteral("Goal Type"));
  type_ = new FieldComboBox(theme, this);
  type_->setAccessibleName(QStringLiteral("Goal Type"));
  for (const char* t : kTypes) type_->addItem(QString::fromLatin1(t));
  // Relies on the entries having been added in enum order just above; a new goal starts as daily.
  type_->setCurrentIndex(int(goal ? goal->type : GoalType::daily));
  body->addWidget(type_);

  addFieldLabel(QStringLiteral("Metric"));
  metric_ = new FieldComboBox(theme, this);
  metric_->setAccessibleName(QStringLiteral("Metric"));
  for (const MetricText& m : kMetrics) metric_->addItem(QString::fromLatin1(m.entry));
  metric_->setCurrentIndex(int(goal ? goal->metric : GoalMetric::words));
  body->addWidget(metric_);

  addFieldLabel(QStringLiteral("Title (optional)"));
  title_ = new QLineEdit(this);
  title_->setAccessibleName(QStringLiteral("Title (optional)"));
  title_->setPlaceholderText(QStringLiteral("e.g., NaNoWriMo 2026"));
  if (goal && goal->title) title_->setText(QString::fromStdString(*goal->title));
  body->addWidget(title_);

  targetLabel_ = addFieldLabel(QString());
  auto* targetRow = new QHBoxLayout;
  target_ = new QLineEdit(this);
  // Digits only, at most 9: pages × 250 stays far inside the stored range.
  target_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), target_));
  target_->setInputMethodHints(Qt::ImhDigitsOnly);
  // An edited goal shows its target in the metric's own unit through targetDisplay(), not the
  // stored figure; a new one starts at 1000.
  target_->setText(goal ? QString::number(goal->targetDisplay()) : QStringLiteral("1000"));
  targetRow->addWidget(target_, 1);
  suffix_ = new QLabel(this);
  suffix_->setTextFormat(Qt::PlainText);
  targetRow->addWidget(suffix_);
  body->addLayout(targetRow);
  explanation_ = new QLabel(this);
  explanation_->setTextFormat(Qt::PlainText);
  explanation_->setWordWrap(true);
  body->addWidget(explanation_);

  auto* deadlineRow = new QHBoxLayout;
  auto* deadlineColumn = new QVBoxLayout;
  auto* deadlineTitle = new QLabel(QStringLiteral("Deadline"), this);
  deadlineColumn->addWidget(deadlineTitle);
  deadlineText_ = new QLabel(this);
  deadlineText_->setTextFormat(Qt::PlainText);
  deadlineColumn->addWidget(deadlineText_);
  deadlineRow->addLayout(deadlineColumn, 1);
  auto* set = projects::dialogButton(QStringLiteral("Set"), projects::ButtonLook::text, theme, this, "event");
  set->setAccessibleName(QStringLiteral("Set deadline"));
  // An auto-default button can become the one that QDialog clicks on Enter; switched off, "Set"
  // stays out of that role.
  set->setAutoDefault(false);
  connect(set, &QPushButton::clicked, this, &GoalDialog::pickDeadline);
  deadlineRow->addWidget(set);
  body->addLayout(deadlineRow);
  if (goal) deadline_ = goal->endDate;
  deadlineText_->setText(deadline_ ? shortDate(*deadline_) : QStringLiteral("Not set (will use default)"));

  notifications_ = new QCheckBox(QStringLiteral("Notifications"), this);
  notifications_->setChecked(goal ? goal->notificationsEnabled : true);
  notifications_->setToolTip(QStringLiteral("Alert when goal is achieved"));
  body->addWidget(notifications_);
  auto* alert = new QLabel(QStringLiteral("Alert when goal is achieved"), this);
  body->addWidget(alert);

  QPushButton* cancel = addTextButton(QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  saveButton_ = addFilledButton(goal ? QStringLiteral("Save") : QStringLiteral("Create"));
  connect(saveButton_, &QPushButton::clicked, this, &GoalDialog::save);

  // The labels of the starting metric, without touching the target text.
  const MetricText& m = kMetrics[metric_->currentIndex()];
  targetLabel_->setText(QString::fromLatin1(m.label));
  target_->setAccessibleName(QString::fromLatin1(m.label));
  suffix_->setText(QString::fromLatin1(m.suffix));
  explanation_->setText(QString::fromLatin1(m.explanation));
  explanation_->setVisible(*m.explanation != 0);
  // Qt sends activated for a choice by the user and not for setCurrentIndex(). This is why the
  // constructor sets the first labels itself, and why opening an existing goal does not replace
  // its target.
  connect(metric_, &QComboBox::activated, this, &GoalDialog::metricChosen);
}

// Swaps the texts to the chosen metric and, when targetTextForMetric() has a text for it,
// overwrites the target field, including a number already typed. The range check guards the table
// lookup, since a combo box can report -1 for no row.
void GoalDialog::metricChosen(int index) {
  if (index < 0 || index >= int(std::size(kMetrics))) return;
  const MetricText& m = kMetrics[index];
  targetLabel_->setText(QString::fromLatin1(m.label));
  target_->setAccessibleName(QString::fromLatin1(m.label));
  suffix_->setText(QString::fromLatin1(m.suffix));
  explanation_->setText(QString::fromLatin1(m.explanation));
  explanation_->setVisible(*m.explanation != 0);
  if (const auto text = targetTextForMetric(GoalMetric(index))) target_->setText(*text);
}

void GoalDialog::pickDeadline() {
  const DateTime now = inputs_.now();
  const QDate earliest = earliestDeadline(now);
  const QDate latest = latestDeadline(now);
  // The suggested day can lie outside the bounds: with an earliest day of 10 May, a suggestion of
  // 2 May opens on 10 May. std::clamp needs earliest to be no later than latest.
  const QDate initial = std::clamp(initialDeadlinePick(now, deadline_), earliest, latest);
  const std::optional<QDate> day =
      inputs_.pickDay ? inputs_.pickDay(this, initial, earliest, latest) : pickInWindow(this, theme(), initial, earliest, latest);
  // Checked again because the day may come from an injected pickDay, which nothing here holds to
  // the bounds. Both bounds are themselves allowed, and a refused or dismissed pick keeps the
  // earlier deadline.
  if (!day || *day < earliest || *day > latest) return;
  deadline_ = deadlineAtEndOf(*day);
  deadlineText_->setText(shortDate(*deadline_));
}

// Reads all fields at the moment of saving. A refused target returns before anything is built, so
// onSave_ is not called and the form stays open with its contents.
void GoalDialog::save() {
  // The field's validator accepts zero to nine digits, so an empty text gets this far and has to
  // be judged by the parser.
  const std::optional<std::int64_t> target = parseGoalTarget(target_->text());
  if (!target) {
    lastWarning_ = QStringLiteral("Please enter a valid target");
    showAppSnackBar(this, lastWarning_, SnackBarLevel::warning);
    return;
  }
  GoalForm form{.type = GoalType(type_->currentIndex()),
                .metric = GoalMetric(metric_->currentIndex()),
                .target = *target,
                .title = title_->text(),
                .deadline = deadline_,
                .notifications = notifications_->isChecked()};
  GoalFormContext context{.projectId = inputs_.projectId,
                          .projectWordCount = inputs_.projectWordCount,
                          .finalDocCount = inputs_.finalDocCount,
                          .editing = inputs_.editing,
                          .signedInUserId = inputs_.signedInUserId,
                          .now = inputs_.now()};
  const GoalEntity goal = buildGoal(form, context);
  // Runs while the dialog is still open; accept() closes it afterwards.
  if (onSave_) onSave_(goal);
  accept();
}

void GoalDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // A drop-down's own Enter chooses its entry.
    if (!qobject_cast<QComboBox*>(focusWidget())) {
      // Returns without passing the key on, so the base class does not act on the same Enter a
      // second time.
      save();
      return;
    }
  }
  HomeDialog::keyPressEvent(event);
}

// Does not call exec(), unlike pickInWindow(): there is no return value, and a saved goal arrives
// through onSave alone.
void showGoalDialog(QWidget* context, const ThemeData& theme, GoalDialogInputs inputs,
                    std::function<void(const GoalEntity&)> onSave) {
  auto* dialog = new GoalDialog(theme, std::move(inputs), std::move(onSave));
  showInWindowDialog(context, dialog, theme);
}

}  // namespace tellwick::goals
