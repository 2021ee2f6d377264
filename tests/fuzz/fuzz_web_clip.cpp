// A fetched page on arbitrary input: the first line is its Content-Type, the
// rest its body. Decoding, parsing, cleaning and conversion never crash, the
// note always starts with its title line, or says nothing was extracted, and
// it is the same whether long text reached the parser as stand-ins or whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/research/domain/web_clip_page.h"

using namespace tellwick::research;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype newline = input.indexOf('\n');
  const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
  const QByteArray body = newline < 0 ? input : input.mid(newline + 1);
  (void)isWebPageContentType(contentType);
  const QString html = decodeWebPageBody(body, contentType);
  const auto page = convertWebPage(html, QStringLiteral("https://clip.test/page"), QStringLiteral("clip.test"));
  if (!page) std::abort();  // nothing cancels it here
  if (page->title.isEmpty()) std::abort();
  if (page->markdown != kNoWebClipContent && !page->markdown.startsWith(QStringLiteral("# "))) std::abort();
  if (page->markdown.size() > kMaxWebClipMarkdownChars + 4096) std::abort();
  // The text stand-ins never change the note.
  const auto whole = convertWebPage(html, QStringLiteral("https://clip.test/page"), QStringLiteral("clip.test"), nullptr,
                                    WebClipParse::whole);
  if (!whole || whole->title != page->title || whole->markdown != page->markdown) std::abort();
  return 0;
}
