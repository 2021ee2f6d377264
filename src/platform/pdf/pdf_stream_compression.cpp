#include "platform/pdf/pdf_stream_compression.h"

#include <zlib.h>

namespace tellwick::pdf {
namespace {
thread_local bool fastStreams = false;
}  // namespace

PdfFastStreams::PdfFastStreams() : before_(fastStreams) { fastStreams = true; }
PdfFastStreams::~PdfFastStreams() { fastStreams = before_; }

bool pdfFastStreamsActive() { return fastStreams; }

}  // namespace tellwick::pdf

// The engine starts each stream with zlib's deflateInit at the default level.
// This definition in the program comes before the zlib library's in the
// dynamic linker's search, so the engine's call lands here; it does what
// zlib's own does (deflateInit2 with the default window, memory and
// strategy), at the fast level only inside a PdfFastStreams.
extern "C" __attribute__((visibility("default"))) int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
  if (level == Z_DEFAULT_COMPRESSION && tellwick::pdf::pdfFastStreamsActive()) {
    level = tellwick::pdf::kPdfFastStreamLevel;
  }
  return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, streamSize);
}
