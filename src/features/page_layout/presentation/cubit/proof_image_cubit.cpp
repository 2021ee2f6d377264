/*
 * Renders the proof in two steps and keeps the pictures in the cubit's state. Each request takes a
 * new number and restarts the wait; startPass then renders a draft, onDraft shows it and starts
 * the sharper render, and onHigh ends the pass. Both handlers compare the pass's number with
 * requests_ and release a picture that has been overtaken. The cubit disposes pictures explicitly,
 * so one that is replaced or not taken up has to go through release.
 */
#include "features/page_layout/presentation/cubit/proof_image_cubit.h"

#include <QCoreApplication>

namespace tellwick::page_layout {

namespace {

// The pointer is null until a first picture has been stored, so null is accepted.
void release(const ProofImagePtr& image) {
  if (image) image->dispose();
}

}  // namespace

// The pictures are wrapped in functions to tell "leave as it is" (no function) from "set to null"
// (a function returning null).
ProofImageState ProofImageState::copyWith(const Changes& changes) const {
  ProofImageState next = *this;
  if (changes.draftImage) next.draftImage = changes.draftImage();
  if (changes.highResImage) next.highResImage = changes.highResImage();
  if (changes.isRendering) next.isRendering = *changes.isRendering;
  if (changes.renderVersion) next.renderVersion = *changes.renderVersion;
  return next;
}

ProofImageCubit::ProofImageCubit(std::shared_ptr<ProofRendering> renderer, std::shared_ptr<TimerSource> timers)
    : Cubit<ProofImageState>(ProofImageState{}), renderer_(std::move(renderer)), timers_(std::move(timers)) {}

ProofImageCubit::~ProofImageCubit() { close(); }

void ProofImageCubit::onClose() {
  pending_.reset();
  release(state().draftImage);
  release(state().highResImage);
  alive_.reset();
}

void ProofImageCubit::requestRender(std::vector<LayoutElement> elements, QHash<QString, QByteArray> imageCache,
                                    LayoutPage page, workspace::DesignTheme theme) {
  if (isClosed()) return;
  pending_.reset();
  // The number rises at once, not when the wait ends, so a pass still rendering is overtaken as
  // soon as a newer request arrives.
  const std::int64_t version = ++requests_;
  // Draft and sharp render share this one snapshot and so draw the same content, even if the
  // editor changes in between.
  auto request = std::make_shared<const Request>(
      Request{std::move(elements), std::move(imageCache), std::move(page), std::move(theme)});
  pending_ = timers_->startSingleShot(kProofDebounceMs, [this, version, request] { startPass(version, request); });
}

void ProofImageCubit::startPass(std::int64_t version, std::shared_ptr<const Request> request) {
  pending_.reset();
  if (isClosed()) return;
  emitState(state().copyWith({.isRendering = true}));
  std::weak_ptr<bool> alive = alive_;
  renderer_->render(request->elements, request->imageCache, request->page, ProofQuality::draft, request->theme)
      .then(QCoreApplication::instance(), [this, alive, version, request](ProofImagePtr draft) {
        // Checked before any member is used: once alive has expired, `this` may be gone.
        if (alive.expired()) return release(draft);
        onDraft(version, request, std::move(draft));
      });
}

void ProofImageCubit::onDraft(std::int64_t version, std::shared_ptr<const Request> request, ProofImagePtr draft) {
  if (isClosed() || requests_ != version) {
    release(draft);
    if (!isClosed()) emitState(state().copyWith({.isRendering = false}));
    return;
  }
  release(state().draftImage);
  // The sharp picture of an earlier version stays in the state until onHigh replaces it.
  // isRendering stays true, as the second render follows.
  emitState(state().copyWith({.draftImage = [draft] { return draft; }, .renderVersion = version}));
  std::weak_ptr<bool> alive = alive_;
  renderer_->render(request->elements, request->imageCache, request->page, ProofQuality::high, request->theme)
      .then(QCoreApplication::instance(), [this, alive, version](ProofImagePtr high) {
        if (alive.expired()) return release(high);
        onHigh(version, std::move(high));
      });
}

void ProofImageCubit::onHigh(std::int64_t version, ProofImagePtr high) {
  if (isClosed() || requests_ != version) {
    release(high);
    if (!isClosed()) emitState(state().copyWith({.isRendering = false}));
    return;
  }
  release(state().highResImage);
  emitState(state().copyWith({.highResImage = [high] { return high; }, .isRendering = false, .renderVersion = version}));
}

}  // namespace tellwick::page_layout
