/*
 * Turns collection events into new states. A load reads the list once and then listens to the
 * table's watch, whose deliveries return as events stamped with the project and a load number.
 * Create, update and delete share one path, which runs the repository call and edits the loaded
 * state when it succeeds. Selecting stores an id and nothing more: the matching documents are
 * worked out by a refresh event, so a selection needs a refresh after it.
 */
#include "features/collections/bloc/collections_bloc.h"

#include <QString>

#include <algorithm>
#include <utility>

#include "features/collections/data/collection_repository.h"
#include "platform/log/debug_log.h"
#include "platform/state/loaded_change.h"

namespace tellwick::collections {

namespace {

constexpr char kLoadFailed[] = "Failed to load collections";

void logCollectionsFailure(const char* handler, const database::DatabaseError& error) {
  logDebug(QStringLiteral("CollectionsBloc %1 error: %2")
               .arg(QLatin1String(handler), QString::fromStdString(error.logText())));
}

}  // namespace

CollectionsBloc::CollectionsBloc(std::shared_ptr<CollectionRepository> repository, SearchableTextReader texts)
    : Bloc(CollectionsInitial{}), repository_(std::move(repository)), texts_(std::move(texts)) {
  on<LoadCollectionsEvent>([this](const LoadCollectionsEvent& e, Emit& emitter) { onLoad(e, emitter); });
  // The load number tells apart two loads of the same project: if it is loaded twice, a late
  // delivery stamped 1 is dropped once load_ is 2, though the project ids agree.
  on<CollectionsStreamUpdated>([this](const CollectionsStreamUpdated& e, Emit& emitter) {
    const auto* loaded = std::get_if<CollectionsLoaded>(&state());
    if (!loaded || e.load != load_ || loaded->projectId != e.projectId) return;
    // Only the list is replaced. If the selected collection is gone from it, the id stays set but
    // finds nothing, and the next refresh empties the matches.
    emitter(loaded->copyWith({.collections = e.collections}));
  });
  // A failed watch replaces the whole loaded state, selection included. Deliveries after that are
  // ignored until a new load, because the handler above needs a loaded state.
  on<CollectionsWatchFailed>([this](const CollectionsWatchFailed& e, Emit& emitter) {
    if (e.load != load_ || currentProject_ != e.projectId) return;
    logDebug(QStringLiteral("CollectionsBloc::onLoad"), QStringLiteral("watch error: %1").arg(QString::fromStdString(e.error)));
    emitter(CollectionsError{kLoadFailed});
  });
  on<CreateCollectionEvent>([this](const CreateCollectionEvent& e, Emit& emitter) {
    change<CollectionEntity>(
        "CreateCollectionEvent", "Failed to create collection",
        [&](const CollectionsLoaded& s) { return repository_->createCollection(s.projectId, e.name, e.criteria); },
        [](CollectionsLoaded& next, const CollectionEntity& made) {
          // The watch may have brought it already.
          const bool known = std::any_of(next.collections.begin(), next.collections.end(),
                                         [&](const CollectionEntity& c) { return c.id == made.id; });
          if (!known) next.collections.push_back(made);
        },
        emitter);
  });
  on<UpdateCollectionEvent>([this](const UpdateCollectionEvent& e, Emit& emitter) {
    change<void>(
        "UpdateCollectionEvent", "Failed to update collection",
        [&](const CollectionsLoaded&) { return repository_->updateCollection(e.id, e.name, e.criteria); },
        [&](CollectionsLoaded& next) {
          // The repository reads its own clock for the stored row, so this time can differ
          // slightly from it until a delivery replaces the list.
          const DateTime now = DateTime::now();
          for (CollectionEntity& c : next.collections) {
            if (c.id == e.id) c = c.copyWith(e.name, e.criteria, now);
          }
        },
        emitter);
  });
  on<DeleteCollectionEvent>([this](const DeleteCollectionEvent& e, Emit& emitter) {
    change<void>(
        "DeleteCollectionEvent", "Failed to delete collection",
        [&](const CollectionsLoaded&) { return repository_->deleteCollection(e.id); },
        [&](CollectionsLoaded& next) {
          std::erase_if(next.collections, [&](const CollectionEntity& c) { return c.id == e.id; });
          // Selection and matches go together, so the deleted collection's documents do not stay
          // behind without an owner.
          if (next.selectedCollectionId == e.id) {
            next.selectedCollectionId.reset();
            next.matchingDocuments.clear();
          }
        },
        emitter);
  });
  on<SelectCollectionEvent>([this](const SelectCollectionEvent& e, Emit& emitter) {
    const auto* loaded = std::get_if<CollectionsLoaded>(&state());
    if (!loaded) return;
    // The empty vector is passed on purpose: copyWith keeps a field that is left unset, so leaving
    // it out would keep the old matches.
    if (!e.id) return emitter(loaded->copyWith({.matchingDocuments = std::vector<binder::DocumentEntity>{},
                                                .clearSelection = true}));
    // The previous collection's matches stay in the state until the refresh, and the id is not
    // checked against the list.
    emitter(loaded->copyWith({.selectedCollectionId = e.id}));
  });
  on<RefreshMatchingDocumentsEvent>(
      [this](const RefreshMatchingDocumentsEvent& e, Emit& emitter) { onRefresh(e, emitter); });
}

// The watch's callbacks capture this, so it is also ended here for a holder destroyed without
// being closed.
CollectionsBloc::~CollectionsBloc() { watch_.cancel(); }

void CollectionsBloc::onClose() { watch_.cancel(); }

void CollectionsBloc::onLoad(const LoadCollectionsEvent& event, Emit& emitter) {
  currentProject_ = event.projectId;
  // Raised before anything else, so that deliveries of the earlier watch fail the number check
  // from here on.
  const std::uint64_t load = ++load_;
  emitter(CollectionsLoading{});
  // Ended before the read: if the read fails, no watch is left running behind the error state.
  watch_.cancel();
  auto collections = repository_->getCollectionsForProject(event.projectId);
  if (!collections) {
    logCollectionsFailure("onLoad", collections.error());
    return emitter(CollectionsError{kLoadFailed});
  }
  // Starts from a fresh state, so even reloading the same project drops the selection, the matches
  // and the last error.
  CollectionsLoaded loaded;
  loaded.projectId = event.projectId;
  loaded.collections = std::move(collections).value();
  // Emitted before listening starts, because a delivery is accepted only while the state is
  // loaded.
  emitter(std::move(loaded));

  // Deliveries of an older load, or after closing, go nowhere; a failed read
  // shows the error state.
  const std::string project = event.projectId;
  watch_ = repository_->watchCollectionsForProject(project).listen(
      [this, project, load](const std::vector<CollectionEntity>& delivered) {
        if (!isClosed() && load == load_ && currentProject_ == project) {
          add(CollectionsStreamUpdated(project, load, delivered));
        }
      },
      [this, project, load](const std::string& error) {
        if (!isClosed() && load == load_) add(CollectionsWatchFailed(project, load, error));
      });
}

void CollectionsBloc::onRefresh(const RefreshMatchingDocumentsEvent& event, Emit& emitter) {
  const auto* loaded = std::get_if<CollectionsLoaded>(&state());
  if (!loaded) return;
  const CollectionEntity* selected = loaded->selectedCollection();
  // Covers both no selection and a selected id that is no longer in the list.
  if (!selected) return emitter(loaded->copyWith({.matchingDocuments = std::vector<binder::DocumentEntity>{}}));
  SearchableTexts texts;
  // The texts are read only when the criteria search for text, which spares other collections the
  // index update. Without a reader, titles alone are matched and nothing is logged.
  if (selected->criteria.hasTextSearch() && texts_) {
    if (auto read = texts_(loaded->projectId)) texts = std::move(*read);
    else logDebug(QStringLiteral("CollectionsBloc::onRefresh: searchable texts unavailable, matching titles only"));
  }
  emitter(loaded->copyWith(
      {.matchingDocuments = filterDocumentsStatic(event.documents, selected->criteria, event.documentTagIds, texts)}));
}

// Value is what the call yields: for create, apply also receives the made entity; for void it
// receives the state alone. The state is handed over as a getter, not a copy, so that it can be
// read again once the call has returned.
template <class Value, class Call, class Apply>
void CollectionsBloc::change(const char* handler, const char* failureText, Call call, Apply apply, Emit& emitter) {
  changeLoadedProject<CollectionsLoaded, Value>(
      [this]() -> const auto& { return state(); }, failureText, std::move(call), std::move(apply),
      [handler](const auto& error) { logCollectionsFailure(handler, error); }, emitter);
}

}  // namespace tellwick::collections
