/*
 * Builds the form for a collection's name and filter, and turns what was entered into a result.
 * The constructor copies the stored criteria into working sets, and each chip click changes one of
 * those sets and then redraws the chip from it. Submitting merges the working sets over the stored
 * criteria, keeps the outcome in the dialog and accepts. The static opener listens for the
 * dialog's end and passes that outcome on, so the result must be in place before the dialog is
 * accepted.
 */
#include "features/collections/presentation/collection_edit_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "features/tags/bloc/tags_bloc.h"

namespace tellwick::collections {

namespace {

constexpr binder::DocumentStatus kStatuses[] = {binder::DocumentStatus::draft, binder::DocumentStatus::revised,
                                                binder::DocumentStatus::finalVersion};
// Folder has no chip. A stored folder type still stays in the working set, because a click touches
// just its own chip's value, and so it comes back out on save.
constexpr binder::DocumentType kChipTypes[] = {
    binder::DocumentType::chapter,  binder::DocumentType::scene,    binder::DocumentType::beat,
    binder::DocumentType::note,     binder::DocumentType::character, binder::DocumentType::location,
    binder::DocumentType::research, binder::DocumentType::organization};

QLabel* criteriaCaption(const QString& text, const ThemeData& theme, QWidget* parent, bool section = false) {
  auto* caption = new QLabel(text, parent);
  projects::styleLabel(caption, section ? theme.textTheme.labelSmall : theme.textTheme.labelMedium,
                       projects::schemeOf(theme).onSurfaceVariant, section ? QFont::DemiBold : 0);
  return caption;
}

// A chip with a dot of the tag's colour in front of its name.
class TagChoiceChip : public ChoiceChip {
 public:
  // A tag without a colour gets neither the blanks nor the dot, so its name starts where a plain
  // chip's does.
  TagChoiceChip(const QString& name, std::optional<QColor> dot, QWidget* parent)
      // Leading blanks keep the dot's room before the name.
      : ChoiceChip(dot ? QStringLiteral("    ") + name : name, QString(), parent), dot_(dot) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base goes first, since its painting would otherwise cover the dot.
    ChoiceChip::paintEvent(event);
    if (!dot_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*dot_);
    // Centred by height: a chip 30 high puts the dot's top at (30 - 10) / 2 = 10, and it spans 12
    // to 22 across.
    painter.drawEllipse(QRectF(12, (height() - 10) / 2.0, 10, 10));
  }

 private:
  std::optional<QColor> dot_;
};

// Erase reports whether the value was there, so one call both tests and removes. A value switched
// off and on again moves to the end: draft, final becomes final, draft after two clicks on draft.
// The chip is set from the set afterwards, so the two agree whatever the click itself did to the
// chip.
template <class T>
void toggleMember(OrderedSet<T>& set, const T& value, ChoiceChip* chip) {
  if (!set.erase(value)) set.insert(value);
  chip->setSelected(set.contains(value));
}

QWidget* chipRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  // Constructed on the row, the layout becomes the row's own; callers add their chips through
  // row->layout().
  auto* flow = new FlowLayout(row, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  return row;
}

}  // namespace

QString collectionStatusLabel(binder::DocumentStatus status) {
  switch (status) {
    case binder::DocumentStatus::draft: return QStringLiteral("Draft");
    case binder::DocumentStatus::revised: return QStringLiteral("Revised");
    case binder::DocumentStatus::finalVersion: return QStringLiteral("Final");
  }
  // Reached just for a value outside the enumerators above; the label is then empty.
  return {};
}

QString collectionTypeLabel(binder::DocumentType type) {
  switch (type) {
    case binder::DocumentType::chapter: return QStringLiteral("Chapter");
    case binder::DocumentType::scene: return QStringLiteral("Scene");
    case binder::DocumentType::beat: return QStringLiteral("Beat");
    case binder::DocumentType::note: return QStringLiteral("Note");
    case binder::DocumentType::character: return QStringLiteral("Character");
    case binder::DocumentType::location: return QStringLiteral("Location");
    case binder::DocumentType::folder: return QStringLiteral("Folder");
    case binder::DocumentType::research: return QStringLiteral("Research");
    case binder::DocumentType::organization: return QStringLiteral("Organization");
  }
  return {};
}

CollectionEditDialog::CollectionEditDialog(std::optional<CollectionEntity> existing,
                                           std::shared_ptr<tags::TagsBloc> tags, const ThemeData& theme,
                                           QWidget* parent)
    : QDialog(parent), theme_(theme) {
  // Pixels that paintEvent leaves untouched stay see-through, so the panel drawn there decides the
  // dialog's visible shape.
  setAttribute(Qt::WA_TranslucentBackground);
  const QString title = existing ? QStringLiteral("Edit Collection") : QStringLiteral("New Collection");
  setAccessibleName(title);
  // Must come before the three copies below, which start from it. For a new collection it stays
  // empty, and so do they.
  if (existing) carried_ = existing->criteria;
  tagIds_ = carried_.tagIds;
  statuses_ = carried_.statuses;
  types_ = carried_.documentTypes;

  auto* outer = projects::dialogColumn(this);
  outer->addWidget(projects::dialogTitle(title, theme, this));
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  column->addWidget(criteriaCaption(QStringLiteral("Collection Name"), theme, content));
  name_ = new QLineEdit(existing ? QString::fromStdString(existing->name) : QString(), content);
  name_->setPlaceholderText(QStringLiteral("e.g. Draft Chapters, Tagged Red"));
  name_->setAccessibleName(QStringLiteral("Collection Name"));
  name_->setProperty("initialFocus", true);
  column->addWidget(name_);

  column->addSpacing(4);
  column->addWidget(criteriaCaption(QStringLiteral("FILTER CRITERIA"), theme, content, true));
  column->addWidget(criteriaCaption(QStringLiteral("Text Search"), theme, content));
  search_ = new QLineEdit(existing && existing->criteria.textSearch
                              ? QString::fromStdString(*existing->criteria.textSearch)
                              : QString(),
                          content);
  search_->setPlaceholderText(QStringLiteral("Search in title and content"));
  search_->setAccessibleName(QStringLiteral("Text Search"));
  search_->addAction(formIcon(QStringLiteral("search"), projects::schemeOf(theme).onSurfaceVariant, 18),
                     QLineEdit::LeadingPosition);
  column->addWidget(search_);

  // Read once, while the dialog is built; tags that load or change later do not alter the chips.
  // With no loaded tags the whole section is left out, yet the stored tag ids remain in the
  // working set and survive a save. The same holds for an id that matches none of the loaded tags.
  const auto* loadedTags = tags ? std::get_if<tags::TagsLoaded>(&tags->state()) : nullptr;
  if (loadedTags && !loadedTags->tags.empty()) {
    column->addWidget(criteriaCaption(QStringLiteral("Tags"), theme, content));
    QWidget* row = chipRow(content);
    for (const tags::TagEntity& tag : loadedTags->tags) {
      std::optional<QColor> dot;
      if (const auto argb = tag.colorValue()) dot = QColor::fromRgba(*argb);
      auto* chip = new TagChoiceChip(QString::fromStdString(tag.name), dot, row);
      chip->setSelected(tagIds_.contains(tag.id));
      // The handler gets its own copy of the id, because it runs long after this loop and the tag
      // it refers to may be gone by then.
      const std::string id = tag.id;
      connect(chip, &QAbstractButton::clicked, this, [this, id, chip] { toggleMember(tagIds_, id, chip); });
      row->layout()->addWidget(chip);
      tagChips_.push_back(chip);
    }
    column->addWidget(row);
  }

  column->addWidget(criteriaCaption(QStringLiteral("Status"), theme, content));
  QWidget* statusRow = chipRow(content);
  for (binder::DocumentStatus status : kStatuses) {
    auto* chip = new ChoiceChip(collectionStatusLabel(status), {}, statusRow);
    chip->setSelected(statuses_.contains(status));
    connect(chip, &QAbstractButton::clicked, this, [this, status, chip] { toggleMember(statuses_, status, chip); });
    statusRow->layout()->addWidget(chip);
    statusChips_.push_back(chip);
  }
  column->addWidget(statusRow);

  column->addWidget(criteriaCaption(QStringLiteral("Document Type"), theme, content));
  QWidget* typeRow = chipRow(content);
  for (binder::DocumentType type : kChipTypes) {
    auto* chip = new ChoiceChip(collectionTypeLabel(type), {}, typeRow);
    chip->setSelected(types_.contains(type));
    connect(chip, &QAbstractButton::clicked, this, [this, type, chip] { toggleMember(types_, type, chip); });
    typeRow->layout()->addWidget(chip);
    typeChips_.push_back(chip);
  }
  column->addWidget(typeRow);
  // Just the fields and chips scroll; the title and the buttons sit in the outer column and stay
  // in view.
  outer->addWidget(projects::dialogScrollBody(content, 420, this), 1);

  auto* actions = projects::dialogActions(outer);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  submit_ = projects::dialogButton(existing ? QStringLiteral("Save") : QStringLiteral("Create"),
                                   projects::ButtonLook::filled, theme, this);
  // Enter belongs to the name field.
  for (QPushButton* b : {cancel_, submit_}) b->setAutoDefault(false);
  actions->addWidget(cancel_);
  actions->addWidget(submit_);
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(submit_, &QAbstractButton::clicked, this, &CollectionEditDialog::submit);
  connect(name_, &QLineEdit::returnPressed, this, &CollectionEditDialog::submit);
}

void CollectionEditDialog::submit() {
  const QString name = name_->text().trimmed();
  // The trim comes first, so a name of blanks is refused like an empty one. Nothing has been
  // stored at this point.
  if (name.isEmpty()) return;
  const QString text = search_->text().trimmed();
  // Starting from the stored criteria keeps the parts without controls here: statusIds,
  // colorLabels and labelIds. A fresh object would lose them on each edit.
  FilterCriteria criteria = carried_;
  criteria.tagIds = tagIds_;
  criteria.statuses = statuses_;
  criteria.documentTypes = types_;
  // A blank search is stored as none, not as an empty text.
  criteria.textSearch = text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString());
  // Set before accept, which emits finished; the handler connected in show reads the result at
  // that moment.
  result_ = CollectionEditResult{name.toStdString(), std::move(criteria)};
  accept();
}

void CollectionEditDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

CollectionEditDialog* CollectionEditDialog::show(QWidget* context, std::shared_ptr<tags::TagsBloc> tags,
                                                 const ThemeData& theme, std::optional<CollectionEntity> existing,
                                                 Done done) {
  // Without a context no dialog is made, and `done` is not called.
  if (!context) return nullptr;
  auto* dialog = new CollectionEditDialog(std::move(existing), std::move(tags), theme);
  applyResponsiveDialogConstraints(dialog, context);
  QPointer<CollectionEditDialog> guard(dialog);
  // Connected before the dialog is shown, so that its end cannot be missed. The finish code is
  // ignored: a rejected dialog has no stored result, and that alone tells cancel from save. Should
  // the guard be null by then, the caller hears none as well.
  connect(dialog, &QDialog::finished, dialog, [guard, done = std::move(done)](int) {
    if (done) done(guard ? guard->result() : std::nullopt);
  });
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::collections
