#pragma once

// What the root puts around the routed pages, from the outside in: the sync
// resume observer, the notice for a database opened without encryption, the
// update notice, and the page itself (an empty box of zero size while the
// router has no page).

#include "app/sync_lifecycle_observer.h"
#include "core/widgets/encryption_fallback_notifier.h"

class QWidget;

namespace tellwick::app {

inline constexpr char kEmptyPageObjectName[] = "emptyPage";

struct PageWrapperOptions {
  SyncLifecycleHooks sync;
  // Unset: the sync service's open result.
  EncryptionFallbackNotifier::OpenResultReader encryptionResult;
};

// Takes ownership of `page`, which may be null.
SyncLifecycleObserver* wrapPage(QWidget* page, PageWrapperOptions options);

}  // namespace tellwick::app
