/*
 * Builds the wrappers from the page outwards, each constructed around the one before, and returns
 * the outermost.
 */
#include "app/page_wrappers.h"

#include "features/update/presentation/pwa_update_notifier.h"

#include <QWidget>

namespace tellwick::app {

SyncLifecycleObserver* wrapPage(QWidget* page, PageWrapperOptions options) {
  // Replacing a null page first gives the update notice a widget to wrap.
  if (page == nullptr) {
    page = new QWidget;
    page->setObjectName(QLatin1String(kEmptyPageObjectName));
    page->setFixedSize(0, 0);
  }
  auto* update = new PwaUpdateNotifier(page);
  auto* encryption = new EncryptionFallbackNotifier(update, nullptr, std::move(options.encryptionResult));
  return new SyncLifecycleObserver(encryption, std::move(options.sync));
}

}  // namespace tellwick::app
