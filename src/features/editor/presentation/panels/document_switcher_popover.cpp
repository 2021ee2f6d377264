#include "features/editor/presentation/panels/document_switcher_popover.h"

#include <QEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "features/binder/presentation/binder_glyph.h"
#include "features/editor/presentation/panels/outside_press_closer.h"

namespace tellwick::editor {

namespace {

void documentSwitcherWalk(const binder::DocumentTree& tree, std::vector<const binder::DocumentEntity*>& out) {
  for (const auto& node : tree) {
    if (!node) continue;
    if (!node->document().isFolder) out.push_back(&node->document());
    documentSwitcherWalk(node->children, out);
  }
}

}  // namespace

std::vector<const binder::DocumentEntity*> documentSwitcherEntries(const binder::BinderLoaded& binder) {
  std::vector<const binder::DocumentEntity*> out;
  documentSwitcherWalk(binder.tree, out);
  return out;
}

DocumentSwitcherPopover::DocumentSwitcherPopover(const binder::BinderLoaded& binder,
                                                 const std::string& openDocumentId, const ThemeData& theme,
                                                 std::function<void(const std::string&)> onSelected, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("documentSwitcherPopover"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  list_ = new QListWidget(this);
  list_->setFrameShape(QFrame::NoFrame);
  column->addWidget(list_);
  const ColorScheme& scheme = theme.colorScheme;
  for (const auto* document : documentSwitcherEntries(binder)) {
    const bool open = document->id == openDocumentId;
    auto* item = new QListWidgetItem(
        binder::binderGlyphIcon(binder::documentTypeGlyph(document->documentType),
                                open ? scheme.primary : scheme.onSurfaceVariant, 18),
        QString::fromStdString(document->title), list_);
    if (open) {
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
    ids_.push_back(document->id);
  }
  if (const int row = rowOf(openDocumentId); row >= 0) list_->setCurrentRow(row);
  const int rows = std::min<int>(static_cast<int>(ids_.size()), 10);
  list_->setFixedHeight(std::max(1, rows) * (list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : 28) + 4);
  connect(list_, &QListWidget::itemClicked, this, [this, onSelected = std::move(onSelected)](QListWidgetItem* item) {
    const int row = list_->row(item);
    if (row >= 0 && row < static_cast<int>(ids_.size()) && onSelected) onSelected(ids_[static_cast<std::size_t>(row)]);
  });
}

int DocumentSwitcherPopover::rowOf(const std::string& documentId) const {
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == documentId) return static_cast<int>(i);
  }
  return -1;
}

DocumentSwitcherHost::DocumentSwitcherHost(QObject* parent) : QObject(parent) {}

DocumentSwitcherHost::~DocumentSwitcherHost() { dismiss(); }

void DocumentSwitcherHost::show(QWidget* window, QWidget* titleArea, const binder::BinderLoaded& binder,
                                const std::string& openDocumentId, const ThemeData& theme,
                                std::function<void(const std::string&)> onSelected) {
  dismiss();
  if (!window || !titleArea) return;
  window_ = window;
  title_ = titleArea;
  popover_ = new DocumentSwitcherPopover(
      binder, openDocumentId, theme,
      [this, onSelected = std::move(onSelected)](const std::string& id) {
        dismiss();
        if (onSelected) onSelected(id);
      },
      window);
  popover_->adjustSize();
  titleArea->installEventFilter(this);
  closer_ = std::make_unique<OutsidePressCloser>(popover_, [this] { dismiss(); });
  follow();
}

void DocumentSwitcherHost::dismiss() {
  if (closer_) closer_.release()->deleteLater();
  if (title_) title_->removeEventFilter(this);
  if (popover_) {
    popover_->hide();
    popover_->deleteLater();
  }
  popover_ = nullptr;
}

void DocumentSwitcherHost::follow() {
  if (!popover_ || !window_) return;
  if (!title_ || !title_->isVisible()) {
    popover_->hide();
    return;
  }
  popover_->move(title_->mapTo(window_, QPoint(0, 40)));
  popover_->show();
  popover_->raise();
}

bool DocumentSwitcherHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        follow();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tellwick::editor
