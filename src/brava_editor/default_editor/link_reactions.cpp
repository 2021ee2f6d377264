/*
 * Turns addresses in the text into links, and a paragraph holding just an image's address into an
 * image, by reacting to the events of an edit. The link reaction looks for a typed space or the
 * start of a split and links the word before it; when no space was typed and the policy allows, it
 * also removes a link that was edited. Its requests go out in one batch. The image reaction waits
 * for the end of a paragraph submission and asks the probe, whose later answer edits the document
 * only after the editor and the paragraph have been checked again.
 */
#include "brava_editor/default_editor/link_reactions.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/exact_cast.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/url_recognition.h"

namespace tellwick::editor {

namespace {

bool linkIsLink(const TextAttribution& attribution) { return dynamic_cast<const LinkAttribution*>(&attribution); }

// The request that links the word ending at `endOffset`, or none.
EditRequestPtr linkWordBefore(const TextNode& node, int endOffset) {
  const SpannedText& text = node.text();
  const QString& plain = text.textWithPlaceholders();
  const int start = wordStartBefore(plain, endOffset);
  if (start >= endOffset) return nullptr;
  // Touching a link (the character at the end offset included): linked already.
  const int last = std::min(endOffset, text.length() - 1);
  // Both ends of the range are inclusive. For a word from 4 to 9 in a longer text, characters 4 to
  // 9 are checked, the one at 9 being the space; if the text ends at 9, the check stops at 8.
  if (!text.getAttributionSpansInRange(linkIsLink, CharRange{start, last}).empty()) return nullptr;
  if (!mayHoldAddress(plain.mid(start, endOffset - start))) return nullptr;
  const WordRange part = addressPartOfWord(plain, {start, endOffset});
  if (part.end <= part.start) return nullptr;
  const std::optional<QUrl> uri = tryToParseUrl(plain.mid(part.start, part.end - part.start));
  if (!uri) return nullptr;
  // The end offset is exclusive here: a part from 4 to 9 links characters 4 to 8.
  return std::make_shared<AddTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text(node.id(), part.start), DocumentPosition::text(node.id(), part.end)),
      AttributionSet{LinkAttribution::fromUri(*uri)});
}

const TextInsertionEvent* linkInsertionOf(const EditEventPtr& event) {
  const auto* edit = exactCast<DocumentEdit>(event.get());
  return edit ? edit->changeAs<TextInsertionEvent>() : nullptr;
}

bool linkIsSplitStart(const EditEvent& event) {
  const auto* intention = dynamic_cast<const Intention*>(&event);
  return intention && intention->isStart() &&
         (dynamic_cast<const SubmitParagraphIntention*>(intention) || dynamic_cast<const SplitParagraphIntention*>(intention) ||
          dynamic_cast<const SplitListItemIntention*>(intention) || dynamic_cast<const SplitTaskIntention*>(intention));
}

// The link update policy's removal after an edit inside a link.
EditRequests linkRemovalAfterEdit(const MutableDocument& document, const EditEvents& changes) {
  // Two shapes of change qualify: a single text deletion, or a list whose last selection change
  // comes straight after a text insertion or deletion. Everything else, an empty list included,
  // yields no requests.
  const DocumentEdit* edit = nullptr;
  if (changes.size() == 1) {
    edit = exactCast<DocumentEdit>(changes.front().get());
    if (!edit || !edit->changeAs<TextDeletedEvent>()) return {};
  } else {
    int lastSelection = -1;
    for (int i = static_cast<int>(changes.size()) - 1; i >= 0; --i) {
      if (exactCast<SelectionChangeEvent>(changes[static_cast<std::size_t>(i)].get())) {
        lastSelection = i;
        break;
      }
    }
    // Index 0 is refused along with -1, since the edit is read from the event before the selection
    // change.
    if (lastSelection <= 0) return {};
    edit = exactCast<DocumentEdit>(changes[static_cast<std::size_t>(lastSelection - 1)].get());
    if (!edit || !(edit->changeAs<TextInsertionEvent>() || edit->changeAs<TextDeletedEvent>())) return {};
  }
  const auto* change = edit->changeAs<NodeChangeEvent>();
  const bool insertion = edit->changeAs<TextInsertionEvent>() != nullptr;
  const int offset = insertion ? edit->changeAs<TextInsertionEvent>()->offset() : edit->changeAs<TextDeletedEvent>()->offset();
  const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(change->nodeId()));
  if (!node) return {};
  const SpannedText& text = node->text();
  // The link run at one character, or none when the index lies outside the text, so callers may
  // ask about either side of an edit at the text's edge.
  auto spanAt = [&](int at) -> std::optional<SpanRun> {
    if (at < 0 || at >= text.length()) return std::nullopt;
    const auto spans = text.getAttributionSpansInRange(linkIsLink, CharRange{at, at});
    if (spans.empty()) return std::nullopt;
    return spans.front();
  };
  // The text is read as it stands after the edit. With one character inserted at 5, the neighbours
  // are 4 and 6; after a deletion at 5 they are 4 and 5, because the text has closed up.
  const std::optional<SpanRun> upstream = offset >= 1 ? spanAt(offset - 1) : std::nullopt;
  std::optional<SpanRun> downstream;
  if (insertion ? offset < text.length() - 1 : offset < text.length()) downstream = spanAt(insertion ? offset + 1 : offset);
  CharRange range{0, 0};
  if (!upstream && !downstream) return {};
  // Equal links on both sides mean the edit fell within one link, so the range spans both runs: 0
  // to 4 and 6 to 10 around an insertion at 5 give 0 to 10. An insertion at a link's edge, or
  // between different links, changes nothing. A deletion there still takes one run, the upstream
  // one first.
  if (upstream && downstream && upstream->attribution->equals(*downstream->attribution)) {
    range = {upstream->start, downstream->end};
  } else if (insertion) {
    return {};
  } else {
    range = upstream ? CharRange{upstream->start, upstream->end} : CharRange{downstream->start, downstream->end};
  }
  const auto spans = text.getAttributionSpansInRange(linkIsLink, range);
  AttributionSet links;
  for (const auto& span : spans) links.insert(span.attribution);
  if (links.isEmpty()) return {};
  // Run ends are inclusive and the document range's end is not, hence the added 1: a run from 0 to
  // 10 is cleared up to offset 11.
  return {std::make_shared<RemoveTextAttributionsRequest>(
              DocumentRange(DocumentPosition::text(node->id(), range.start), DocumentPosition::text(node->id(), range.end + 1)),
              AttributionSet{links.at(0)}),
          std::make_shared<RemoveComposerPreferenceStylesRequest>(links)};
}

}  // namespace

void LinkifyReaction::react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
  MutableDocument& document = context.document();
  const std::optional<DocumentSelection> selection = context.composer().selection();
  EditRequests requests;
  const TextInsertionEvent* lastSpace = nullptr;
  // Stays true after `lastSpace` is cleared: any typed space, whether or not it led to a link,
  // rules out the removal step after the loop.
  bool spaceInserted = false;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const EditEventPtr& event = changes[i];
    // The inserted text must be exactly one space; a longer insertion that merely contains one
    // does not count.
    if (const auto* insertion = linkInsertionOf(event); insertion && insertion->text().textWithPlaceholders() == QLatin1String(" ")) {
      lastSpace = insertion;
      spaceInserted = true;
    } else if (exactCast<SelectionChangeEvent>(event.get()) && lastSpace) {
      // The caret must now rest right behind the space: for a space inserted at 9 it has to be at
      // 10, and the word ending at 9 is then linked.
      const auto* caret = selection ? selection->extent().nodePositionAs<TextNodePosition>() : nullptr;
      if (caret && selection->isCollapsed() && selection->extent().nodeId() == lastSpace->nodeId() &&
          caret->offset() == lastSpace->offset() + 1) {
        if (const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(lastSpace->nodeId()))) {
          // The node is read after all the changes, so it may be shorter than when the space went
          // in.
          if (lastSpace->offset() <= node->text().length()) {
            if (EditRequestPtr link = linkWordBefore(*node, lastSpace->offset())) requests.push_back(std::move(link));
          }
        }
      }
      lastSpace = nullptr;
    } else if (linkIsSplitStart(*event) && i + 1 < changes.size()) {
      // The event right after a split's start names the node to look at. Its text is taken as it
      // stands now, so the word at its very end is the one considered.
      const auto* edit = exactCast<DocumentEdit>(changes[i + 1].get());
      const auto* change = edit ? edit->changeAs<NodeChangeEvent>() : nullptr;
      if (change) {
        if (const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(change->nodeId()))) {
          if (EditRequestPtr link = linkWordBefore(*node, node->text().length())) requests.push_back(std::move(link));
        }
      }
    }
  }
  if (!spaceInserted && policy_ != LinkUpdatePolicy::preserve) {
    for (auto& request : linkRemovalAfterEdit(document, changes)) requests.push_back(std::move(request));
  }
  if (!requests.empty()) dispatcher.execute(requests);
}

void ImageUrlConversionReaction::react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
  if (changes.empty()) return;
  const auto* closing = dynamic_cast<const SubmitParagraphIntention*>(changes.back().get());
  if (!closing || closing->isStart()) return;
  const Logger& log = editorOpsLog();
  log.finer(QStringLiteral("Checking for image URL after paragraph submission"));
  const SelectionChangeEvent* selectionChange = nullptr;
  // Searched from the back for the latest selection change. Its old selection still points into
  // the paragraph that was left, which the current selection may no longer do.
  for (auto it = changes.rbegin(); it != changes.rend() && !selectionChange; ++it) {
    selectionChange = exactCast<SelectionChangeEvent>(it->get());
  }
  if (!selectionChange || !selectionChange->oldSelection()) {
    log.finer(QStringLiteral("There was no selection change. Not an image URL."));
    return;
  }
  const auto paragraph =
      std::dynamic_pointer_cast<const ParagraphNode>(context.document().getNode(selectionChange->oldSelection()->extent()));
  if (!paragraph) {
    log.finer(QStringLiteral("Previous node wasn't a paragraph. Bailing."));
    return;
  }
  const QString text = paragraph->text().textWithPlaceholders();
  const auto urls = detectAddresses(text, {.urls = true, .emails = false, .loose = false});
  if (urls.size() != 1) {
    log.finer(QStringLiteral("Didn't find exactly 1 link. Found: %1").arg(urls.size()));
    return;
  }
  const QString url = urls.front().text;
  // Blank space around the address is accepted, but any other character beside it rules the
  // paragraph out.
  if (url != text.trimmed()) {
    log.finer(QStringLiteral("Paragraph had more than just a URL"));
    return;
  }
  // The answer comes after this reaction has returned, so the later edit is run on the editor
  // itself and not through this call's context.
  auto* editor = dynamic_cast<Editor*>(&dispatcher);
  if (!editor) return;
  // Lets the callback tell whether the bare `editor` pointer may still be used; it has to be
  // tested before anything else there.
  const std::weak_ptr<const void> alive = editor->lifetime();
  const QString nodeId = paragraph->id();
  const QString trimmed = text.trimmed();
  probe_->probe(url, [alive, editor, nodeId, trimmed, url](bool isImage) {
    if (alive.expired()) return;  // the editor is gone
    const Logger& log = editorOpsLog();
    if (!isImage) {
      log.finer(QStringLiteral("Checked URL, but it's not an image"));
      return;
    }
    log.finer(QStringLiteral("The URL is an image. Converting the ParagraphNode to an ImageNode."));
    // Looked up anew by id, because the paragraph may have been edited, replaced or removed while
    // the probe was waiting.
    const NodePtr node = editor->document().getNodeById(nodeId);
    const auto current = std::dynamic_pointer_cast<const ParagraphNode>(node);
    if (!current) {
      if (log.isLoggable(Level::FINER)) {
        log.finer(QStringLiteral("The node has become something other than a ParagraphNode (%1). Can't convert node.")
                      .arg(node ? node->typeName() : QStringLiteral("null")));
      }
      return;
    }
    // Both sides are trimmed: a space added at either end meanwhile does not stop the conversion,
    // while one changed letter does.
    if (current->text().textWithPlaceholders().trimmed() != trimmed) {
      log.finer(QStringLiteral("The node content changed in a non-trivial way. Aborting node conversion."));
      return;
    }
    // The image takes over the paragraph's id, so a later lookup by that id finds the image.
    editor->execute(std::make_shared<ReplaceNodeRequest>(nodeId, std::make_shared<const ImageNode>(nodeId, url)));
  });
}

}  // namespace tellwick::editor
