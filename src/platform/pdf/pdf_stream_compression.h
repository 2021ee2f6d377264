#pragma once

// The toolkit's PDF engine deflates every page's content stream and every
// font subset at zlib's default level and has no setting for it: on a book
// that is a third of the save's painting. While a PdfFastStreams lives, the
// streams its thread starts are deflated at a fast level instead (the same
// bytes once inflated; the file somewhat larger). Other threads, and this
// one outside the guard, get zlib's own default.

namespace tellwick::pdf {

// The level the engine's streams are deflated at inside the guard.
inline constexpr int kPdfFastStreamLevel = 3;

class PdfFastStreams {
 public:
  PdfFastStreams();
  ~PdfFastStreams();
  PdfFastStreams(const PdfFastStreams&) = delete;
  PdfFastStreams& operator=(const PdfFastStreams&) = delete;

 private:
  bool before_;
};

// Whether this thread is inside a PdfFastStreams.
bool pdfFastStreamsActive();

}  // namespace tellwick::pdf
