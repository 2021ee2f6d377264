/*
 * Listens to the selection and keeps its last non-empty value, then uses that value when focus
 * arrives. A focus gain is found by comparing the current answer of the focus callback with the
 * one stored by an earlier call. From there the code either restores the remembered selection or
 * asks the layout for the last selectable position, waiting for a layout if none is ready. Changes
 * to the selection go through the editor as requests, so they come back through the same listener.
 */
#include "brava_editor/views/editor_selection_and_focus_policy.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/presentation/scrolling.h"
#include "platform/log/logger.h"

#include <QCoreApplication>

namespace tellwick::editor {

EditorSelectionAndFocusPolicy::EditorSelectionAndFocusPolicy(std::function<bool()> hasFocus, Editor& editor,
                                                             MutableDocument& document, SelectionNotifier& selection,
                                                             std::function<bool()> isLayoutReady,
                                                             std::function<DocumentLayout*()> layoutResolver,
                                                             bool clearOnFocusLoss, Retry whenLaidOut)
    : hasFocus_(std::move(hasFocus)),
      editor_(editor),
      document_(document),
      selection_(selection),
      isLayoutReady_(std::move(isLayoutReady)),
      layoutResolver_(std::move(layoutResolver)),
      clearOnFocusLoss_(clearOnFocusLoss),
      whenLaidOut_(std::move(whenLaidOut)) {
  // An editor that already has focus at construction doesn't count as gaining it at the first
  // call.
  wasFocused_ = hasFocus_();
  selectionHandle_ = selection_.addListener([this] { onSelectionChange(); });
  remembered_ = selection_.value();
}

// The listener captures this object, so it must be removed here; a queued retry finds the flag
// false or gone and does nothing.
EditorSelectionAndFocusPolicy::~EditorSelectionAndFocusPolicy() {
  *alive_ = false;
  selection_.removeListener(selectionHandle_);
}

void EditorSelectionAndFocusPolicy::log(const QString& text) const {
  static const Logger& policies = Logger::get(QStringLiteral("editor.policies"));
  policies.info(QStringLiteral("[EditorSelectionAndFocusPolicy] - ") + text);
}

void EditorSelectionAndFocusPolicy::onSelectionChange() {
  // An empty selection is skipped, so the remembered one outlives a clear on focus loss and can be
  // restored later.
  if (selection_.value()) remembered_ = selection_.value();
}

// Without a layout or a selectable position the selection stays as it was.
void EditorSelectionAndFocusPolicy::placeCaretAtEnd() {
  auto* layout = layoutResolver_ ? layoutResolver_() : nullptr;
  const auto end = layout ? layout->findLastSelectablePosition() : std::nullopt;
  if (!end) return;
  editor_.execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(*end),
                                                           SelectionChangeType::placeCaret, QStringLiteral("contentChange")));
}

void EditorSelectionAndFocusPolicy::onFocusChange() {
  const bool focused = hasFocus_();
  if (!wasFocused_ && focused) {
    // The remembered selection's node may be gone: then the caret goes to
    // the end as on first focus, or the focused editor would swallow every key.
    const bool nodesGone = remembered_ && (!document_.getNodeById(remembered_->base().nodeId()) ||
                                           !document_.getNodeById(remembered_->extent().nodeId()));
    if (nodesGone) log(QStringLiteral("not restoring previous editor selection because one of the selected nodes was deleted"));
    if (!remembered_ || nodesGone) {
      log(QStringLiteral("placing caret at end of document because the editor gained focus"));
      if (!isLayoutReady_()) {
        log(QStringLiteral("the document hasn't been laid out yet. Trying again at the end of the frame"));
        // The retry holds only a weak reference, so it can outlast the policy without keeping the
        // flag alive.
        std::weak_ptr<bool> alive = alive_;
        auto retry = [this, alive] {
          if (const auto held = alive.lock(); held && *held) onFocusChange();
        };
        if (whenLaidOut_) {
          whenLaidOut_(std::move(retry));
        } else {
          Frames::onNextFrame(QCoreApplication::instance(), std::move(retry));
        }
        // Returning before the stored focus is updated leaves it false, so the retry sees a focus
        // gain again and, if focus has gone meanwhile, places no caret.
        return;
      }
      placeCaretAtEnd();
    } else {
      if (selection_.value() == remembered_) return;
      log(QStringLiteral("restoring previous editor selection because the editor re-gained focus"));
      // Both nodes were found above, so the lookups are used without a null check.
      const auto base = document_.getNodeById(remembered_->base().nodeId());
      const auto extent = document_.getNodeById(remembered_->extent().nodeId());
      // A node can outlive the remembered position within it, so each end is checked against its
      // own node, and one failure leaves the selection unrestored.
      if (!base->containsPosition(*remembered_->base().nodePosition()) ||
          !extent->containsPosition(*remembered_->extent().nodePosition())) {
        return;
      }
      editor_.execute(std::make_shared<ChangeSelectionRequest>(
          *remembered_, remembered_->isCollapsed() ? SelectionChangeType::placeCaret : SelectionChangeType::expandSelection,
          QStringLiteral("contentChange")));
    }
  }
  if (!focused && clearOnFocusLoss_) {
    log(QStringLiteral("clearing editor selection because the editor lost all focus"));
    editor_.execute(std::make_shared<ClearSelectionRequest>());
  }
  wasFocused_ = focused;
}

}  // namespace tellwick::editor
