/*
 * Draws the searchable, sectioned list of entries, the two pages that replace it when there is
 * nothing to list, and the sheet and dialog that start a new entry. Deliveries through setEntries
 * and edits of the search field both end in rebuild(), which filters and groups the kept entries
 * and picks the stacked page. Clicks come back through activate(): a card opens its document,
 * while a section header goes to createEntry(), as does a row of the create sheet. createEntry()
 * asks for a name first, then hands the work to the services and opens the result if an id comes
 * back.
 */
#include "features/ttrpg/presentation/screens/compendium_hub_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"

namespace tellwick::ttrpg {
namespace {

// A list item carries just one of these two roles: headers hold a kind, cards a document id.
// activate() tells them apart by which one is set, so a new sort of row must not set both.
constexpr int kHubKindRole = Qt::UserRole + 1;
constexpr int kHubDocRole = Qt::UserRole + 2;

// Only the data pointer is passed on, so the text is read up to its terminating null; a label must
// therefore be null-terminated.
QString hubLabel(CompendiumDocumentType kind) { return QString::fromUtf8(compendiumTypeLabel(kind).data()); }
// formIcon draws from the outlined font, whose glyphs carry no "_outlined".
QString hubIconName(CompendiumDocumentType kind) {
  // The icon name, like the label, is read up to its terminating null.
  QString name = QString::fromUtf8(compendiumTypeIcon(kind).data());
  // The 9 is the length of "_outlined": "add_outlined" becomes "add", and a name without the
  // suffix passes through as it is.
  if (name.endsWith(QLatin1String("_outlined"))) name.chop(9);
  return name;
}

// Each step of pointDelta is two pixels around a base of 14: 6 gives 26 pixels, 0 gives 14 and -1
// gives 12. The text is set to plain format so that markup in it, such as a typed query, is shown
// literally.
QLabel* hubText(const QString& text, QWidget* parent, int pointDelta, const QColor& color) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(14 + pointDelta * 2);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  return label;
}

}  // namespace

// Builds all the widgets before the closing rebuild(), which uses the search field, the list and
// the stacked pages. Colours are read from the theme here once, except those of the list rows,
// which rebuild() reads again each time.
CompendiumHubScreen::CompendiumHubScreen(CompendiumHubScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("compendiumHub"));
  // createEntry() calls askName without testing it, so an unset one is filled in here. The other
  // services may stay unset and are tested where they are called.
  if (!services_.askName) services_.askName = askCompendiumEntryName;
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(16, 8, 8, 8);
  auto* title = hubText(QStringLiteral("Compendium"), this, 6, s.onSurface);
  title->setObjectName(QStringLiteral("pageTitle"));
  bar->addWidget(title, 1);
  auto* help = new QToolButton(this);
  help->setObjectName(QStringLiteral("compendiumHelp"));
  help->setToolTip(QStringLiteral("Help"));
  help->setAccessibleName(QStringLiteral("Help"));
  help->setIcon(formIcon(QStringLiteral("help_outline"), s.onSurfaceVariant, 20));
  help->setAutoRaise(true);
  connect(help, &QToolButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  bar->addWidget(help);
  column->addLayout(bar);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("compendiumSearch"));
  search_->setPlaceholderText(QStringLiteral("Search compendium by name or ID..."));
  search_->addAction(formIcon(QStringLiteral("search"), s.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  // Typing, clearing with the button and setting the text from code all emit textChanged, so the
  // rows follow each of them.
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 8);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  body_ = new QStackedWidget(this);
  list_ = new QListWidget(body_);
  list_->setObjectName(QStringLiteral("compendiumSections"));
  list_->setFrameShape(QFrame::NoFrame);
  // Rows differ in height, 40 pixels for headers and one-line cards and 52 for cards with an id,
  // so the list must not measure one row and reuse its size for the rest.
  list_->setUniformItemSizes(false);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setWordWrap(false);
  list_->setIconSize({20, 20});
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  connect(list_, &QListWidget::itemClicked, this, &CompendiumHubScreen::activate);
  connect(list_, &QListWidget::itemActivated, this, &CompendiumHubScreen::activate);

  empty_ = new QWidget(body_);
  {
    auto* c = new QVBoxLayout(empty_);
    c->addStretch(1);
    QColor faded = s.primary;
    faded.setAlphaF(0.5);
    c->addWidget(formIconLabel(QStringLiteral("auto_stories"), 64, empty_, true), 0, Qt::AlignCenter);
    c->addWidget(hubText(QStringLiteral("Compendium is empty"), empty_, 4, s.onSurface), 0, Qt::AlignCenter);
    auto* text = hubText(QStringLiteral("Create items, quests, encounters, spells, and other standalone content for "
                                        "your TTRPG module here."),
                         empty_, 0, s.onSurface);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    c->addWidget(text);
    auto* hint = hubText(QStringLiteral("Characters, locations, organizations, and lore live in their dedicated "
                                        "sections in the sidebar."),
                         empty_, -1, s.onSurfaceVariant);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    c->addWidget(hint);
    auto* first = new QPushButton(formIcon(QStringLiteral("add"), s.onPrimary, 18), QStringLiteral("Add First Entry"),
                                  empty_);
    first->setObjectName(QStringLiteral("compendiumAddFirst"));
    connect(first, &QPushButton::clicked, this, [this] { showCreateMenu(); });
    c->addWidget(first, 0, Qt::AlignCenter);
    c->addStretch(1);
  }
  // Starts blank; rebuild() writes the message with the current query before it shows this page.
  noMatch_ = hubText(QString(), body_, 0, s.onSurfaceVariant);
  noMatch_->setAlignment(Qt::AlignCenter);
  noMatch_->setObjectName(QStringLiteral("compendiumNoMatch"));
  body_->addWidget(list_);
  body_->addWidget(empty_);
  body_->addWidget(noMatch_);
  column->addWidget(body_, 1);

  // Made a child of the screen but put in no layout, so that it can lie over the stacked pages;
  // placeAddButton() must therefore position it by hand.
  add_ = new QToolButton(this);
  add_->setObjectName(QStringLiteral("compendiumAdd"));
  add_->setToolTip(QStringLiteral("Add to Compendium"));
  add_->setAccessibleName(QStringLiteral("Add to Compendium"));
  add_->setIcon(formIcon(QStringLiteral("add"), s.onPrimaryContainer, 24));
  add_->setFixedSize(56, 56);
  add_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }").arg(s.primaryContainer.name()));
  connect(add_, &QToolButton::clicked, this, [this] { showCreateMenu(); });
  // No entries have been delivered yet, so this first call selects the empty page.
  rebuild();
}

void CompendiumHubScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeAddButton();
  // The flag is set before the timer is queued, so hiding and showing the screen again cannot ask
  // twice. The zero delay lets the show event finish first, and the timer is dropped if the screen
  // is destroyed before it fires.
  if (!tutorialAsked_) {
    tutorialAsked_ = true;
    QTimer::singleShot(0, this, [this] {
      if (services_.showTutorialIfNeeded) services_.showTutorialIfNeeded(this);
    });
  }
}

// The add button floats over the list at the lower right, wherever the window's edge goes.
void CompendiumHubScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAddButton();
}

// Keeps a margin of 16 pixels from the right and bottom edges: on a screen of 800 by 600 the
// 56-pixel button goes to x 728, y 528. Raising it keeps it above the stacked pages, which would
// otherwise be able to cover it.
void CompendiumHubScreen::placeAddButton() {
  add_->move(width() - add_->width() - 16, height() - add_->height() - 16);
  add_->raise();
}

// Replaces the whole list rather than merging into it. The query in the search field is applied
// again, so a delivery does not undo the writer's filter.
void CompendiumHubScreen::setEntries(std::vector<CompendiumHubEntry> entries) {
  entries_ = std::move(entries);
  rebuild();
}

// Reads the state from the visible page instead of keeping a second flag that could drift from it;
// whatever is neither the empty nor the no-match page counts as sections.
QString CompendiumHubScreen::shownState() const {
  QWidget* current = body_->currentWidget();
  if (current == empty_) return QStringLiteral("empty");
  if (current == noMatch_) return QStringLiteral("noMatch");
  return QStringLiteral("sections");
}

// Chooses between three outcomes: no entries at all shows the empty page whatever the query says,
// a query that leaves no section shows the no-match page, and the rest shows the list. The old
// rows are cleared in all three, so none lingers behind another page.
void CompendiumHubScreen::rebuild() {
  const QString query = search_->text();
  if (entries_.empty()) {
    list_->clear();
    body_->setCurrentWidget(empty_);
    return;
  }
  // The sections refer to entries by pointer, and these pointers are used within this call only.
  // The items made below keep copies of the id and text, so a later setEntries() leaves nothing
  // dangling in the list.
  const auto sections = groupCompendiumEntries(filterCompendiumEntries(entries_, query));
  if (sections.empty() && !query.isEmpty()) {
    noMatch_->setText(QStringLiteral("No entries match \"%1\"").arg(query));
    list_->clear();
    body_->setCurrentWidget(noMatch_);
    return;
  }
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  // Painting is held back while the rows are replaced. It must be turned on again below, so a
  // return added in between would leave the list frozen.
  list_->setUpdatesEnabled(false);
  list_->clear();
  QFont headerFont = list_->font();
  headerFont.setBold(true);
  for (const CompendiumHubSection& section : sections) {
    // Passing list_ to the constructor appends the item and gives the list its ownership, so the
    // order of creation is the order on screen.
    auto* header = new QListWidgetItem(formIcon(hubIconName(section.kind), s.primary, 20),
                                       compendiumSectionHeader(section.kind, section.entries.size()), list_);
    header->setData(kHubKindRole, static_cast<int>(section.kind));
    header->setForeground(s.primary);
    header->setFont(headerFont);
    header->setToolTip(QStringLiteral("New ") + hubLabel(section.kind));
    header->setSizeHint({0, 40});
    // Made once for the section and shared by its cards, rather than drawn anew for each entry.
    const QIcon icon = formIcon(hubIconName(section.kind), s.onSurfaceVariant, 20);
    for (const CompendiumHubEntry* entry : section.entries) {
      // Titles and ids are shown as plain text on one line each.
      QString text = entry->title;
      // The line break is what separates title from id on a card, so one inside the title is
      // turned into a space. A title "Old\nSword" with the id "x1" gives the two lines "Old Sword"
      // and "x1", which fit the 52-pixel row.
      text.replace(QLatin1Char('\n'), QLatin1Char(' '));
      if (!entry->metadata.ymraEntityId.isEmpty()) text += QLatin1Char('\n') + entry->metadata.ymraEntityId;
      auto* card = new QListWidgetItem(icon, text, list_);
      card->setData(kHubDocRole, QString::fromStdString(entry->documentId));
      card->setSizeHint({0, entry->metadata.ymraEntityId.isEmpty() ? 40 : 52});
    }
  }
  list_->setUpdatesEnabled(true);
  body_->setCurrentWidget(list_);
}

// The value is copied out of the item before anything is called: the name dialog runs its own
// event loop, in which a delivery can rebuild the list and delete this item. Do not use item after
// these calls.
void CompendiumHubScreen::activate(QListWidgetItem* item) {
  if (!item) return;
  const QVariant doc = item->data(kHubDocRole);
  if (doc.isValid()) {
    if (services_.openEntry) services_.openEntry(doc.toString().toStdString());
    return;
  }
  const QVariant kind = item->data(kHubKindRole);
  if (kind.isValid()) createEntry(static_cast<CompendiumDocumentType>(kind.toInt()));
}

// Returns while the sheet is still open; the choice arrives later through the row's click handler.
QWidget* CompendiumHubScreen::showCreateMenu() {
  const ThemeData theme = currentAppTheme();
  auto* sheet = new QDialog(this);
  sheet->setObjectName(QStringLiteral("compendiumCreateSheet"));
  const DialogWidthConstraints width = responsiveDialogConstraints(this);
  sheet->setMaximumWidth(static_cast<int>(width.maxWidth));
  auto* column = new QVBoxLayout(sheet);
  // Clear of the panel's rounded edge, as the other dialogs.
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(2);
  column->addWidget(hubText(QStringLiteral("Add to Compendium"), sheet, 4, theme.colorScheme.onSurface));
  column->addSpacing(8);
  // One frame marks the focused row: the style's own focus rectangle is off.
  const QString rowStyle =
      QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 2px solid transparent;"
                     " border-radius: 8px; outline: none; }"
                     "QPushButton:hover { background: %1; }"
                     "QPushButton:focus { border-color: %2; }")
          .arg(theme.colorScheme.surfaceContainerHighest.name(), theme.colorScheme.primary.name());
  // The kinds are asked for at each opening, so a change made through setQobSystem() shows the
  // next time the sheet is opened.
  for (CompendiumDocumentType kind : creatableTypes()) {
    auto* row = new QPushButton(formIcon(hubIconName(kind), theme.colorScheme.primary, 20), hubLabel(kind), sheet);
    row->setObjectName(QStringLiteral("createRow_") + QString::fromStdString(toString(kind)));
    row->setFlat(true);
    row->setStyleSheet(rowStyle);
    // The sheet is closed first and the name dialog opened from a queued call, so its nested event
    // loop does not run inside the sheet's click handler. The timer belongs to the screen, not the
    // sheet, and so survives the sheet's removal.
    connect(row, &QPushButton::clicked, sheet, [this, sheet, kind] {
      sheet->accept();
      QTimer::singleShot(0, this, [this, kind] { createEntry(kind); });
    });
    column->addWidget(row);
  }
  showInWindowDialog(this, sheet, theme, true);
  return sheet;
}

// Waits for the name before anything is created. A cancelled dialog gives no value and a blank
// field an empty string; both end here without a call to onCreate.
void CompendiumHubScreen::createEntry(CompendiumDocumentType kind) {
  const std::optional<QString> name = services_.askName(this, kind);
  if (!name || name->isEmpty() || !services_.onCreate) return;
  // The answer may come after the screen has been destroyed, so the callback holds a guarded
  // pointer instead of this. An answer without an id opens nothing and leaves the writer on the
  // list.
  QPointer<CompendiumHubScreen> self(this);
  services_.onCreate(kind, *name, [self](std::optional<std::string> documentId) {
    if (self && documentId && self->services_.openEntry) self->services_.openEntry(*documentId);
  });
}

QString compendiumNameExample(CompendiumDocumentType kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // kind added later; a value outside the enumeration falls through to an empty example.
  switch (kind) {
    case CompendiumDocumentType::item: return QStringLiteral("e.g. Emerald Pendant");
    case CompendiumDocumentType::quest: return QStringLiteral("e.g. The Missing Heir");
    case CompendiumDocumentType::encounter: return QStringLiteral("e.g. Ambush at the Ford");
    case CompendiumDocumentType::shop: return QStringLiteral("e.g. The Gilded Anvil");
    case CompendiumDocumentType::table: return QStringLiteral("e.g. Tavern Rumours");
    case CompendiumDocumentType::handout: return QStringLiteral("e.g. Torn Letter");
    case CompendiumDocumentType::ability: return QStringLiteral("e.g. Shield Bash");
    case CompendiumDocumentType::recipe: return QStringLiteral("e.g. Healing Draught");
    case CompendiumDocumentType::spell: return QStringLiteral("e.g. Frost Lance");
    case CompendiumDocumentType::hazard: return QStringLiteral("e.g. Collapsing Floor");
    case CompendiumDocumentType::feat: return QStringLiteral("e.g. Keen Eye");
    case CompendiumDocumentType::statBlock: return QStringLiteral("e.g. Cave Troll");
    case CompendiumDocumentType::affiliation: return QStringLiteral("e.g. The Ashen Guild");
    case CompendiumDocumentType::roomEntry: return QStringLiteral("e.g. Flooded Crypt");
    case CompendiumDocumentType::dmNote: return QStringLiteral("e.g. Session Reminders");
    case CompendiumDocumentType::npcDialogue: return QStringLiteral("e.g. Innkeeper's Greeting");
  }
  return {};
}

// Blocks its caller in a local event loop while the rest of the interface keeps running.
// Cancelling returns no value; accepting returns the trimmed text, which may be empty, so the
// caller has to check for that.
std::optional<QString> askCompendiumEntryName(QWidget* context, CompendiumDocumentType kind) {
  auto* dialog = new QDialog(context);
  dialog->setObjectName(QStringLiteral("compendiumNameDialog"));
  dialog->setWindowTitle(QStringLiteral("New ") + hubLabel(kind));
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  column->addWidget(hubText(QStringLiteral("New ") + hubLabel(kind), dialog, 4, s.onSurface));
  column->addWidget(hubText(QStringLiteral("Name"), dialog, 0, s.onSurfaceVariant));
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("compendiumNameField"));
  field->setPlaceholderText(compendiumNameExample(kind));
  field->setAccessibleName(QStringLiteral("Name"));
  applyResponsiveDialogConstraints(field, context);
  // The example is read whole, not cut at the field's end.
  field->setMinimumWidth(std::max(field->minimumWidth(),
                                  field->fontMetrics().horizontalAdvance(field->placeholderText()) + 32));
  column->addWidget(field);
  // Cancel, then the filled primary action, as in the application's other dialogs.
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("compendiumNameCancel"));
  cancel->setFlat(true);
  cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 6px 16px; border: none; }").arg(s.primary.name()));
  auto* create = new QPushButton(QStringLiteral("Create"), dialog);
  create->setObjectName(QStringLiteral("compendiumNameCreate"));
  create->setDefault(true);
  create->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 16px; border: none;"
                                       " border-radius: 16px; }")
                            .arg(s.primary.name(), s.onPrimary.name()));
  actions->addWidget(cancel);
  actions->addSpacing(8);
  actions->addWidget(create);
  column->addSpacing(8);
  column->addLayout(actions);
  QObject::connect(create, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
  // The window's modal layer owns the dialog; the answer is taken before it goes.
  std::optional<QString> answer;
  // Declared after the answer and therefore destroyed before it. As the context of the connection
  // below it also ends that connection on return, so the handler cannot reach these locals later.
  QEventLoop loop;
  // finished is emitted for accept and reject alike, so the loop ends either way, but only
  // acceptance fills the answer. The connection is made before the dialog is shown so that no
  // early close is missed.
  QObject::connect(dialog, &QDialog::finished, &loop, [&answer, &loop, field](int code) {
    if (code == QDialog::Accepted) answer = field->text().trimmed();
    loop.quit();
  });
  showInWindowDialog(context, dialog, theme, true);
  // Focus is given once the dialog has been shown, so the writer can type the name straight away.
  field->setFocus();
  loop.exec();
  return answer;
}

}  // namespace tellwick::ttrpg
