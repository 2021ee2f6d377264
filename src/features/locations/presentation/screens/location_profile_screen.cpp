/*
 * Shows one location on five tabs and edits it through a working copy, location_. The constructor
 * builds the tabs once, fills the form with initControllers and calls refresh, which redraws the
 * page after later changes. Texts stay in the form's widgets until saveChanges lays them over
 * location_, while images, tags and connections change location_ at once through setWorkingCopy;
 * both raise unsaved_, which the question on leaving and the sync hooks read. Board links bypass
 * the copy and go to their repository. New data enters by setInputs and replaces the form only
 * through acceptRemoteVersion.
 */
#include "features/locations/presentation/screens/location_profile_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/profile_frame.h"
#include "core/widgets/suggestion_list.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/locations/presentation/widgets/location_page_parts.h"
#include "features/locations/presentation/widgets/qob_location_section.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "platform/image/image_cache.h"

namespace tellwick::locations {

// One text of the form: in view mode the icon, label and value (nothing at
// all when empty); in edit mode an outlined field of one or more lines.
class LocationTextField : public QWidget {
 public:
  // Builds both faces at once, the view column and the caption with its editor, so that switching
  // modes later only shows and hides widgets and typed text is not lost.
  LocationTextField(const QString& objectName, const QString& icon, const QString& label, const QString& hint,
                    int maxLines, const ThemeData& theme, QWidget* parent)
      : QWidget(parent) {
    setObjectName(objectName);
    const ColorScheme& s = theme.colorScheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    view_ = new QWidget(this);
    auto* viewColumn = new QVBoxLayout(view_);
    viewColumn->setContentsMargins(0, 0, 0, 0);
    viewColumn->setSpacing(4);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(locationIconLabel(icon, s.primary, 18, view_));
    header->addWidget(locationTextLabel(label, theme.textTheme.labelSmall, s.primary, view_,
                                        Qt::AlignLeft | Qt::AlignVCenter),
                      1);
    viewColumn->addLayout(header);
    // updateShown reads this label to tell whether the field is empty, so it must hold the current
    // text before each call in view mode.
    value_ = locationTextLabel({}, theme.textTheme.bodyLarge, s.onSurface, view_, Qt::AlignLeft);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    viewColumn->addWidget(value_);
    column->addWidget(view_);

    auto* caption = locationTextLabel(label, theme.textTheme.labelSmall, s.onSurfaceVariant, this, Qt::AlignLeft);
    caption_ = caption;
    column->addWidget(caption);
    const QString style = QStringLiteral("border: 1px solid %1; border-radius: 4px; padding: 6px 8px;"
                                         " background: transparent; color: %2;")
                              .arg(s.outline.name(), s.onSurface.name());
    // One line gives line_, more give block_. Exactly one of the two is set for the life of the
    // widget; the other stays null.
    if (maxLines == 1) {
      line_ = new QLineEdit(this);
      line_->setPlaceholderText(hint);
      line_->setAccessibleName(label);
      line_->addAction(formIcon(icon, s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
      line_->setFont(toFont(theme.textTheme.bodyLarge));
      line_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(style));
      column->addWidget(line_);
      // textChanged also fires when setText changes the text, so the page needs its filling_ flag
      // to tell loading from typing.
      connect(line_, &QLineEdit::textChanged, this, [this] { changed(); });
    } else {
      block_ = new QPlainTextEdit(this);
      block_->setPlaceholderText(hint);
      block_->setAccessibleName(label);
      // Tab goes on to the next field; without this it would type a tab character into the text.
      block_->setTabChangesFocus(true);
      block_->setFont(toFont(theme.textTheme.bodyLarge));
      block_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(style));
      // Measured after setFont, so the height fits the font in use: four lines at a spacing of 18
      // give 18 * 4 + 20 = 92 pixels. Longer texts scroll inside the box.
      const int lineHeight = QFontMetrics(block_->font()).lineSpacing();
      block_->setFixedHeight(lineHeight * maxLines + 20);
      column->addWidget(block_);
      connect(block_, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    }
    // Comes last because it reads text(), which needs line_ or block_ to exist.
    setEditing(false);
  }

  QString text() const { return line_ ? line_->text() : block_->toPlainText(); }
  // Writes the editor and the view label together, so the text is right in either mode. The editor
  // reports the change through onChanged before the label has the new text.
  void setText(const QString& text) {
    if (line_) {
      line_->setText(text);
    } else {
      block_->setPlainText(text);
    }
    value_->setText(text);
    updateShown();
  }
  // Null for a field of several lines; on this page only the name is built with one line.
  QLineEdit* line() const { return line_; }
  // Going to view mode copies the editor's text to the label, which does not follow the typing.
  // Going to edit mode leaves the editor's text as it is.
  void setEditing(bool editing) {
    editing_ = editing;
    if (!editing) value_->setText(text());
    updateShown();
  }
  // Empty until buildDetailsTab sets it, hence the test in changed().
  std::function<void()> onChanged;

 private:
  void changed() {
    if (onChanged) onChanged();
  }
  void updateShown() {
    view_->setVisible(!editing_ && !value_->text().isEmpty());
    caption_->setVisible(editing_);
    if (line_) line_->setVisible(editing_);
    if (block_) block_->setVisible(editing_);
    // Hides the whole field, not just its parts, when there is nothing to view: a visible but
    // empty widget would still cost the column its spacing of 16 pixels.
    setVisible(editing_ || !value_->text().isEmpty());
  }

  bool editing_ = false;
  QWidget* view_ = nullptr;
  QLabel* value_ = nullptr;
  QLabel* caption_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* block_ = nullptr;
};

namespace {

// Empties a layout so that the caller can fill it again, going into nested layouts first. takeAt
// hands over the item but not its widget, so the two are disposed of separately. The result is
// always null and carries nothing.
QWidget* clearLayoutOf(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Out of the tree now, gone after the event that may come from it.
      widget->hide();
      // Without a parent the widget is out of reach of findChildren at once, so connectionRows and
      // tagChips do not count rows that still wait for their deletion.
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayoutOf(inner);
    delete item;
  }
  return nullptr;
}

// A list of choices in a dialog: a row per option, then "Cancel".
class ChoiceDialog : public projects::HomeDialog {
 public:
  ChoiceDialog(const QString& title, const ThemeData& theme) : HomeDialog(theme) { setTitle(title); }
  // Adds a row and returns it without a handler; the caller connects clicked and closes the dialog
  // there. A subtitle goes on a second line of the same button, while the accessible name is the
  // title alone.
  QToolButton* addChoice(const QString& icon, const QString& title, const QString& subtitle) {
    auto* row = new QToolButton(this);
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setText(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
    row->setAccessibleName(title);
    if (!icon.isEmpty()) row->setIcon(formIcon(icon, theme().colorScheme.onSurfaceVariant, 24));
    row->setIconSize({24, 24});
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setMinimumHeight(48);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QToolButton { border: none; text-align: left; padding: 6px 8px;"
                                      " color: %1; background: transparent; }"
                                      "QToolButton:hover { background: %2; border-radius: 8px; }")
                           .arg(theme().colorScheme.onSurface.name(), theme().colorScheme.surfaceContainerHigh.name()));
    bodyLayout()->addWidget(row);
    return row;
  }
  // For callers that add something other than a choice, such as the tag's text field.
  QVBoxLayout* body() const { return bodyLayout(); }
};

// The label takes the stretch, so a widget added to the header's layout afterwards, such as the
// help button of the cross-references, lands at the right edge.
QWidget* sectionHeader(const QString& icon, const QString& title, const ThemeData& theme, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(locationIconLabel(icon, theme.colorScheme.onSurface, 20, header));
  auto* label = locationTextLabel(title, theme.textTheme.titleMedium, theme.colorScheme.onSurface, header,
                                  Qt::AlignLeft | Qt::AlignVCenter);
  // font() gives a copy, so the bold version has to be set back on the label.
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  row->addWidget(label, 1);
  return header;
}

// A chip with an optional leading icon and, when `onDelete` is set, a close button.
QWidget* linkChip(const QString& icon, const QString& text, const ThemeData& theme, QWidget* parent,
                  std::function<void()> onDelete) {
  const ColorScheme& s = theme.colorScheme;
  auto* chip = new QWidget(parent);
  // The style sheet selects this name, which keeps the border off the labels and the button inside
  // the chip.
  chip->setObjectName(QStringLiteral("chip"));
  chip->setAccessibleName(text);
  chip->setAttribute(Qt::WA_StyledBackground);
  chip->setStyleSheet(QStringLiteral("QWidget#chip { border: 1px solid %1; border-radius: 8px; background: %2; }")
                          .arg(s.outlineVariant.name(), s.surfaceContainerLow.name()));
  auto* row = new QHBoxLayout(chip);
  // The close button brings space of its own, so the right margin shrinks from 10 to 2 when there
  // is one.
  row->setContentsMargins(8, 2, onDelete ? 2 : 10, 2);
  row->setSpacing(6);
  if (!icon.isEmpty()) row->addWidget(locationIconLabel(icon, s.onSurfaceVariant, 18, chip));
  auto* label = new QLabel(text, chip);
  // Tags and board titles are free text; as plain text, one that holds HTML is printed as typed
  // instead of being rendered.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("chipText"));
  projects::styleLabel(label, theme.textTheme.labelLarge, s.onSurface);
  row->addWidget(label);
  if (onDelete) {
    auto* remove = new IconButton(QStringLiteral("close"), false, QStringLiteral("Remove ") + text, theme, chip);
    remove->setObjectName(QStringLiteral("chipDelete"));
    remove->setFixedSize(28, 28);
    // The handler can end in a rebuild that removes this very chip. That works because
    // clearLayoutOf puts the deletion off until the click is over.
    QObject::connect(remove, &QAbstractButton::clicked, chip, [onDelete = std::move(onDelete)] { onDelete(); });
    row->addWidget(remove);
  }
  return chip;
}

// Starts from the style of the plain text button and appends the border as a last rule, which wins
// over an equal one before it.
QPushButton* outlinedButton(const QString& icon, const QString& text, const ThemeData& theme, QWidget* parent) {
  // The bytes from toUtf8 last only until this statement ends, so the call must be done with the
  // icon name when it returns.
  QPushButton* button = projects::dialogButton(text, projects::ButtonLook::text, theme, parent, icon.toUtf8().constData());
  button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 20px; }")
                                                   .arg(theme.colorScheme.outline.name()));
  return button;
}

}  // namespace

// The order counts: the tabs are built before initControllers fills their fields, and refresh
// comes last because it touches widgets of several tabs. In the initialiser list images_ reads the
// member services_, as the parameter has been moved from by then, so services_ must stay declared
// before images_. Without a cache in the services the shared one is used.
LocationProfileScreen::LocationProfileScreen(LocationEntity location, LocationList allLocations,
                                             bool tabletop, const ThemeData& theme, LocationProfileServices services,
                                             QWidget* parent)
    : QWidget(parent),
      location_(std::move(location)),
      all_(std::move(allLocations)),
      tabletop_(tabletop),
      theme_(theme),
      services_(std::move(services)),
      images_(services_.images ? services_.images : sharedImageCache()) {
  setObjectName(QStringLiteral("locationProfile"));
  // The stored version last received for this location. It can differ from location_ once the
  // writer edits, and the hook that accepts a remote version takes it from here.
  newest_ = location_;
  SyncConflictHooks hooks;
  // The hooks read the members at the time of the call, so they see the location and the unsaved
  // mark of that moment, not those of construction.
  hooks.syncEntityId = [this] { return QString::fromStdString(location_.id); };
  hooks.syncEntityDisplayName = [this] { return QString::fromStdString(location_.name); };
  hooks.syncEntityUpdatedAt = [this] { return location_.updatedAt; };
  hooks.acceptRemoteVersion = [this] { acceptRemoteVersion(newest_); };
  hooks.hasUnsavedChanges = [this] { return unsaved_; };
  hooks.reportConflict = services_.reportConflict;
  sync_ = std::make_unique<SyncConflictMixin>(this, QLatin1String(kSyncTable), std::move(hooks));
  setAccessibleName(QStringLiteral("Location"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The header, tabs and column the sibling profiles share.
  frame_ = new ProfileFrame(theme_, this);
  title_ = frame_->title();
  title_->setText(QString::fromStdString(location_.name));
  IconButton* back = frame_->backButton();
  back->setObjectName(QStringLiteral("locationBack"));
  // The route's pop asks this page again, and finds nothing left to lose.
  connect(back, &QAbstractButton::clicked, this, [this] { requestLeave(services_.leave); });
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, this);
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  edit_ = new IconButton(QStringLiteral("edit"), false, QStringLiteral("Edit"), theme_, this);
  edit_->setObjectName(QStringLiteral("locationEditToggle"));
  connect(edit_, &QAbstractButton::clicked, this, &LocationProfileScreen::toggleEdit);
  // In edit mode the save key does what the Save button does.
  auto* saveKey = new QShortcut(QKeySequence::Save, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(saveKey, &QShortcut::activated, this, [this] {
    // Without the test the key would switch a page in view mode to editing.
    if (editing_) toggleEdit();
  });
  frame_->addAction(help_);
  frame_->addAction(edit_);
  tabs_ = frame_->tabBar();
  tabs_->setObjectName(QStringLiteral("locationTabs"));
  // The order of these calls gives the tabs their numbers, and updateTabLabels relies on the
  // cross-references being number 4. The details tab must follow this one, since it connects the
  // fields of both.
  frame_->addTab(buildOverviewTab(), QStringLiteral("Overview"));
  frame_->addTab(buildDetailsTab(), QStringLiteral("Details"));
  frame_->addTab(buildGalleryTab(), QStringLiteral("Gallery"));
  frame_->addTab(buildLinksTab(), QStringLiteral("Links"));
  frame_->addTab(buildConnectionsTab(), QStringLiteral("Cross-References"));
  column->addWidget(frame_, 1);

  // imageFor gives nothing until a picture is ready; this draws it in later. Only the parts that
  // show the path are rebuilt, so a picture used elsewhere costs no work here.
  connect(images_.get(), &ImageCache::imageChanged, this, [this](const QString& url) {
    const std::string path = url.toStdString();
    if (location_.primaryImagePath == path) rebuildOverviewImage();
    if (std::find(location_.imagePaths.begin(), location_.imagePaths.end(), path) != location_.imagePaths.end()) {
      rebuildGallery();
    }
  });

  initControllers();
  loadLinkedBoards();
  refresh();
}

LocationProfileScreen::~LocationProfileScreen() = default;

// The tab builders make their content without a parent and hand it over here for the scrolling
// column the profiles share.
QWidget* LocationProfileScreen::scrolling(QWidget* content) { return ProfileFrame::scrollingColumn(content, this); }

// Only makes the widgets: their texts come from initControllers, their visibility and the header
// picture from refresh.
QWidget* LocationProfileScreen::buildOverviewTab() {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  headerImage_ = new QLabel(content);
  headerImage_->setObjectName(QStringLiteral("locationHeaderImage"));
  // The same height of 200 is the box rebuildOverviewImage crops the picture to, so the two have
  // to change together.
  headerImage_->setFixedHeight(200);
  headerImage_->setAlignment(Qt::AlignCenter);
  column->addWidget(headerImage_);
  // Here name is a Field value, the place of the widget in fields_.
  fields_[name] = new LocationTextField(QStringLiteral("nameField"), QStringLiteral("place"), QStringLiteral("Name"),
                                        {}, 1, theme_, content);
  column->addWidget(fields_[name]);

  const ColorScheme& s = theme_.colorScheme;
  auto* typeBox = new QWidget(content);
  auto* typeColumn = new QVBoxLayout(typeBox);
  typeColumn->setContentsMargins(0, 0, 0, 0);
  typeColumn->setSpacing(4);
  // The label heads the field in edit mode too.
  typeHeader_ = new QWidget(typeBox);
  typeHeader_->setObjectName(QStringLiteral("typeHeader"));
  auto* typeHeader = new QHBoxLayout(typeHeader_);
  typeHeader->setContentsMargins(0, 0, 0, 0);
  typeHeader->setSpacing(8);
  typeHeader->addWidget(locationIconLabel(QStringLiteral("category"), s.primary, 18, typeHeader_));
  typeHeader->addWidget(locationTextLabel(QStringLiteral("Type"), theme_.textTheme.labelSmall, s.primary, typeHeader_,
                                          Qt::AlignLeft | Qt::AlignVCenter),
                        1);
  typeColumn->addWidget(typeHeader_);
  typeView_ = new QWidget(typeBox);
  auto* typeViewColumn = new QVBoxLayout(typeView_);
  typeViewColumn->setContentsMargins(0, 0, 0, 0);
  typeViewColumn->setSpacing(4);
  // Shows the type with a capital first letter, while type_ holds it as stored: "other" reads
  // "Other" in view mode and "other" in the form.
  typeValue_ = locationTextLabel({}, theme_.textTheme.bodyLarge, s.onSurface, typeView_, Qt::AlignLeft);
  typeValue_->setObjectName(QStringLiteral("typeValue"));
  typeViewColumn->addWidget(typeValue_);
  typeColumn->addWidget(typeView_);
  type_ = new QLineEdit(typeBox);
  type_->setObjectName(QStringLiteral("typeField"));
  type_->setAccessibleName(QStringLiteral("Type"));
  type_->setPlaceholderText(QStringLiteral("Type"));
  type_->addAction(formIcon(QStringLiteral("category"), s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
  type_->setFont(toFont(theme_.textTheme.bodyLarge));
  type_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 6px 8px;"
                                      " background: transparent; color: %2; }")
                           .arg(s.outline.name(), s.onSurface.name()));
  typeColumn->addWidget(type_);
  // Listed in the form, not in a popup: a popup would take the next click (a press on Save did nothing).
  suggestions_ = new SuggestionList(type_, typeBox);
  suggestions_->setFont(toFont(theme_.textTheme.bodyMedium));
  suggestions_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid %1; border-radius: 4px; background: %2;"
                                             " color: %3; } QListWidget::item { padding: 4px 8px; }"
                                             " QListWidget::item:selected, QListWidget::item:hover { background: %4; }")
                                  .arg(s.outlineVariant.name(), s.surfaceContainer.name(), s.onSurface.name(),
                                       s.surfaceContainerHighest.name()));
  // textEdited fires for typing but not for setText, so filling the form neither opens the list
  // nor counts as an edit. An emptied field offers all the known types.
  connect(type_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // saveChanges reads selectedType_ and not the field, so whatever changes the type has to set
    // it.
    selectedType_ = text;
    markChanged();
    suggestions_->setSuggestions(locationTypeSuggestions(text));
  });
  // Picking a suggestion is not typing, so the type and the unsaved mark are set here as well.
  connect(suggestions_, &SuggestionList::chosen, this, [this](const QString& chosen) {
    selectedType_ = chosen;
    markChanged();
  });
  typeColumn->addWidget(suggestions_);
  column->addWidget(typeBox);

  fields_[description] = new LocationTextField(QStringLiteral("descriptionField"), QStringLiteral("description"),
                                               QStringLiteral("Description"), {}, 4, theme_, content);
  fields_[significance] =
      new LocationTextField(QStringLiteral("significanceField"), QStringLiteral("star"),
                            QStringLiteral("Story Significance"),
                            QStringLiteral("Why does this place matter to the story?"), 3, theme_, content);
  column->addWidget(fields_[description]);
  column->addWidget(fields_[significance]);
  // The gap is a widget of its own so that refresh can hide it together with the section below.
  qobGap_ = new QWidget(content);
  qobGap_->setFixedHeight(8);
  column->addWidget(qobGap_);
  // Made for every project; refresh shows it and hands it the location only when the project is a
  // tabletop module.
  qob_ = new QobLocationSection(theme_, content);
  column->addWidget(qob_);
  column->addStretch(1);
  return scrolling(content);
}

// Builds six fields from a table, one row each, then sets the change handler on the fields of the
// whole form. Those of the first tab have to exist by then: a null entry is passed over, and its
// later edits would not mark the page as unsaved.
QWidget* LocationProfileScreen::buildDetailsTab() {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  struct Row {
    Field field;
    const char* objectName;
    const char* label;
    const char* icon;
    int lines;
    const char* hint;
  };
  for (const Row& row : {Row{history, "historyField", "History", "history", 4, "The past of this location"},
                         Row{geography, "geographyField", "Geography", "terrain", 3,
                             "Physical description, climate, terrain"},
                         Row{atmosphere, "atmosphereField", "Atmosphere", "mood", 3, "Mood, ambiance, sensory details"},
                         Row{culture, "cultureField", "Culture", "people", 3, "Customs, inhabitants, society"},
                         Row{secrets, "secretsField", "Secrets", "lock", 3, "Hidden aspects, mysteries"},
                         Row{notes, "notesField", "Notes", "note", 4, ""}}) {
    fields_[row.field] = new LocationTextField(QLatin1String(row.objectName), QLatin1String(row.icon),
                                               QLatin1String(row.label), QLatin1String(row.hint), row.lines, theme_,
                                               content);
    column->addWidget(fields_[row.field]);
  }
  column->addStretch(1);
  for (LocationTextField* field : fields_) {
    if (field) field->onChanged = [this] { markChanged(); };
  }
  return scrolling(content);
}

// Makes a stack of two pages, the notice for an empty gallery at index 0 and the scrolling grid at
// index 1; rebuildGallery picks the page by these numbers.
QWidget* LocationProfileScreen::buildGalleryTab() {
  const ColorScheme& s = theme_.colorScheme;
  galleryTab_ = new QWidget(this);
  auto* column = new QVBoxLayout(galleryTab_);
  column->setContentsMargins(0, 0, 0, 0);
  galleryPages_ = new QStackedWidget(galleryTab_);
  auto* empty = new QWidget(galleryPages_);
  empty->setObjectName(QStringLiteral("galleryEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(locationIconLabel(QStringLiteral("photo_library"), withAlpha(s.onSurface, 0.3), 64, empty), 0,
                         Qt::AlignCenter);
  emptyColumn->addSpacing(8);
  emptyColumn->addWidget(
      locationTextLabel(QStringLiteral("No images"), theme_.textTheme.titleMedium, withAlpha(s.onSurface, 0.6), empty));
  emptyColumn->addWidget(locationTextLabel(QStringLiteral("Add images to create a gallery"), theme_.textTheme.bodyMedium,
                                           withAlpha(s.onSurface, 0.4), empty));
  emptyColumn->addStretch(1);
  galleryPages_->addWidget(empty);

  auto* scroll = new QScrollArea(galleryPages_);
  // Lets the grid follow the width of the tab instead of staying at its size hint.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Has no parent yet; setWidget below makes the scroll area its owner.
  galleryGrid_ = new QWidget();
  galleryGrid_->setObjectName(QStringLiteral("galleryGrid"));
  galleryLayout_ = new QGridLayout(galleryGrid_);
  galleryLayout_->setContentsMargins(16, 16, 16, 16);
  galleryLayout_->setSpacing(8);
  scroll->setWidget(galleryGrid_);
  scroll->viewport()->setAutoFillBackground(false);
  galleryPages_->addWidget(scroll);
  column->addWidget(galleryPages_);
  return galleryTab_;
}

// Leaves the column empty; rebuildLinks fills it.
QWidget* LocationProfileScreen::buildLinksTab() {
  linksBody_ = new QWidget();
  linksBody_->setObjectName(QStringLiteral("linksTab"));
  linksLayout_ = new QVBoxLayout(linksBody_);
  linksLayout_->setContentsMargins(16, 16, 16, 16);
  linksLayout_->setSpacing(8);
  return scrolling(linksBody_);
}

// Not wrapped by scrolling() like the links and text tabs, so the panel gets all the height the
// header leaves. The panel is made once for this location's id, and refresh does not rebuild it.
QWidget* LocationProfileScreen::buildConnectionsTab() {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 4);
  column->setSpacing(8);
  QWidget* header = sectionHeader(QStringLiteral("hub"), QStringLiteral("Cross-References"), theme_, content);
  // The button exists only when the service was given, so its handler can call the service without
  // a test.
  if (services_.showCrossReferenceTutorial) {
    auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, header);
    help->setObjectName(QStringLiteral("crossReferencesHelp"));
    connect(help, &QAbstractButton::clicked, this, [this] { services_.showCrossReferenceTutorial(this); });
    header->layout()->addWidget(help);
  }
  column->addWidget(header);
  // The service may be absent or may give null; the stretch then keeps the header at the top.
  QWidget* panel = services_.crossReferences ? services_.crossReferences(location_.id, content) : nullptr;
  if (panel) {
    column->addWidget(panel, 1);
  } else {
    column->addStretch(1);
  }
  return new ConstrainedBody(content, ProfileFrame::kColumnWidth, this);
}

// Number 4 is the place of the cross-references in the constructor's addTab calls. At the mobile
// breakpoint the label gets shorter and the bar may scroll, so five tabs need not fit side by
// side.
void LocationProfileScreen::updateTabLabels() {
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  tabs_->setTabText(4, mobile ? QStringLiteral("Cross-Refs") : QStringLiteral("Cross-References"));
  tabs_->setUsesScrollButtons(mobile);
}

// Puts the texts of location_ into the fields and overwrites what was typed, so it runs only at
// construction and when a stored version is accepted. filling_ keeps the fields' textChanged
// signals from marking the page as unsaved meanwhile.
void LocationProfileScreen::initControllers() {
  const LocationForm form = locationFormOf(location_);
  filling_ = true;
  // Must stand in the order of the Field values, because the loop pairs the two arrays by index. A
  // new field needs its text at the same place.
  const std::array<QString, 9> texts{form.name,      form.description, form.history, form.significance, form.atmosphere,
                                     form.geography, form.culture,     form.secrets, form.notes};
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(texts[i]);
  selectedType_ = form.type;
  type_->setText(form.type);
  filling_ = false;
}

// The links to boards are no part of the location's record, so they are read on their own, here
// and again after each link made or removed. When the read fails, the boards shown before stay.
void LocationProfileScreen::loadLinkedBoards() {
  if (!services_.boards) return;
  auto linked = services_.boards->getBoardsForEntity("location", location_.id);
  if (!linked) return;
  boards_ = std::move(*linked);
  rebuildLinks();
}

// Counts only the writer's edits: filling the form and changes in view mode are passed over. The
// mark is lowered again by toggleEdit on leaving edit mode and by acceptRemoteVersion.
void LocationProfileScreen::markChanged() {
  if (filling_ || !editing_ || unsaved_) return;
  unsaved_ = true;
}

// One button works both ways: from edit mode it saves and goes back to the view, from view mode it
// only opens the form.
void LocationProfileScreen::toggleEdit() {
  // Runs before the mode flips and before refresh, so that the title and the type are drawn from
  // the saved copy.
  if (editing_) saveChanges();
  editing_ = !editing_;
  if (!editing_) unsaved_ = false;
  // Offered once the writer types, as before.
  suggestions_->hide();
  refresh();
}

// Lays the form's texts over location_, which already holds the edits to images, tags and
// connections, and hands the result to the save service. In a tabletop project the record goes
// through ensureYmraEntityId first.
void LocationProfileScreen::saveChanges() {
  LocationForm form;
  form.name = fields_[name]->text();
  form.description = fields_[description]->text();
  form.history = fields_[history]->text();
  form.significance = fields_[significance]->text();
  form.atmosphere = fields_[atmosphere]->text();
  form.geography = fields_[geography]->text();
  form.culture = fields_[culture]->text();
  form.secrets = fields_[secrets]->text();
  form.notes = fields_[notes]->text();
  form.type = selectedType_;
  LocationEntity saved = locationWithForm(location_, form);
  if (tabletop_) saved = QobLocationSection::ensureYmraEntityId(saved);
  // Set before the service runs: if the call leads back into setInputs at once, the comparison
  // there is made with the saved copy and not with the old one.
  location_ = saved;
  if (services_.save) services_.save(saved);
}

// The way in for edits that are not texts. The fields are not filled again, so what the writer has
// typed but not saved survives; only what refresh draws from location_ changes.
void LocationProfileScreen::setWorkingCopy(LocationEntity location, bool edit) {
  location_ = std::move(location);
  // Images, tags and connections count as edits like the texts.
  if (edit && editing_) unsaved_ = true;
  refresh();
}

// The list and the tabletop flag are taken over at once, the location only through the conflict
// check, so a reload in the middle of typing does not overwrite the form by itself.
void LocationProfileScreen::setInputs(LocationEntity location, LocationList allLocations, bool tabletop) {
  all_ = std::move(allLocations);
  tabletop_ = tabletop;
  // Another location, or the echo of this form's own save, changes nothing.
  if (location.id == location_.id && !(location == location_)) {
    // Stored before the check, because the hook that accepts the remote version reads newest_.
    newest_ = std::move(location);
    // acceptRemoteVersion ends in a refresh of its own, so nothing is left to draw after this
    // outcome. After any other one location_ stays, and the refresh below shows the new list and
    // flag.
    if (sync_->checkForSyncConflict(newest_.updatedAt) == SyncConflictMixin::Outcome::accepted) return;
  }
  refresh();
}

// Gives up the working copy and the typed texts for the stored record. The mode stays as it is, so
// a page in edit mode goes on editing with the new texts.
void LocationProfileScreen::acceptRemoteVersion(const LocationEntity& stored) {
  location_ = stored;
  initControllers();
  unsaved_ = false;
  refresh();
}

// Draws what depends on the working copy, the mode, the list and the tabletop flag. It never
// writes to the editors, as setEditing leaves their text alone, so it can run while the writer is
// typing.
void LocationProfileScreen::refresh() {
  // The title follows location_ and not the name field, so a new name appears here with the save.
  title_->setText(QString::fromStdString(location_.name));
  edit_->setIconName(editing_ ? QStringLiteral("check") : QStringLiteral("edit"));
  edit_->setToolTip(editing_ ? QStringLiteral("Save") : QStringLiteral("Edit"));
  edit_->setAccessibleName(editing_ ? QStringLiteral("Save") : QStringLiteral("Edit"));
  // No test for null is needed: the first refresh comes after all the tabs are built.
  for (LocationTextField* field : fields_) field->setEditing(editing_);
  typeValue_->setText(locationTypeLabel(location_.type));
  // An empty type shows nothing in view mode, like an empty text field; in edit mode the heading
  // stays.
  typeView_->setVisible(!editing_ && !location_.type.empty());
  typeHeader_->setVisible(editing_ || !location_.type.empty());
  type_->setVisible(editing_);
  if (!editing_) suggestions_->hide();
  qobGap_->setVisible(tabletop_);
  qob_->setVisible(tabletop_);
  if (tabletop_) qob_->setLocation(location_);
  rebuildOverviewImage();
  rebuildGallery();
  rebuildLinks();
}

// Gives the picture cropped to the box with rounded corners, or a null pixmap while it is not
// ready or when the box is empty. The callers then draw an icon, and the imageChanged handler has
// them draw again later.
QPixmap LocationProfileScreen::imageFor(const std::string& path, const QSize& size, int radius) {
  const QString url = QString::fromStdString(path);
  if (images_->request(url) != ImageCache::State::ready || size.isEmpty()) return {};
  const QImage image = images_->image(url);
  if (image.isNull()) return {};
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels: at a ratio of 2 a box of 200 by 200 gets a pixmap of 400 by 400. The
  // ratio set on it lets the painter below go on in units of the box.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
  painter.setClipPath(clip);
  // Cropped to cover the box.
  const QImage scaled = image.scaled(size * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // Centres the crop. An 800 by 400 picture in that same box scales to 800 by 400 device pixels,
  // so 800 / 2 - 200 leaves 200 units too many and 100 are cut on either side; the height fits and
  // gives 0.
  const QPointF offset((scaled.width() / ratio - size.width()) / 2, (scaled.height() / ratio - size.height()) / 2);
  // A copy, since scaled is const. Without the ratio on it the painter would draw the picture
  // twice as large at a ratio of 2.
  QImage withRatio = scaled;
  withRatio.setDevicePixelRatio(ratio);
  painter.drawImage(-offset, withRatio);
  return pixmap;
}

void LocationProfileScreen::rebuildOverviewImage() {
  if (!location_.primaryImagePath) {
    headerImage_->hide();
    return;
  }
  headerImage_->show();
  // Uses the label's width of the moment, which is why resizeEvent draws the picture again. The
  // floor of 1 keeps the box from being empty, which imageFor would answer with nothing.
  const QSize size(std::max(1, headerImage_->width()), 200);
  const QPixmap pixmap = imageFor(*location_.primaryImagePath, size, 12);
  const ColorScheme& s = theme_.colorScheme;
  if (pixmap.isNull()) {
    headerImage_->setPixmap(formIcon(QStringLiteral("image"), s.onSurfaceVariant, 48).pixmap(48, 48));
    headerImage_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(s.surfaceContainerHighest.name()));
  } else {
    // Takes away the ground of the placeholder, which would otherwise show behind the rounded
    // corners.
    headerImage_->setStyleSheet({});
    headerImage_->setPixmap(pixmap);
  }
}

// Throws all tiles away and lays them out anew in the order of imagePaths. Their number per row
// and their size depend on the width, so resizeEvent calls this too.
void LocationProfileScreen::rebuildGallery() {
  const bool empty = location_.imagePaths.empty();
  galleryPages_->setCurrentIndex(empty ? 0 : 1);
  clearLayoutOf(galleryLayout_);
  // Also protects the size() - 1 at the end, which would wrap round for an empty gallery.
  if (empty) return;
  // The 32 are the grid's side margins of 16 each. When the tab has no width yet, the width of the
  // page stands in for it.
  const int available = std::max(1, galleryTab_->width() > 0 ? galleryTab_->width() : width()) - 32;
  // Remembered so that resizeEvent can tell when a new width changes the number of columns.
  galleryColumns_ = std::clamp(responsiveGridColumns(available), 2, 4);
  // With 600 available and 3 columns, two gaps of 8 leave 584, and 584 / 3 gives tiles of 194. The
  // floor of 40 holds when the width is too small for that sum.
  const int tile = std::max(40, (available - 8 * (galleryColumns_ - 1)) / galleryColumns_);
  const ColorScheme& s = theme_.colorScheme;
  for (std::size_t i = 0; i < location_.imagePaths.size(); ++i) {
    const std::string path = location_.imagePaths[i];
    auto* cell = new QLabel(galleryGrid_);
    cell->setObjectName(QStringLiteral("galleryTile"));
    cell->setAccessibleName(QString::fromStdString(path));
    cell->setFixedSize(tile, tile);
    cell->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = imageFor(path, {tile, tile}, 8);
    if (pixmap.isNull()) {
      cell->setPixmap(formIcon(QStringLiteral("broken_image"), s.onSurfaceVariant, 32).pixmap(32, 32));
      cell->setStyleSheet(
          QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(s.surfaceContainerHighest.name()));
    } else {
      cell->setPixmap(pixmap);
    }
    // Compared by path, so a path listed twice has the badge on both its tiles.
    const bool primary = location_.primaryImagePath == path;
    if (primary) {
      auto* badge = new QLabel(QStringLiteral("Primary"), cell);
      badge->setObjectName(QStringLiteral("primaryBadge"));
      QFont font = badge->font();
      font.setPixelSize(10);
      badge->setFont(font);
      badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 2px 6px; }")
                               .arg(s.primary.name(), s.onPrimary.name()));
      // The badge lies on the tile without a layout, so it has to be given its size here.
      badge->adjustSize();
      badge->move(4, 4);
    }
    if (editing_) {
      auto* actions = new QWidget(cell);
      auto* row = new QHBoxLayout(actions);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(4);
      // Makes one button over the picture. The object name hangs on the icon: "star" names the
      // button for the primary, any other icon the one for removal.
      const auto imageButton = [&](const QString& icon, const QString& tip, std::function<void()> run) {
        auto* button = new QToolButton(actions);
        button->setObjectName(icon == QLatin1String("star") ? QStringLiteral("setPrimary") : QStringLiteral("removeImage"));
        button->setIcon(formIcon(icon, Qt::white, 16));
        button->setIconSize({16, 16});
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,138); border: none; border-radius: 4px;"
                                             " padding: 4px; }"));
        connect(button, &QToolButton::clicked, this, std::move(run));
        row->addWidget(button);
      };
      // The path is captured by value, because the handler replaces location_ and with it the list
      // the path came from.
      if (!primary) imageButton(QStringLiteral("star"), QStringLiteral("Set as primary"), [this, path] { setPrimaryImage(path); });
      imageButton(QStringLiteral("delete"), QStringLiteral("Remove image"), [this, path] { removeImage(path); });
      actions->adjustSize();
      // Placed at the right edge by hand, which needs the real width and therefore the adjustSize
      // before it.
      actions->move(tile - actions->width() - 4, 4);
    }
    // With 3 columns the image at index 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
    galleryLayout_->addWidget(cell, static_cast<int>(i) / galleryColumns_, static_cast<int>(i) % galleryColumns_,
                              Qt::AlignTop | Qt::AlignLeft);
  }
  // The spare room goes to an empty row and column after the tiles, which keeps them together at
  // the top left. Seven images in 3 columns give 6 / 3 + 1 = 3, the row below rows 0 to 2.
  galleryLayout_->setRowStretch(static_cast<int>(location_.imagePaths.size() - 1) / galleryColumns_ + 1, 1);
  galleryLayout_->setColumnStretch(galleryColumns_, 1);
}

// Draws the links tab anew from location_, boards_ and the project's list. What changes the record
// can be pressed only in edit mode. A board can be linked in either mode, because the link is
// written at once and is not part of the save.
void LocationProfileScreen::rebuildLinks() {
  if (!linksLayout_) return;
  clearLayoutOf(linksLayout_);
  const ColorScheme& s = theme_.colorScheme;
  const auto section = [&](const QString& icon, const QString& title, bool empty, const QString& emptyText) {
    linksLayout_->addWidget(sectionHeader(icon, title, theme_, linksBody_));
    if (empty) {
      linksLayout_->addWidget(
          locationTextLabel(emptyText, theme_.textTheme.bodyMedium, withAlpha(s.onSurface, 0.5), linksBody_, Qt::AlignLeft));
    }
  };
  // A row is a button in both uses. With a chevron it looks like a link and the caller connects
  // its click; without one it takes no focus and has no hover colour.
  const auto row = [&](const QString& icon, const QString& title, const QString& subtitle, bool chevron) {
    auto* tile = new QToolButton(linksBody_);
    tile->setObjectName(QStringLiteral("linkRow"));
    tile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tile->setText(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
    tile->setAccessibleName(title);
    tile->setIcon(formIcon(icon, s.onSurfaceVariant, 24));
    tile->setIconSize({24, 24});
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setMinimumHeight(48);
    tile->setFont(toFont(theme_.textTheme.bodyLarge));
    tile->setStyleSheet(QStringLiteral("QToolButton { border: none; text-align: left; padding: 4px 8px; color: %1;"
                                       " background: transparent; }%2")
                            .arg(s.onSurface.name(),
                                 chevron ? QStringLiteral("QToolButton:hover { background: %1; border-radius: 8px; }")
                                               .arg(s.surfaceContainerHigh.name())
                                         : QString()));
    if (chevron) {
      tile->setCursor(Qt::PointingHandCursor);
      auto* mark = locationIconLabel(QStringLiteral("chevron_right"), s.onSurfaceVariant, 24, tile);
      mark->setObjectName(QStringLiteral("chevron"));
      // This layout inside the button only serves to put the chevron at its right edge; the button
      // paints its icon and text itself.
      auto* inner = new QHBoxLayout(tile);
      inner->setContentsMargins(0, 0, 8, 0);
      inner->addStretch(1);
      inner->addWidget(mark);
    } else {
      tile->setFocusPolicy(Qt::NoFocus);
    }
    linksLayout_->addWidget(tile);
    return tile;
  };
  const auto chips = [&](const std::vector<std::pair<QString, std::function<void()>>>& items, const QString& icon) {
    auto* wrap = new QWidget(linksBody_);
    auto* flow = new FlowLayout(wrap, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [text, onDelete] : items) flow->addWidget(linkChip(icon, text, theme_, wrap, onDelete));
    linksLayout_->addWidget(wrap);
  };
  const auto button = [&](const QString& icon, const QString& text, std::function<void()> run) {
    QPushButton* b = outlinedButton(icon, text, theme_, linksBody_);
    connect(b, &QPushButton::clicked, this, std::move(run));
    linksLayout_->addWidget(b, 0, Qt::AlignLeft);
  };

  section(QStringLiteral("link"), QStringLiteral("Connected Locations"), location_.connectedLocationIds.empty(),
          QStringLiteral("No connected locations"));
  for (const std::string& id : location_.connectedLocationIds) {
    // A connected id need not be in the list. Its row then reads as unknown but still opens the id
    // when pressed.
    const auto found = std::find_if(all_->begin(), all_->end(), [&](const LocationEntity& l) { return l.id == id; });
    QToolButton* tile = found == all_->end()
                            ? row(QStringLiteral("place"), QStringLiteral("Unknown location"), {}, true)
                            : row(locationTypeIcon(found->type), QString::fromStdString(found->name),
                                  locationTypeLabel(found->type), true);
    // The id is copied into the handler, since the loop variable refers into location_, which can
    // be replaced while the row is still there.
    connect(tile, &QToolButton::clicked, this, [this, id] {
      if (services_.open) services_.open(id);
    });
  }
  if (editing_) button(QStringLiteral("add_link"), QStringLiteral("Add Connection"), [this] { addConnectedLocation(); });
  linksLayout_->addSpacing(24);
  section(QStringLiteral("movie"), QStringLiteral("Scenes Here"), location_.sceneIds.empty(),
          QStringLiteral("No scenes set at this location"));
  // The record holds only the ids of its scenes, so the id is what the row can show.
  for (const std::string& id : location_.sceneIds) row(QStringLiteral("movie"), QStringLiteral("Scene ") + QString::fromStdString(id), {}, false);
  linksLayout_->addSpacing(24);
  section(QStringLiteral("collections"), QStringLiteral("Idea Boards"), boards_.empty(), QStringLiteral("No linked idea boards"));
  std::vector<std::pair<QString, std::function<void()>>> boardChips;
  for (const idea_boards::IdeaBoardEntity& board : boards_) {
    const std::string boardId = board.id;
    // nullptr becomes an empty function, and linkChip then leaves the close button out, as view
    // mode wants it.
    boardChips.emplace_back(QString::fromStdString(board.title),
                            editing_ ? std::function<void()>([this, boardId] { unlinkBoard(boardId); }) : nullptr);
  }
  if (!boardChips.empty()) chips(boardChips, QStringLiteral("collections"));
  button(QStringLiteral("add"), QStringLiteral("Link Board"), [this] { attachBoard(); });
  linksLayout_->addSpacing(24);
  section(QStringLiteral("label"), QStringLiteral("Tags"), location_.tags.empty(), QStringLiteral("No tags"));
  std::vector<std::pair<QString, std::function<void()>>> tagChips;
  for (const std::string& tag : location_.tags) {
    tagChips.emplace_back(QString::fromStdString(tag),
                          editing_ ? std::function<void()>([this, tag] { removeTag(tag); }) : nullptr);
  }
  if (!tagChips.empty()) chips(tagChips, {});
  if (editing_) button(QStringLiteral("add"), QStringLiteral("Add Tag"), [this] { addTag(); });
  // Takes the spare height, so the sections stay together at the top; the next rebuild removes it
  // with the rest.
  linksLayout_->addStretch(1);
}

// unsaved_ is raised only in edit mode and lowered on leaving it, so from view mode this passes
// false.
void LocationProfileScreen::requestLeave(std::function<void()> proceed) {
  askBeforeLeavingProfile(this, unsaved_, leaving_, std::move(proceed), theme_);
}

QWidget* LocationProfileScreen::addTag() {
  auto* dialog = new ChoiceDialog(QStringLiteral("Add Tag"), theme_);
  dialog->setObjectName(QStringLiteral("addTagDialog"));
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("tagField"));
  field->setPlaceholderText(QStringLiteral("Enter tag"));
  dialog->body()->addWidget(field);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* add = dialog->addFilledButton(QStringLiteral("Add"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The page may be gone by the time the dialog is answered, so the handler goes through a guarded
  // pointer and not through this.
  const QPointer<LocationProfileScreen> self(this);
  // Shared by the button and the Return key. An empty text does nothing and leaves the dialog
  // open.
  const auto accept = [dialog, field, self] {
    // As typed: blanks and duplicates are the writer's to keep.
    const QString tag = field->text();
    if (tag.isEmpty()) return;
    dialog->accept();
    if (!self) return;
    LocationChanges changes;
    // Read when the dialog is accepted and not when it opened, so tags changed in between are
    // kept.
    std::vector<std::string> tags = self->location_.tags;
    tags.push_back(tag.toStdString());
    changes.tags = tags;
    self->setWorkingCopy(self->location_.copyWith(changes), true);
  };
  connect(add, &QPushButton::clicked, dialog, accept);
  connect(field, &QLineEdit::returnPressed, dialog, accept);
  QWidget* shown = projects::showHomeDialog(this, dialog, theme_);
  field->setFocus();
  return shown;
}

// Every tag with this text goes, not only the chip that was pressed: a, b, a without a leaves b.
void LocationProfileScreen::removeTag(const std::string& tag) {
  std::vector<std::string> tags = location_.tags;
  std::erase(tags, tag);
  LocationChanges changes;
  changes.tags = tags;
  setWorkingCopy(location_.copyWith(changes), true);
}

// Called by a tile's star button, so the path is one of imagePaths, as setPrimaryLocationImage
// needs it.
void LocationProfileScreen::setPrimaryImage(const std::string& path) {
  setWorkingCopy(setPrimaryLocationImage(location_, path), true);
}

// When the primary goes, the first image left takes its place, and the refresh shows it in the
// header as well.
void LocationProfileScreen::removeImage(const std::string& path) {
  setWorkingCopy(removeLocationImage(location_, path), true);
}

// Offers the project's locations except this one and those already connected; with none left it
// shows a message and returns null. The connection goes into this location's list only, not into
// the other one's.
QWidget* LocationProfileScreen::addConnectedLocation() {
  // Pointers into the shared list, used only while the dialog is built. The handlers copy the id
  // instead, because setInputs can replace the list while the dialog is open.
  std::vector<const LocationEntity*> candidates;
  for (const LocationEntity& l : *all_) {
    if (l.id == location_.id) continue;
    const auto& connected = location_.connectedLocationIds;
    if (std::find(connected.begin(), connected.end(), l.id) != connected.end()) continue;
    candidates.push_back(&l);
  }
  if (candidates.empty()) {
    showAppSnackBar(this, QStringLiteral("No other locations available"));
    return nullptr;
  }
  auto* dialog = new ChoiceDialog(QStringLiteral("Add Connected Location"), theme_);
  dialog->setObjectName(QStringLiteral("addConnectionDialog"));
  const QPointer<LocationProfileScreen> self(this);
  for (const LocationEntity* candidate : candidates) {
    QToolButton* option = dialog->addChoice(locationTypeIcon(candidate->type), QString::fromStdString(candidate->name),
                                            locationTypeLabel(candidate->type));
    const std::string id = candidate->id;
    connect(option, &QToolButton::clicked, dialog, [dialog, self, id] {
      dialog->accept();
      if (!self) return;
      std::vector<std::string> connected = self->location_.connectedLocationIds;
      connected.push_back(id);
      LocationChanges changes;
      changes.connectedLocationIds = connected;
      self->setWorkingCopy(self->location_.copyWith(changes), true);
    });
  }
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  applyResponsiveDialogConstraints(dialog, this);
  return projects::showHomeDialog(this, dialog, theme_);
}

// Reads the project's boards anew and leaves out those in boards_. Null comes back without a
// repository, after a failed read, and when no board is left to link, the last with a message.
QWidget* LocationProfileScreen::attachBoard() {
  if (!services_.boards) return nullptr;
  auto all = services_.boards->getBoards(location_.projectId);
  if (!all) return nullptr;
  std::vector<idea_boards::IdeaBoardEntity> remaining;
  for (const idea_boards::IdeaBoardEntity& board : *all) {
    const bool linked = std::any_of(boards_.begin(), boards_.end(),
                                    [&](const idea_boards::IdeaBoardEntity& b) { return b.id == board.id; });
    if (!linked) remaining.push_back(board);
  }
  if (remaining.empty()) {
    showAppSnackBar(this, QStringLiteral("No boards available to link."));
    return nullptr;
  }
  auto* dialog = new ChoiceDialog(QStringLiteral("Link Idea Board"), theme_);
  dialog->setObjectName(QStringLiteral("linkBoardDialog"));
  const QPointer<LocationProfileScreen> self(this);
  for (const idea_boards::IdeaBoardEntity& board : remaining) {
    QToolButton* option = dialog->addChoice({}, QString::fromStdString(board.title), {});
    // The board is captured by value, since remaining ends with this method and the click comes
    // later.
    connect(option, &QToolButton::clicked, dialog, [dialog, self, board] {
      dialog->accept();
      if (!self) return;
      auto linked = self->services_.boards->createLink(board.id, self->location_.id, "location", board.projectId);
      // The chips are read again only after the link has been written; a failure leaves the page
      // as it was.
      if (linked) self->loadLinkedBoards();
    });
  }
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return projects::showHomeDialog(this, dialog, theme_);
}

// Deletes the link between the board and this location, then reads the boards again; after a
// failure the chip stays.
void LocationProfileScreen::unlinkBoard(const std::string& boardId) {
  if (!services_.boards) return;
  if (services_.boards->deleteLinkByEntity(boardId, "location", location_.id)) loadLinkedBoards();
}

// Null for every field but the name, the only one of a single line.
QLineEdit* LocationProfileScreen::lineField(Field field) const { return fields_[field]->line(); }
QString LocationProfileScreen::fieldText(Field field) const { return fields_[field]->text(); }
// Goes through the editor's own change signal, so a new text set in edit mode counts as typing and
// marks the page as unsaved.
void LocationProfileScreen::setFieldText(Field field, const QString& text) { fields_[field]->setText(text); }

void LocationProfileScreen::showTab(int index) { tabs_->setCurrentIndex(index); }

// Connections and scenes share the row's object name, so both are returned, connections first. A
// connection found in the list reads as its name with its type on a second line.
QStringList LocationProfileScreen::connectionRows() const {
  QStringList rows;
  for (auto* tile : linksBody_->findChildren<QToolButton*>(QStringLiteral("linkRow"), Qt::FindDirectChildrenOnly)) {
    rows << tile->text();
  }
  return rows;
}

// Boards and tags are drawn with the same chip, so the titles of linked boards come first and the
// tags after them.
QStringList LocationProfileScreen::tagChips() const {
  QStringList tags;
  for (auto* label : linksBody_->findChildren<QLabel*>(QStringLiteral("chipText"))) tags << label->text();
  return tags;
}

// Counts the rows as connectionRows does. A number out of range does nothing, and a scene's row
// has no handler to run.
void LocationProfileScreen::pressConnection(int row) {
  const auto rows = linksBody_->findChildren<QToolButton*>(QStringLiteral("linkRow"), Qt::FindDirectChildrenOnly);
  if (row >= 0 && row < rows.size()) rows[row]->click();
}

void LocationProfileScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateTabLabels();
  const int available = std::max(1, galleryTab_->width() > 0 ? galleryTab_->width() : width()) - 32;
  // The header picture is cut to the label's width, so with a primary image any resize redraws;
  // without one only a new number of columns does.
  if (std::clamp(responsiveGridColumns(available), 2, 4) != galleryColumns_ || location_.primaryImagePath) {
    rebuildGallery();
    rebuildOverviewImage();
  }
}

void LocationProfileScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (tutorialTried_) return;
  // Set at the first show whatever comes of it, so coming back to the page does not offer the
  // tutorial again.
  tutorialTried_ = true;
  const QPointer<LocationProfileScreen> self(this);
  // Waits for the next turn of the event loop, after the show event is done. The page can be
  // hidden or gone by then, hence the tests.
  QTimer::singleShot(0, this, [self] {
    if (self && self->services_.showTutorialIfNeeded && self->isVisible()) self->services_.showTutorialIfNeeded(self);
  });
}

}  // namespace tellwick::locations
