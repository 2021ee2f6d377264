/*
 * Lays out two kinds of element that may break across pages: a speech under its cue, and a pair
 * whose tail has to stay with the end of what comes before it. On each page layout decides what
 * fits and sets flags, paint follows those flags, and hasMore_ marks that something is left.
 * saveContext then records where the page stopped, and restoreContext puts that back before the
 * layout of the next page. When too little would fit, an element defers: it takes no room, paints
 * nothing and starts on the following page.
 */
#include "features/export/domain/usecases/pdf/pdf_speech.h"

#include <algorithm>

#include "platform/pdf/pdf_layout_elements.h"

namespace tellwick::export_pdf {

// Accepts the mark with a straight or a curly apostrophe, so a name that already carries it is not
// marked twice. "ANNA" becomes "ANNA (CONT'D)", and that comes back unchanged.
QString continuedSpeakerName(const QString& name) {
  const QString trimmed = name.trimmed();
  const bool marked = trimmed.endsWith(QStringLiteral("(CONT'D)")) || trimmed.endsWith(QStringLiteral("(CONT\u2019D)"));
  return marked ? trimmed : trimmed + QStringLiteral(" (CONT'D)");
}

// A context of another type is ignored. The lines' context is cloned, not shared, so a saved place
// stays put while the live one moves on.
void PdfSpeechContext::apply(const pdf::PdfWidgetContext& other) {
  const auto* o = dynamic_cast<const PdfSpeechContext*>(&other);
  if (!o) return;
  continued = o->continued;
  lines = o->lines ? o->lines->clone() : nullptr;
}

std::shared_ptr<pdf::PdfWidgetContext> PdfSpeechContext::clone() const {
  auto c = std::make_shared<PdfSpeechContext>();
  c->apply(*this);
  return c;
}

QString PdfSpeechContext::toString() const {
  return QStringLiteral("PdfSpeechContext(continued: %1, lines: %2)")
      .arg(continued ? QStringLiteral("yes") : QStringLiteral("no"), lines ? lines->toString() : QStringLiteral("none"));
}

// Null lines are skipped, but the cues and the "more" element are used unchecked in layout, so the
// caller must supply them.
PdfSpeech::PdfSpeech(PdfSpeechParts parts) : parts_(std::move(parts)) {
  std::vector<pdf::PdfFlexChild> children;
  for (const pdf::PdfElementPtr& line : parts_.lines) {
    if (line) children.emplace_back(line);
  }
  lines_ = std::make_shared<pdf::PdfColumn>(std::move(children));
}

PdfSpeech::~PdfSpeech() = default;

void PdfSpeech::layout(const pdf::PdfLayoutContext& context, const pdf::PdfBoxConstraints& raw) {
  const pdf::PdfBoxConstraints constraints = raw.normalized();
  const pdf::PdfBoxConstraints across{0, constraints.maxWidth, 0, pdf::kPdfInfinity};
  // Layout may run again for the next page, so the last run's decisions are cleared first.
  deferred_ = showMore_ = hasMore_ = false;
  pdf::PdfElement& head = continued_ ? *parts_.continuedCue : *parts_.cue;
  head.layout(context, across);
  head.setOffset(QPointF(0, 0));
  const double headHeight = head.box().height();
  double width = head.box().width();
  double height = headHeight;

  if (!constraints.hasBoundedHeight()) {
    lines_->layout(context, across);
  } else {
    const double room = std::max(0.0, constraints.maxHeight - headHeight);
    // The first try gives the lines all the room under the cue. Only if they overflow is the
    // "more" element measured and the lines laid out again above it: of 100 points, a cue of 12
    // leaves 88, and a "more" of 12 leaves 76. A speech that fits loses no room to it.
    lines_->layout(context, across.withMaxHeight(room));
    if (lines_->hasMoreContent()) {
      parts_.more->layout(context, across);
      const double moreHeight = parts_.more->box().height();
      lines_->layout(context, across.withMaxHeight(std::max(0.0, room - moreHeight)));
      // A cue with a line or none under it at a page's foot reads as an
      // orphan: the speech starts on the next page instead.
      if (!continued_ && !context.atPageTop && lines_->box().height() < parts_.minLinesWithCue) {
        // This is not reached at a page's top, where deferring would repeat on page after page,
        // nor for a speech already begun.
        deferred_ = hasMore_ = true;
        setSize(constraints.constrain(QSizeF(0, 0)));
        return;
      }
      showMore_ = hasMore_ = true;
    }
  }
  lines_->setOffset(QPointF(0, height));
  height += lines_->box().height();
  width = std::max(width, lines_->box().width());
  if (showMore_) {
    parts_.more->setOffset(QPointF(0, height));
    height += parts_.more->box().height();
    width = std::max(width, parts_.more->box().width());
  }
  setSize(constraints.constrain(QSizeF(width, height)));
}

void PdfSpeech::paint(pdf::PdfPaintContext& context) {
  if (deferred_) return;
  pdf::paintChild(context, continued_ ? *parts_.continuedCue : *parts_.cue);
  pdf::paintChild(context, *lines_);
  if (showMore_) pdf::paintChild(context, *parts_.more);
}

std::shared_ptr<pdf::PdfWidgetContext> PdfSpeech::saveContext() {
  auto c = std::make_shared<PdfSpeechContext>();
  // A deferred speech has shown nothing, so its context carries no continued mark and no place in
  // the lines, and the next page opens with the plain cue.
  if (deferred_) return c;
  c->continued = true;
  c->lines = lines_->saveContext()->clone();
  return c;
}

void PdfSpeech::rewind() {
  continued_ = false;
  deferred_ = false;
  showMore_ = false;
  hasMore_ = false;
  lines_->rewind();
}

void PdfSpeech::restoreContext(const pdf::PdfWidgetContext& context) {
  const auto* c = dynamic_cast<const PdfSpeechContext*>(&context);
  if (!c) return;
  continued_ = c->continued;
  if (c->lines) lines_->restoreContext(*c->lines);
}

namespace {

// Where a kept pair stopped: inside the element before, or nowhere yet.
class PdfKeepWithBeforeContext : public pdf::PdfWidgetContext {
 public:
  std::shared_ptr<pdf::PdfWidgetContext> before;  // none: from the start

  void apply(const pdf::PdfWidgetContext& other) override {
    const auto* o = dynamic_cast<const PdfKeepWithBeforeContext*>(&other);
    if (o) before = o->before ? o->before->clone() : nullptr;
  }
  std::shared_ptr<pdf::PdfWidgetContext> clone() const override {
    auto c = std::make_shared<PdfKeepWithBeforeContext>();
    c->apply(*this);
    return c;
  }
  QString toString() const override {
    return QStringLiteral("PdfKeepWithBeforeContext(%1)").arg(before ? before->toString() : QStringLiteral("start"));
  }
};

// A hundredth of a point of slack, so that rounding in the summed heights does not push out a pair
// that just fits.
constexpr double kKeepFitTolerance = 0.01;

}  // namespace

// spanning_ is a view of before_, not a second owner, and is null when that element cannot break.
// It is read from the member, so before_ must be declared ahead of it in the class.
PdfKeepWithBefore::PdfKeepWithBefore(pdf::PdfElementPtr before, pdf::PdfElementPtr tail)
    : before_(std::move(before)), tail_(std::move(tail)), spanning_(pdf::asSpanning(before_.get())) {}

void PdfKeepWithBefore::layout(const pdf::PdfLayoutContext& context, const pdf::PdfBoxConstraints& raw) {
  const pdf::PdfBoxConstraints constraints = raw.normalized();
  const pdf::PdfBoxConstraints across{0, constraints.maxWidth, 0, pdf::kPdfInfinity};
  deferred_ = showTail_ = hasMore_ = false;
  // The tail is measured first and without a height limit, because the choices below need its
  // height.
  tail_->layout(context, across);
  const double tailHeight = tail_->box().height();
  // Expects before_ to be laid out already, since the tail's offset and the total size come from
  // its box.
  const auto placeBoth = [&] {
    before_->setOffset(QPointF(0, 0));
    tail_->setOffset(QPointF(0, before_->box().height()));
    showTail_ = true;
    setSize(constraints.constrain(QSizeF(std::max(before_->box().width(), tail_->box().width()),
                                         before_->box().height() + tailHeight)));
  };
  // Leaves showTail_ off: the tail waits for the page on which before_ ends.
  const auto placeBefore = [&] {
    before_->setOffset(QPointF(0, 0));
    hasMore_ = true;
    setSize(constraints.constrain(before_->box().size()));
  };
  if (!constraints.hasBoundedHeight()) {
    before_->layout(context, across);
    placeBoth();
    return;
  }
  const double room = constraints.maxHeight;
  before_->layout(context, across.withMaxHeight(room));
  // The one before runs on to the next page by itself: the tail follows it there.
  if (spanning_ && spanning_->hasMoreContent()) {
    placeBefore();
    return;
  }
  if (before_->box().height() + tailHeight <= room + kKeepFitTolerance) {
    placeBoth();
    return;
  }
  // Room for the one before alone: its last lines go over with the tail.
  if (spanning_ && spanning_->canSpan()) {
    // With 100 points of room, 80 for the one before and 30 for the tail, the first is laid out
    // again in 70, so its last part moves over and the tail has company. If nothing is left over
    // even so, the pair could not be split here and the cases below decide.
    before_->layout(context, across.withMaxHeight(std::max(0.0, room - tailHeight)));
    if (spanning_->hasMoreContent()) {
      placeBefore();
      return;
    }
  }
  if (context.atPageTop) {
    // Taller together than a page: set as they come.
    before_->layout(context, across);
    placeBoth();
    return;
  }
  // Neither part is placed; the pair asks for the next page, where it starts at the top.
  deferred_ = hasMore_ = true;
  setSize(constraints.constrain(QSizeF(0, 0)));
}

void PdfKeepWithBefore::paint(pdf::PdfPaintContext& context) {
  if (deferred_) return;
  pdf::paintChild(context, *before_);
  if (showTail_) pdf::paintChild(context, *tail_);
}

std::shared_ptr<pdf::PdfWidgetContext> PdfKeepWithBefore::saveContext() {
  auto c = std::make_shared<PdfKeepWithBeforeContext>();
  // A deferred pair saves no place, even though the trial layouts above may have moved the
  // spanning element on.
  if (!deferred_ && spanning_) c->before = spanning_->saveContext()->clone();
  return c;
}

void PdfKeepWithBefore::restoreContext(const pdf::PdfWidgetContext& context) {
  const auto* c = dynamic_cast<const PdfKeepWithBeforeContext*>(&context);
  if (!c || !spanning_) return;
  if (c->before) {
    spanning_->restoreContext(*c->before);
  } else {
    // No saved place means from the start, so whatever a trial layout left behind is undone.
    spanning_->rewind();
  }
}

void PdfKeepWithBefore::rewind() {
  deferred_ = showTail_ = hasMore_ = false;
  if (spanning_) spanning_->rewind();
  // The tail is not part of the saved context, so a full rewind has to reach it separately if it
  // can span.
  if (auto* tail = pdf::asSpanning(tail_.get())) tail->rewind();
}

}  // namespace tellwick::export_pdf
