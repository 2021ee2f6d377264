/*
 * Draws one card per character shared across a series and runs the two-step dialog that promotes
 * another one out of a book. Content comes in through setData, which stores both lists and has
 * rebuild redraw the body from them. Promoting and removing only send events to the series bloc
 * and leave the stored lists alone, so the cards change when setData is called again. promote asks
 * for a book and promoteFromBook for a character, each working from the lists held when its dialog
 * opens.
 */
#include "features/projects/presentation/series/series_bible_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "core/widgets/home_style.h"
#include "features/series/bloc/series_bloc.h"
#include "features/projects/presentation/series/series_widgets.h"

namespace tellwick::series {

using projects::homeFont;

namespace {

using projects::qs;

// Collects the profile fields that travel with a promoted character and has
// sharedCharacterBaseData turn them into JSON. The name is left out because PromoteCharacter
// carries it separately. The role goes in through characterRoleName, while the picker dialog shows
// characterRoleLabel.
Json bibleBaseDataOf(const characters::CharacterEntity& c) {
  PromotedCharacterFields fields;
  fields.role = characters::characterRoleName(c.role);
  fields.fullName = c.fullName;
  fields.physicalDescription = c.physicalDescription;
  fields.age = c.age;
  fields.birthday = c.birthday;
  fields.gender = c.gender;
  fields.occupation = c.occupation;
  fields.personalityTraits = c.personalityTraits;
  fields.backstory = c.backstory;
  return sharedCharacterBaseData(fields);
}

}  // namespace

SeriesBibleTab::SeriesBibleTab(QString seriesId, std::shared_ptr<SeriesBloc> bloc, const SeriesDetailServices& services,
                               const ThemeData& theme, QWidget* parent)
    : QWidget(parent), seriesId_(std::move(seriesId)), bloc_(std::move(bloc)), services_(services), theme_(theme) {
  const ColorScheme s = projects::resolvedScheme(theme_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(8);
  row->addWidget(new projects::IconView(QStringLiteral("people_outline"), 24, s.onSurfaceVariant, header));
  auto* title = new QLabel(QStringLiteral("Shared Characters"), header);
  title->setFont(homeFont(theme_.textTheme.titleMedium));
  projects::setForeground(title, s.onSurface);
  projects::markAccessibleHeading(title);
  row->addWidget(title);
  row->addStretch();
  count_ = new QLabel(header);
  count_->setFont(homeFont(theme_.textTheme.bodySmall));
  projects::setForeground(count_, s.onSurfaceVariant);
  row->addWidget(count_);
  promote_ = seriesTonalButton(QStringLiteral("Promote"), QStringLiteral("person_add"), theme_, header);
  connect(promote_, &QPushButton::clicked, this, &SeriesBibleTab::promote);
  row->addWidget(promote_);
  layout->addWidget(header);
  layout->addWidget(seriesDivider(theme_, this));
  body_ = new QWidget(this);
  // The layout installs itself on body_ through its parent argument. rebuild fetches it again with
  // body_->layout() and swaps only its contents, so the header above is built once.
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body_, 1);
  // Both lists are still empty here, so this first pass draws the empty state with Promote
  // disabled until setData delivers books.
  rebuild();
}

// Both lists are replaced before the single rebuild, because the cards depend on shared_ while the
// Promote button and the empty text depend on books_.
void SeriesBibleTab::setData(std::vector<SharedCharacterEntity> shared, std::vector<SeriesBookEntity> books) {
  shared_ = std::move(shared);
  books_ = std::move(books);
  rebuild();
}

QStringList SeriesBibleTab::shownNames() const {
  QStringList out;
  for (const auto& c : shared_) out << qs(c.name);
  return out;
}

void SeriesBibleTab::rebuild() {
  const ColorScheme s = projects::resolvedScheme(theme_);
  // The count and the button are refreshed ahead of the early return below, so they are right for
  // an empty list too.
  count_->setText(QString::number(shared_.size()));
  promote_->setEnabled(!books_.empty());
  QLayout* layout = body_->layout();
  // The previous cards or empty state must go first, or each rebuild would add another set to the
  // same layout.
  clearSeriesLayout(layout);
  if (shared_.empty()) {
    SeriesEmptyState empty;
    empty.icon = QStringLiteral("person_add");
    empty.title = QStringLiteral("No shared characters yet.");
    empty.text = books_.empty()
                     ? QStringLiteral("Add books to the series first, then promote characters to share them across all books.")
                     : QStringLiteral("Click \"Promote\" to share a character from one of your books across the entire series.");
    layout->addWidget(seriesEmptyState(empty, theme_, body_));
    return;
  }
  const SeriesScrollColumn scrolled = seriesScrollColumn(body_, QMargins(16, 8, 16, 16), 8);
  QScrollArea* scroll = scrolled.scroll;
  QWidget* list = scrolled.list;
  QVBoxLayout* column = scrolled.column;
  for (const SharedCharacterEntity& c : shared_) {
    auto* card = new QFrame(list);
    card->setObjectName(QStringLiteral("sharedCard"));
    card->setStyleSheet(QStringLiteral("QFrame#sharedCard { background: %1; border-radius: 12px; }")
                            .arg(cssColor(s.surfaceContainerLow)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 8, 4, 8);
    row->setSpacing(16);
    auto* avatar = new QLabel(seriesAvatarLetter(qs(c.name)), card);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(homeFont(theme_.textTheme.titleMedium, 600));
    // The 20 px radius is half of the fixed 40 px side, which makes the label a circle; change
    // both together.
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; }")
                              .arg(cssColor(s.primaryContainer), cssColor(s.onPrimaryContainer)));
    projects::markDecorative(avatar);
    row->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(qs(c.name), card);
    // By default QLabel guesses the format, so a name containing HTML-like tags would be rendered
    // as rich text instead of shown as typed.
    name->setTextFormat(Qt::PlainText);
    name->setFont(homeFont(theme_.textTheme.bodyLarge));
    projects::setForeground(name, s.onSurface);
    texts->addWidget(name);
    auto* subtitle = new QLabel(QStringLiteral("Shared across series"), card);
    QFont f = homeFont(theme_.textTheme.bodySmall);
    f.setPixelSize(12);
    subtitle->setFont(f);
    projects::setForeground(subtitle, s.primary);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* remove =
        new IconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("Remove from series"), card);
    remove->setTheme(theme_);
    // The id is captured by value, since c refers into shared_, whose elements setData replaces.
    connect(remove, &QAbstractButton::clicked, this, [this, id = qs(c.id)] { removeShared(id); });
    row->addWidget(remove);
    column->addWidget(card);
  }
  // Takes up the spare height, so a few cards stay at the top instead of spreading out.
  column->addStretch();
  layout->addWidget(scroll);
}

// Only sends the event. The card and the count stay as they are until setData brings a list
// without this character.
void SeriesBibleTab::removeShared(const QString& sharedCharacterId) {
  bloc_->add(RemoveSharedCharacter{sharedCharacterId.toStdString(), seriesId_.toStdString()});
}

void SeriesBibleTab::promote() {
  // The button is disabled without books, but promote is public and can be called directly.
  if (books_.empty()) return;
  std::vector<SeriesListRow> rows;
  for (const SeriesBookEntity& book : books_) {
    std::optional<projects::ProjectEntity> project;
    // Two things can be absent: the repository itself and a successful lookup. In either case
    // project stays empty and the book is still listed.
    if (services_.projects) {
      if (auto found = services_.projects->getProjectById(book.projectId)) project = found.value();
    }
    // A book without a project is titled with the first 8 characters of its project id, so
    // "a1b2c3d4-5e6f" becomes "a1b2c3d4"; a shorter id is used whole.
    rows.push_back(SeriesListRow{.key = qs(book.projectId),
                                 .title = project ? qs(project->title) : qs(book.projectId.substr(0, 8)),
                                 .subtitle = {},
                                 .icon = QStringLiteral("book"),
                                 .avatarLetter = {}});
  }
  // The choice arrives through a callback, so the tab is held weakly and the second step is
  // skipped if it has been destroyed.
  QPointer<SeriesBibleTab> self(this);
  showSeriesListDialog(this, theme_, QStringLiteral("Select Book"), rows, [self](const QString& projectId) {
    if (self) self->promoteFromBook(projectId);
  });
}

void SeriesBibleTab::promoteFromBook(const QString& projectId) {
  if (!services_.characters) return;
  auto characters = services_.characters->getCharacters(projectId.toStdString());
  // A failed read is reported as an error, apart from the case below where the read worked but
  // left nothing to offer.
  if (!characters) {
    showAppSnackBar(this, QStringLiteral("Failed to load characters"), SnackBarLevel::error);
    return;
  }
  std::vector<characters::CharacterEntity> available;
  for (const auto& c : characters.value()) {
    // Matches on the source character's id, not the name. With c1 already shared, a book holding
    // c1 and c2 offers only c2, and a namesake with another id is still offered.
    const bool shared = std::any_of(shared_.begin(), shared_.end(),
                                    [&](const SharedCharacterEntity& s) { return s.sourceCharacterId == c.id; });
    if (!shared) available.push_back(c);
  }
  if (available.empty()) {
    showAppSnackBar(this, QStringLiteral("No characters available to promote from this book."), SnackBarLevel::info);
    return;
  }
  std::vector<SeriesListRow> rows;
  for (const auto& c : available) {
    rows.push_back(SeriesListRow{.key = qs(c.id),
                                 .title = qs(c.name),
                                 .subtitle = qs(characters::characterRoleLabel(c.role)),
                                 .icon = {},
                                 .avatarLetter = seriesAvatarLetter(qs(c.name))});
  }
  // The callback uses nothing of the tab: it holds the bloc weakly and copies the series id and
  // the candidates. It therefore works without the tab and does not keep the bloc alive.
  std::weak_ptr<SeriesBloc> bloc = bloc_;
  const std::string seriesId = seriesId_.toStdString();
  showSeriesListDialog(this, theme_, QStringLiteral("Promote Character"), rows,
                       [bloc, seriesId, available](const QString& characterId) {
                         auto b = bloc.lock();
                         if (!b) return;
                         for (const auto& c : available) {
                           if (qs(c.id) == characterId) b->add(PromoteCharacter{seriesId, c.id, c.name, bibleBaseDataOf(c)});
                         }
                       });
}

}  // namespace tellwick::series
