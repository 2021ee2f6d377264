/*
 * Wraps a child widget and, once shown, polls a reader for the database open result until it gets
 * an answer or runs out of attempts. A show or a palette, font, style or language change leads to
 * checkEncryptionStatus, which keeps at most one runCheck queued. runCheck then queues the next
 * try or settles the matter through hasChecked_ or gaveUp_.
 */
#include "core/widgets/encryption_fallback_notifier.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/sync/sync_service.h"
#include "core/utils/app_snack_bar.h"

namespace tellwick {

EncryptionFallbackNotifier::EncryptionFallbackNotifier(QWidget* child, QWidget* parent, OpenResultReader reader)
    : QWidget(parent), child_(child ? child : new QWidget), reader_(reader ? std::move(reader) : OpenResultReader([] {
        return sync::SyncService::instance().localDatabaseOpenResult();
      })) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child_);
}

void EncryptionFallbackNotifier::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  checkEncryptionStatus();
}

void EncryptionFallbackNotifier::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
      checkEncryptionStatus();
      break;
    default:
      break;
  }
}

void EncryptionFallbackNotifier::checkEncryptionStatus() {
  if (hasChecked_ || gaveUp_ || scheduled_) return;
  scheduled_ = true;
  // Bound to this widget: a notifier removed before the frame shows nothing.
  QTimer::singleShot(kFrameIntervalMs, this, &EncryptionFallbackNotifier::runCheck);
}

void EncryptionFallbackNotifier::runCheck() {
  // Cleared before the retry below, because checkEncryptionStatus refuses to queue while it is
  // set.
  scheduled_ = false;
  // A check that finds the widget hidden uses up no attempt; the next showEvent queues a new one.
  if (hasChecked_ || !isVisible()) return;
  const auto result = reader_();
  if (!result) {
    // 60 empty reads are counted and the 61st gives up, so at 16 ms apart the polling lasts about
    // a second.
    if (attempts_ >= kMaxAttempts) {
      gaveUp_ = true;  // for the rest of this run
      return;
    }
    ++attempts_;
    checkEncryptionStatus();
    return;
  }
  hasChecked_ = true;
  if (result->runtimeMode == sync::LocalDatabaseRuntimeMode::plaintext &&
      result->status != sync::LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform) {
    showAppSnackBar(this, QString::fromLatin1(kNoticeText), SnackBarLevel::warning, std::chrono::seconds(10), true);
    emit noticeShown();
  }
}

}  // namespace tellwick
