#pragma once

// The layout editor's proof: requests wait 300 ms for quiet, then a pass
// renders a draft and then a sharper picture. Only the latest request's
// pictures are shown; an overtaken pass releases what it made.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "features/page_layout/data/proof/proof_renderer.h"
#include "platform/state/cubit.h"
#include "platform/time/timer_source.h"

namespace tellwick::page_layout {

struct ProofImageState {
  ProofImagePtr draftImage;
  ProofImagePtr highResImage;
  bool isRendering = false;
  std::int64_t renderVersion = 0;

  friend bool operator==(const ProofImageState&, const ProofImageState&) = default;

  struct Changes {
    std::function<ProofImagePtr()> draftImage{};
    std::function<ProofImagePtr()> highResImage{};
    std::optional<bool> isRendering{};
    std::optional<std::int64_t> renderVersion{};
  };
  ProofImageState copyWith(const Changes& changes) const;
};

inline constexpr int kProofDebounceMs = 300;

class ProofImageCubit final : public Cubit<ProofImageState> {
 public:
  ProofImageCubit(std::shared_ptr<ProofRendering> renderer, std::shared_ptr<TimerSource> timers);
  ~ProofImageCubit() override;

  // Returns at once; the pass starts after 300 ms without a newer request.
  void requestRender(std::vector<LayoutElement> elements, QHash<QString, QByteArray> imageCache, LayoutPage page,
                     workspace::DesignTheme theme);

 private:
  struct Request {
    std::vector<LayoutElement> elements;
    QHash<QString, QByteArray> imageCache;
    LayoutPage page;
    workspace::DesignTheme theme;
  };
  void startPass(std::int64_t version, std::shared_ptr<const Request> request);
  void onDraft(std::int64_t version, std::shared_ptr<const Request> request, ProofImagePtr draft);
  void onHigh(std::int64_t version, ProofImagePtr high);
  void onClose() override;

  std::shared_ptr<ProofRendering> renderer_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> pending_;
  std::int64_t requests_ = 0;
  // Gone with the cubit, so a pass that ends later only releases its picture.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::page_layout
