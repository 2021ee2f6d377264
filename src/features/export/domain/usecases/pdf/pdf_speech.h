#pragma once

// A script's speech on the page: the cue and the parentheticals and dialogue
// under it. Where the page really ends inside the speech, "(MORE)" closes the
// page under the last line that fits and the next page opens with the cue
// marked "(CONT'D)"; a cue with too little of its speech room under it moves
// to the next page whole. Decided during layout, so a mark never stands
// mid-page.

#include <QString>
#include <memory>
#include <vector>

#include "platform/pdf/pdf_element.h"

namespace tellwick::pdf {
class PdfColumn;
}

namespace tellwick::export_pdf {

// The cue for the page after a split: "(CONT'D)" added once.
QString continuedSpeakerName(const QString& name);

class PdfSpeechContext : public pdf::PdfWidgetContext {
 public:
  bool continued = false;  // part of the speech stands on an earlier page
  std::shared_ptr<pdf::PdfWidgetContext> lines;

  void apply(const pdf::PdfWidgetContext& other) override;
  std::shared_ptr<pdf::PdfWidgetContext> clone() const override;
  QString toString() const override;
};

struct PdfSpeechParts {
  pdf::PdfElementPtr cue;
  pdf::PdfElementPtr continuedCue;
  pdf::PdfElementPtr more;
  std::vector<pdf::PdfElementPtr> lines;  // in order; spanning where they can be cut
  // The least height of lines the cue takes with it on the speech's first
  // page (away from a page's top).
  double minLinesWithCue = 0;
};

class PdfSpeech : public pdf::PdfSpanningElement {
 public:
  explicit PdfSpeech(PdfSpeechParts parts);
  ~PdfSpeech() override;

  void layout(const pdf::PdfLayoutContext& context, const pdf::PdfBoxConstraints& constraints) override;
  void paint(pdf::PdfPaintContext& context) override;

  bool canSpan() const override { return true; }
  bool hasMoreContent() const override { return hasMore_; }
  std::shared_ptr<pdf::PdfWidgetContext> saveContext() override;
  void restoreContext(const pdf::PdfWidgetContext& context) override;
  void rewind() override;

 private:
  PdfSpeechParts parts_;
  std::shared_ptr<pdf::PdfColumn> lines_;
  bool continued_ = false;
  bool deferred_ = false;  // nothing placed: the whole speech goes to the next page
  bool showMore_ = false;
  bool hasMore_ = false;
};

// An element that never opens a page alone (a script's transition) after the
// one it belongs with (a speech, an action): where both do not fit, the one
// before is cut so its last lines go over with it, or, when it cannot be cut,
// both go to the next page.
class PdfKeepWithBefore : public pdf::PdfSpanningElement {
 public:
  PdfKeepWithBefore(pdf::PdfElementPtr before, pdf::PdfElementPtr tail);

  void layout(const pdf::PdfLayoutContext& context, const pdf::PdfBoxConstraints& constraints) override;
  void paint(pdf::PdfPaintContext& context) override;

  bool canSpan() const override { return true; }
  bool hasMoreContent() const override { return hasMore_; }
  std::shared_ptr<pdf::PdfWidgetContext> saveContext() override;
  void restoreContext(const pdf::PdfWidgetContext& context) override;
  void rewind() override;

 private:
  pdf::PdfElementPtr before_;
  pdf::PdfElementPtr tail_;
  pdf::PdfSpanningElement* spanning_;  // before_ when it can be cut
  bool deferred_ = false;              // nothing placed: both go to the next page
  bool showTail_ = false;
  bool hasMore_ = false;
};

}  // namespace tellwick::export_pdf
