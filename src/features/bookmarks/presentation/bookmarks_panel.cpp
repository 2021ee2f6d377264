/*
 * Shows the links from and to one document and lets the user follow, add or remove them. The panel
 * owns a bloc built on the repository and listens to its states; each state replaces the whole
 * body with a spinner, an error text or two sections of tiles. Tiles and the picker never change
 * the lists themselves: they add events to the bloc, and the view follows with the next state.
 * Each tile looks up the title of the document at its other end through the repository.
 */
#include "features/bookmarks/presentation/bookmarks_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/bookmarks/bloc/bookmarks_bloc.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "core/widgets/home_style.h"

namespace tellwick::bookmarks {

namespace {

// Texts are shown as plain text, so a title with markup in it appears as typed. The minimum width
// of 1 lets a layout squeeze the label below its text's width, and mouse events pass through to
// the widget underneath.
QLabel* bookmarkLine(const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(projects::homeFont(style, weight));
  label->setMinimumWidth(1);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  projects::setForeground(label, color);
  return label;
}

}  // namespace

BookmarkTile::BookmarkTile(const BookmarkEntity& bookmark, bool isBacklink,
                           std::shared_ptr<BookmarkRepository> repository, const ThemeData& theme,
                           std::function<void()> onTap, std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent), bookmark_(bookmark), isBacklink_(isBacklink), onTap_(std::move(onTap)) {
  setObjectName(isBacklink ? QStringLiteral("backlinkTile") : QStringLiteral("bookmarkTile"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  const ColorScheme scheme = projects::resolvedScheme(theme);
  // Chosen here against the card's fill and kept, because the tile does not store the theme that
  // paintEvent would need.
  focusMark_ = clearestColor({scheme.primary, scheme.onSurface}, {scheme.surfaceContainerLow});
  // A card.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  // The colour shows only together with the auto fill set above; a plain child widget leaves its
  // background unpainted.
  palette.setColor(QPalette::Window, scheme.surfaceContainerLow);
  setPalette(palette);
  setFrameShape(QFrame::NoFrame);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 4, 6);
  row->setSpacing(12);
  row->addWidget(new projects::IconView(isBacklink ? QStringLiteral("reply") : QStringLiteral("bookmark"), 18,
                                        scheme.primary, this, false),
                 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  title_ = bookmarkLine(theme.textTheme.bodyMedium, scheme.onSurface, this);
  title_->setObjectName(QStringLiteral("bookmarkTitle"));
  subtitle_ = bookmarkLine(theme.textTheme.bodySmall, scheme.onSurfaceVariant, this);
  subtitle_->setObjectName(QStringLiteral("bookmarkSubtitle"));
  column->addWidget(title_);
  column->addWidget(subtitle_);
  row->addLayout(column, 1);
  remove_ = new IconButton(QStringLiteral("close"), false, QStringLiteral("Remove"), theme, this);
  remove_->setObjectName(QStringLiteral("removeBookmark"));
  remove_->setIconSize(16);
  remove_->setFixedSize(32, 32);
  // The tile only reports the press. It stays in place until the panel renders a state without it.
  connect(remove_, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
    if (onRemove) onRemove();
  });
  row->addWidget(remove_, 0, Qt::AlignVCenter);
  // Stands in until the lookup below has run. A labelled tile shows its label at once and has this
  // text as its subtitle.
  showTitle(QStringLiteral("Loading..."));
  // Asked afresh each time the tile is made; a tile that is gone hears nothing.
  QPointer<BookmarkTile> self(this);
  // Putting the lookup off lets the panel build its tiles without waiting for a query per tile.
  // The closure holds a share of the repository, which keeps it alive until the read is done.
  QTimer::singleShot(0, this, [self, repository = std::move(repository)] {
    if (!self) return;
    // No repository, a failed read and a document without a row all end in "Unknown document".
    auto title = repository ? repository->getDocumentTitle(self->linkedDocumentId())
                            : Result<std::optional<std::string>, BookmarkError>(std::optional<std::string>());
    const bool known = title.ok() && title.value().has_value();
    self->showTitle(known ? projects::qs(*title.value()) : QStringLiteral("Unknown document"));
  });
}

// The end that is not the open document. For a link from A to B, the tile in A's panel leads to B,
// and the backlink tile in B's panel leads to A.
const std::string& BookmarkTile::linkedDocumentId() const {
  return isBacklink_ ? bookmark_.sourceDocId : bookmark_.targetDocId;
}

// The label wins over the document's title, which then moves to the subtitle. With the title
// "Chapter 3", the label "foreshadows" gives "foreshadows" above "Chapter 3"; an empty label, or
// one that is also "Chapter 3", gives that title alone. Runs twice per tile, first with the
// loading text and then with the looked-up title.
void BookmarkTile::showTitle(const QString& linkedTitle) {
  const QString label = projects::qs(bookmark_.label);
  fullTitle_ = label.isEmpty() ? linkedTitle : label;
  fullSubtitle_ = !label.isEmpty() && label != linkedTitle ? linkedTitle : QString();
  // Hiding the label, rather than leaving it blank, takes its line out of the layout.
  subtitle_->setVisible(!fullSubtitle_.isEmpty());
  setAccessibleName(fullTitle_);
  elide();
}

QString BookmarkTile::titleText() const { return fullTitle_; }

QString BookmarkTile::subtitleText() const { return fullSubtitle_; }

// Cuts from the stored full texts and not from what the labels show, so a tile made wider regains
// its letters. Call it after either the texts or the width have changed.
void BookmarkTile::elide() {
  title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, std::max(1, title_->width())));
  subtitle_->setText(subtitle_->fontMetrics().elidedText(fullSubtitle_, Qt::ElideRight, std::max(1, subtitle_->width())));
}

void BookmarkTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  elide();
}

void BookmarkTile::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeat is left out so that holding the key opens the document once. Keys not taken here
  // go to the base class, which lets them travel on to the parent.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat() && onTap_) {
    event->accept();
    // The callback is the host's and may lead to this tile being replaced, so nothing of the tile
    // is used after it.
    onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

void BookmarkTile::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(focusMark_, 2));
  painter.setBrush(Qt::NoBrush);
  // A pen 2 wide reaches 1 pixel to each side of its path; the inset of 1 keeps the whole ring
  // inside the tile.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

// Acts on release, and only inside the tile, so a press can be called off by dragging away. A
// press on the remove button is taken by that button and does not open the document.
void BookmarkTile::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// The bloc is built from the member, as the parameter has been moved from by then; this relies on
// the class declaring repository_ before bloc_.
BookmarksPanel::BookmarksPanel(std::string projectId, std::string documentId,
                               std::function<void(const std::string&)> onNavigate,
                               std::shared_ptr<BookmarkRepository> repository, PickerDocumentSource documents,
                               const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      documentId_(std::move(documentId)),
      onNavigate_(std::move(onNavigate)),
      repository_(std::move(repository)),
      documents_(std::move(documents)),
      theme_(theme),
      bloc_(std::make_shared<BookmarksBloc>(repository_)) {
  setObjectName(QStringLiteral("bookmarksPanel"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Listening starts before the load is requested, so no state that follows from it is missed. The
  // render at the end draws the state the bloc already has.
  stateSubscription_ = bloc_->stream().listen([this](const BookmarksState&) { render(); });
  bloc_->add(LoadBookmarks(documentId_));
  render();
}

// The listener holds a bare pointer to the panel, so it is cancelled first; closing the bloc can
// then no longer reach render.
BookmarksPanel::~BookmarksPanel() {
  stateSubscription_.cancel();
  bloc_->close();
}

// The old document's body stays on screen until the bloc gives its next state.
void BookmarksPanel::setDocumentId(const std::string& documentId) {
  if (documentId == documentId_) return;
  documentId_ = documentId;
  bloc_->add(LoadBookmarks(documentId_));
}

// Builds the body anew from the bloc's current state and keeps nothing of the old widgets. In the
// initial state there is no body, and the accessors that search it return empty lists.
void BookmarksPanel::render() {
  if (body_) {
    // Deleted later: the press that led here may belong to one of its buttons.
    body_->hide();
    body_->deleteLater();
    body_ = nullptr;
  }
  // The button belonged to the old body. Only the loaded state makes a new one, so addButton() is
  // null during loading and after an error.
  add_ = nullptr;
  const ColorScheme scheme = projects::resolvedScheme(theme_);
  const BookmarksState& state = bloc_->state();
  if (std::holds_alternative<BookmarksInitial>(state)) return;
  body_ = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(body_);
  if (std::holds_alternative<BookmarksLoading>(state)) {
    bodyColumn->setContentsMargins(16, 16, 16, 16);
    bodyColumn->addWidget(new LoadingSpinner(scheme.primary, body_, 24), 0, Qt::AlignHCenter | Qt::AlignTop);
    bodyColumn->addStretch(1);
    return;
  }
  if (const auto* error = std::get_if<BookmarksError>(&state)) {
    bodyColumn->setContentsMargins(16, 16, 16, 16);
    QLabel* message = bookmarkLine(theme_.textTheme.bodyMedium, scheme.error, body_);
    message->setObjectName(QStringLiteral("bookmarksError"));
    message->setWordWrap(true);
    message->setText(projects::qs(error->message));
    bodyColumn->addWidget(message);
    bodyColumn->addStretch(1);
    return;
  }
  // The three other states have returned above. A state type added to the variant needs its own
  // branch before this line, or std::get throws.
  const auto& loaded = std::get<BookmarksLoaded>(state);
  auto* scroll = new QScrollArea(body_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(8, 8, 8, 8);
  rows->setSpacing(4);
  scroll->setWidget(list);
  bodyColumn->addWidget(scroll);

  // The callbacks outlive this render and the state it reads, so they hold copies of the ids and
  // not references to the entry. Removal uses the bookmark's own id, so it works alike for a
  // bookmark and a backlink.
  const auto addTiles = [&](const std::vector<BookmarkEntity>& entries, bool backlinks) {
    for (const BookmarkEntity& entry : entries) {
      const std::string target = backlinks ? entry.sourceDocId : entry.targetDocId;
      QPointer<BookmarksPanel> self(this);
      auto* tile = new BookmarkTile(
          entry, backlinks, repository_, theme_,
          [self, target] {
            if (self && self->onNavigate_) self->onNavigate_(target);
          },
          [self, id = entry.id] {
            if (self) self->bloc_->add(RemoveBookmark(id));
          },
          list);
      rows->addWidget(tile);
    }
  };
  // Both headers appear even with a count of 0, with a hint below. Only this section can add,
  // since a new link starts from the open document.
  rows->addWidget(sectionHeader(QStringLiteral("bookmark_border"), QStringLiteral("Bookmarks"),
                                int(loaded.bookmarks.size()), true, list));
  addTiles(loaded.bookmarks, false);
  if (loaded.bookmarks.empty()) rows->addWidget(emptyText(QStringLiteral("No bookmarks yet. Link to other documents."), list));
  rows->addSpacing(16);
  rows->addWidget(sectionHeader(QStringLiteral("link"), QStringLiteral("Backlinks"), int(loaded.backlinks.size()), false, list));
  addTiles(loaded.backlinks, true);
  if (loaded.backlinks.empty()) rows->addWidget(emptyText(QStringLiteral("No documents link to this one yet."), list));
  // Takes up the spare height, which keeps a short list at the top.
  rows->addStretch(1);
}

// Besides returning the header, this stores the new button in add_ when `withAdd` is set, so one
// header per render may ask for it. The title "Bookmarks" with 3 entries reads "Bookmarks (3)".
QWidget* BookmarksPanel::sectionHeader(const QString& icon, const QString& title, int count, bool withAdd,
                                       QWidget* parent) {
  const ColorScheme scheme = projects::resolvedScheme(theme_);
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("bookmarkSectionHeader"));
  header->setMinimumHeight(40);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(4, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new projects::IconView(icon, 16, scheme.primary, header, true), 0, Qt::AlignVCenter);
  QLabel* text = bookmarkLine(theme_.textTheme.titleSmall, scheme.onSurface, header, 600);
  text->setObjectName(QStringLiteral("sectionTitle"));
  text->setText(QStringLiteral("%1 (%2)").arg(title).arg(count));
  projects::markAccessibleHeading(text);
  row->addWidget(text, 1);
  if (withAdd) {
    add_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add Bookmark"), theme_, header);
    add_->setObjectName(QStringLiteral("addBookmark"));
    add_->setFixedSize(36, 36);
    add_->setIconSize(20);
    connect(add_, &QAbstractButton::clicked, this, &BookmarksPanel::addBookmark);
    row->addWidget(add_);
  }
  return header;
}

QLabel* BookmarksPanel::emptyText(const QString& text, QWidget* parent) {
  QLabel* label = bookmarkLine(theme_.textTheme.bodySmall, projects::resolvedScheme(theme_).onSurfaceVariant, parent);
  // emptyTexts finds the labels by this name, so the two must change together.
  label->setObjectName(QStringLiteral("bookmarksEmpty"));
  label->setWordWrap(true);
  label->setContentsMargins(4, 4, 4, 4);
  label->setText(text);
  return label;
}

// Searches the current body and not the panel, because an old body waiting for deletion is still a
// child of the panel. Bookmarks come before backlinks, in the order render made them.
std::vector<BookmarkTile*> BookmarksPanel::tiles() const {
  std::vector<BookmarkTile*> out;
  if (!body_) return out;
  for (BookmarkTile* tile : body_->findChildren<BookmarkTile*>()) out.push_back(tile);
  return out;
}

QStringList BookmarksPanel::headerTexts() const {
  QStringList out;
  if (!body_) return out;
  // Matches the object name given in sectionHeader; the spinner and error bodies have no such
  // label, so the list is then empty.
  for (QLabel* label : body_->findChildren<QLabel*>(QStringLiteral("sectionTitle"))) out << label->text();
  return out;
}

QStringList BookmarksPanel::emptyTexts() const {
  QStringList out;
  if (!body_) return out;
  for (QLabel* label : body_->findChildren<QLabel*>(QStringLiteral("bookmarksEmpty"))) out << label->text();
  return out;
}

// The picker can outlast the panel, hence the guarded pointer in its callback. A cancelled picker
// gives no result and adds nothing. A choice becomes an AddBookmark event with the open document
// as the source and the chosen one as the target.
void BookmarksPanel::addBookmark() {
  QPointer<BookmarksPanel> self(this);
  picker_ = showBookmarkDocumentPicker(this, documentId_, projectId_, documents_, theme_,
                                       [self](std::optional<BookmarkPickerResult> result) {
                                         if (!self || !result) return;
                                         self->bloc_->add(AddBookmark(self->documentId_, result->documentId,
                                                                      result->label, self->projectId_));
                                       });
}

}  // namespace tellwick::bookmarks
