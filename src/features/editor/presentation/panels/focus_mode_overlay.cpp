#include "features/editor/presentation/panels/focus_mode_overlay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>

#include "features/editor/presentation/panels/editor_key_claim.h"

namespace tellwick::editor {

namespace {

constexpr int kFocusStatusHeight = 32;

QString focusCount(int n) { return QLocale(QLocale::English).toString(n); }

}  // namespace

FocusModeOverlay::FocusModeOverlay(const ThemeData& theme, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), theme_(theme), onExit_(std::move(onExit)) {
  setObjectName(QStringLiteral("focusModeOverlay"));
  setAccessibleName(QStringLiteral("Focus mode"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("focusModeStatus"));
  status_->setAlignment(Qt::AlignCenter);
  new EditorKeyClaim(this, [this](const QKeyEvent& key, bool dryRun) {
    const bool ours = (key.key() == Qt::Key_Escape || key.key() == Qt::Key_F11) &&
                      (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!ours) return false;
    if (!dryRun && onExit_) onExit_();
    return true;
  });
  setTheme(theme);
  setCounts({});
}

QWidget* FocusModeOverlay::setContent(QWidget* content) {
  QWidget* previous = content_;
  if (previous == content) return nullptr;
  if (previous) {
    previous->hide();
    previous->setParent(nullptr);
  }
  content_ = content;
  if (content_) {
    content_->setParent(this);
    content_->show();
  }
  place();
  return previous;
}

void FocusModeOverlay::setCounts(const FocusModeCounts& counts) {
  counts_ = counts;
  status_->setText(statusText());
  status_->setAccessibleName(statusText());
}

QString FocusModeOverlay::statusText() const {
  QString text = focusCount(counts_.wordCount) + (counts_.wordCount == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
  text += QStringLiteral(" · ") + focusCount(counts_.sessionWordCount) + QStringLiteral(" this session");
  if (counts_.goal) {
    text += counts_.goalReached ? QStringLiteral(" · Goal reached: ") : QStringLiteral(" · Today: ");
    text += focusCount(counts_.wordsToday) + QStringLiteral(" / ") + focusCount(*counts_.goal);
  }
  return text;
}

void FocusModeOverlay::setTheme(const ThemeData& theme) {
  theme_ = theme;
  QColor dim = theme.colorScheme.onSurface;
  dim.setAlphaF(0.5);
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, dim);
  status_->setPalette(palette);
  update();
}

void FocusModeOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FocusModeOverlay::place() {
  const int width = std::min(kMaxContentWidth, this->width());
  const int left = (this->width() - width) / 2;
  const int contentHeight = std::max(0, height() - kFocusStatusHeight);
  if (content_) content_->setGeometry(left, 0, width, contentHeight);
  status_->setGeometry(0, contentHeight, this->width(), kFocusStatusHeight);
}

void FocusModeOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), theme_.colorScheme.surface);
}

}  // namespace tellwick::editor
