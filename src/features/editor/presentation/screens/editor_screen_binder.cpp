// The editor screen's binder pane: its width and resize handle, heading
// taps that scroll the page, and heading sections moved by a drop.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QAccessibleValueInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/domain/services/heading_sections.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "core/router/app_router.h"
#include "core/theme/current_theme.h"
#include "platform/log/debug_log.h"

#include <QUrl>

namespace tellwick::editor {

namespace {

// The handle as a slider: its value is the width, its actions step it.
class BinderResizeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BinderResizeAccessible(BinderResizeHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}

  BinderResizeHandle* handle() const { return static_cast<BinderResizeHandle*>(widget()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: return QStringLiteral("Binder resize handle");
      case QAccessible::Value: return handle()->valueText();
      case QAccessible::Description:
        return QStringLiteral("Drag left or right, use arrow keys to resize, and Home or End for min or max width. "
                              "Increase to %1, decrease to %2.")
            .arg(handle()->increasedText(), handle()->decreasedText());
      case QAccessible::Help:
        return QStringLiteral("Drag left or right, use arrow keys to resize, and Home or End for min or max width.");
      default: return QAccessibleWidget::text(t);
    }
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
  }
  void doAction(const QString& name) override {
    if (name == QAccessibleActionInterface::increaseAction()) handle()->screen().adjustBinderWidth(EditorScreen::kBinderStep);
    if (name == QAccessibleActionInterface::decreaseAction()) handle()->screen().adjustBinderWidth(-EditorScreen::kBinderStep);
  }

  QVariant currentValue() const override { return handle()->screen().binderWidth(); }
  void setCurrentValue(const QVariant& value) override { handle()->screen().setBinderWidth(value.toDouble()); }
  QVariant maximumValue() const override { return EditorScreen::kMaxBinderWidth; }
  QVariant minimumValue() const override { return EditorScreen::kMinBinderWidth; }
  QVariant minimumStepSize() const override { return EditorScreen::kBinderStep; }
};

QAccessibleInterface* binderResizeAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::editor::BinderResizeHandle") && object && object->isWidgetType()) {
    return new BinderResizeAccessible(static_cast<BinderResizeHandle*>(object));
  }
  return nullptr;
}

bool headingParagraph(const ParagraphNode& paragraph) {
  const auto* named = dynamic_cast<const NamedTextAttribution*>(
      paragraph.getMetadataValue(QStringLiteral("blockType")).asAttribution());
  if (named && (named->name() == QLatin1String("header1") || named->name() == QLatin1String("header2") ||
                named->name() == QLatin1String("header3"))) {
    return true;
  }
  const auto blockType = paragraph.getMetadataValue(QStringLiteral("exportBlockType"));  // outlives the pointer into it
  const QString* kind = blockType.asString();
  return kind && *kind == QLatin1String("sceneHeading");
}

}  // namespace

// ---- Width ----

void EditorScreen::setBinderWidth(double width) {
  const double clamped = std::clamp(width, kMinBinderWidth, kMaxBinderWidth);
  if (clamped == binderWidth_) return;
  binderWidth_ = clamped;
  refreshLayout();
  if (resizeHandle_) {
    QAccessibleValueChangeEvent changed(resizeHandle_, binderWidth_);
    QAccessible::updateAccessibility(&changed);
    resizeHandle_->update();
  }
}

void EditorScreen::adjustBinderWidth(double delta) { setBinderWidth(binderWidth_ + delta); }

bool EditorScreen::handleBinderResizeKey(int key) {
  switch (key) {
    case Qt::Key_Left: adjustBinderWidth(-kBinderStep); return true;
    case Qt::Key_Right: adjustBinderWidth(kBinderStep); return true;
    case Qt::Key_Home: setBinderWidth(kMinBinderWidth); return true;
    case Qt::Key_End: setBinderWidth(kMaxBinderWidth); return true;
    default: return false;
  }
}

BinderResizeHandle::BinderResizeHandle(EditorScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
  static const bool installed = [] {
    QAccessible::installFactory(binderResizeAccessibleFactory);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("binderResizeHandle"));
  setFixedWidth(kWidth);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SplitHCursor);
  setAccessibleName(QStringLiteral("Binder resize handle"));
}

QString BinderResizeHandle::widthText(double width) {
  // Halves away from zero.
  return QString::number(qint64(std::llround(width))) + QStringLiteral(" pixels wide");
}

QString BinderResizeHandle::valueText() const { return widthText(screen_.binderWidth()); }
QString BinderResizeHandle::increasedText() const { return widthText(screen_.binderWidth() + EditorScreen::kBinderStep); }
QString BinderResizeHandle::decreasedText() const { return widthText(screen_.binderWidth() - EditorScreen::kBinderStep); }

void BinderResizeHandle::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && screen_.handleBinderResizeKey(event->key())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool BinderResizeHandle::event(QEvent* event) {
  // The handle's keys come before the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  return QWidget::event(event);
}

void BinderResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragX_ = event->globalPosition().x();
}

void BinderResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragX_) return;
  const double x = event->globalPosition().x();
  screen_.adjustBinderWidth(x - *dragX_);
  dragX_ = x;
}

void BinderResizeHandle::mouseReleaseEvent(QMouseEvent*) { dragX_.reset(); }

void BinderResizeHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeData theme = currentAppTheme();
  const bool focused = hasFocus();
  const double barWidth = focused ? 8 : 4;
  const QRectF bar((width() - barWidth) / 2, height() / 2.0 - 24, barWidth, 48);
  p.setPen(focused ? QPen(theme.colorScheme.onPrimary, 1.5) : Qt::NoPen);
  p.setBrush(focused ? theme.colorScheme.primary : theme.colorScheme.outlineVariant);
  p.drawRoundedRect(bar, 4, 4);
}

// ---- Heading navigation ----

void EditorScreen::onHeadingTapped(const QString& documentId, const QString& headingText) {
  logDebug(QStringLiteral("[HeadingNav] onHeadingTap: doc=%1, textLength=%2, currentDoc=%3")
               .arg(documentId)
               .arg(headingText.size())
               .arg(documentId_.value_or(QString())));
  if (documentId_ && documentId == *documentId_) {
    scrollToHeading(headingText);
    return;
  }
  goTo(QStringLiteral("/app/project/") + encodePathSegment(projectId_) + QStringLiteral("/editor/document/") +
       encodePathSegment(documentId) + QStringLiteral("?scrollToNodeId=") +
       QString::fromUtf8(QUrl::toPercentEncoding(headingText)));
}

void EditorScreen::scrollToHeading(const QString& text) {
  MutableDocument* document = controller_.document();
  MutableDocumentComposer* composer = controller_.composer();
  logDebug(QStringLiteral("[HeadingNav] _scrollToHeading: textLength=%1, doc=%2, composer=%3")
               .arg(text.size())
               .arg(document ? QStringLiteral("true") : QStringLiteral("false"),
                    composer ? QStringLiteral("true") : QStringLiteral("false")));
  if (!document || !composer) return;
  const QString wanted = text.trimmed();
  std::optional<QString> firstMatch;
  for (const NodePtr& node : document->nodes()) {
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get());
    if (!paragraph || paragraph->text().plainText().trimmed() != wanted) continue;
    if (headingParagraph(*paragraph)) {
      selectAndScrollToNode(paragraph->id());
      return;
    }
    if (!firstMatch) firstMatch = paragraph->id();
  }
  if (firstMatch) selectAndScrollToNode(*firstMatch);
}

void EditorScreen::selectAndScrollToNode(const QString& nodeId) {
  MutableDocumentComposer* composer = controller_.composer();
  if (!composer) return;
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(nodeId, 0)),
                                   QStringLiteral("binderHeadingNav"));
  controller_.scrollToNode(nodeId);
}

void EditorScreen::reorderHeadingSection(const QString& sourceText, int sourceOccurrence, const QString& targetText,
                                         int targetOccurrence, bool insertAfter) {
  MutableDocument* document = controller_.document();
  Editor* editor = controller_.editor();
  if (!document || !editor) return;
  const bool script = writingLayoutType_ != exporting::WritingLayoutType::prose;
  const auto source = binder::findSectionByHeadingText(*document, sourceText, script, sourceOccurrence);
  const auto target = binder::findSectionByHeadingText(*document, targetText, script, targetOccurrence);
  if (!source || !target) return;
  const int n = source->endIndex - source->headingIndex + 1;
  const int count = document->nodeCount();
  if (count < n) return;
  const auto within = [](const binder::SectionRange& inner, const binder::SectionRange& outer) {
    return inner.headingIndex >= outer.headingIndex && inner.endIndex <= outer.endIndex;
  };
  if (within(*target, *source) || within(*source, *target)) return;

  std::vector<NodePtr> copies;
  for (int i = source->headingIndex; i <= source->endIndex; ++i) copies.push_back(binder::cloneDocumentNode(document->getNodeAt(i)));
  // In prose the moved heading takes the level of the heading it lands on.
  if (!script && source->level != target->level) {
    if (const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(copies.front())) {
      MetadataMap metadata = paragraph->copyMetadata();
      metadata.set(QStringLiteral("blockType"),
                   MetadataValue(NamedTextAttribution::make(target->level == 1 ? QStringLiteral("header3")
                                                                               : QStringLiteral("header2"))));
      copies.front() = ParagraphNode::make(paragraph->id(), paragraph->text(), paragraph->indent(), metadata);
    }
  }
  EditRequests requests;
  for (int i = source->endIndex; i >= source->headingIndex; --i) {
    requests.push_back(std::make_shared<DeleteNodeRequest>(document->getNodeAt(i)->id()));
  }
  int k = 0;
  if (source->headingIndex < target->headingIndex) {
    k = insertAfter ? target->endIndex - n + 1 : target->headingIndex - n;
  } else {
    k = insertAfter ? target->endIndex + 1 : target->headingIndex;
  }
  k = std::clamp(k, 0, count - n);
  for (int m = 0; m < int(copies.size()); ++m) requests.push_back(std::make_shared<InsertNodeAtIndexRequest>(k + m, copies[m]));
  editor->execute(requests);
  controller_.flushContent();
  editorBloc_->add(editing::SaveDocumentEvent());
  // Once the move is stored, the binder's heading list is built again from it.
  std::weak_ptr<const int> alive = alive_;
  const auto reloadWhenSaved = [this, alive](const editing::EditorState& state) {
    const auto* loaded = std::get_if<editing::EditorLoaded>(&state);
    if (alive.expired() || !loaded || loaded->isSaving || loaded->hasUnsavedChanges) return false;
    if (binderBloc_) binderBloc_->add(binder::LoadBinderEvent(projectId_.toStdString()));
    return true;
  };
  if (!reloadWhenSaved(editorBloc_->state())) {
    reorderSubscription_ = editorBloc_->stream().listen([this, reloadWhenSaved](const editing::EditorState& state) {
      if (reloadWhenSaved(state)) QTimer::singleShot(0, this, [this] { reorderSubscription_.cancel(); });
    });
  }
  const QString movedId = copies.front()->id();
  QTimer::singleShot(0, this, [this, alive, movedId] {
    if (!alive.expired()) controller_.scrollToNode(movedId);
  });
}

}  // namespace tellwick::editor
