/*
 * Lets one page fill the widget edge to edge and passes on its size hint, falling back to zero
 * size when there is no page.
 */
#include "features/update/presentation/pwa_update_notifier.h"

#include <QVBoxLayout>

namespace tellwick {

PwaUpdateNotifier::PwaUpdateNotifier(QWidget* page, QWidget* parent) : QWidget(parent), page_(page) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (page_ != nullptr) layout->addWidget(page_);
}

QSize PwaUpdateNotifier::sizeHint() const { return page_ != nullptr ? page_->sizeHint() : QSize(0, 0); }

}  // namespace tellwick
