/*
 * Turns tag events into new states. A load reads the project's tags and links, emits them, then
 * opens two watches whose deliveries come back as events. Edits go through change(), which calls
 * the repository and patches a copy of the loaded state, without waiting for a watch to report
 * them; filter events touch memory only. The counter load_ ties a delivery or watch error to the
 * load that opened the watch, so leftovers of an earlier load are dropped.
 */
#include "features/tags/bloc/tags_bloc.h"

#include <QString>

#include <algorithm>
#include <utility>

#include "features/tags/data/tag_repository.h"
#include "platform/log/debug_log.h"
#include "platform/state/loaded_change.h"

namespace tellwick::tags {

namespace {

constexpr char kLoadFailed[] = "Failed to load tags";

// The two-argument arg() fills both places in one pass, so a "%1" inside the error text is not
// taken for a placeholder.
void logTagsFailure(const char* handler, const TagError& error) {
  logDebug(QStringLiteral("TagsBloc %1 error: %2").arg(QLatin1String(handler), QString::fromStdString(error.logText())));
}

// A copy of the document's lists without `tagId`; documents left without
// tags leave the map. Null when no list held it.
std::shared_ptr<const DocumentTagIds> withoutTag(const DocumentTagIds& map, const std::string& tagId,
                                                 const std::string* onlyDocument = nullptr) {
  DocumentTagIds next;
  bool changed = false;
  for (const auto& [documentId, ids] : map) {
    // Lists without the tag are copied unchanged, and so are the lists of other documents when
    // onlyDocument is set.
    if ((onlyDocument && documentId != *onlyDocument) || std::find(ids.begin(), ids.end(), tagId) == ids.end()) {
      next.emplace(documentId, ids);
      continue;
    }
    changed = true;
    std::vector<std::string> kept;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(kept), [&](const std::string& id) { return id != tagId; });
    // Removing t1 from {d1: [t1], d2: [t1, t2]} gives {d2: [t2]}: d1 goes, since no entry may hold
    // an empty list.
    if (!kept.empty()) next.emplace(documentId, std::move(kept));
  }
  // Null tells the caller to keep its old map object, so readers that go by identity see no
  // change.
  return changed ? std::make_shared<const DocumentTagIds>(std::move(next)) : nullptr;
}

}  // namespace

// {t1: [d1, d2], t2: [d1]} becomes {d1: [t1, t2], d2: [t1]}. An entry is made only when an id is
// pushed into it, so a tag without documents adds nothing and no list is empty.
std::shared_ptr<const DocumentTagIds> invertTagMappings(const database::TagDocumentMap& links) {
  DocumentTagIds map;
  for (const auto& [tagId, documentIds] : links) {
    for (const std::string& documentId : documentIds) map[documentId].push_back(tagId);
  }
  return std::make_shared<const DocumentTagIds>(std::move(map));
}

TagsBloc::TagsBloc(std::shared_ptr<TagRepository> repository) : Bloc(TagsInitial{}), repository_(std::move(repository)) {
  on<LoadTagsEvent>([this](const LoadTagsEvent& e, Emit& emitter) { onLoad(e, emitter); });
  on<TagsStreamUpdated>([this](const TagsStreamUpdated& e, Emit& emitter) { onTagsDelivered(e, emitter); });
  on<TagLinksStreamUpdated>([this](const TagLinksStreamUpdated& e, Emit& emitter) { onLinksDelivered(e, emitter); });
  on<TagsWatchFailed>([this](const TagsWatchFailed& e, Emit& emitter) {
    // Checked again here because a newer load may have started between add() and this handler.
    // Once the error state is shown, deliveries are ignored, as their handlers need TagsLoaded; a
    // new LoadTagsEvent is the way out.
    if (e.load != load_) return;
    logDebug(QStringLiteral("TagsBloc::onLoad"), QStringLiteral("watch error: %1").arg(QString::fromStdString(e.error)));
    emitter(TagsError{kLoadFailed});
  });

  // The project comes from the loaded state, not the event, so a tag is created in the project on
  // show.
  on<CreateTagEvent>([this](const CreateTagEvent& e, Emit& emitter) {
    change<TagEntity>(
        "CreateTagEvent", "Failed to create tag",
        [&](const TagsLoaded& s) { return repository_->createTag(e.name, e.color, s.projectId); },
        [](TagsLoaded& next, const TagEntity& created) {
          // The watch may have brought it already.
          const bool known = std::any_of(next.tags.begin(), next.tags.end(),
                                         [&](const TagEntity& t) { return t.id == created.id; });
          if (!known) next.tags.push_back(created);
        },
        emitter);
  });
  on<RenameTagEvent>([this](const RenameTagEvent& e, Emit& emitter) {
    change<void>(
        "RenameTagEvent", "Failed to rename tag", [&](const TagsLoaded&) { return repository_->renameTag(e.tagId, e.name); },
        [&](TagsLoaded& next) {
          for (TagEntity& tag : next.tags) {
            if (tag.id == e.tagId) tag = tag.copyWith(e.name);
          }
        },
        emitter);
  });
  on<RecolorTagEvent>([this](const RecolorTagEvent& e, Emit& emitter) {
    change<void>(
        "RecolorTagEvent", "Failed to update tag color",
        [&](const TagsLoaded&) { return repository_->recolorTag(e.tagId, e.color); },
        [&](TagsLoaded& next) {
          for (TagEntity& tag : next.tags) {
            // A missing colour alone means "leave it" to copyWith, so the third argument asks for
            // the colour to be cleared when the event has none.
            if (tag.id == e.tagId) tag = tag.copyWith(std::nullopt, e.color, !e.color.has_value());
          }
        },
        emitter);
  });
  on<DeleteTagEvent>([this](const DeleteTagEvent& e, Emit& emitter) {
    change<void>(
        "DeleteTagEvent", "Failed to delete tag", [&](const TagsLoaded&) { return repository_->deleteTag(e.tagId); },
        [&](TagsLoaded& next) {
          std::erase_if(next.tags, [&](const TagEntity& t) { return t.id == e.tagId; });
          // The link map is replaced only if some document carried the tag.
          if (auto map = withoutTag(*next.documentTagIds, e.tagId)) next.documentTagIds = std::move(map);
          // A deleted tag must leave the filter too, or the binder would stay filtered by an id
          // that no longer has a tag. The set is const and shared, hence the copy.
          if (next.activeFilterTagIds->contains(e.tagId)) {
            TagIdSet filters = *next.activeFilterTagIds;
            filters.erase(e.tagId);
            next.activeFilterTagIds = std::make_shared<const TagIdSet>(std::move(filters));
          }
        },
        emitter);
  });
  on<AddTagToDocumentEvent>([this](const AddTagToDocumentEvent& e, Emit& emitter) {
    change<void>(
        "AddTagToDocumentEvent", "Failed to add tag",
        [&](const TagsLoaded&) { return repository_->addTagToDocument(e.documentId, e.tagId); },
        [&](TagsLoaded& next) {
          const auto* ids = next.tagIdsOf(e.documentId);
          // An id already listed, perhaps brought by the watch, must not be pushed twice;
          // returning here also keeps the map object.
          if (ids && std::find(ids->begin(), ids->end(), e.tagId) != ids->end()) return;
          DocumentTagIds map = *next.documentTagIds;
          map[e.documentId].push_back(e.tagId);
          next.documentTagIds = std::make_shared<const DocumentTagIds>(std::move(map));
        },
        emitter);
  });
  on<RemoveTagFromDocumentEvent>([this](const RemoveTagFromDocumentEvent& e, Emit& emitter) {
    change<void>(
        "RemoveTagFromDocumentEvent", "Failed to remove tag",
        [&](const TagsLoaded&) { return repository_->removeTagFromDocument(e.documentId, e.tagId); },
        [&](TagsLoaded& next) {
          if (auto map = withoutTag(*next.documentTagIds, e.tagId, &e.documentId)) next.documentTagIds = std::move(map);
        },
        emitter);
  });

  on<ToggleTagFilterEvent>([this](const ToggleTagFilterEvent& e, Emit& emitter) {
    const auto* loaded = std::get_if<TagsLoaded>(&state());
    if (!loaded) return;
    TagsLoaded next = *loaded;
    TagIdSet filters = *loaded->activeFilterTagIds;
    // erase() returns how many ids it removed, so 0 means the tag was not in the filter and is
    // added: toggling b turns {a, b} into {a}, and toggling it again gives {a, b}.
    if (!filters.erase(e.tagId)) filters.insert(e.tagId);
    next.activeFilterTagIds = std::make_shared<const TagIdSet>(std::move(filters));
    emitter(std::move(next));
  });
  on<ClearTagFiltersEvent>([this](const ClearTagFiltersEvent&, Emit& emitter) {
    const auto* loaded = std::get_if<TagsLoaded>(&state());
    // With no filter set there is nothing to emit, which spares readers a new but equal set
    // object.
    if (!loaded || !loaded->isFiltering()) return;
    TagsLoaded next = *loaded;
    next.activeFilterTagIds = std::make_shared<const TagIdSet>();
    emitter(std::move(next));
  });
}

// The watch callbacks capture this, so they must be cancelled before the object goes, whether or
// not onClose ran first.
TagsBloc::~TagsBloc() { cancelWatches(); }

void TagsBloc::onClose() { cancelWatches(); }

void TagsBloc::cancelWatches() {
  tagsWatch_.cancel();
  linksWatch_.cancel();
}

void TagsBloc::onLoad(const LoadTagsEvent& event, Emit& emitter) {
  currentProject_ = event.projectId;
  // Raising the counter first makes the callbacks and queued events of the previous load stale
  // before anything else happens. The local copy is what this load's callbacks compare with.
  const std::uint64_t load = ++load_;
  emitter(TagsLoading{});
  cancelWatches();
  const auto failed = [&](const TagError& error) {
    logTagsFailure("onLoad", error);
    emitter(TagsError{kLoadFailed});
  };
  auto tags = repository_->getTagsForProject(event.projectId);
  // A failed read of either table returns before the watches are opened, and the old ones are
  // already cancelled, so nothing is followed until the next load.
  if (!tags) return failed(tags.error());
  auto links = repository_->getDocumentTagMappingsForProject(event.projectId);
  if (!links) return failed(links.error());
  // A fresh TagsLoaded starts with an empty filter, so loading again also drops the active
  // filters.
  TagsLoaded loaded;
  loaded.projectId = event.projectId;
  loaded.tags = std::move(tags).value();
  loaded.documentTagIds = invertTagMappings(links.value());
  // Emitted before the watches open, because both delivery handlers ignore events unless the state
  // is TagsLoaded.
  emitter(std::move(loaded));

  // Deliveries of an older load, or after closing, go nowhere; a failed read
  // shows the error state.
  const std::string project = event.projectId;
  const auto current = [this, load] { return !isClosed() && load == load_; };
  tagsWatch_ = repository_->watchTagsForProject(project).listen(
      [this, project, load, current](const std::vector<TagEntity>& delivered) {
        // Callbacks only queue an event; the state is changed in the handler, which checks the
        // load number once more.
        if (current()) add(TagsStreamUpdated(project, load, delivered));
      },
      [this, load, current](const std::string& error) {
        if (current()) add(TagsWatchFailed(load, error));
      });
  linksWatch_ = repository_->watchDocumentTagMappingsForProject(project).listen(
      [this, project, load, current](const database::TagDocumentMap& delivered) {
        if (current()) add(TagLinksStreamUpdated(project, load, delivered));
      },
      [this, load, current](const std::string& error) {
        if (current()) add(TagsWatchFailed(load, error));
      });
}

std::shared_ptr<const DocumentTagIds> TagsBloc::keepIfSame(const TagsLoaded& current,
                                                           std::shared_ptr<const DocumentTagIds> next) const {
  // Compares content, including the order of ids in a list: [t1, t2] and [t2, t1] count as
  // different and give a new object.
  return *next == *current.documentTagIds ? current.documentTagIds : next;
}

void TagsBloc::onTagsDelivered(const TagsStreamUpdated& event, Emit& emitter) {
  const auto* loaded = std::get_if<TagsLoaded>(&state());
  if (!loaded || event.load != load_ || loaded->projectId != event.projectId) return;
  // Links are read again with each tag delivery so that the new tags and the map go out in one
  // state. If that read fails, the state stays as it was.
  auto links = repository_->getDocumentTagMappingsForProject(event.projectId);
  if (!links) return logTagsFailure("onTagsDelivered", links.error());
  // The state is fetched anew after the repository call, and the earlier pointer is not used past
  // it.
  const auto* now = std::get_if<TagsLoaded>(&state());
  if (!now || now->projectId != event.projectId) return;
  TagsLoaded next = *now;
  next.tags = event.tags;
  next.documentTagIds = keepIfSame(*now, invertTagMappings(links.value()));
  emitter(std::move(next));
}

// Needs no read of its own: the event carries the full set of links, and tags and filters are kept
// from the current state.
void TagsBloc::onLinksDelivered(const TagLinksStreamUpdated& event, Emit& emitter) {
  const auto* loaded = std::get_if<TagsLoaded>(&state());
  if (!loaded || event.load != load_ || loaded->projectId != event.projectId) return;
  TagsLoaded next = *loaded;
  next.documentTagIds = keepIfSame(*loaded, invertTagMappings(event.links));
  emitter(std::move(next));
}

// Value is what the call yields on success: with void, apply gets just the state copy; otherwise
// it also gets the value, as for a created tag. Defined in this source file, so it can be used
// only here.
template <class Value, class Call, class Apply>
void TagsBloc::change(const char* handler, const char* failureText, Call call, Apply apply, Emit& emitter) {
  // The state is passed as a function rather than a reference taken now, so it can be looked up
  // again after the call.
  changeLoadedProject<TagsLoaded, Value>(
      [this]() -> const auto& { return state(); }, failureText, std::move(call), std::move(apply),
      [handler](const auto& error) { logTagsFailure(handler, error); }, emitter);
}

}  // namespace tellwick::tags
