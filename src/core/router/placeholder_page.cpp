#include "core/router/placeholder_page.h"

#include "core/theme/apply_theme.h"
#include "platform/fonts/icon_font.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tellwick {

// Leaves back_ null and onBack_ empty, so goBack does nothing on this form.
PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  layout->addWidget(title_);
  setAccessibleName(title);
}

PlaceholderPage::PlaceholderPage(const QString& title, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), onBack_(std::move(onBack)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* appBar = new QToolBar(this);
  appBar->setMovable(false);
  back_ = new QToolButton(appBar);
  back_->setObjectName(QStringLiteral("placeholderBack"));
  back_->setFont(fonts::iconFont(/*outlined=*/false, 24));
  // An icon name, drawn as an arrow by the icon font; the accessible name set below gives screen
  // readers "Back" instead.
  back_->setText(QStringLiteral("arrow_back"));
  back_->setToolTip(QStringLiteral("Back"));
  back_->setAccessibleName(QStringLiteral("Back"));
  back_->setFocusPolicy(Qt::StrongFocus);
  back_->setFixedSize(48, 48);
  connect(back_, &QToolButton::clicked, this, &PlaceholderPage::goBack);
  appBar->addWidget(back_);
  title_ = new QLabel(title, appBar);
  title_->setObjectName(QLatin1String(kAppBarTitleObjectName));
  title_->setTextFormat(Qt::PlainText);
  appBar->addWidget(title_);
  layout->addWidget(appBar);
  layout->addStretch(1);
  setAccessibleName(title);
}

QString PlaceholderPage::title() const { return title_->text(); }

void PlaceholderPage::goBack() {
  // An empty std::function throws when called, hence the check.
  if (onBack_) onBack_();
}

}  // namespace tellwick
