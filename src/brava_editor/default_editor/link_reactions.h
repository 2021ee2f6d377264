#pragma once

// Web addresses in typed text: a word finished with a space or a paragraph
// ended after it becomes a link; a paragraph that holds nothing but the
// address of an image becomes an image once the address is seen to serve one.

#include "brava_editor/core/edit_request.h"
#include "brava_editor/default_editor/image_url_probe.h"

#include <memory>

namespace tellwick::editor {

enum class LinkUpdatePolicy { preserve, update, remove };

// Links are added through a request from `react`, so each is a history step
// of its own and survives undoing what was typed after it.
class LinkifyReaction final : public EditReaction {
 public:
  explicit LinkifyReaction(LinkUpdatePolicy policy = LinkUpdatePolicy::preserve) : policy_(policy) {}
  void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;

 private:
  LinkUpdatePolicy policy_;
};

class ImageUrlConversionReaction final : public EditReaction {
 public:
  explicit ImageUrlConversionReaction(std::shared_ptr<ImageUrlProbe> probe = std::make_shared<NetworkImageUrlProbe>())
      : probe_(std::move(probe)) {}
  void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;

 private:
  std::shared_ptr<ImageUrlProbe> probe_;
};

}  // namespace tellwick::editor
