/*
 * Builds the four tag dialogs and opens them inside the window. Each constructor lays out caption,
 * controls and actions in one column and wires them up; Cancel rejects, while the confirming
 * action adds one event to the bloc and then accepts. The dialogs neither wait for an outcome nor
 * report one, so the result shows only through the tags state. The show functions at the end share
 * one path: construct without a parent, fit to the context, then hand over to the in-window dialog
 * code.
 */
#include "features/tags/presentation/tag_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/presentation/tag_color_circle.h"

namespace tellwick::tags {

namespace {

QLabel* tagCaption(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  projects::styleLabel(caption, theme.textTheme.labelMedium, projects::schemeOf(theme).onSurfaceVariant);
  return caption;
}

QLineEdit* tagNameField(const QString& text, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setAccessibleName(QStringLiteral("Tag Name"));
  // Only a mark in a dynamic property; nothing here moves the focus itself. The delete dialog
  // marks its Cancel button in the same way.
  field->setProperty("initialFocus", true);
  return field;
}

QPushButton* tagButton(const QString& text, projects::ButtonLook look, const ThemeData& theme, QWidget* parent,
                       bool takesEnter = false) {
  auto* button = projects::dialogButton(text, look, theme, parent);
  // Enter belongs to the name field (or, where it holds the focus, "Cancel").
  button->setAutoDefault(takesEnter);
  return button;
}

// Keeps the concrete dialog type, so callers can reach its accessors. Without a context the dialog
// has no window to go to: it is deleted here and the caller gets null, so the pointer passed in
// must not be used afterwards.
template <class Dialog>
Dialog* showTagDialog(QWidget* context, Dialog* dialog, const ThemeData& theme) {
  if (!context) {
    delete dialog;
    return nullptr;
  }
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

}  // namespace

QString deleteTagQuestion(const QString& name) {
  return QStringLiteral("Delete \"") + name + QStringLiteral("\"? It will be removed from all documents.");
}

TagDialog::TagDialog(const ThemeData& theme, QWidget* parent) : QDialog(parent), theme_(theme) {
  // The rounded panel from paintEvent() does not cover the corners; this keeps them see-through.
  setAttribute(Qt::WA_TranslucentBackground);
}

void TagDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

// The circles belong to `parent`; the returned vector only points at them. The order is relied on:
// CreateTagDialog takes the front circle as "no colour", and palette entry n is circle n + 1.
std::vector<TagColorCircle*> addTagColorCircles(QWidget* parent, QLayout* into, const ThemeData& theme) {
  std::vector<TagColorCircle*> circles;
  circles.push_back(new TagColorCircle(std::nullopt, theme, parent));
  for (const TagColor& c : tagColorPalette()) circles.push_back(new TagColorCircle(std::string(c.hex), theme, parent));
  for (TagColorCircle* circle : circles) into->addWidget(circle);
  return circles;
}

CreateTagDialog::CreateTagDialog(std::shared_ptr<TagsBloc> bloc, const ThemeData& theme, QWidget* parent)
    : TagDialog(theme, parent), bloc_(std::move(bloc)) {
  setAccessibleName(QStringLiteral("Create Tag"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Create Tag"), theme, this));
  column->addWidget(tagCaption(QStringLiteral("Tag Name"), theme, this));
  name_ = tagNameField({}, this);
  column->addWidget(name_);
  column->addWidget(tagCaption(QStringLiteral("Color"), theme, this));
  auto* row = new QWidget(this);
  auto* flow = new FlowLayout(row, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  circles_ = addTagColorCircles(row, flow, theme);
  column->addWidget(row);
  // Matches chosen_, which starts as none: creating without touching a circle sends no colour,
  // just as the ring shows.
  circles_.front()->setSelected(true);
  for (TagColorCircle* circle : circles_) {
    connect(circle, &QAbstractButton::clicked, this, [this, circle] { choose(circle); });
  }
  auto* actions = projects::dialogActions(column);
  auto* cancel = tagButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  create_ = tagButton(QStringLiteral("Create"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel);
  actions->addWidget(create_);
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(create_, &QAbstractButton::clicked, this, &CreateTagDialog::submit);
  // Enter and the Create button share submit(), so both go through the same check for an empty
  // name.
  connect(name_, &QLineEdit::returnPressed, this, &CreateTagDialog::submit);
}

// Exactly one circle ends up selected, even when the selected one is clicked again. Ring and
// chosen_ are set together because submit() reads only chosen_.
void CreateTagDialog::choose(TagColorCircle* circle) {
  for (TagColorCircle* c : circles_) c->setSelected(c == circle);
  chosen_ = circle->hex();
}

void CreateTagDialog::submit() {
  // The dialog stays open on an empty name. Only a length of zero counts: a name of one space
  // passes and is sent as it is.
  if (name_->text().isEmpty()) return;
  // Without a bloc nothing is sent, yet the dialog still closes as accepted.
  if (bloc_) bloc_->add(CreateTagEvent(name_->text().toStdString(), chosen_));
  accept();
}

// Only the id and name are taken from `tag`, both as copies, so the entity need not outlive this
// call. The event later names the tag by that id, whatever has happened to the tag meanwhile.
RenameTagDialog::RenameTagDialog(std::shared_ptr<TagsBloc> bloc, const TagEntity& tag, const ThemeData& theme,
                                 QWidget* parent)
    : TagDialog(theme, parent), bloc_(std::move(bloc)), tagId_(tag.id) {
  setAccessibleName(QStringLiteral("Rename Tag"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Rename Tag"), theme, this));
  column->addWidget(tagCaption(QStringLiteral("Tag Name"), theme, this));
  name_ = tagNameField(QString::fromStdString(tag.name), this);
  column->addWidget(name_);
  auto* actions = projects::dialogActions(column);
  auto* cancel = tagButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  rename_ = tagButton(QStringLiteral("Rename"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel);
  actions->addWidget(rename_);
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(rename_, &QAbstractButton::clicked, this, &RenameTagDialog::submit);
  connect(name_, &QLineEdit::returnPressed, this, &RenameTagDialog::submit);
}

// Follows the same rules as CreateTagDialog::submit(): an empty name keeps the dialog open, and a
// missing bloc means closing without an event.
void RenameTagDialog::submit() {
  if (name_->text().isEmpty()) return;
  // Sent also when unchanged.
  if (bloc_) bloc_->add(RenameTagEvent(tagId_, name_->text().toStdString()));
  accept();
}

// A click on a circle is the whole choice, so there is no confirming button. The bloc is not kept
// in a member: each circle's handler holds its own shared pointer, which keeps the bloc alive as
// long as the connection.
ChooseTagColorDialog::ChooseTagColorDialog(std::shared_ptr<TagsBloc> bloc, const TagEntity& tag, const ThemeData& theme,
                                           QWidget* parent)
    : TagDialog(theme, parent) {
  setAccessibleName(QStringLiteral("Choose Color"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Choose Color"), theme, this));
  auto* row = new QWidget(this);
  auto* flow = new FlowLayout(row, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  circles_ = addTagColorCircles(row, flow, theme);
  column->addWidget(row);
  const std::string tagId = tag.id;
  for (TagColorCircle* circle : circles_) {
    // Only the exact palette text selects a circle: lower-case digits or other colours select none.
    circle->setSelected(circle->hex() == tag.color);
    // Clicking the circle that is already selected also sends its event. The first circle sends
    // none as the colour.
    connect(circle, &QAbstractButton::clicked, this, [this, bloc, tagId, circle] {
      if (bloc) bloc->add(RecolorTagEvent(tagId, circle->hex()));
      accept();
    });
  }
  auto* actions = projects::dialogActions(column);
  auto* cancel = tagButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  actions->addWidget(cancel);
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

// The question is composed once, before the body runs, and kept in text_, so that the label and
// text() give the same words.
DeleteTagDialog::DeleteTagDialog(std::shared_ptr<TagsBloc> bloc, const TagEntity& tag, const ThemeData& theme,
                                 QWidget* parent)
    : TagDialog(theme, parent), text_(deleteTagQuestion(QString::fromStdString(tag.name))) {
  setAccessibleName(QStringLiteral("Delete Tag"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Delete Tag"), theme, this));
  auto* label = new QLabel(text_, this);
  // The question contains the whole tag name, so a long one has to be able to break over several
  // lines.
  label->setWordWrap(true);
  projects::styleLabel(label, theme.textTheme.bodyMedium, projects::schemeOf(theme).onSurface);
  column->addWidget(label);
  auto* actions = projects::dialogActions(column);
  // The one button in these dialogs that takes Enter. With the focus on it, Enter dismisses the
  // question; deleting needs a deliberate step to the other button.
  cancel_ = tagButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this, true);
  cancel_->setProperty("initialFocus", true);
  delete_ = tagButton(QStringLiteral("Delete"), projects::ButtonLook::filledError, theme, this);
  actions->addWidget(cancel_);
  actions->addWidget(delete_);
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  // The handler outlives the `tag` reference, so it captures a copy of the id.
  const std::string tagId = tag.id;
  connect(delete_, &QAbstractButton::clicked, this, [this, bloc, tagId] {
    if (bloc) bloc->add(DeleteTagEvent(tagId));
    accept();
  });
}

// The size limits are applied before the dialog is shown. They need a context; with none, that
// step is skipped and showTagDialog() deletes the dialog and returns null. The other three show
// functions work the same way.
CreateTagDialog* showCreateTagDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const ThemeData& theme) {
  auto* dialog = new CreateTagDialog(std::move(bloc), theme);
  if (context) applyResponsiveDialogConstraints(dialog, context);
  return showTagDialog(context, dialog, theme);
}

RenameTagDialog* showRenameTagDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const TagEntity& tag,
                                     const ThemeData& theme) {
  auto* dialog = new RenameTagDialog(std::move(bloc), tag, theme);
  if (context) applyResponsiveDialogConstraints(dialog, context);
  return showTagDialog(context, dialog, theme);
}

ChooseTagColorDialog* showChooseTagColorDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const TagEntity& tag,
                                               const ThemeData& theme) {
  auto* dialog = new ChooseTagColorDialog(std::move(bloc), tag, theme);
  if (context) applyResponsiveDialogConstraints(dialog, context);
  return showTagDialog(context, dialog, theme);
}

// Returning only means that the question is on screen: the delete event goes out later, from the
// handler of the Delete button.
DeleteTagDialog* showDeleteTagDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const TagEntity& tag,
                                     const ThemeData& theme) {
  auto* dialog = new DeleteTagDialog(std::move(bloc), tag, theme);
  if (context) applyResponsiveDialogConstraints(dialog, context);
  return showTagDialog(context, dialog, theme);
}

}  // namespace tellwick::tags
