#include "core/widgets/profile_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/home_style.h"
#include "core/widgets/icon_button.h"

namespace tellwick {

ProfileFrame::ProfileFrame(const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("profileFrame"));
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("profileHeader"));
  header_->setFixedHeight(64);
  bar_ = new QHBoxLayout(header_);
  bar_->setContentsMargins(8, 0, 8, 0);
  bar_->setSpacing(8);
  back_ = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), theme, header_);
  bar_->addWidget(back_);
  title_ = new QLabel(header_);
  title_->setTextFormat(Qt::PlainText);
  projects::styleLabel(title_, theme.textTheme.titleLarge, s.onSurface);
  projects::markAccessibleHeading(title_);
  bar_->addWidget(title_, 1);
  column->addWidget(header_);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("profileTabs"));
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setUsesScrollButtons(false);
  tabs_->setFont(projects::homeFont(theme.textTheme.titleSmall));
  tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 16px; color: %1; background: transparent;"
                                      " border: none; border-bottom: 2px solid transparent; }"
                                      "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"
                                      "QTabBar::tab:disabled { color: %3; }")
                           .arg(s.onSurfaceVariant.name(), s.primary.name(), cssColor(withOpacity(s.onSurface, 0.38))));
  auto* tabRow = new QHBoxLayout();
  tabRow->setContentsMargins(8, 0, 8, 0);
  tabRow->addWidget(tabs_);
  tabRow->addStretch(1);
  column->addLayout(tabRow);
  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("profileDivider"));
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  column->addWidget(divider);

  pages_ = new QStackedWidget(this);
  column->addWidget(pages_, 1);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index < pages_->count()) pages_->setCurrentIndex(index);
    emit currentChanged(index);
  });
}

void ProfileFrame::addAction(QWidget* action) {
  action->setParent(header_);
  bar_->addWidget(action);
}

int ProfileFrame::addTab(QWidget* page, const QString& label) {
  // The page first, so the bar's change finds it.
  pages_->addWidget(page);
  return tabs_->addTab(label);
}

void ProfileFrame::removeTab(int index) {
  QWidget* page = widget(index);
  if (page == nullptr) return;
  pages_->removeWidget(page);
  tabs_->removeTab(index);
}

void ProfileFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The bar's size before its style sheet was applied may still be held by
  // the layout: the tabs would be cut to the platform's height.
  tabs_->updateGeometry();
}

int ProfileFrame::count() const { return tabs_->count(); }
QWidget* ProfileFrame::widget(int index) const { return pages_->widget(index); }
int ProfileFrame::currentIndex() const { return tabs_->currentIndex(); }
void ProfileFrame::setCurrentIndex(int index) { tabs_->setCurrentIndex(index); }
QString ProfileFrame::tabText(int index) const { return tabs_->tabText(index); }
void ProfileFrame::setTabText(int index, const QString& text) { tabs_->setTabText(index, text); }
bool ProfileFrame::isTabEnabled(int index) const { return tabs_->isTabEnabled(index); }
void ProfileFrame::setTabEnabled(int index, bool enabled) { tabs_->setTabEnabled(index, enabled); }

QScrollArea* ProfileFrame::scrollingColumn(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new ConstrainedBody(content, kColumnWidth);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  body->setAutoFillBackground(false);
  return scroll;
}

}  // namespace tellwick
