/*
 * Turns what the writer does in the binder pane into changes of the editor screen. Every new width
 * passes through one clamp, and storing it is a separate step. A heading tap either moves the
 * caret in the open document or becomes a navigation. A drop rewrites the document as one batch of
 * deletes and inserts, then flushes, saves and waits until the editor state shows the save before
 * the binder is asked to reload. Work that runs later checks a weak copy of `alive_` before it
 * touches the controller.
 */
#include "features/editor/presentation/screens/controllers/binder_controller.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "core/router/app_router.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/domain/services/heading_sections.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::editor {

namespace {

// A heading is marked in one of two ways: a `blockType` attribution named header1 to header3, or
// the text `sceneHeading` under `exportBlockType`. A missing value or one of another kind ends as
// a null pointer, and the paragraph counts as body text.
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

namespace {

constexpr char kBinderWidthPreference[] = "binder_width";

}  // namespace

BinderController::BinderController(Inputs inputs) : inputs_(std::move(inputs)) {
  if (!inputs_.preferences) return;
  // A failed read and an absent preference both keep the default width. A stored 500 comes back as
  // 400. The member is set directly, so `widthChanged` does not run during construction.
  const auto stored = inputs_.preferences->getDouble(kBinderWidthPreference);
  if (stored && stored.value()) width_ = std::clamp(*stored.value(), kMinWidth, kMaxWidth);
}

void BinderController::rememberWidth() const {
  if (!inputs_.preferences) return;
  if (auto written = inputs_.preferences->setDouble(kBinderWidthPreference, width_); !written) {
    logDebug(QStringLiteral("Binder width not stored: ") + QString::fromStdString(written.error().message));
  }
}

// The listener captures `this`, so it is cancelled before the members go. Zero timers still queued
// are stopped by their weak copies of `alive_`, which expire with it.
BinderController::~BinderController() { reorderSubscription_.cancel(); }

// ---- Width ----

void BinderController::setWidth(double width) {
  const double clamped = std::clamp(width, kMinWidth, kMaxWidth);
  // The comparison comes after the clamp: at 390 a step right gives 414, clamped to 400, and
  // reports a change; the next step gives 424, again 400, and reports nothing.
  if (clamped == width_) return;
  width_ = clamped;
  if (inputs_.widthChanged) inputs_.widthChanged();
}

bool BinderController::handleResizeKey(int key) {
  switch (key) {
    case Qt::Key_Left: adjustWidth(-kStep); break;
    case Qt::Key_Right: adjustWidth(kStep); break;
    case Qt::Key_Home: setWidth(kMinWidth); break;
    case Qt::Key_End: setWidth(kMaxWidth); break;
    default: return false;
  }
  // Reached for the four handled keys even when the width was already at its bound, so the key
  // still counts as taken there.
  rememberWidth();
  return true;
}

// ---- Heading navigation ----

void BinderController::onHeadingTapped(const QString& documentId, const QString& headingText) {
  const std::optional<QString> open = inputs_.documentId ? inputs_.documentId() : std::nullopt;
  logDebug(QStringLiteral("[HeadingNav] onHeadingTap: doc=%1, textLength=%2, currentDoc=%3")
               .arg(documentId)
               .arg(headingText.size())
               .arg(open.value_or(QString())));
  if (open && documentId == *open) {
    scrollToHeading(headingText);
    return;
  }
  if (!inputs_.go) return;
  // The ids are encoded as path segments and the heading text as a query value, so "Q&A" travels
  // as "Q%26A" and does not split the query. The parameter carries heading text, although it is
  // called `scrollToNodeId`.
  inputs_.go(QStringLiteral("/app/project/") + encodePathSegment(inputs_.projectId) + QStringLiteral("/editor/document/") +
       encodePathSegment(documentId) + QStringLiteral("?scrollToNodeId=") +
       QString::fromUtf8(QUrl::toPercentEncoding(headingText)));
}

void BinderController::scrollToHeading(const QString& text) {
  if (!inputs_.controller) return;
  MutableDocument* document = inputs_.controller->document();
  MutableDocumentComposer* composer = inputs_.controller->composer();
  logDebug(QStringLiteral("[HeadingNav] _scrollToHeading: textLength=%1, doc=%2, composer=%3")
               .arg(text.size())
               .arg(document ? QStringLiteral("true") : QStringLiteral("false"),
                    composer ? QStringLiteral("true") : QStringLiteral("false")));
  if (!document || !composer) return;
  const QString wanted = text.trimmed();
  std::optional<QString> firstMatch;
  // One pass serves both choices. With a body paragraph "Dawn" at index 3 and a heading "Dawn" at
  // index 8, the first is only remembered and the loop returns at the second. Among equal headings
  // the earliest wins.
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

void BinderController::selectAndScrollToNode(const QString& nodeId) {
  if (!inputs_.controller) return;
  MutableDocumentComposer* composer = inputs_.controller->composer();
  if (!composer) return;
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(nodeId, 0)),
                                   QStringLiteral("binderHeadingNav"));
  inputs_.controller->scrollToNode(nodeId);
}

void BinderController::reorderHeadingSection(const QString& sourceText, int sourceOccurrence, const QString& targetText,
                                         int targetOccurrence, bool insertAfter) {
  if (!inputs_.controller || !inputs_.editorBloc) return;
  MutableDocument* document = inputs_.controller->document();
  Editor* editor = inputs_.controller->editor();
  if (!document || !editor) return;
  const bool script = (inputs_.layout ? inputs_.layout() : projects::WritingLayoutType::prose) != projects::WritingLayoutType::prose;
  // The occurrence numbers tell apart sections whose headings have the same text. Both ranges are
  // taken from the unchanged document, and the index arithmetic below relies on that.
  const auto source = binder::findSectionByHeadingText(*document, sourceText, script, sourceOccurrence);
  const auto target = binder::findSectionByHeadingText(*document, targetText, script, targetOccurrence);
  if (!source || !target) return;
  // Both ends belong to the section: heading 2 and end 4 make three nodes.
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
    // Only the section's first node is rebuilt, with its id, text and indent kept. Target level 1
    // is written as header3, any other level as header2; headings deeper in the section keep their
    // own.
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
    // Deletes go by node id and stand before the inserts in the batch, because the insert indexes
    // are counted in the document without the section.
    requests.push_back(std::make_shared<DeleteNodeRequest>(document->getNodeAt(i)->id()));
  }
  int k = 0;
  // A source above its target pulls the target up by n when it is removed. With source 2 to 4 and
  // target 7 to 9, n is 3 and the target ends up at 4 to 6, so the copies start at 7 (9 - 3 + 1)
  // to land after it, or at 4 (7 - 3) to land before it. A source below the target shifts nothing.
  if (source->headingIndex < target->headingIndex) {
    k = insertAfter ? target->endIndex - n + 1 : target->headingIndex - n;
  } else {
    k = insertAfter ? target->endIndex + 1 : target->headingIndex;
  }
  k = std::clamp(k, 0, count - n);
  for (int m = 0; m < int(copies.size()); ++m) requests.push_back(std::make_shared<InsertNodeAtIndexRequest>(k + m, copies[m]));
  editor->execute(requests);
  // The flush comes before the save event, so that the save is asked for after the moved text has
  // been handed on.
  inputs_.controller->flushContent();
  inputs_.editorBloc->add(editing::SaveDocumentEvent());
  // Once the move is stored, the binder's heading list is built again from it.
  std::weak_ptr<const int> alive = alive_;
  const auto reloadWhenSaved = [this, alive](const editing::EditorState& state) {
    const auto* loaded = std::get_if<editing::EditorLoaded>(&state);
    if (alive.expired() || !loaded || loaded->isSaving || loaded->hasUnsavedChanges) return false;
    if (binder::BinderBloc* bloc = inputs_.binderBloc ? inputs_.binderBloc() : nullptr) {
      bloc->add(binder::LoadBinderEvent(inputs_.projectId.toStdString()));
    }
    return true;
  };
  // The save may already show in the current state, and then no further state need come; the
  // subscription is made only when it does not.
  if (!reloadWhenSaved(inputs_.editorBloc->state())) {
    reorderSubscription_ = inputs_.editorBloc->stream().listen([this, alive, reloadWhenSaved](const editing::EditorState& state) {
      // The cancel waits for the next turn of the event loop, so the listener is not removed while
      // it is still running.
      if (reloadWhenSaved(state)) QTimer::singleShot(0, inputs_.owner, [this, alive] {
        if (!alive.expired()) reorderSubscription_.cancel();
      });
    });
  }
  const QString movedId = copies.front()->id();
  QTimer::singleShot(0, inputs_.owner, [this, alive, movedId] {
    if (!alive.expired()) inputs_.controller->scrollToNode(movedId);
  });
}

QFuture<scratchpad::ConversionOutcome> BinderController::convertScratchpadItem(
    const scratchpad::ConversionPreparation& item) const {
  // A missing binder is passed on as null instead of ending here, so the caller gets a future in
  // that case too.
  return convertThroughBinder(inputs_.binderBloc ? inputs_.binderBloc() : nullptr,
                                          inputs_.projectId.toStdString(), item);
}

}  // namespace tellwick::editor
