/*
 * Serves the share dialog by turning events into repository calls and the results into states. A
 * load reads the project's links once and then follows a watch, whose deliveries come back as
 * events of their own instead of being emitted from the callback. The counter load_ ties each
 * watch to the load that started it, so results of an earlier project can't replace the present
 * list. Revoking re-reads through a new load event, while creating reads the list itself to show
 * it with the new token.
 */
#include "features/collaboration/bloc/share_bloc.h"

#include <QString>

#include <utility>

#include "features/collaboration/data/share_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::collaboration {

ShareBloc::ShareBloc(std::shared_ptr<ShareRepository> repository)
    : Bloc(ShareInitial{}), repository_(std::move(repository)) {
  on<LoadShareLinks>([this](const LoadShareLinks& e, Emit& emitter) { onLoad(e.projectId, emitter); });
  // A list of an older load's watch is dropped.
  on<ShareLinksStreamUpdated>([this](const ShareLinksStreamUpdated& e, Emit& emitter) {
    if (e.load == load_) emitter(ShareLoaded{e.links, std::nullopt});
  });
  on<ShareLinksWatchFailed>([this](const ShareLinksWatchFailed& e, Emit& emitter) {
    if (e.load != load_) return;
    logDebug(QStringLiteral("ShareBloc::onLoad"), QStringLiteral("watch error: %1").arg(QString::fromStdString(e.error)));
    emitter(ShareError{"Failed to load share links: " + e.error});
  });
  on<CreateShareLink>([this](const CreateShareLink& e, Emit& emitter) { onCreate(e, emitter); });
  on<RevokeShareLink>([this](const RevokeShareLink& e, Emit& emitter) { onRevoke(e, emitter); });
}

ShareBloc::~ShareBloc() { watch_.cancel(); }

void ShareBloc::onClose() { watch_.cancel(); }

void ShareBloc::onLoad(const std::string& projectId, Emit& emitter) {
  projectId_ = projectId;
  // The number is raised before the old watch is cancelled, so an update of that watch still
  // waiting in the queue no longer matches and is ignored.
  const std::uint64_t load = ++load_;
  emitter(ShareLoading{});
  watch_.cancel();
  auto links = repository_->getLinksForProject(projectId);
  // On a failed read the error is the last state and no watch is started, since the old one is
  // already cancelled.
  if (!links) {
    emitter(ShareError{"Failed to load share links: " + links.error().message()});
    return;
  }
  emitter(ShareLoaded{std::move(links).value(), std::nullopt});
  watch_ = repository_->watchLinksForProject(projectId).listen(
      [this, load](const std::vector<ShareLinkEntity>& delivered) {
        // The number is checked here and again in the handler, because another load may run
        // between adding the event and handling it.
        if (!isClosed() && load == load_) add(ShareLinksStreamUpdated(load, delivered));
      },
      [this, load](const std::string& error) {
        if (!isClosed() && load == load_) add(ShareLinksWatchFailed(load, error));
      });
}

void ShareBloc::onCreate(const CreateShareLink& event, Emit& emitter) {
  const auto failed = [&](const database::DatabaseError& error) {
    emitter(ShareError{"Failed to create share link: " + error.message()});
  };
  auto created = repository_->createLink(event.projectId, event.documentId, event.permission, event.expiresAt);
  if (!created) return failed(created.error());
  auto links = repository_->getLinksForProject(event.projectId);
  if (!links) return failed(links.error());
  // The token is set only in this state; the next list from the watch or a reload replaces it with
  // none.
  emitter(ShareLoaded{std::move(links).value(), created.value().token});
}

void ShareBloc::onRevoke(const RevokeShareLink& event, Emit& emitter) {
  if (auto revoked = repository_->revokeLink(event.linkId); !revoked) {
    emitter(ShareError{"Failed to revoke share link: " + revoked.error().message()});
    return;
  }
  // Without a loaded project there is no list to renew, so a successful revocation then emits
  // nothing.
  if (projectId_) add(LoadShareLinks(*projectId_));
}

}  // namespace tellwick::collaboration
