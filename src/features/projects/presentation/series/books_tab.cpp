/*
 * Shows a series' books as a grid of cards that can be reordered by dragging and removed by
 * dropping on a strip above the grid. setBooks and the project stream lead to loadProjects, which
 * reads the records and calls rebuild; that makes one slot per visible book, and relayout places
 * them. During a drag an event filter follows the pointer, and a rebuild is put off until the drag
 * ends. Changes go out as events to the series or projects bloc; the book list itself is replaced
 * through setBooks.
 */
#include "features/projects/presentation/series/books_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "core/widgets/elided_label.h"
#include "features/projects/presentation/home_card_base.h"
#include "core/widgets/home_form_dialogs.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/project_card.h"
#include "features/series/bloc/series_bloc.h"
#include "features/series/bloc/series_book_moves.h"
#include "features/projects/presentation/series/series_widgets.h"

namespace tellwick::series {

using projects::homeFont;

namespace {

using projects::qs;
// Used between columns and between rows alike, in pixels.
constexpr int kBooksGap = 12;

// Tested from the widest down, so the first match wins: 499 gives one column, 500 two, 1200 four.
// The result is at least 1 even for width 0, which relayout needs because it divides by it.
int bookColumnsFor(int width) {
  if (width >= 1200) return 4;
  if (width >= 800) return 3;
  if (width >= 500) return 2;
  return 1;
}

}  // namespace

// Named, not anonymous: a class of this file's header holds it.
namespace books_tab_parts {

// The card of a book whose project record is not loaded (yet, or at all).
class PlainBookCard : public projects::HomeCardBase {
 public:
  // The index counts from zero and is shown plus one, so the first card reads "Book 1".
  PlainBookCard(int index, QString title, const ThemeData& theme, QWidget* parent)
      : HomeCardBase(theme, parent), index_(index), title_(std::move(title)) {
    setAccessibleName(title_);
    setPadding({16, 16, 16, 16});
  }
  void setDropHovered(bool hovered) {
    hovered_ = hovered;
    update();
  }
  const QString& title() const { return title_; }

 protected:
  void paintCard(QPainter& p, const QRectF& body) override {
    const ColorScheme s = projects::resolvedScheme(theme());
    const QRectF face = body;
    QPainterPath path;
    path.addRoundedRect(face, kRadius, kRadius);
    p.fillPath(path, hovered_ ? withOpacity(s.primaryContainer, 60 / 255.0) : s.surfaceContainerLow);
    p.setPen(hovered_ ? QPen(s.primary, 2) : QPen(withOpacity(s.outlineVariant, 120 / 255.0), 1));
    p.drawPath(path);
    const QRectF inner = face.adjusted(16, 16, -16, -16);
    const QString badge = QStringLiteral("Book %1").arg(index_ + 1);
    QFont badgeFont = homeFont(theme().textTheme.labelSmall, 600);
    p.setFont(badgeFont);
    // The pill is 16 wider than its text, 8 on each side, and the corner radius of 11 is half its
    // height of 22, which makes the ends round.
    const QRectF pill(inner.left(), inner.top(), QFontMetricsF(badgeFont).horizontalAdvance(badge) + 16, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(s.primaryContainer);
    p.drawRoundedRect(pill, 11, 11);
    p.setPen(s.onPrimaryContainer);
    p.drawText(pill, Qt::AlignCenter, badge);
    const QFont titleFont = homeFont(theme().textTheme.titleMedium, 600);
    p.setFont(titleFont);
    p.setPen(s.onSurface);
    // The title is cut to two lines at the inner width with the same font it is drawn in;
    // measuring with another font would let lines run over the edge.
    const QStringList lines = projects::elideToLines(title_, titleFont, static_cast<int>(inner.width()), 2);
    double y = pill.bottom() + 10;
    const double lineHeight = QFontMetricsF(titleFont).lineSpacing();
    for (const QString& line : lines) {
      p.drawText(QRectF(inner.left(), y, inner.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lineHeight;
    }
    projects::paintHomeIcon(p, QRectF(inner.right() - 20, inner.bottom() - 20, 20, 20), QStringLiteral("drag_indicator"),
                            withOpacity(s.onSurfaceVariant, 0.4));
  }
  QPixmap dragFeedback() const override {
    return paintFeedbackCard(6, [this](QPainter& p, const QRectF& card) {
      p.setFont(homeFont(theme().textTheme.titleSmall));
      p.setPen(projects::resolvedScheme(theme()).onSurface);
      paintFeedbackTitle(p, title_, card.adjusted(12, 12, -12, -12).toRect(), true);
    });
  }
  // There is no project record behind this card, so a tap has nothing to open.
  void tapped() override {}
  QColor shadowColor() const override { return projects::resolvedScheme(theme()).shadow; }
  QColor focusColor() const override { return projects::resolvedScheme(theme()).primary; }

 private:
  int index_;
  QString title_;
  bool hovered_ = false;
};

}  // namespace books_tab_parts

using books_tab_parts::PlainBookCard;

namespace {

}  // namespace

// A book's place in the grid: the card, and the outline that marks it as
// the target of a drag.
class BooksTab::Slot : public QWidget {
 public:
  // Keeps its own copy of the book. The index is the book's place in visible_ and equally the
  // slot's place in slots_, and the drag code relies on the two matching.
  Slot(const SeriesBookEntity& book, int index, QWidget* parent) : QWidget(parent), book_(book), index_(index) {}
  projects::HomeCardBase* card = nullptr;
  const SeriesBookEntity& book() const { return book_; }
  int index() const { return index_; }
  void setDropHovered(bool hovered, const ThemeData& theme) {
    // A plain card paints its own highlight, so the slot leaves its outline off; otherwise two
    // frames would show at once.
    if (auto* plain = dynamic_cast<PlainBookCard*>(card)) return plain->setDropHovered(hovered);
    hovered_ = hovered;
    outlineColor_ = projects::resolvedScheme(theme).primary;
    update();
    if (outline_) outline_->update();
  }
  bool dropHovered() const { return hovered_; }
  // Call it after the card has been created: the outline is a sibling of the card and has to be
  // raised above it to be seen.
  void addOutline() {
    outline_ = new Outline(this);
    // The outline covers the whole card, so without this it would take the presses that start a
    // tap or a drag.
    outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline_->raise();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Card and outline follow the slot's size and sit in no layout. A slot collapsed to nothing
    // during a drag takes its card down to nothing too.
    if (card) card->setGeometry(rect());
    if (outline_) outline_->setGeometry(rect());
  }

 private:
  class Outline : public QWidget {
   public:
    explicit Outline(Slot* slot) : QWidget(slot), slot_(slot) {}

   protected:
    void paintEvent(QPaintEvent*) override {
      if (!slot_->hovered_) return;
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(slot_->outlineColor_, 2));
      // The slot is larger than the visible card by this margin on each side, so the frame is
      // drawn inset to lie on the card's edge.
      const int m = projects::HomeCardBase::kMargin;
      p.drawRoundedRect(QRectF(rect()).adjusted(m, m, -m, -m), 12, 12);
    }

   private:
    Slot* slot_;
  };

  SeriesBookEntity book_;
  int index_;
  bool hovered_ = false;
  QColor outlineColor_;
  Outline* outline_ = nullptr;
};

class BooksTab::RemoveDropZone : public QWidget {
 public:
  RemoveDropZone(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
    setFixedHeight(48);
    setAccessibleName(QStringLiteral("Drag a book here to remove it from the series"));
  }
  void setHovered(bool hovered) {
    hovered_ = hovered;
    update();
  }
  QString text() const {
    return hovered_ ? QStringLiteral("Drop to remove") : QStringLiteral("Drag a book here to remove it from the series");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = projects::resolvedScheme(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the 2 pixel hover border, which is centred on the rectangle's
    // edge, is not cut off by the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(hovered_ ? QPen(s.error, 2) : QPen(withOpacity(s.outlineVariant, 100 / 255.0), 1));
    p.setBrush(hovered_ ? s.errorContainer : withOpacity(s.surfaceContainerHighest, 80 / 255.0));
    p.drawRoundedRect(r, 8, 8);
    const QColor fg = hovered_ ? s.error : withOpacity(s.onSurfaceVariant, 150 / 255.0);
    const QFont f = homeFont(theme_.textTheme.bodyMedium, hovered_ ? 700 : 400);
    const QString label = text();
    const double textWidth = QFontMetricsF(f).horizontalAdvance(label);
    // Icon, gap and text are centred as one group. In a strip 400 wide with a text of 172, the
    // total is 200, so the icon starts at 100 and the text at 128. The text box gets 2 spare
    // pixels against rounding.
    const double total = 20 + 8 + textWidth;
    const double x = (width() - total) / 2;
    projects::paintHomeIcon(p, QRectF(x, (height() - 20) / 2.0, 20, 20), QStringLiteral("remove_circle_outline"), fg);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRectF(x + 28, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  }

 private:
  ThemeData theme_;
  bool hovered_ = false;
};

// Builds the fixed frame once; what changes later is the slots on the canvas and which parts are
// shown. Loading comes at the very end because rebuild writes to the count label, the remove zone,
// the scroll area and the empty state.
BooksTab::BooksTab(QString seriesId, QString seriesName, std::vector<SeriesBookEntity> books,
                   std::shared_ptr<SeriesBloc> bloc, const SeriesDetailServices& services, const ThemeData& theme,
                   QWidget* parent)
    : QWidget(parent),
      seriesId_(std::move(seriesId)),
      seriesName_(std::move(seriesName)),
      books_(std::move(books)),
      bloc_(std::move(bloc)),
      services_(services),
      theme_(theme) {
  const ColorScheme s = projects::resolvedScheme(theme_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(8);
  count_ = new QLabel(header);
  count_->setFont(homeFont(theme_.textTheme.bodySmall));
  projects::setForeground(count_, s.onSurfaceVariant);
  row->addWidget(count_);
  row->addStretch();
  auto* create = seriesTonalButton(QStringLiteral("Create New"), QStringLiteral("add_circle_outline"), theme_, header);
  connect(create, &QPushButton::clicked, this, &BooksTab::showCreateBookDialog);
  row->addWidget(create);
  auto* existing = seriesTonalButton(QStringLiteral("Add Existing"), QStringLiteral("library_add"), theme_, header);
  connect(existing, &QPushButton::clicked, this, &BooksTab::showAddExistingDialog);
  row->addWidget(existing);
  layout->addWidget(header);
  layout->addWidget(seriesDivider(theme_, this));
  // The zone sits in a host that carries the margins. rebuild hides the host, so the spacing goes
  // away together with the strip.
  auto* zoneHost = new QWidget(this);
  auto* zoneLayout = new QVBoxLayout(zoneHost);
  zoneLayout->setContentsMargins(16, 12, 16, 0);
  removeZone_ = new RemoveDropZone(theme_, zoneHost);
  zoneLayout->addWidget(removeZone_);
  layout->addWidget(zoneHost);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // relayout sizes the canvas itself, so the scroll area must not stretch it.
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  canvas_ = new QWidget;
  scroll_->setWidget(canvas_);
  // The viewport can change width without the tab doing so, for instance when the vertical scroll
  // bar appears, so its own resizes are watched.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(scroll_, 1);
  SeriesEmptyState empty;
  empty.icon = QStringLiteral("menu_book");
  empty.title = QStringLiteral("No books in this series yet.");
  empty.text = QStringLiteral("Add projects to group them as books.");
  empty_ = seriesEmptyState(empty, theme_, this);
  // Shares the stretch with the scroll area; rebuild shows one of the two at a time, and that one
  // gets the remaining height.
  layout->addWidget(empty_, 1);

  if (services_.projectsBloc) {
    QPointer<BooksTab> self(this);
    // The stream may deliver a state after the tab is gone, so the listener holds a QPointer and
    // tests it before anything else.
    projectsWatch_ = services_.projectsBloc->stream().listen([self](const projects::ProjectsState& state) {
      if (!self) return;
      // Deletions, restores, edits and archiving all change what the cards show.
      if (std::holds_alternative<projects::ProjectOperationSuccess>(state) ||
          std::holds_alternative<projects::ProjectsLoaded>(state)) {
        // The state just serves as a signal. The records are read again from the repository, book
        // by book.
        self->loadProjects();
      }
      // A book's delete refused where the writer asked for it (a book shared
      // with them that another writer owns).
      const auto* error = std::get_if<projects::ProjectsError>(&state);
      // Other errors are passed over here. A tab that is not visible stays silent, so the message
      // does not come from a page the writer is not looking at.
      if (error && error->refused && self->isVisible()) {
        showAppSnackBar(self, QString::fromStdString(error->message), SnackBarLevel::error, std::chrono::seconds(4),
                        true);
      }
    });
  }
  loadProjects();
}

BooksTab::~BooksTab() = default;

void BooksTab::setBooks(QString seriesName, std::vector<SeriesBookEntity> books) {
  // Compared before the moves below, which hand the arguments' contents on. The name counts as
  // well, because each project card is given the series name.
  const bool same = books == books_ && seriesName == seriesName_;
  seriesName_ = std::move(seriesName);
  books_ = std::move(books);
  if (!same) loadProjects();
}

// Reads the project of each book and swaps in the whole map at once, so records of books no longer
// listed drop out. Without a repository the map stays empty, and the books appear as plain cards.
void BooksTab::loadProjects() {
  std::map<std::string, projects::ProjectEntity> found;
  if (services_.projects) {
    for (const auto& book : books_) {
      auto project = services_.projects->getProjectById(book.projectId);
      // Two layers are tested: whether the read succeeded, and whether it found a record. A book
      // failing either is left out of the map, which makes makeCard choose the plain card.
      if (project && project.value()) found.emplace(book.projectId, *project.value());
    }
  }
  projects_ = std::move(found);
  // Set before rebuild, since titleFor answers "..." as long as it is false.
  projectsLoaded_ = true;
  rebuild();
}

QString BooksTab::titleFor(const std::string& projectId) const {
  if (!projectsLoaded_) return QStringLiteral("...");
  if (auto it = projects_.find(projectId); it != projects_.end()) return qs(it->second.title);
  // Without a record, the start of the id stands in for a title: "a1b2c3d4-e5f6" becomes
  // "a1b2c3d4". A shorter id is used whole.
  return qs(projectId.substr(0, 8));
}

// Counts visible_, not books_, so a deleted project's book is left out. The texts run "0 books",
// "1 book", "2 books".
QString BooksTab::headerText() const {
  const std::size_t n = visible_.size();
  return QStringLiteral("%1 book%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

bool BooksTab::hasRemoveZone() const { return !visible_.empty(); }

QWidget* BooksTab::removeZone() const { return removeZone_; }

QStringList BooksTab::shownTitles() const {
  QStringList out;
  for (const auto& b : visible_) out << titleFor(b.projectId);
  return out;
}

// Gives null for a book that has no slot. The card belongs to its slot and goes with the next
// rebuild, so don't keep the pointer.
projects::HomeCardBase* BooksTab::cardFor(const QString& projectId) const {
  for (Slot* slot : slots_) {
    if (qs(slot->book().projectId) == projectId) return slot->card;
  }
  return nullptr;
}

// index is the place in visible_, and that list must be complete before the first call, because
// its size decides which card is the last and gets no way to move later.
projects::HomeCardBase* BooksTab::makeCard(const SeriesBookEntity& book, int index, QWidget* parent) {
  const auto it = projects_.find(book.projectId);
  const QString projectId = qs(book.projectId);
  projects::HomeCardBase* card = nullptr;
  if (it == projects_.end()) {
    card = new PlainBookCard(index, titleFor(book.projectId), theme_, parent);
  } else {
    // A copy, because loadProjects replaces the map while the callbacks still hold on to their
    // project.
    const projects::ProjectEntity project = it->second;
    QPointer<BooksTab> self(this);
    const int count = static_cast<int>(visible_.size());
    projects::ProjectCardCallbacks callbacks;
    callbacks.onTap = [self, projectId] {
      if (!self) return;
      // The bloc hears of the opening before the navigation starts. Either one may be missing
      // without stopping the other.
      if (self->services_.projectsBloc) self->services_.projectsBloc->add(projects::OpenProjectEvent{projectId.toStdString()});
      if (self->services_.openProject) self->services_.openProject(projectId);
    };
    callbacks.onEdit = [self, project] {
      if (!self) return;
      const std::string id = project.id;
      projects::showEditProjectDialog(
          self, self->theme_, qs(project.title), qs(project.description.value_or(std::string())),
          [self, id](const QString& title, const std::optional<QString>& description) {
            // Runs when the dialog is confirmed, by which time the tab may be gone, so it is
            // tested once more.
            if (!self || !self->services_.projectsBloc) return;
            self->services_.projectsBloc->add(projects::EditProjectDetailsEvent{
                id, title.toStdString(),
                description ? std::optional<std::string>(description->toStdString()) : std::nullopt});
          });
    };
    callbacks.onArchive = [self, project] {
      if (!self || !self->services_.projectsBloc) return;
      if (project.status == projects::ProjectStatus::archived) {
        self->services_.projectsBloc->add(projects::RestoreProjectEvent{project.id});
      } else {
        self->services_.projectsBloc->add(projects::ArchiveProjectEvent{project.id});
      }
    };
    callbacks.onDelete = [self, project] {
      if (!self) return;
      const std::string id = project.id;
      projects::showDeleteProjectDialog(self, self->theme_, qs(project.title), [self, id] {
        // Sent from the dialog's callback; choosing delete on the card by itself just opens the
        // dialog.
        if (self && self->services_.projectsBloc) self->services_.projectsBloc->add(projects::DeleteProjectEvent{id});
      });
    };
    callbacks.onRemoveFromSeries = [self, projectId] {
      // The menu entry takes the same path as a drop on the strip, so both send the same event and
      // show the same message.
      if (self) self->dropOnRemoveZone(projectId);
    };
    // The first card gets no move earlier and the last no move later. With a single book, index 0
    // and count 1, neither is set. The index in the callback stays right because each rebuild
    // makes new cards.
    if (index > 0) {
      callbacks.onMoveEarlier = [self, index] {
        if (self) self->moveBook(index, index - 1);
      };
    }
    if (index < count - 1) {
      callbacks.onMoveLater = [self, index] {
        if (self) self->moveBook(index, index + 1);
      };
    }
    projects::ProjectSeriesInfo info{seriesId_.toStdString(), seriesName_.toStdString(), book.id, index};
    card = new projects::ProjectCard(project, info, std::move(callbacks), theme_, parent);
  }
  QPointer<BooksTab> self(this);
  // Both kinds of card can be dragged, so a book without a loaded record can still be moved or
  // removed.
  card->setDragSource(true, projectId);
  card->setDragCallbacks(
      [self, projectId] {
        if (self) self->dragStarted(projectId);
      },
      [self] {
        if (self) self->dragEnded();
      });
  // The card holds the mouse during a drag, so its events don't reach the tab by themselves. The
  // filter lets the tab follow the pointer.
  card->installEventFilter(this);
  return card;
}

void BooksTab::rebuild() {
  // A rebuild would delete the card that holds the mouse and break off the drag. It is noted
  // instead, and dragEnded carries it out.
  if (dragged_) {
    rebuildPending_ = true;
    return;
  }
  rebuildPending_ = false;
  visible_.clear();
  for (const auto& book : books_) {
    const auto it = projects_.find(book.projectId);
    // A book is hidden just when its record is loaded and marked deleted. One without a record
    // stays visible, and the order of books_ is kept.
    if (it == projects_.end() || !it->second.deletedAt) visible_.push_back(book);
  }
  count_->setText(headerText());
  for (Slot* slot : slots_) {
    slot->hide();
    // Deleted later because a callback of one of these cards may still be running further up the
    // call stack. Hiding them first keeps the old cards from showing beside the new.
    slot->deleteLater();
  }
  slots_.clear();
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    auto* slot = new Slot(visible_[i], static_cast<int>(i), canvas_);
    slot->card = makeCard(visible_[i], static_cast<int>(i), slot);
    // After makeCard, so that the outline ends up above the card.
    slot->addOutline();
    slot->show();
    slots_.push_back(slot);
  }
  const bool any = !visible_.empty();
  removeZone_->parentWidget()->setVisible(any);
  scroll_->setVisible(any);
  empty_->setVisible(!any);
  // New slots have no place of their own yet, so this has to come last.
  relayout();
}

void BooksTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void BooksTab::relayout() {
  const int padding = 16;
  const int available = std::max(0, scroll_->viewport()->width());
  columns_ = bookColumnsFor(available);
  const int inner = std::max(0, available - 2 * padding);
  // One gap fewer than columns is taken off. At a viewport width of 1000 there are 3 columns:
  // inner is 968, and (968 - 24) / 3 gives cells about 314.7 wide and 209.8 high. The second
  // column then starts at 342 and the second row at 237.
  const double cellWidth = (inner - (columns_ - 1) * kBooksGap) / static_cast<double>(columns_);
  const double cellHeight = cellWidth / 1.5;
  const int m = projects::HomeCardBase::kMargin;
  int bottom = padding;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const int col = static_cast<int>(i) % columns_;
    const int line = static_cast<int>(i) / columns_;
    const QRect cell(static_cast<int>(padding + col * (cellWidth + kBooksGap)),
                     static_cast<int>(padding + line * (cellHeight + kBooksGap)), static_cast<int>(cellWidth),
                     static_cast<int>(cellHeight));
    // The dragged slot is shrunk to nothing rather than hidden, as a hidden widget would lose the
    // mouse. Its cell stays empty and the others don't close up. They are grown by the card
    // margin, so that the visible faces, not the slots, line up with the cells.
    const bool isDragged = dragged_ && qs(slots_[i]->book().projectId) == *dragged_;
    // The dragged book's place shows nothing; its card keeps the pointer.
    slots_[i]->setGeometry(isDragged ? QRect(cell.topLeft(), QSize(0, 0)) : cell.adjusted(-m, -m, m, m));
    // QRect::bottom() is the last row inside the cell, one less than top plus height, which the +
    // 1 below makes good: a cell at 16 with height 209 ends at 224, and the canvas becomes 224 +
    // 16 + 1 = 241 high.
    bottom = cell.bottom() + padding;
  }
  canvas_->resize(available, bottom + 1);
}

// Watches without consuming: the base call lets the event go on to the card, which needs it for
// its own drag handling. Positions are taken globally, because they arrive in the watched widget's
// coordinates.
bool BooksTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) relayout();
  if (dragged_) {
    if (event->type() == QEvent::MouseMove) {
      pointerMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      pointerReleased(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BooksTab::dragStarted(const QString& projectId) {
  dragged_ = projectId;
  hoveredSlot_ = -1;
  relayout();
}

void BooksTab::dragEnded() {
  // A second call finds no drag and does nothing. The reset must come before the rebuild below,
  // which would otherwise put itself off again.
  if (!dragged_) return;
  dragged_.reset();
  if (hoveredSlot_ >= 0 && hoveredSlot_ < static_cast<int>(slots_.size())) slots_[hoveredSlot_]->setDropHovered(false, theme_);
  hoveredSlot_ = -1;
  removeZone_->setHovered(false);
  // rebuild ends with its own relayout, so just the other branch needs one, to give the dragged
  // slot its size back.
  if (rebuildPending_) {
    rebuild();
  } else {
    relayout();
  }
}

int BooksTab::slotAt(const QPoint& globalPos) const {
  const int m = projects::HomeCardBase::kMargin;
  for (Slot* slot : slots_) {
    // The dragged slot has been collapsed and can't be hit.
    if (slot->width() == 0) continue;
    const QRect face = slot->rect().adjusted(m, m, -m, -m);
    // The margin is taken off, so a pointer between two cards hits neither. The viewport is tested
    // too, because a card scrolled out of sight still has a position and could lie under the
    // header or the remove strip.
    if (face.contains(slot->mapFromGlobal(globalPos)) && scroll_->viewport()->rect().contains(scroll_->viewport()->mapFromGlobal(globalPos))) {
      return slot->index();
    }
  }
  return -1;
}

bool BooksTab::overRemoveZone(const QPoint& globalPos) const {
  return removeZone_->isVisible() && removeZone_->rect().contains(removeZone_->mapFromGlobal(globalPos));
}

void BooksTab::pointerMoved(const QPoint& globalPos) {
  if (!dragged_) return;
  // Updated on each move, before the slots, so the strip lights up and goes dark even when the
  // hovered slot stays the same.
  removeZone_->setHovered(overRemoveZone(globalPos));
  int over = slotAt(globalPos);
  // A book is never dropped onto itself.
  if (over >= 0 && qs(slots_[over]->book().projectId) == *dragged_) over = -1;
  // No change means no repaint. Otherwise the old slot is switched off before the new one is
  // switched on, so at most one is marked.
  if (over == hoveredSlot_) return;
  if (hoveredSlot_ >= 0 && hoveredSlot_ < static_cast<int>(slots_.size())) slots_[hoveredSlot_]->setDropHovered(false, theme_);
  hoveredSlot_ = over;
  if (over >= 0) slots_[over]->setDropHovered(true, theme_);
}

// The filter gets the release before the card does, so dragged_ is still set here. The target is
// worked out from the release point, not from hoveredSlot_. A release over neither the strip nor
// another card sends nothing, and clean-up is left to dragEnded.
void BooksTab::pointerReleased(const QPoint& globalPos) {
  if (!dragged_) return;
  const QString projectId = *dragged_;
  if (overRemoveZone(globalPos)) {
    dropOnRemoveZone(projectId);
    return;
  }
  const int over = slotAt(globalPos);
  if (over >= 0) dropOnBook(projectId, over);
}

void BooksTab::dropOnBook(const QString& projectId, int targetIndex) {
  // The target index refers to visible_, so the same list is passed along with it. An empty result
  // sends nothing. The local order is not touched here.
  if (auto ids = bookIdsAfterDrop(visible_, projectId.toStdString(), targetIndex)) {
    bloc_->add(ReorderBook{seriesId_.toStdString(), *ids});
  }
}

void BooksTab::moveBook(int from, int to) {
  if (auto ids = bookIdsAfterMove(visible_, from, to)) bloc_->add(ReorderBook{seriesId_.toStdString(), *ids});
}

void BooksTab::dropOnRemoveZone(const QString& projectId) {
  // The event needs the id of the book's entry in the series, not the project's id, so the entry
  // is looked up first. A project no longer among the visible books is ignored.
  const auto it = std::find_if(visible_.begin(), visible_.end(),
                               [&](const SeriesBookEntity& b) { return qs(b.projectId) == projectId; });
  if (it == visible_.end()) return;
  bloc_->add(RemoveBookFromSeries{it->id, seriesId_.toStdString()});
  showAppSnackBar(this, QStringLiteral("Book removed from series"), SnackBarLevel::info);
}

void BooksTab::showAddExistingDialog() {
  if (!services_.projects) return;
  auto all = services_.projects->getAllProjects();
  if (!all) {
    showAppSnackBar(this, QStringLiteral("Failed to load projects"), SnackBarLevel::error);
    return;
  }
  std::vector<SeriesListRow> rows;
  for (const auto& project : all.value()) {
    // Checked against books_, not visible_, so a project whose book is hidden still counts as part
    // of the series and is not offered a second time.
    const bool inSeries = std::any_of(books_.begin(), books_.end(),
                                      [&](const SeriesBookEntity& b) { return b.projectId == project.id; });
    if (inSeries) continue;
    rows.push_back(SeriesListRow{.key = qs(project.id),
                                 .title = qs(project.title),
                                 .subtitle = qs(project.description.value_or(std::string())),
                                 .icon = QStringLiteral("book"),
                                 .avatarLetter = {}});
  }
  if (rows.empty()) {
    showAppSnackBar(this, QStringLiteral("All projects are already in this series."), SnackBarLevel::info);
    return;
  }
  // The dialog's callback holds the bloc weakly and the series id by value. It needs nothing from
  // the tab and does not keep the bloc alive; once that is gone, a choice has no effect.
  std::weak_ptr<SeriesBloc> bloc = bloc_;
  showSeriesListDialog(this, theme_, QStringLiteral("Add Book to Series"), rows,
                       [bloc, seriesId = seriesId_.toStdString()](const QString& projectId) {
                         if (auto b = bloc.lock()) b->add(AddBookToSeries{seriesId, projectId.toStdString()});
                       });
}

void BooksTab::showCreateBookDialog() {
  QPointer<BooksTab> self(this);
  projects::showCreateProjectDialog(
      this, theme_,
      [self](const projects::CreateProjectEvent& event) {
        // Goes to the projects bloc, not the series one, because a project is being created. The
        // series id given to the dialog is what ties the new project to this series.
        if (self && self->services_.projectsBloc) self->services_.projectsBloc->add(event);
      },
      seriesId_.toStdString());
}

}  // namespace tellwick::series
