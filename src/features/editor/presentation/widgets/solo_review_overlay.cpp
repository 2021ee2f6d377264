#include "features/editor/presentation/widgets/solo_review_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tellwick::editing {

namespace {

bool soloReviewRowPending(const DiffChange& change) {
  return change.type != DiffChangeType::unchanged && !change.isResolved;
}

QString soloReviewRowStyle(const DiffChange& change) {
  switch (change.type) {
    case DiffChangeType::insert: return QStringLiteral("QLabel { background: rgba(76,175,80,60); }");
    case DiffChangeType::remove: return QStringLiteral("QLabel { background: rgba(244,67,54,60); text-decoration: line-through; }");
    case DiffChangeType::unchanged: break;
  }
  return {};
}

}  // namespace

SoloReviewOverlay::SoloReviewOverlay(std::shared_ptr<SoloReviewCubit> cubit, ApplyAction apply, NoticeAction notice,
                                     QWidget* parent)
    : QWidget(parent),
      cubit_(std::move(cubit)),
      applyAction_(std::move(apply)),
      notice_(std::move(notice)),
      message_(new QLabel(this)),
      summary_(new QLabel(this)),
      controls_(new QWidget(this)),
      list_(new QWidget),
      listLayout_(new QVBoxLayout(list_)),
      acceptAll_(new QPushButton(tr("Accept all"), controls_)),
      rejectAll_(new QPushButton(tr("Reject all"), controls_)),
      previous_(new QPushButton(tr("Previous"), controls_)),
      next_(new QPushButton(tr("Next"), controls_)),
      apply_(new QPushButton(tr("Apply"), controls_)),
      discard_(new QPushButton(tr("Discard"), controls_)) {
  auto* column = new QVBoxLayout(this);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  column->addWidget(message_);
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(summary_, 1);
  for (QPushButton* button : {previous_, next_, acceptAll_, rejectAll_, discard_, apply_}) row->addWidget(button);
  column->addWidget(controls_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(list_);
  listLayout_->setAlignment(Qt::AlignTop);
  column->addWidget(scroll_, 1);

  connect(acceptAll_, &QPushButton::clicked, this, [this] { cubit_->acceptAll(); });
  connect(rejectAll_, &QPushButton::clicked, this, [this] { cubit_->rejectAll(); });
  connect(previous_, &QPushButton::clicked, this, &SoloReviewOverlay::previousPending);
  connect(next_, &QPushButton::clicked, this, &SoloReviewOverlay::nextPending);
  connect(apply_, &QPushButton::clicked, this, &SoloReviewOverlay::apply);
  connect(discard_, &QPushButton::clicked, this, &SoloReviewOverlay::discard);

  QPointer<SoloReviewOverlay> self(this);
  subscription_ = cubit_->stream().listen([self](const SoloReviewState& state) {
    if (self) self->onState(state);
  });
  onState(cubit_->state());
}

SoloReviewOverlay::~SoloReviewOverlay() = default;

QPushButton* SoloReviewOverlay::acceptButton(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(index)]->findChild<QPushButton*>(QStringLiteral("accept"));
}

QPushButton* SoloReviewOverlay::rejectButton(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(index)]->findChild<QPushButton*>(QStringLiteral("reject"));
}

void SoloReviewOverlay::onState(const SoloReviewState& state) {
  const auto* review = std::get_if<SoloReviewActive>(&state);
  controls_->setVisible(review != nullptr);
  scroll_->setVisible(review != nullptr);
  message_->setVisible(review == nullptr);
  if (std::holds_alternative<SoloReviewLoading>(state)) message_->setText(tr("Comparing with the last auto-snapshot…"));
  if (const auto* error = std::get_if<SoloReviewError>(&state)) message_->setText(error->message);
  if (!review) {
    rebuildRows(SoloReviewActive{});
    return;
  }
  summary_->setText(tr("%1 insertions, %2 deletions pending").arg(review->insertionCount()).arg(review->deletionCount()));
  // A row's own button is still signalling: rebuild once it has returned.
  QPointer<SoloReviewOverlay> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (const auto* now = std::get_if<SoloReviewActive>(&self->cubit_->state())) self->rebuildRows(*now);
  });
}

void SoloReviewOverlay::rebuildRows(const SoloReviewActive& review) {
  for (QWidget* row : rows_) row->deleteLater();
  rows_.clear();
  for (std::size_t i = 0; i < review.changes.size(); ++i) {
    const DiffChange& change = review.changes[i];
    auto* row = new QWidget(list_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(change.text, row);
    text->setWordWrap(true);
    text->setStyleSheet(soloReviewRowStyle(change));
    line->addWidget(text, 1);
    if (change.type != DiffChangeType::unchanged) {
      const int index = static_cast<int>(i);
      auto* accept = new QPushButton(tr("Accept"), row);
      accept->setObjectName(QStringLiteral("accept"));
      auto* reject = new QPushButton(tr("Reject"), row);
      reject->setObjectName(QStringLiteral("reject"));
      connect(accept, &QPushButton::clicked, this, [this, index] { cubit_->acceptChange(index); });
      connect(reject, &QPushButton::clicked, this, [this, index] { cubit_->rejectChange(index); });
      line->addWidget(accept);
      line->addWidget(reject);
    }
    listLayout_->addWidget(row);
    rows_.push_back(row);
  }
  if (current_ >= static_cast<int>(rows_.size())) current_ = -1;
}

void SoloReviewOverlay::nextPending() {
  const auto* review = std::get_if<SoloReviewActive>(&cubit_->state());
  if (!review) return;
  for (int i = current_ + 1; i < static_cast<int>(review->changes.size()); ++i) {
    if (soloReviewRowPending(review->changes[static_cast<std::size_t>(i)])) {
      current_ = i;
      return;
    }
  }
}

void SoloReviewOverlay::previousPending() {
  const auto* review = std::get_if<SoloReviewActive>(&cubit_->state());
  if (!review) return;
  for (int i = current_ - 1; i >= 0; --i) {
    if (soloReviewRowPending(review->changes[static_cast<std::size_t>(i)])) {
      current_ = i;
      return;
    }
  }
}

void SoloReviewOverlay::apply() {
  if (!std::holds_alternative<SoloReviewActive>(cubit_->state())) return;
  if (applyAction_) applyAction_(cubit_->buildResolvedText());
  if (notice_) notice_(tr("Changes applied"));
  current_ = -1;
  cubit_->exitReview();
}

void SoloReviewOverlay::discard() {
  current_ = -1;
  cubit_->exitReview();
}

}  // namespace tellwick::editing
