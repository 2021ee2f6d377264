#pragma once

// Markdown-like typing shortcuts: "# " to "###### " make headers, "- " and
// "* " bulleted items, "1. " or "1) " numbered ones, "> " a blockquote,
// "---" and a space a rule, and "--" an em dash. Each conversion runs after
// the typing and is a history step of its own.

#include "brava_editor/core/edit_request.h"

#include <QRegularExpression>

namespace tellwick::editor {

class ParagraphNode;

// Matches a pattern against the whole text of a plain paragraph just
// finished with a space.
class ParagraphPrefixConversionReaction : public EditReaction {
 public:
  void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) final;

 protected:
  explicit ParagraphPrefixConversionReaction(QRegularExpression pattern) : pattern_(std::move(pattern)) {}
  virtual void onPrefixMatched(EditContext& context, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                               const QString& prefix) = 0;

 private:
  QRegularExpression pattern_;
};

class HeaderConversionReaction final : public ParagraphPrefixConversionReaction {
 public:
  explicit HeaderConversionReaction(int maxLevel = 6);

 protected:
  void onPrefixMatched(EditContext& context, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                       const QString& prefix) override;
};

class UnorderedListItemConversionReaction final : public ParagraphPrefixConversionReaction {
 public:
  UnorderedListItemConversionReaction();

 protected:
  void onPrefixMatched(EditContext& context, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                       const QString& prefix) override;
};

// A number above 1 only continues an ordered list; one that does not fit an integer converts nothing.
class OrderedListItemConversionReaction final : public ParagraphPrefixConversionReaction {
 public:
  OrderedListItemConversionReaction();

 protected:
  void onPrefixMatched(EditContext& context, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                       const QString& prefix) override;
};

class BlockquoteConversionReaction final : public ParagraphPrefixConversionReaction {
 public:
  BlockquoteConversionReaction();

 protected:
  void onPrefixMatched(EditContext& context, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                       const QString& prefix) override;
};

// Only when the typed space directly follows the prefix, so the start of an
// imported paragraph is never rewritten by a space typed later in it.
class HorizontalRuleConversionReaction final : public EditReaction {
 public:
  void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;
};

// Not in a "code" paragraph and not under the "code" attribution.
class DashConversionReaction final : public EditReaction {
 public:
  void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;
};

}  // namespace tellwick::editor
