#include "features/editor/presentation/panels/editor_page_container.h"

#include <QPainter>

#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

EditorPageContainer::EditorPageContainer(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("editorPageContainer"));
}

QWidget* EditorPageContainer::setChild(QWidget* child) {
  QWidget* previous = child_;
  if (previous == child) return nullptr;
  if (previous) {
    previous->hide();
    previous->setParent(nullptr);
  }
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->show();
  }
  place();
  return previous;
}

void EditorPageContainer::setTint(const std::optional<QColor>& tint) {
  tint_ = tint;
  update();
}

void EditorPageContainer::setDesignTheme(const workspace::DesignTheme* theme) {
  designPage_.reset();
  if (theme && theme->pageBackgroundColorHex) {
    const QColor color = QColor::fromString(*theme->pageBackgroundColorHex);
    if (color.isValid()) designPage_ = color;
  }
  update();
}

bool EditorPageContainer::givesPageLook(const workspace::DesignTheme* theme) {
  return theme && (theme->pageBackgroundColorHex || theme->pageBackgroundTexture != workspace::PageBackgroundTexture::none);
}

void EditorPageContainer::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
}

QColor EditorPageContainer::pageColor() const {
  QColor page = designPage_.value_or(theme_.colorScheme.surface);
  if (tint_ && tint_->isValid()) {
    // The tint lies over the page at its own opacity.
    const double a = tint_->alphaF();
    page = QColor::fromRgbF(page.redF() * (1 - a) + tint_->redF() * a, page.greenF() * (1 - a) + tint_->greenF() * a,
                            page.blueF() * (1 - a) + tint_->blueF() * a);
  }
  return page;
}

QRect EditorPageContainer::pageRect() const {
  const int width = std::min(kMaxPageWidth, std::max(0, this->width() - 2 * kPageMargin));
  return {(this->width() - width) / 2, 0, width, height()};
}

void EditorPageContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void EditorPageContainer::place() {
  if (child_) child_->setGeometry(pageRect());
}

void EditorPageContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), theme_.colorScheme.surfaceContainerLow);
  const QRect page = pageRect();
  p.fillRect(page, pageColor());
  p.setPen(theme_.colorScheme.outlineVariant);
  p.drawLine(page.topLeft() - QPoint(1, 0), page.bottomLeft() - QPoint(1, 0));
  p.drawLine(page.topRight() + QPoint(1, 0), page.bottomRight() + QPoint(1, 0));
}

}  // namespace tellwick::editor
