/*
 * Builds the page for one open board and the two dialogs that go with it: the picture pick and the
 * list of linked entities. Board data comes in through the constructor or setInputs; the title bar
 * shows the title and the link count, and the canvas takes the pins and drawings. Clicks leave
 * through the callbacks, each tested before the call, so an unset one makes its button do nothing.
 * A picked picture is checked, decoded, shrunk and encoded again before its base64 text is handed
 * back.
 */
#include "features/idea_boards/presentation/screens/board_detail_screen.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include "core/widgets/image_file_dialog.h"
#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/utils/responsive.h"
#include "core/widgets/icon_button.h"
#include "features/idea_boards/presentation/screens/boards_list_screen.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {

namespace {

QString linkedChipText(std::size_t n) { return QStringLiteral("%1 linked").arg(n); }

}  // namespace

// Works through the checks from cheap to costly: file size, leading bytes, declared dimensions,
// and only then a full decode. Any step that fails ends in none. What is returned is always a
// fresh encoding of the decoded pixels, so the bytes of the picked file are never passed on as
// they are.
std::optional<std::string> encodePickedImage(const QString& path) {
  QFile file(path);
  const QFileInfo info(path);
  // The size is tested before readAll, because the whole file is then held in memory.
  if (!info.isFile() || info.size() > kMaxLegacyImageFileBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (!hasImageSignature(bytes.left(16))) return std::nullopt;
  QBuffer buffer;
  // The data must be set before the buffer is opened: QBuffer ignores setData while it is open.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // size() takes the dimensions from the header without decoding the pixels, so a small file that
  // declares a huge picture is turned down before memory is spent on it. A format that can't tell
  // its size this way is refused too.
  const QSize declared = reader.size();
  if (!declared.isValid() || declared.width() > kMaxImageSide || declared.height() > kMaxImageSide) return std::nullopt;
  // Applies the orientation stored in the file. The picture is encoded again below, so a rotation
  // that was not applied to the pixels here would be lost.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // One side over the limit is enough to scale, and the aspect ratio stays: 4096 × 3072 becomes
  // 2048 × 1536. A smaller picture is not enlarged.
  if (image.width() > kMaxAddedImageSide || image.height() > kMaxAddedImageSide)
    image = image.scaled(kMaxAddedImageSide, kMaxAddedImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray encoded;
  QBuffer out(&encoded);
  out.open(QIODevice::WriteOnly);
  // JPEG can't store transparency, so a picture with an alpha channel goes to PNG.
  const bool ok = image.hasAlphaChannel() ? image.save(&out, "PNG") : image.save(&out, "JPEG", 85);
  if (!ok) return std::nullopt;
  return encoded.toBase64().toStdString();
}

// Two outcomes must be told apart by the caller. None means that nothing was picked; a result
// whose imageBase64 is empty means that a file was picked but encodePickedImage refused it.
// imagePath stays unset in both cases.
std::optional<AddPinResult> showAddPinDialog(QWidget* context,
                                             const std::function<std::optional<QString>(QWidget*)>& pickFile) {
  std::optional<QString> path;
  if (pickFile) {
    path = pickFile(context);
  } else {
    path = pickImageFile(context, QStringLiteral("Add Item"),
                         QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"), QStringLiteral("addPinFileDialog"));
  }
  if (!path) return std::nullopt;
  AddPinResult result;
  result.imageBase64 = encodePickedImage(*path);
  return result;
}

// The order of the body matters: applyBarLook needs title_ and chip_ to exist, and showBar reads
// board_. The board is copied into board_ because the canvas gets its own copy, while pins and
// drawings are moved on to the canvas and not kept here.
BoardDetailScreen::BoardDetailScreen(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                                     std::vector<IdeaBoardLinkEntity> links, std::vector<CanvasDrawingEntity> drawings,
                                     BoardDetailCallbacks callbacks, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), board_(board), callbacks_(std::move(callbacks)), theme_(theme) {
  setObjectName(QStringLiteral("boardDetailScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(8, 0, 8, 0);
  bar->setSpacing(4);
  back_ = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back to Boards"), theme_, appBar);
  // A long title ends with an ellipsis, where the bar cut it off mid-letter.
  title_ = new projects::ElidedLabel(QString(), 1, appBar);
  // The title is text the user typed; plain format shows any markup in it literally.
  title_->setTextFormat(Qt::PlainText);
  projects::markAccessibleHeading(title_);
  chip_ = new QPushButton(appBar);
  chip_->setObjectName(QStringLiteral("linkedChip"));
  chip_->setCursor(Qt::PointingHandCursor);
  applyBarLook();
  manageLinks_ = new IconButton(QStringLiteral("link"), false, QStringLiteral("Manage Links"), theme_, appBar);
  shortcuts_ = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), theme_, appBar);
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(chip_);
  for (IconButton* b : {manageLinks_, shortcuts_, help_}) bar->addWidget(b);
  column->addWidget(appBar);
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onBack) callbacks_.onBack();
  });
  // The chip and the link button do the same thing. The casts give the list a single element type,
  // which a braced loop over two classes needs.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(chip_), static_cast<QAbstractButton*>(manageLinks_)}) {
    connect(b, &QAbstractButton::clicked, this, [this] {
      if (callbacks_.onManageLinks) callbacks_.onManageLinks();
    });
  }
  connect(shortcuts_, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onHelp) callbacks_.onHelp();
  });

  canvas_ = new CanvasBoardWidget(board, std::move(pins), std::move(drawings), callbacks_.canvas, theme_, this);
  // The wrapper, when there is one, goes into the layout in place of the canvas. canvas_ still
  // points at the canvas itself, since setTheme and setInputs talk to it directly, so the wrapper
  // has to keep it alive as long as this page.
  column->addWidget(callbacks_.wrapCanvas ? callbacks_.wrapCanvas(canvas_) : canvas_, 1);
  // Both floating buttons stay out of the layout, so that they can lie over the canvas;
  // resizeEvent gives them their place.
  fab_ = boardsFloatingButton(QStringLiteral("add_photo_alternate"), QStringLiteral("Add Item"), theme_, this);
  fab_->setObjectName(QStringLiteral("addItemFab"));
  connect(fab_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onAddPin) callbacks_.onAddPin();
  });
  noteFab_ = boardsFloatingButton(QStringLiteral("sticky_note_2"), QStringLiteral("Add Note"), theme_, this);
  noteFab_->setObjectName(QStringLiteral("addNoteFab"));
  noteFab_->setFixedSize(40, 40);
  noteFab_->setIconSize({20, 20});
  connect(noteFab_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onAddNote) callbacks_.onAddNote();
  });
  showBar(links);
}

// Holds the theme-dependent look of the title and the chip, shared by the constructor and
// setTheme. It reads theme_, which must be set before the call.
void BoardDetailScreen::applyBarLook() {
  const ColorScheme s = projects::schemeOf(theme_);
  projects::styleLabel(title_, theme_.textTheme.titleLarge, s.onSurface);
  chip_->setIcon(projects::homeIcon(QStringLiteral("link"), s.onSecondaryContainer, 16));
  chip_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                      " padding: 4px 10px; }")
                           .arg(s.secondaryContainer.name(), s.onSecondaryContainer.name()));
}

void BoardDetailScreen::setTheme(const ThemeData& theme) {
  theme_ = theme;
  applyBarLook();
  for (IconButton* b : {back_, manageLinks_, shortcuts_, help_}) b->setTheme(theme_);
  canvas_->setTheme(theme_);
  styleBoardsFloatingButton(fab_, QStringLiteral("add_photo_alternate"), theme_);
  styleBoardsFloatingButton(noteFab_, QStringLiteral("sticky_note_2"), theme_);
}

// The board is copied to board_ first, since showBar takes the title from there, and moved into
// the canvas last. Moving it earlier would leave an empty title.
void BoardDetailScreen::setInputs(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                                  std::vector<IdeaBoardLinkEntity> links, std::vector<CanvasDrawingEntity> drawings) {
  board_ = board;
  showBar(links);
  canvas_->setInputs(std::move(board), std::move(pins), std::move(drawings));
}

// Three links give "3 linked". With no links the chip is hidden, and the "Manage Links" button
// remains as the way into the dialog.
void BoardDetailScreen::showBar(const std::vector<IdeaBoardLinkEntity>& links) {
  title_->setFullText(QString::fromStdString(board_.title));
  chip_->setText(linkedChipText(links.size()));
  chip_->setAccessibleName(chip_->text());
  chip_->setVisible(!links.empty());
}

void BoardDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps 16 px to the right and bottom edges. On an 800 × 600 page the 56 px button lands at
  // (728, 528), and the 40 px note button at (736, 476).
  fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
  // Lifts the button over its siblings, so the canvas can't cover it.
  fab_->raise();
  // The smaller note button stands above the picture button, centred on it.
  noteFab_->move(fab_->x() + (fab_->width() - noteFab_->width()) / 2, fab_->y() - noteFab_->height() - 12);
  noteFab_->raise();
}

// Rows are built once from the links passed in and don't follow later changes. A click on a row's
// button only reports its link to onRemove; the row itself stays.
ManageLinksDialog::ManageLinksDialog(std::vector<IdeaBoardLinkEntity> links, std::function<void()> onAddCharacter,
                                     std::function<void()> onAddLocation,
                                     std::function<void(const IdeaBoardLinkEntity&)> onRemove, const ThemeData& theme,
                                     QWidget* parent)
    : QDialog(parent), theme_(theme) {
  setObjectName(QStringLiteral("manageLinksDialog"));
  setAccessibleName(QStringLiteral("Linked Entities"));
  const ColorScheme s = projects::schemeOf(theme_);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Linked Entities"), theme_, this));
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  if (links.empty()) {
    auto* none = new QLabel(QStringLiteral("No links yet. Link this board to characters or locations."), list);
    none->setWordWrap(true);
    projects::styleLabel(none, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    rows->addWidget(none);
  }
  // One shared callable serves all the rows, so each handler copies a pointer and not the function
  // with its captures.
  auto remove = std::make_shared<std::function<void(const IdeaBoardLinkEntity&)>>(std::move(onRemove));
  for (const IdeaBoardLinkEntity& link : links) {
    auto* row = new QWidget(list);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* icon = new QLabel(row);
    // Only "character" gets the person icon; every other type falls to the place icon.
    icon->setPixmap(projects::homeIcon(link.entityType == "character" ? QStringLiteral("person") : QStringLiteral("place"),
                                       s.onSurfaceVariant, 24)
                        .pixmap(24, 24));
    projects::markDecorative(icon);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    // A link without a name shows the id of its entity instead.
    auto* title = new QLabel(QString::fromStdString(link.entityName.value_or(link.entityId)), row);
    title->setTextFormat(Qt::PlainText);
    projects::styleLabel(title, theme_.textTheme.bodyLarge, s.onSurface);
    auto* type = new QLabel(QString::fromStdString(link.entityType), row);
    type->setTextFormat(Qt::PlainText);
    projects::styleLabel(type, theme_.textTheme.bodySmall, s.onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(type);
    line->addLayout(texts, 1);
    auto* close = new IconButton(QStringLiteral("close"), false, QStringLiteral("Remove link"), theme_, row);
    // The link is captured by value, as the vector it comes from ends with the constructor.
    connect(close, &QAbstractButton::clicked, this, [remove, link] {
      if (*remove) (*remove)(link);
    });
    line->addWidget(close);
    rows->addWidget(row);
    // titles_ and removes_ grow together, so the same index in both means the same row.
    titles_.push_back(title);
    removes_.push_back(close);
  }
  // Takes up the spare height, so that a few rows stay at the top and don't spread out.
  rows->addStretch(1);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  column->addWidget(divider);
  auto* adds = new QHBoxLayout;
  character_ = projects::dialogButton(QStringLiteral("Character"), projects::ButtonLook::text, theme_, this, "person_add");
  location_ = projects::dialogButton(QStringLiteral("Location"), projects::ButtonLook::text, theme_, this, "add_location");
  adds->addWidget(character_, 1);
  adds->addWidget(location_, 1);
  column->addLayout(adds);
  // Closes this dialog before the callback runs, so whatever the callback opens doesn't stack on
  // top of it.
  connect(character_, &QPushButton::clicked, this, [this, add = std::move(onAddCharacter)] {
    reject();
    if (add) add();
  });
  connect(location_, &QPushButton::clicked, this, [this, add = std::move(onAddLocation)] {
    reject();
    if (add) add();
  });
  auto* actions = projects::dialogActions(column);
  close_ = projects::dialogButton(QStringLiteral("Close"), projects::ButtonLook::text, theme_, this);
  actions->addWidget(close_);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList ManageLinksDialog::rowTitles() const {
  QStringList out;
  for (QLabel* l : titles_) out << l->text();
  return out;
}

void ManageLinksDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  projects::paintDialogPanel(painter, rect(), theme_);
}

ManageLinksDialog* showManageLinksDialog(QWidget* context, std::vector<IdeaBoardLinkEntity> links,
                                         std::function<void()> onAddCharacter, std::function<void()> onAddLocation,
                                         std::function<void(const IdeaBoardLinkEntity&)> onRemove,
                                         const ThemeData& theme) {
  auto* dialog = new ManageLinksDialog(std::move(links), std::move(onAddCharacter), std::move(onAddLocation),
                                       std::move(onRemove), theme);
  applyResponsiveDialogConstraints(dialog, context);
  // The dialog may take 80 % of the window's height, held between 300 and 500 px: a window of 600
  // gives 480, one of 1000 gives 500, one of 320 gives 300. Without a context, 600 is assumed.
  const int windowHeight = context && context->window() ? context->window()->height() : 600;
  dialog->setMaximumHeight(std::clamp(int(windowHeight * 0.8), 300, 500));
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::idea_boards
