#include "features/editor/presentation/panels/smart_type_overlay.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "features/editor/presentation/panels/editor_key_claim.h"

namespace tellwick::editor {

namespace {

constexpr int kSmartTypeRowHeight = 32;
constexpr int kSmartTypeWidth = 260;

QString smartTypeKindLabel(SmartTypeContextType type) {
  switch (type) {
    case SmartTypeContextType::characterName: return QStringLiteral("Character names");
    case SmartTypeContextType::location: return QStringLiteral("Locations");
    case SmartTypeContextType::timeOfDay: return QStringLiteral("Times of day");
  }
  return {};
}

}  // namespace

SmartTypeOverlay::SmartTypeOverlay(const SmartTypeContext& context, std::function<void(const QString&)> onAccept,
                                   std::function<void()> onDismiss, const ThemeData& theme, QWidget* keyScope,
                                   QWidget* parent)
    : QWidget(parent), onAccept_(std::move(onAccept)), onDismiss_(std::move(onDismiss)), theme_(theme) {
  setObjectName(QStringLiteral("smartTypeOverlay"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(this);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, theme.colorScheme.surfaceContainerHigh);
  palette.setColor(QPalette::Text, theme.colorScheme.onSurface);
  palette.setColor(QPalette::Highlight, theme.colorScheme.primaryContainer);
  palette.setColor(QPalette::HighlightedText, theme.colorScheme.onPrimaryContainer);
  list_->setPalette(palette);
  column->addWidget(list_);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { accept(list_->row(item)); });
  new EditorKeyClaim(keyScope ? keyScope : this, [this](const QKeyEvent& key, bool dryRun) {
    if (!isVisible() || key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key.key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (!dryRun) highlight(highlighted_ + (key.key() == Qt::Key_Up ? -1 : 1));
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (context_.suggestions.isEmpty()) return false;
        if (!dryRun) accept(highlighted_);
        return true;
      case Qt::Key_Escape:
        if (!dryRun && onDismiss_) onDismiss_();
        return true;
      default: return false;
    }
  });
  setContext(context);
}

void SmartTypeOverlay::setContext(const SmartTypeContext& context) {
  context_ = context;
  list_->clear();
  for (const QString& suggestion : context.suggestions) {
    auto* item = new QListWidgetItem(suggestion, list_);
    item->setSizeHint(QSize(kSmartTypeWidth, kSmartTypeRowHeight));
  }
  list_->setAccessibleName(smartTypeKindLabel(context.type));
  highlighted_ = 0;
  highlight(0);
  updateGeometry();
  adjustSize();
}

void SmartTypeOverlay::highlight(int row) {
  const int count = int(context_.suggestions.size());
  if (count == 0) return;
  highlighted_ = (row % count + count) % count;
  list_->setCurrentRow(highlighted_);
}

void SmartTypeOverlay::accept(int row) {
  if (row < 0 || row >= context_.suggestions.size()) return;
  if (onAccept_) onAccept_(context_.suggestions.at(row));
}

QSize SmartTypeOverlay::sizeHint() const {
  return {kSmartTypeWidth, std::max(1, int(context_.suggestions.size())) * kSmartTypeRowHeight + 4};
}

}  // namespace tellwick::editor
