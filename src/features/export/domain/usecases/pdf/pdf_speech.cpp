#include "features/export/domain/usecases/pdf/pdf_speech.h"

#include <algorithm>

#include "platform/pdf/pdf_layout_elements.h"

namespace tellwick::export_pdf {

QString continuedSpeakerName(const QString& name) {
  const QString trimmed = name.trimmed();
  const bool marked = trimmed.endsWith(QStringLiteral("(CONT'D)")) || trimmed.endsWith(QStringLiteral("(CONT\u2019D)"));
  return marked ? trimmed : trimmed + QStringLiteral(" (CONT'D)");
}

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
    lines_->layout(context, across.withMaxHeight(room));
    if (lines_->hasMoreContent()) {
      parts_.more->layout(context, across);
      const double moreHeight = parts_.more->box().height();
      lines_->layout(context, across.withMaxHeight(std::max(0.0, room - moreHeight)));
      // A cue with a line or none under it at a page's foot reads as an
      // orphan: the speech starts on the next page instead.
      if (!continued_ && !context.atPageTop && lines_->box().height() < parts_.minLinesWithCue) {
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

}  // namespace tellwick::export_pdf
