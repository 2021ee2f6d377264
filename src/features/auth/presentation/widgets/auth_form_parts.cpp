/*
 * Builds the pieces the account forms share and wires their signals, leaving decisions to the
 * callbacks and the bloc handed in. A screen typically stacks an app bar and a scrolling column,
 * then fills the column with labels, dividers and buttons parented to the form widget. Most
 * connections use a widget as their context object, so they end when that widget is destroyed. The
 * submit button carries its own loading look, which its screen switches on and off.
 */
#include "features/auth/presentation/widgets/auth_form_parts.h"

#include <QDialog>
#include <QScrollArea>
#include <QTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/theme/current_theme.h"
#include "features/auth/bloc/auth_bloc.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::auth {

namespace {

// Escape and a press beside it do nothing: only the button closes it.
class ButtonOnlyDialog final : public QDialog {
 public:
  using QDialog::QDialog;
  // QDialog routes Escape through reject(), so an empty override keeps the dialog open. accept()
  // is untouched and remains the way to close it; a cancel button wired to reject() would have no
  // effect here.
  void reject() override {}
};

}  // namespace

void showCheckYourEmailDialog(QWidget* context, const QString& text, std::function<void()> onOk) {
  auto* dialog = new ButtonOnlyDialog;
  dialog->setObjectName(QStringLiteral("checkYourEmail"));
  dialog->setWindowTitle(QStringLiteral("Check your email"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  column->addWidget(headingLabel(QStringLiteral("Check your email"), dialog, 1.3));
  column->addWidget(plainLabel(text, dialog));
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  column->addWidget(ok, 0, Qt::AlignRight);
  // The dialog is accepted before the callback runs, so a callback that changes the page does so
  // with the dialog already closed.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, onOk = std::move(onOk)] {
    dialog->accept();
    if (onOk) onOk();
  });
  showInWindowDialog(context, dialog, currentAppTheme(), true);
  // Focus is set after showing, so the keyboard lands on the one control that closes the dialog.
  ok->setFocus();
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// Scales the label's own point size. A font sized in pixels reports -1 points, in which case 11 is
// used: at the default scale of 1.5 that gives 11 * 1.5, written as "16.5pt".
QLabel* headingLabel(const QString& text, QWidget* parent, double scale) {
  QLabel* label = plainLabel(text, parent);
  // A style sheet, since the application's own sheet overrides a set font.
  const double points = (label->font().pointSizeF() > 0 ? label->font().pointSizeF() : 11.0) * scale;
  label->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: 600;").arg(points, 0, 'f', 1));
  label->setAccessibleDescription(QStringLiteral("heading"));
  return label;
}

// Returns the layout to fill and hands back its widget through `form`. The resizable scroll area
// makes the body follow the viewport's width, and stretches of 1, 4 and 1 centre the form in it.
// Margins aside, a body 780 wide gives the form 520 and each side 130; at 900 its share of 600 is
// cut to the maximum of 560.
QVBoxLayout* addFormColumn(QWidget* view, QVBoxLayout* root, QWidget*& form) {
  auto* scroll = new QScrollArea(view);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* centring = new QHBoxLayout(body);
  form = new QWidget(body);
  form->setMinimumWidth(400);
  form->setMaximumWidth(560);
  auto* column = new QVBoxLayout(form);
  column->setSpacing(12);
  centring->addStretch(1);
  centring->addWidget(form, 4);
  centring->addStretch(1);
  scroll->setWidget(body);
  root->addWidget(scroll, 1);
  return column;
}

// An icon button serves as a plain picture: disabled so it cannot be clicked, and without focus so
// Tab passes over it.
void addHeroIcon(QVBoxLayout* column, const QString& iconName, QWidget* form) {
  auto* icon = new IconButton(iconName, QString(), form, false);
  icon->setEnabled(false);
  icon->setFocusPolicy(Qt::NoFocus);
  column->addWidget(icon, 0, Qt::AlignHCenter);
}

QWidget* makeAccountAppBar(QWidget* view, const QString& title, tutorials::TutorialId id, std::function<void()> back) {
  auto* bar = new QWidget(view);
  bar->setFixedHeight(64);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  auto* backButton = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar, false);
  backButton->setObjectName(QStringLiteral("back"));
  QObject::connect(backButton, &QAbstractButton::clicked, view, [back = std::move(back)] {
    if (back) back();
  });
  QLabel* heading = headingLabel(title, bar, 1.2);
  heading->setObjectName(QStringLiteral("title"));
  row->addWidget(backButton);
  // The title takes all spare width, which pushes the help button to the right edge.
  row->addWidget(heading, 1);
  row->addWidget(makeHelpButton(view, id, bar));
  return bar;
}

QPushButton* makeGoogleButton(const std::shared_ptr<AuthBloc>& bloc, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("G   Continue with Google"), parent);
  button->setAccessibleName(QStringLiteral("Continue with Google"));
  button->setMinimumHeight(48);
  // The button keeps only a weak reference, so it does not prolong the bloc's life. With a null or
  // already destroyed bloc, lock() fails and a click does nothing.
  std::weak_ptr<AuthBloc> weak = bloc;
  QObject::connect(button, &QPushButton::clicked, button, [weak] {
    if (auto held = weak.lock()) held->add(AuthSignInWithGoogleRequested{});
  });
  return button;
}

void showTutorialAfterFirstFrame(QWidget* view, bool& shown, const std::shared_ptr<tutorials::TutorialCubit>& cubit,
                                 tutorials::TutorialId id) {
  // Without a cubit the flag stays false, so a later call that has one can still show the
  // tutorial.
  if (shown || !cubit) return;
  // Set before the timer is queued, so a second show event that comes before it fires queues
  // nothing more.
  shown = true;
  // A zero timer runs once control is back in the event loop. With `view` as its context it is
  // dropped if the view is destroyed first, and the copied pointer keeps the cubit alive until
  // then.
  QTimer::singleShot(0, view, [view, cubit, id] {
    static_cast<void>(tutorials::showTutorialIfNeeded(view, cubit, id));
  });
}

QWidget* wordDivider(const QString& word, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 8, 0, 8);
  // The word is added after the first rule only, giving rule, word, rule; equal stretches keep it
  // in the middle.
  for (int side = 0; side < 2; ++side) {
    auto* rule = new QFrame(row);
    rule->setFrameShape(QFrame::HLine);
    line->addWidget(rule, 1);
    if (side == 0) line->addWidget(plainLabel(word, row));
  }
  return row;
}

SubmitButton::SubmitButton(const QString& label, QWidget* parent) : QPushButton(label, parent), label_(label) {
  setMinimumHeight(48);
  setDefault(true);
  // Filled: the one main action of its form.
  setStyleSheet(QStringLiteral("QPushButton { background-color: palette(highlight); color: palette(highlighted-text); "
                               "border: none; border-radius: 24px; font-weight: 600; }"
                               "QPushButton:disabled { background-color: palette(mid); }"));
  // The button gets a layout of its own so the spinner sits centred where the label was.
  auto* inside = new QHBoxLayout(this);
  inside->setContentsMargins(0, 0, 0, 0);
  spinner_ = new LoadingSpinner(palette().color(QPalette::ButtonText), this, 20);
  inside->addWidget(spinner_, 0, Qt::AlignCenter);
  spinner_->hide();
}

// Switches text, spinner and enabled state together. The accessible name keeps the label, since
// the visible text is empty while loading. Passing false always enables the button, overriding any
// earlier setEnabled(false).
void SubmitButton::setLoading(bool loading) {
  loading_ = loading;
  setText(loading ? QString() : label_);
  setAccessibleName(label_);
  spinner_->setVisible(loading);
  setEnabled(!loading);
}

// Qt treats the main Return key and the keypad's Enter as different keys, so each needs its own
// shortcut. Both call a copy of `submit`.
void addSubmitShortcuts(QWidget* form, std::function<void()> submit) {
  // Qt maps Ctrl to the Command key on macOS.
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, form);
    // The default context would react anywhere in the window; this one needs the focus to be on
    // the form or inside it.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, form, submit);
  }
}

QAbstractButton* makeHelpButton(QWidget* context, tutorials::TutorialId id, QWidget* parent) {
  auto* help = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help and tutorial"), parent, false);
  help->setObjectName(QStringLiteral("help"));
  QObject::connect(help, &QAbstractButton::clicked, context,
                   [context, id] { static_cast<void>(tutorials::showTutorial(context, id)); });
  return help;
}

}  // namespace tellwick::auth
