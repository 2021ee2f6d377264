#include "core/router/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tellwick {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  layout->addWidget(title_);
  setAccessibleName(title);
}

QString PlaceholderPage::title() const { return title_->text(); }

}  // namespace tellwick
