#include "features/research/domain/web_clip_page.h"

#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gumbo.h>

namespace tellwick::research {

namespace {

// --- Decoding ---

QByteArray charsetParameter(const QByteArray& text) {
  const QByteArray lower = text.toLower();
  const qsizetype at = lower.indexOf("charset");
  if (at < 0) return {};
  qsizetype i = at + 7;
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
  if (i >= lower.size() || lower[i] != '=') return {};
  ++i;
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t' || lower[i] == '"' || lower[i] == '\'')) ++i;
  qsizetype end = i;
  while (end < lower.size() && lower[end] != ';' && lower[end] != '"' && lower[end] != '\'' && lower[end] != ' ' &&
         lower[end] != '>' && lower[end] != '/' && lower[end] != '\t') {
    ++end;
  }
  return lower.mid(i, end - i);
}

// The charset of the first <meta> that names one, within the page's first 4 KB.
QByteArray metaCharset(const QByteArray& body) {
  const QByteArray head = body.left(4096).toLower();
  qsizetype from = 0;
  for (;;) {
    const qsizetype meta = head.indexOf("<meta", from);
    if (meta < 0) return {};
    const qsizetype close = head.indexOf('>', meta);
    const QByteArray tag = head.mid(meta, close < 0 ? -1 : close - meta + 1);
    if (QByteArray charset = charsetParameter(tag); !charset.isEmpty()) return charset;
    if (close < 0) return {};
    from = close;
  }
}

// A charset name as iconv takes it: letters, digits and a few marks, nothing that could add options.
bool isPlainCharsetName(const QByteArray& name) {
  if (name.isEmpty() || name.size() > 40) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

std::optional<QString> decodeWithIconv(const QByteArray& charset, const QByteArray& bytes) {
  iconv_t converter = iconv_open("UTF-8", charset.constData());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  QByteArray out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::array<char, 16384> chunk{};
  char* in = const_cast<char*>(bytes.constData());
  std::size_t inLeft = static_cast<std::size_t>(bytes.size());
  while (inLeft > 0) {
    char* to = chunk.data();
    std::size_t toLeft = chunk.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    out.append(chunk.data(), static_cast<qsizetype>(chunk.size() - toLeft));
    if (done != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte that is not a character of the charset, or a character cut at the end.
    out.append("\xEF\xBF\xBD");
    ++in;
    --inLeft;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return QString::fromUtf8(out);
}

std::optional<QString> decodeAs(const QByteArray& charset, const QByteArray& bytes) {
  if (charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8") {
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
  }
  // Browsers read the Latin-1 and ASCII labels as windows-1252, and pages labelled so are written in it.
  static const std::array<const char*, 9> latin = {"iso-8859-1", "iso8859-1", "latin1", "l1",    "us-ascii",
                                                   "ascii",      "windows-1252", "cp1252", "x-cp1252"};
  for (const char* name : latin) {
    if (charset == name) return decodeWithIconv("CP1252", bytes);
  }
  if (!isPlainCharsetName(charset)) return std::nullopt;
  return decodeWithIconv(charset, bytes);
}


bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

using NameSet = std::unordered_set<std::string_view>;

// Elements that never hold others, or whose end the parser supplies: they add no depth here.
bool addsNoDepth(std::string_view name) {
  static const NameSet names = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                                "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame", "p", "li", "dt",
                                "dd", "option", "optgroup", "tr", "td", "th", "thead", "tbody", "tfoot", "rb", "rt",
                                "rtc", "rp", "colgroup", "caption", "html", "head", "body"};
  return names.count(name) > 0;
}

bool isRawText(std::string_view name) {
  static const NameSet names = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                                "noscript"};
  return names.count(name) > 0;
}

// --- Text stand-ins ---

// The parser spends most of its time on text, one character at a time. Long
// runs of plain text between tags reach it as short stand-ins instead (a
// character absent from the page, the run's number in letters and digits,
// the same character again), and the text nodes are given their runs back. A run is taken only
// where the character tokens it makes cannot change what the parser does: no
// markup or reference characters, nothing the parser would rewrite (carriage
// returns, controls, noncharacters), and white space kept at its ends, so the
// stand-in starts and ends where the run's own non-space text does.
// Whether each stand-in landed whole in ordinary text is checked after the
// parse; otherwise the page is parsed again as it is.
int base62Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 36;
  return -1;
}

template <typename Out>
void appendBase62(Out& out, std::size_t value) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char buffer[16];
  int n = 0;
  do {
    buffer[n++] = kDigits[value % 62];
    value /= 62;
  } while (value > 0);
  while (n > 0) out.append(buffer[--n]);
}

// The number of the stand-in whose mark ends at `at`, and where the stand-in
// ends; none unless digits and the closing mark follow.
std::optional<std::pair<std::size_t, const char*>> readStandIn(const char* at, const QByteArray& mark) {
  std::size_t value = 0;
  const char* end = at;
  for (int v; (v = base62Value(*end)) >= 0; ++end) {
    if (end - at >= 8) return std::nullopt;
    value = value * 62 + static_cast<std::size_t>(v);
  }
  if (end == at || std::strncmp(end, mark.constData(), static_cast<std::size_t>(mark.size())) != 0) return std::nullopt;
  return std::pair{value, end + mark.size()};
}

struct TextStandIns {
  QByteArray mark;  // empty: none are used
  const char* source = nullptr;
  std::vector<std::pair<qsizetype, qsizetype>> runs;  // offset and length in `source`

  QByteArray restore(const char* text) const {
    if (mark.isEmpty() || !std::strstr(text, mark.constData())) return QByteArray(text);
    QByteArray out;
    const char* at = text;
    for (const char* open; (open = std::strstr(at, mark.constData()));) {
      out.append(at, open - at);
      const auto number = readStandIn(open + mark.size(), mark);
      if (!number || number->first >= runs.size()) {
        out.append(mark);
        at = open + mark.size();
        continue;
      }
      out.append(source + runs[number->first].first, runs[number->first].second);
      at = number->second;
    }
    out.append(at);
    return out;
  }
};

constexpr qsizetype kMinStandInRun = 8;

bool isParserSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The end of the characters from `from` that the parser passes on unchanged
// and that start no markup: the first '<', '&', ']', carriage return, control
// or noncharacter, else `end`. `data` is valid UTF-8 (it comes from a QString).
qsizetype plainEnd(const char* data, qsizetype from, qsizetype end) {
  // 0: a plain ASCII byte, 1: stops the run, 2: starts a longer character.
  static constexpr auto kKind = [] {
    std::array<unsigned char, 256> kind{};
    for (int c = 0; c < 0x20; ++c) kind[c] = 1;
    kind['\t'] = kind['\n'] = kind['\f'] = 0;
    // ']' ends a CDATA section as "]]>", where the parser reads text as it reads ordinary text.
    kind['&'] = kind['<'] = kind[']'] = kind[0x7F] = 1;
    for (int c = 0x80; c < 0x100; ++c) kind[c] = 2;
    return kind;
  }();
  for (qsizetype i = from; i < end; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    const unsigned char kind = kKind[c];
    if (kind == 0) continue;
    if (kind == 1) return i;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    if (i + extra >= end) return i;
    char32_t point = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) point = (point << 6) | (static_cast<unsigned char>(data[i + k]) & 0x3F);
    if ((point >= 0x80 && point <= 0x9F) || (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return i;
    }
    i += extra;
  }
  return end;
}

// The bytes of what stopped a plain run at `at`: a character reference (at
// most its letters, digits, '#' and ';'), a run of ']' with the '>' after
// it, else one character.
qsizetype stopEnd(const char* data, qsizetype at, qsizetype end) {
  qsizetype i = at + 1;
  if (data[at] == '&') {
    const auto isNamePart = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
    };
    while (i < end && isNamePart(data[i])) ++i;
    if (i < end && data[i] == ';') ++i;
    return i;
  }
  if (data[at] == ']') {
    while (i < end && data[i] == ']') ++i;
    if (i < end && data[i] == '>') ++i;
    return i;
  }
  while (i < end && (static_cast<unsigned char>(data[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// A character the page never uses, as UTF-8 (two bytes where one of
// U+0780..U+07FF is free, else three from U+E000..U+E0FF); empty when none is.
QByteArray unusedMark(const QByteArray& html) {
  std::array<bool, 128> usedShort{};
  std::array<bool, 256> usedLong{};
  const auto* data = reinterpret_cast<const unsigned char*>(html.constData());
  const auto* end = data + html.size();
  for (const unsigned char lead : {0xDE, 0xDF, 0xEE}) {
    for (const unsigned char* at = data; (at = static_cast<const unsigned char*>(std::memchr(at, lead, end - at))); ++at) {
      if (lead != 0xEE && at + 1 < end) {
        usedShort[((lead - 0xDE) << 6) | (at[1] & 0x3F)] = true;
      } else if (lead == 0xEE && at + 2 < end && at[1] >= 0x80 && at[1] <= 0x83) {
        usedLong[((at[1] - 0x80) << 6) | (at[2] & 0x3F)] = true;
      }
    }
  }
  for (int k = 0; k < 128; ++k) {
    if (usedShort[k]) continue;
    const char bytes[] = {static_cast<char>(0xDE + (k >> 6)), static_cast<char>(0x80 | (k & 0x3F))};
    return QByteArray(bytes, 2);
  }
  for (int k = 0; k < 256; ++k) {
    if (usedLong[k]) continue;
    const char bytes[] = {'\xEE', static_cast<char>(0x80 | (k >> 6)), static_cast<char>(0x80 | (k & 0x3F))};
    return QByteArray(bytes, 3);
  }
  return {};
}

// Bytes written into room made at once (the caller's bound), growing only
// should that bound ever fall short.
class ByteWriter {
 public:
  explicit ByteWriter(qsizetype room) : bytes_(room, Qt::Uninitialized) {}
  void append(const char* data, qsizetype size) {
    if (size_ + size > bytes_.size()) bytes_.resize(std::max(bytes_.size() * 2, size_ + size));
    std::memcpy(bytes_.data() + size_, data, static_cast<std::size_t>(size));
    size_ += size;
  }
  void append(const QByteArray& data) { append(data.constData(), data.size()); }
  void append(char c) { append(&c, 1); }
  QByteArray take() {
    bytes_.truncate(size_);
    return std::move(bytes_);
  }

 private:
  QByteArray bytes_;
  qsizetype size_ = 0;
};

// The parser checks its open elements from the top on most tags, so its time
// grows with the square of the nesting: the page's tags past `maxDepth` open
// elements are left out (their text stays), which the conversion would never
// reach anyway. With `standIns`, long text runs are replaced as described above.
QByteArray limitNesting(const QByteArray& html, int maxDepth, TextStandIns* standIns) {
  // A stand-in is at most 11 bytes for a run of at least 8, so the output
  // never outgrows half as much again as the page.
  ByteWriter out(html.size() + html.size() / 2 + 64);
  std::vector<std::string> open;
  std::unordered_map<std::string, int> dropped;
  const qsizetype n = html.size();
  const char* data = html.constData();
  qsizetype i = 0;
  const auto copyUntil = [&](qsizetype end) {
    out.append(data + i, end - i);
    i = end;
  };
  const bool substitute = standIns && !standIns->mark.isEmpty();
  // Plain characters from `i` to `end`: a stand-in for the run between their white space when it is long.
  const auto plainUntil = [&](qsizetype end) {
    qsizetype first = i;
    while (first < end && isParserSpace(data[first])) ++first;
    qsizetype last = end;
    while (last > first && isParserSpace(data[last - 1])) --last;
    if (last - first < kMinStandInRun) {
      copyUntil(end);
      return;
    }
    out.append(data + i, first - i);
    out.append(standIns->mark);
    appendBase62(out, standIns->runs.size());
    out.append(standIns->mark);
    standIns->runs.emplace_back(first, last - first);
    out.append(data + last, end - last);
    i = end;
  };
  // Text in the data state, up to `end`.
  const auto textUntil = [&](qsizetype end) {
    if (!substitute || end - i < kMinStandInRun) {
      copyUntil(end);
      return;
    }
    while (i < end) {
      plainUntil(plainEnd(data, i, end));
      if (i < end) copyUntil(stopEnd(data, i, end));
    }
  };
  while (i < n) {
    const qsizetype lt = html.indexOf('<', i);
    if (lt < 0) {
      textUntil(n);
      break;
    }
    textUntil(lt);
    if (n - lt >= 4 && std::memcmp(data + lt, "<!--", 4) == 0) {
      const qsizetype close = html.indexOf("-->", lt + 4);
      copyUntil(close < 0 ? n : close + 3);
      continue;
    }
    const bool end = lt + 1 < n && data[lt + 1] == '/';
    const qsizetype nameAt = lt + (end ? 2 : 1);
    if (nameAt >= n || !isLetter(data[nameAt])) {
      // "<!", "<?" and "</" before a non-letter open a bogus comment up to the next ">".
      if (nameAt < n && (data[nameAt] == '!' || data[nameAt] == '?' || end)) {
        const qsizetype close = html.indexOf('>', nameAt);
        copyUntil(close < 0 ? n : close + 1);
      } else {
        copyUntil(lt + 1);
      }
      continue;
    }
    qsizetype j = nameAt;
    while (j < n && data[j] != '>' && data[j] != '/' && data[j] != ' ' && data[j] != '\t' && data[j] != '\n' &&
           data[j] != '\r' && data[j] != '\f') {
      ++j;
    }
    std::string name(data + nameAt, static_cast<std::size_t>(j - nameAt));
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    // The tag's end, past quoted attribute values.
    char quote = 0;
    while (j < n && (quote || data[j] != '>')) {
      if (quote && data[j] == quote) quote = 0;
      else if (!quote && (data[j] == '"' || data[j] == '\'')) quote = data[j];
      ++j;
    }
    const qsizetype tagEnd = j < n ? j + 1 : n;
    const bool selfClosing = tagEnd >= 2 && data[tagEnd - 2] == '/';
    if (end) {
      if (auto it = dropped.empty() ? dropped.end() : dropped.find(name); it != dropped.end() && it->second > 0) {
        --it->second;
        i = tagEnd;
        continue;
      }
      for (std::size_t k = open.size(); k-- > 0;) {
        if (open[k] == name) {
          open.resize(k);
          break;
        }
      }
      copyUntil(tagEnd);
      continue;
    }
    if (!addsNoDepth(name) && !selfClosing) {
      if (static_cast<int>(open.size()) >= maxDepth) {
        ++dropped[name];
        i = tagEnd;
        continue;
      }
      open.push_back(name);
    }
    copyUntil(tagEnd);
    if (isRawText(name)) {
      // Its text up to its own end tag is not markup.
      qsizetype at = tagEnd;
      for (;;) {
        const qsizetype close = html.indexOf("</", at);
        if (close < 0) {
          at = n;
          break;
        }
        if (QByteArrayView(data + close + 2, std::min<qsizetype>(qsizetype(name.size()), n - close - 2))
                .compare(QByteArrayView(name.data(), qsizetype(name.size())), Qt::CaseInsensitive) == 0) {
          at = close;
          break;
        }
        at = close + 2;
      }
      copyUntil(at);
    } else if (name == "plaintext") {
      copyUntil(n);
    }
  }
  return out.take();
}

// --- The parsed tree ---

using Removed = std::unordered_set<const GumboNode*>;

bool isElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT; }
GumboTag tagOf(const GumboNode* node) { return node->v.element.tag; }
bool isHtml(const GumboNode* node, GumboTag tag) {
  return isElement(node) && node->v.element.tag == tag && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}
const char* attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
  return a ? a->value : nullptr;
}
const GumboVector* childrenOf(const GumboNode* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (node->type == GUMBO_NODE_ELEMENT) return &node->v.element.children;
  return nullptr;  // template contents are never read
}
const GumboNode* child(const GumboVector* children, unsigned i) {
  return static_cast<const GumboNode*>(children->data[i]);
}

bool hasClass(const GumboNode* node, std::initializer_list<const char*> names) {
  const char* value = attribute(node, "class");
  if (!value) return false;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  for (const char* at = value; *at;) {
    while (*at && isSpace(*at)) ++at;
    const char* end = at;
    while (*end && !isSpace(*end)) ++end;
    const std::string_view token(at, static_cast<std::size_t>(end - at));
    for (const char* name : names) {
      if (!token.empty() && token == name) return true;
    }
    at = end;
  }
  return false;
}
bool hasId(const GumboNode* node, std::initializer_list<const char*> names) {
  const char* value = attribute(node, "id");
  if (!value) return false;
  for (const char* name : names) {
    if (qstrcmp(value, name) == 0) return true;
  }
  return false;
}

bool isClutter(const GumboNode* node) {
  switch (tagOf(node)) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NAV: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_ASIDE: case GUMBO_TAG_FORM:
    case GUMBO_TAG_BUTTON: case GUMBO_TAG_INPUT: case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA:
    // Embedded objects and foreign content never reach the note either.
    case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_SVG: case GUMBO_TAG_MATH:
    case GUMBO_TAG_APPLET: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_FRAME:
      return true;
    default: break;
  }
  return hasClass(node, {"sidebar", "nav", "navigation", "menu", "footer", "header", "ad", "ads", "advertisement",
                         "social", "share", "comments", "comment"}) ||
         hasId(node, {"comments", "sidebar", "nav", "footer", "header"});
}

// Every element in document order below `root` (not entering removed ones); `visit` returns
// false to stop. `maxDepth` counts levels below the root.
template <typename Visit>
void walk(const GumboNode* root, const Removed* removed, int maxDepth, Visit&& visit) {
  std::vector<std::pair<const GumboNode*, int>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (removed && removed->count(node)) continue;
    if (node != root && !visit(node)) return;
    if (depth >= maxDepth) continue;
    const GumboVector* children = childrenOf(node);
    if (!children) continue;
    for (unsigned i = children->length; i-- > 0;) stack.emplace_back(child(children, i), depth + 1);
  }
}

// The stand-ins of the page being converted on this thread, if any.
thread_local const TextStandIns* activeStandIns = nullptr;

// A text node's text, its stand-ins given back.
QByteArray nodeText(const GumboNode* node) {
  return activeStandIns ? activeStandIns->restore(node->v.text.text) : QByteArray(node->v.text.text);
}

QString textContent(const GumboNode* root, const Removed* removed, int maxDepth) {
  QByteArray text;
  if (root->type == GUMBO_NODE_TEXT || root->type == GUMBO_NODE_WHITESPACE || root->type == GUMBO_NODE_CDATA) {
    return QString::fromUtf8(nodeText(root));
  }
  walk(root, removed, maxDepth, [&](const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
      text.append(nodeText(node));
    }
    return true;
  });
  return QString::fromUtf8(text);
}

constexpr int kUnbounded = 1 << 30;

QString titleOf(const GumboNode* document, const Removed* removed, const QString& host) {
  const GumboNode* title = nullptr;
  const GumboNode* og = nullptr;
  const GumboNode* h1 = nullptr;
  walk(document, removed, kUnbounded, [&](const GumboNode* node) {
    if (!isElement(node)) return true;
    if (!title && isHtml(node, GUMBO_TAG_TITLE)) {
      title = node;
      // A title with text wins over the rest: no need to look further.
      if (!textContent(title, removed, kUnbounded).simplified().isEmpty()) return false;
    }
    if (!og && isHtml(node, GUMBO_TAG_META)) {
      const char* property = attribute(node, "property");
      if (property && qstrcmp(property, "og:title") == 0) og = node;
    }
    if (!h1 && isHtml(node, GUMBO_TAG_H1)) h1 = node;
    return !(title && og && h1);
  });
  // Whitespace runs are folded as well as trimmed: the title is one heading line.
  if (title) {
    if (QString text = textContent(title, removed, kUnbounded).simplified(); !text.isEmpty()) return text;
  }
  if (og) {
    const char* content = attribute(og, "content");
    if (QString text = QString::fromUtf8(content ? content : "").simplified(); !text.isEmpty()) return text;
  }
  if (h1) {
    if (QString text = textContent(h1, removed, kUnbounded).simplified(); !text.isEmpty()) return text;
  }
  return host;
}

const GumboNode* bodyOf(const GumboNode* document) {
  const GumboNode* found = nullptr;
  walk(document, nullptr, 2, [&](const GumboNode* node) {
    if (isHtml(node, GUMBO_TAG_BODY)) found = node;
    return found == nullptr;
  });
  return found;
}

const GumboNode* mainElementOf(const GumboNode* document, const Removed& removed) {
  constexpr int kSelectors = 10;
  std::array<const GumboNode*, kSelectors> first{};
  walk(document, &removed, kUnbounded, [&](const GumboNode* node) {
    if (!isElement(node)) return true;
    const auto take = [&](int index, bool matches) {
      if (!first[index] && matches) first[index] = node;
    };
    take(0, isHtml(node, GUMBO_TAG_ARTICLE));
    const char* role = attribute(node, "role");
    take(1, role && qstrcmp(role, "main") == 0);
    take(2, isHtml(node, GUMBO_TAG_MAIN));
    take(3, hasClass(node, {"post-content"}));
    take(4, hasClass(node, {"article-content"}));
    take(5, hasClass(node, {"entry-content"}));
    take(6, hasClass(node, {"content"}));
    take(7, hasId(node, {"content"}));
    take(8, hasClass(node, {"post"}));
    take(9, hasClass(node, {"article"}));
    return !first[0];  // an article is the first choice: nothing later can beat it
  });
  for (const GumboNode* node : first) {
    if (node) return node;
  }
  const GumboNode* body = bodyOf(document);
  return body && !removed.count(body) ? body : nullptr;
}

// --- Markdown ---

// Appends text, repeating the open quotes' markers after every line break.
class MarkdownWriter {
 public:
  void append(const QString& text) {
    if (quoteLevel_ == 0) {
      out_ += text;
      return;
    }
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = text.indexOf(QLatin1Char('\n'), from);
      if (at < 0) {
        out_ += QStringView(text).mid(from);
        return;
      }
      out_ += QStringView(text).mid(from, at - from + 1);
      out_ += prefix_;
      from = at + 1;
    }
  }
  void enterQuote() {
    ++quoteLevel_;
    prefix_ += QStringLiteral("> ");
  }
  void leaveQuote() {
    --quoteLevel_;
    prefix_.chop(2);
  }
  // Text that holds no line break, as it is whatever quotes are open.
  void appendLine(const char16_t* text, qsizetype size) { out_.append(reinterpret_cast<const QChar*>(text), size); }
  bool full() const { return out_.size() >= kMaxWebClipMarkdownChars; }
  QString take() { return std::move(out_); }

 private:
  QString out_;
  QString prefix_;
  int quoteLevel_ = 0;
};

// White space folded to single spaces, one kept at either end where the text had some there.
// Plain ASCII text is folded byte by byte; anything else through QString's own rule.
QString collapsedText(const QByteArray& utf8) {
  const auto isAsciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  QString folded(utf8.size() + 1, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(folded.data());
  char16_t* const start = out;
  bool ascii = true;
  bool pendingSpace = false;
  for (const char* at = utf8.constData(), *end = at + utf8.size(); at < end; ++at) {
    const char c = *at;
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (isAsciiSpace(c)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) *out++ = u' ';
    pendingSpace = false;
    *out++ = char16_t(c);
  }
  if (ascii) {
    if (out == start) return {};  // only white space
    if (pendingSpace) *out++ = u' ';
    folded.truncate(out - start);
    return folded;
  }
  QString text = QString::fromUtf8(utf8);
  if (text.isEmpty()) return {};
  // One space stays where the text began or ended with white space.
  const bool lead = text.front().isSpace();
  const bool trail = text.back().isSpace();
  const QString inner = std::move(text).simplified();  // in place
  if (inner.isEmpty()) return {};  // only white space
  if (!lead && !trail) return inner;
  return (lead ? QStringLiteral(" ") : QString()) + inner + (trail ? QStringLiteral(" ") : QString());
}

// A text node's text folded as collapsedText folds it, into `folded` (its
// first `size` characters), its stand-ins read in place: no copy of the
// node's text is made. False when the text holds a character past ASCII,
// which takes collapsedText's own way.
bool foldAsciiText(const char* text, std::u16string& folded, qsizetype& size) {
  static constexpr auto kSpace = [] {
    std::array<bool, 128> space{};
    space[' '] = space['\t'] = space['\n'] = space['\v'] = space['\f'] = space['\r'] = true;
    return space;
  }();
  std::size_t used = 0;
  bool pendingSpace = false;
  // Folds from `at` up to `end` or the first byte past ASCII; where it stopped.
  const auto fold = [&](const char* at, const char* end) {
    const auto room = static_cast<std::size_t>(end - at);
    if (folded.size() < used + room + 1) folded.resize(std::max(folded.size() * 2, used + room + 1));
    char16_t* out = folded.data() + used;
    for (; at < end; ++at) {
      const auto c = static_cast<unsigned char>(*at);
      if (c >= 0x80) break;
      if (kSpace[c]) {
        pendingSpace = true;
        continue;
      }
      if (pendingSpace) *out++ = u' ';
      pendingSpace = false;
      *out++ = char16_t(c);
    }
    used = static_cast<std::size_t>(out - folded.data());
    return at;
  };
  const TextStandIns* standIns = activeStandIns;
  const char* const textEnd = text + std::strlen(text);
  for (const char* at = text;;) {
    const char* stop = fold(at, textEnd);
    if (stop == textEnd) break;
    // Past ASCII: a stand-in's run, or a character for the longer way.
    if (!standIns || std::strncmp(stop, standIns->mark.constData(), static_cast<std::size_t>(standIns->mark.size())) != 0) {
      return false;
    }
    const auto number = readStandIn(stop + standIns->mark.size(), standIns->mark);
    if (!number || number->first >= standIns->runs.size()) return false;
    const auto& [offset, length] = standIns->runs[number->first];
    const char* run = standIns->source + offset;
    if (fold(run, run + length) != run + length) return false;
    at = number->second;
  }
  if (used > 0 && pendingSpace) folded[used++] = u' ';
  size = static_cast<qsizetype>(used);
  return true;
}

QString tableMarkdown(const GumboNode* table, const Removed& removed, int remainingDepth) {
  QString out = QStringLiteral("\n");
  walk(table, &removed, remainingDepth, [&](const GumboNode* row) {
    if (!isHtml(row, GUMBO_TAG_TR)) return true;
    QStringList cells;
    walk(row, &removed, remainingDepth, [&](const GumboNode* cell) {
      if (isHtml(cell, GUMBO_TAG_TD) || isHtml(cell, GUMBO_TAG_TH)) {
        cells.append(textContent(cell, &removed, remainingDepth).trimmed());
      }
      return true;
    });
    out += QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    return out.size() < kMaxWebClipMarkdownChars;
  });
  out += QLatin1Char('\n');
  return out;
}

struct Task {
  enum Kind { node, text, quoteIn, quoteOut } kind;
  const GumboNode* element = nullptr;
  int depth = 0;
  QString literal;
};

// Converts the main element depth first with a stack of its own, so a page
// nested a hundred thousand levels deep never deepens the call stack.
bool convertMain(const GumboNode* main, const Removed& removed, MarkdownWriter& out, const std::atomic_bool* cancel) {
  std::vector<Task> stack;
  stack.push_back(Task{Task::node, main, 0, {}});
  std::size_t steps = 0;
  std::u16string folded;  // one buffer for every text node's folded text
  qsizetype foldedSize = 0;
  const auto text = [](QString literal) { return Task{Task::text, nullptr, 0, std::move(literal)}; };
  while (!stack.empty()) {
    if (cancel && (++steps & 1023) == 0 && cancel->load(std::memory_order_relaxed)) return false;
    if (out.full()) return true;
    Task task = std::move(stack.back());
    stack.pop_back();
    switch (task.kind) {
      case Task::text: out.append(task.literal); continue;
      case Task::quoteIn: out.enterQuote(); continue;
      case Task::quoteOut: out.leaveQuote(); continue;
      case Task::node: break;
    }
    const GumboNode* node = task.element;
    if (removed.count(node)) continue;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE) {
      if (foldAsciiText(node->v.text.text, folded, foldedSize)) out.appendLine(folded.data(), foldedSize);
      else out.append(collapsedText(nodeText(node)));
      continue;
    }
    if (!isElement(node)) continue;  // comments, template contents

    // What is written after the children, pushed first; the children's tasks go on top of it in reverse.
    // At most two tasks follow an element's children.
    std::array<Task, 2> afterTasks{};
    std::size_t afterCount = 0;
    struct {
      std::array<Task, 2>* tasks;
      std::size_t* count;
      void push_back(Task t) { (*tasks)[(*count)++] = std::move(t); }
    } after{&afterTasks, &afterCount};
    QString before;
    const int remaining = kMaxWebClipDepth - task.depth;
    const bool html = node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    switch (html ? tagOf(node) : GUMBO_TAG_UNKNOWN) {
      case GUMBO_TAG_H1: before = QStringLiteral("\n# "); after.push_back(text(QStringLiteral("\n\n"))); break;
      case GUMBO_TAG_H2: before = QStringLiteral("\n## "); after.push_back(text(QStringLiteral("\n\n"))); break;
      case GUMBO_TAG_H3: before = QStringLiteral("\n### "); after.push_back(text(QStringLiteral("\n\n"))); break;
      case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
        before = QStringLiteral("\n#### ");
        after.push_back(text(QStringLiteral("\n\n")));
        break;
      case GUMBO_TAG_P: before = QStringLiteral("\n"); after.push_back(text(QStringLiteral("\n\n"))); break;
      case GUMBO_TAG_BR: out.append(QStringLiteral("\n")); continue;
      case GUMBO_TAG_STRONG: case GUMBO_TAG_B:
        before = QStringLiteral("**");
        after.push_back(text(QStringLiteral("**")));
        break;
      case GUMBO_TAG_EM: case GUMBO_TAG_I:
        before = QStringLiteral("_");
        after.push_back(text(QStringLiteral("_")));
        break;
      case GUMBO_TAG_A: {
        const char* href = attribute(node, "href");
        if (href && *href) {
          before = QStringLiteral("[");
          after.push_back(text(QStringLiteral("](") + QString::fromUtf8(href) + QLatin1Char(')')));
        }
        break;
      }
      case GUMBO_TAG_IMG: {
        const char* src = attribute(node, "src");
        if (src) {
          const char* alt = attribute(node, "alt");
          const QString shown = alt && *alt ? QString::fromUtf8(alt) : QStringLiteral("image");
          out.append(QStringLiteral("![") + shown + QStringLiteral("](") + QString::fromUtf8(src) + QLatin1Char(')'));
        }
        continue;
      }
      case GUMBO_TAG_UL: case GUMBO_TAG_OL: {
        const bool ordered = tagOf(node) == GUMBO_TAG_OL;
        out.append(QStringLiteral("\n"));
        if (remaining <= 0) {
          out.append(QStringLiteral("\n"));
          continue;
        }
        // Items in order: marker, the item's children, a line break.
        std::vector<Task> items;
        const GumboVector* children = childrenOf(node);
        int number = 0;
        for (unsigned i = 0; i < children->length; ++i) {
          const GumboNode* item = child(children, i);
          if (!isElement(item) || removed.count(item)) continue;
          ++number;
          items.push_back(text(ordered ? QString::number(number) + QStringLiteral(". ") : QStringLiteral("- ")));
          if (remaining > 1) {
            const GumboVector* inner = childrenOf(item);
            for (unsigned j = 0; j < inner->length; ++j) items.push_back(Task{Task::node, child(inner, j), task.depth + 2, {}});
          }
          items.push_back(text(QStringLiteral("\n")));
        }
        items.push_back(text(QStringLiteral("\n")));
        for (auto it = items.rbegin(); it != items.rend(); ++it) stack.push_back(std::move(*it));
        continue;
      }
      case GUMBO_TAG_BLOCKQUOTE:
        // Written in one pass: every line break inside repeats the open quotes' markers.
        out.append(QStringLiteral("\n> "));
        out.enterQuote();
        after.push_back(Task{Task::quoteOut, nullptr, 0, {}});
        after.push_back(text(QStringLiteral("\n\n")));
        break;
      case GUMBO_TAG_PRE: case GUMBO_TAG_CODE:
        out.append(QStringLiteral("\n```\n") + textContent(node, &removed, remaining) + QStringLiteral("\n```\n\n"));
        continue;
      case GUMBO_TAG_HR: out.append(QStringLiteral("\n---\n\n")); continue;
      case GUMBO_TAG_TABLE: out.append(tableMarkdown(node, removed, remaining)); continue;
      default: break;
    }
    out.append(before);
    for (std::size_t k = afterCount; k-- > 0;) stack.push_back(std::move(afterTasks[k]));
    if (remaining <= 0) continue;
    const GumboVector* children = childrenOf(node);
    for (unsigned i = children->length; i-- > 0;) stack.push_back(Task{Task::node, child(children, i), task.depth + 1, {}});
  }
  return true;
}

// The parser makes and frees a great many small blocks, one or more for
// every node and token. They come from an arena of the parse's own: blocks
// in size classes with a free list each, carved from large chunks, and the
// tree goes with the arena at once instead of node by node.
class ParseArena {
 public:
  ParseArena() = default;
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;
  ~ParseArena() {
    for (void* chunk : chunks_) std::free(chunk);
    for (Large* large = large_; large;) {
      Large* next = large->next;
      std::free(large);
      large = next;
    }
  }

  static void* allocate(void* self, std::size_t size) { return static_cast<ParseArena*>(self)->take(size); }
  static void deallocate(void* self, void* block) { static_cast<ParseArena*>(self)->give(block); }

 private:
  // Every block is 16-aligned, with its size class in the 8 bytes before it.
  static constexpr std::size_t kClasses = 9;  // 16 .. 4096 bytes
  static constexpr std::uint64_t kLargeClass = kClasses;
  static constexpr std::size_t kHeader = 16;
  static constexpr std::size_t kChunkBytes = 256 * 1024;
  struct Large {
    Large* prev;
    Large* next;
    std::uint64_t unused;
    std::uint64_t sizeClass;
  };
  static_assert(sizeof(Large) == 32);

  static std::uint64_t& classOf(void* block) { return *reinterpret_cast<std::uint64_t*>(static_cast<char*>(block) - 8); }

  void* take(std::size_t size) {
    std::size_t sizeClass = 0;
    while (sizeClass < kClasses && (std::size_t{16} << sizeClass) < size) ++sizeClass;
    if (sizeClass == kClasses) {
      auto* large = static_cast<Large*>(std::malloc(sizeof(Large) + size));
      if (!large) return nullptr;
      large->prev = nullptr;
      large->next = large_;
      if (large_) large_->prev = large;
      large_ = large;
      large->sizeClass = kLargeClass;
      return large + 1;
    }
    if (void* block = free_[sizeClass]) {
      free_[sizeClass] = *static_cast<void**>(block);
      return block;
    }
    const std::size_t bytes = kHeader + (std::size_t{16} << sizeClass);
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
      next_ = static_cast<char*>(std::malloc(kChunkBytes));
      if (!next_) {
        end_ = nullptr;
        return nullptr;
      }
      chunks_.push_back(next_);
      end_ = next_ + kChunkBytes;
    }
    void* block = next_ + kHeader;
    next_ += bytes;
    classOf(block) = sizeClass;
    return block;
  }

  void give(void* block) {
    if (!block) return;
    const std::uint64_t sizeClass = classOf(block);
    if (sizeClass == kLargeClass) {
      Large* large = static_cast<Large*>(block) - 1;
      if (large->prev) large->prev->next = large->next;
      else large_ = large->next;
      if (large->next) large->next->prev = large->prev;
      std::free(large);
      return;
    }
    *static_cast<void**>(block) = free_[sizeClass];
    free_[sizeClass] = block;
  }

  std::array<void*, kClasses> free_{};
  std::vector<void*> chunks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  Large* large_ = nullptr;
};

// A parsed page and the arena that holds it.
struct ParsedPage {
  std::unique_ptr<ParseArena> arena;
  GumboOutput* output = nullptr;
  GumboOutput* operator->() const { return output; }
};

ParsedPage parsePage(const QByteArray& utf8) {
  ParsedPage page{std::make_unique<ParseArena>(), nullptr};
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // the parse errors of a page are of no use here
  options.allocator = &ParseArena::allocate;
  options.deallocator = &ParseArena::deallocate;
  options.userdata = page.arena.get();
  page.output = gumbo_parse_with_options(&options, utf8.constData(), static_cast<std::size_t>(utf8.size()));
  return page;
}

// Text in these is read by the tokenizer in a state of its own, where a run's characters may mean more.
bool holdsPlainText(const GumboNode* parent) {
  if (!parent || !isElement(parent)) return false;
  switch (tagOf(parent)) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TITLE:
    case GUMBO_TAG_PLAINTEXT:
      return false;
    default: return true;
  }
}

// Whether every stand-in came out of the parse whole, once, in text the
// tokenizer read as ordinary text: then the parser read each run's place as
// it would have read the run, and the tree is the page's own.
bool standInsLanded(const GumboNode* document, const TextStandIns& standIns) {
  std::vector<bool> seen(standIns.runs.size(), false);
  std::size_t count = 0;
  bool sound = true;
  const QByteArray& mark = standIns.mark;
  walk(document, nullptr, kUnbounded, [&](const GumboNode* node) {
    if (node->type != GUMBO_NODE_TEXT && node->type != GUMBO_NODE_WHITESPACE && node->type != GUMBO_NODE_CDATA) return true;
    const char* text = node->v.text.text;
    const char* open = std::strstr(text, mark.constData());
    if (!open) return true;
    if (node->type == GUMBO_NODE_CDATA || !holdsPlainText(node->parent)) {
      sound = false;
      return false;
    }
    for (; open; open = std::strstr(open, mark.constData())) {
      const auto number = readStandIn(open + mark.size(), mark);
      if (!number || number->first >= seen.size() || seen[number->first]) {
        sound = false;
        return false;
      }
      seen[number->first] = true;
      ++count;
      open = number->second;
    }
    return true;
  });
  return sound && count == standIns.runs.size();
}

struct ActiveStandIns {
  explicit ActiveStandIns(const TextStandIns* standIns) { activeStandIns = standIns; }
  ~ActiveStandIns() { activeStandIns = nullptr; }
  ActiveStandIns(const ActiveStandIns&) = delete;
  ActiveStandIns& operator=(const ActiveStandIns&) = delete;
};

}  // namespace

bool isWebPageContentType(const QByteArray& contentType) {
  const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
  return type.isEmpty() || type == "text/html" || type == "application/xhtml+xml" || type == "text/plain" ||
         type == "application/xml" || type == "text/xml";
}

QString decodeWebPageBody(const QByteArray& body, const QByteArray& contentType) {
  if (body.startsWith("\xEF\xBB\xBF")) return decodeAs("utf-8", body.mid(3)).value_or(QString());
  for (const QByteArray& charset : {charsetParameter(contentType), metaCharset(body)}) {
    if (charset.isEmpty()) continue;
    if (auto text = decodeAs(charset, body)) return *text;
  }
  return *decodeAs("utf-8", body);
}

std::optional<WebClipPage> convertWebPage(const QString& html, const QString& address, const QString& host,
                                          const std::atomic_bool* cancel) {
  return convertWebPage(html, address, host, cancel, WebClipParse::textStandIns);
}

std::optional<WebClipPage> convertWebPage(const QString& html, const QString& address, const QString& host,
                                          const std::atomic_bool* cancel, WebClipParse parse) {
  const QByteArray source = html.toUtf8();
  TextStandIns standIns;
  if (parse == WebClipParse::textStandIns) {
    standIns.mark = unusedMark(source);
    standIns.source = source.constData();
  }
  // Open elements past this depth add nothing the conversion would write.
  constexpr int kNestingBound = kMaxWebClipDepth + 64;
  ParsedPage output = parsePage(limitNesting(source, kNestingBound, &standIns));
  if (cancel && cancel->load()) return std::nullopt;
  if (!standIns.runs.empty() && !standInsLanded(output->document, standIns)) {
    standIns.runs.clear();
    output = parsePage(limitNesting(source, kNestingBound, nullptr));
    if (cancel && cancel->load()) return std::nullopt;
  }
  const ActiveStandIns active(standIns.runs.empty() ? nullptr : &standIns);
  const GumboNode* document = output->document;

  WebClipPage page;
  page.title = titleOf(document, nullptr, host);

  Removed removed;
  walk(document, nullptr, kUnbounded, [&](const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEMPLATE || (isElement(node) && isClutter(node))) removed.insert(node);
    return true;
  });
  const GumboNode* main = mainElementOf(document, removed);
  if (!main) {
    page.markdown = kNoWebClipContent;
    return page;
  }
  MarkdownWriter out;
  out.append(QStringLiteral("# ") + titleOf(document, &removed, host) + QStringLiteral("\n\n> Source: ") + address +
             QStringLiteral("\n\n"));
  if (!convertMain(main, removed, out, cancel)) return std::nullopt;
  page.markdown = out.take().trimmed();
  return page;
}

}  // namespace tellwick::research
