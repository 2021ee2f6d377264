/*
 * Joins PDF files by working on their text, without a full PDF parser. pdfJoinParse cuts a file
 * into objects with its cross-reference table, and pdfJoinScan finds the references and names that
 * the other helpers look up or rewrite. joinPdfParts parses the parts, checks their page trees,
 * gives the kept objects new numbers, then writes them with a fresh table. pdfWithAuthor appends
 * an update whose table lists one object, and pdfJoinParse reads only the last table, so the
 * author has to be added after joining; a second call returns its input unchanged.
 */
#include "platform/pdf/pdf_join.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace tellwick::pdf {

namespace {

bool pdfJoinSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool pdfJoinDigit(char c) { return c >= '0' && c <= '9'; }
// Ends a name or number token. The braces are not needed here, since dictionaries are written with
// "<<" and ">>".
bool pdfJoinDelimiter(char c) {
  return pdfJoinSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' ||
         c == '%';
}

// One object of a part: its number and its text after "N G obj", split into
// the dictionary (where references are rewritten) and the rest (a stream's
// bytes and "endobj", copied as they are).
struct PdfJoinObject {
  int number = 0;
  QByteArray head;
  QByteArray tail;
};

// One parsed file. The map keeps objects in ascending number, which fixes the order they are
// renumbered and written in. `root` and `info` are object numbers, 0 when the trailer has none;
// `header` is whatever precedes the first object.
struct PdfJoinPart {
  std::map<int, PdfJoinObject> objects;
  int root = 0;
  int info = 0;
  QByteArray id;  // the trailer's /ID array, if any
  QByteArray header;
};

// Skips a literal string "(...)" starting at `i`; returns the index after it.
qsizetype pdfJoinSkipString(const QByteArray& s, qsizetype i) {
  // Parentheses nest, so "(a(b)c)" ends at the last one, where the depth is back to 0. A backslash
  // skips the character after it, so an escaped parenthesis does not count. An unterminated string
  // runs to the end of the text.
  int depth = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i + 1;
    }
  }
  return s.size();
}

// Calls `onReference(start, end, number)` for each "N G R" in `text` outside
// strings, and `onName(start, end)` for each name.
template <class OnReference, class OnName>
void pdfJoinScan(const QByteArray& text, OnReference onReference, OnName onName) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '(') {
      i = pdfJoinSkipString(text, i);
    } else if (c == '<' && i + 1 < n && text[i + 1] == '<') {
      // Only the two brackets are stepped over, so a dictionary's contents are scanned; a single
      // "<" opens a hex string, which is skipped whole.
      i += 2;
    } else if (c == '<') {
      const qsizetype end = text.indexOf('>', i);
      i = end < 0 ? n : end + 1;
    } else if (c == '%') {
      while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '/') {
      qsizetype end = i + 1;
      while (end < n && !pdfJoinDelimiter(text[end])) ++end;
      onName(i, end);
      i = end;
    } else if (pdfJoinDigit(c) && (i == 0 || pdfJoinDelimiter(text[i - 1]))) {
      // "N G R": digits, space, digits, space, R, then a delimiter.
      qsizetype a = i;
      while (a < n && pdfJoinDigit(text[a])) ++a;
      qsizetype b = a;
      while (b < n && pdfJoinSpace(text[b])) ++b;
      qsizetype g = b;
      while (g < n && pdfJoinDigit(text[g])) ++g;
      qsizetype r = g;
      while (r < n && pdfJoinSpace(text[r])) ++r;
      if (b > a && g > b && r > g && r < n && text[r] == 'R' && (r + 1 == n || pdfJoinDelimiter(text[r + 1]))) {
        // The generation number is matched but not reported; callers identify an object by its
        // number alone.
        onReference(i, r + 1, text.mid(i, a - i).toInt());
        i = r + 1;
      } else {
        // Only the first number is passed over, because the second may start a reference itself:
        // in "[0 12 0 R]" the try at 0 fails and the next one, at 12, succeeds.
        i = a;
      }
    } else {
      ++i;
    }
  }
}

// The number of the first "/Key N G R" in `dict`, or 0.
int pdfJoinReferenceOf(const QByteArray& dict, const QByteArray& key) {
  // The flag is raised by the key's name and dropped by the next name or reference, so a reference
  // that follows some other key is not taken for this one's.
  int found = 0;
  bool afterKey = false;
  pdfJoinScan(
      dict,
      [&](qsizetype, qsizetype, int number) {
        if (afterKey && found == 0) found = number;
        afterKey = false;
      },
      [&](qsizetype start, qsizetype end) { afterKey = found == 0 && dict.mid(start, end - start) == key; });
  return found;
}

// The references inside "/Key [ ... ]" of `dict`, in order.
std::optional<QList<int>> pdfJoinArrayOf(const QByteArray& dict, const QByteArray& key) {
  qsizetype at = -1;
  for (qsizetype from = 0;;) {
    at = dict.indexOf(key, from);
    if (at < 0) return std::nullopt;
    const qsizetype after = at + key.size();
    // The key has to end at a delimiter, so "/Kids" does not match the start of a longer name.
    if (after >= dict.size() || pdfJoinDelimiter(dict[after])) break;
    from = after;
  }
  const qsizetype open = dict.indexOf('[', at);
  // The array is taken to end at the first closing bracket, so it must hold no nested array.
  const qsizetype close = dict.indexOf(']', open);
  if (open < 0 || close < 0) return std::nullopt;
  QList<int> numbers;
  pdfJoinScan(dict.mid(open + 1, close - open - 1), [&](qsizetype, qsizetype, int number) { numbers.push_back(number); },
              [](qsizetype, qsizetype) {});
  return numbers;
}

bool pdfJoinIsType(const QByteArray& head, const QByteArray& type) {
  bool afterType = false;
  bool is = false;
  pdfJoinScan(
      head, [&](qsizetype, qsizetype, int) { afterType = false; },
      [&](qsizetype start, qsizetype end) {
        const QByteArray name = head.mid(start, end - start);
        // Whole names are compared, so "/Pages" does not pass for "/Page".
        if (afterType && name == type) is = true;
        afterType = name == "/Type";
      });
  return is;
}

// Where the dictionary of an object's text ends: before "stream" or the end.
qsizetype pdfJoinHeadEnd(const QByteArray& body) {
  const qsizetype end = body.lastIndexOf("endobj");
  for (qsizetype from = 0;;) {
    const qsizetype at = body.indexOf("stream", from);
    if (at < 0 || (end >= 0 && at > end)) return end < 0 ? body.size() : end;
    // The keyword counts only after white space or ">" and before a line break. This passes over
    // "endstream", where a "d" comes before it, and words inside the dictionary that merely
    // contain "stream".
    const bool before = at == 0 || pdfJoinSpace(body[at - 1]) || body[at - 1] == '>';
    const qsizetype after = at + 6;
    if (before && after < body.size() && (body[after] == '\n' || body[after] == '\r')) return at;
    from = after;
  }
}

// Reads a file through its last cross-reference table. Anything unexpected gives nullopt, so a
// caller never gets a partly read file.
std::optional<PdfJoinPart> pdfJoinParse(const QByteArray& pdf) {
  PdfJoinPart part;
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  if (startxref < 0) return std::nullopt;
  bool ok = false;
  // The 24 bytes after the keyword hold the offset and perhaps the start of "%%EOF"; the first
  // line of the trimmed text is the offset.
  const qsizetype xref = pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  // The offset has to lead to the word "xref", so a file with a cross-reference stream is refused.
  if (!ok || xref <= 0 || xref >= startxref || pdf.mid(xref, 4) != "xref") return std::nullopt;
  const qsizetype trailer = pdf.indexOf("trailer", xref);
  if (trailer < 0) return std::nullopt;

  // The table: subsections "first count", then 20-byte entries.
  std::vector<std::pair<qsizetype, int>> offsets;  // offset, number
  const QList<QByteArray> lines = pdf.mid(xref + 4, trailer - xref - 4).split('\n');
  int number = 0;
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty()) continue;
    const QList<QByteArray> fields = line.split(' ');
    // Two fields open a subsection and set the number of its first entry; three fields are an
    // entry, "offset generation n" or "f".
    if (fields.size() == 2) {
      number = fields[0].toInt(&ok);
      if (!ok) return std::nullopt;
      continue;
    }
    if (fields.size() != 3) return std::nullopt;
    if (fields[2] == "n") {
      const qsizetype offset = fields[0].toLongLong(&ok);
      if (!ok || offset <= 0 || offset >= xref) return std::nullopt;
      offsets.emplace_back(offset, number);
    }
    // Free entries are not stored but still use up a number, or the entries after them would be
    // numbered one too low.
    ++number;
  }
  if (offsets.empty()) return std::nullopt;
  // The table is in number order, not file order. Sorted by offset, each object ends where the
  // next one starts, and the last ends at the table.
  std::sort(offsets.begin(), offsets.end());
  part.header = pdf.left(offsets.front().first);
  for (size_t k = 0; k < offsets.size(); ++k) {
    const qsizetype start = offsets[k].first;
    const qsizetype end = k + 1 < offsets.size() ? offsets[k + 1].first : xref;
    const QByteArray text = pdf.mid(start, end - start);
    const qsizetype obj = text.indexOf("obj");
    // The number written before "obj" must agree with the table, which catches offsets that lead
    // to the wrong place.
    if (obj < 0 || text.left(obj).simplified().split(' ').value(0).toInt() != offsets[k].second) return std::nullopt;
    const QByteArray body = text.mid(obj + 3);
    const qsizetype headEnd = pdfJoinHeadEnd(body);
    // `head` starts right after "obj" and `tail` at "stream" or "endobj", so writing "N 0 obj",
    // head and tail gives the object back.
    part.objects[offsets[k].second] = {offsets[k].second, body.left(headEnd), body.mid(headEnd)};
  }
  const QByteArray trailerDict = pdf.mid(trailer, startxref - trailer);
  part.root = pdfJoinReferenceOf(trailerDict, "/Root");
  part.info = pdfJoinReferenceOf(trailerDict, "/Info");
  const qsizetype id = trailerDict.indexOf("/ID");
  if (id >= 0) {
    const qsizetype close = trailerDict.indexOf(']', id);
    // The slice keeps the "/ID" key along with its array, ready to be copied into a new trailer.
    if (close > id) part.id = trailerDict.mid(id, close - id + 1);
  }
  // A missing /Root leaves 0, which has no object here and so is refused too. A missing /Info is
  // allowed.
  if (!part.objects.count(part.root)) return std::nullopt;
  return part;
}

// Rewrites the references of `text` through `map` and the subset tags of its
// names ("/ABCDEF+Face") through `tags`; a reference outside `map` fails.
std::optional<QByteArray> pdfJoinRewrite(const QByteArray& text, const QHash<int, int>& map,
                                         const std::function<QByteArray(const QByteArray&)>& tag) {
  QByteArray out;
  out.reserve(text.size() + 16);
  // Everything in `text` before this index is already in `out`. Each replacement first copies the
  // untouched stretch up to it, then moves the index past what it replaced.
  qsizetype copied = 0;
  bool failed = false;
  pdfJoinScan(
      text,
      [&](qsizetype start, qsizetype end, int number) {
        const auto to = map.constFind(number);
        if (to == map.constEnd()) {
          failed = true;
          return;
        }
        out += text.mid(copied, start - copied);
        // With 7 mapped to 12, "7 0 R" becomes "12 0 R". The generation is always 0, as in the
        // objects joinPdfParts writes.
        out += QByteArray::number(*to) + " 0 R";
        copied = end;
      },
      [&](qsizetype start, qsizetype end) {
        // A subset's name: six capitals and a plus.
        if (end - start < 8 || text[start + 7] != '+') return;
        for (qsizetype k = start + 1; k < start + 7; ++k) {
          if (text[k] < 'A' || text[k] > 'Z') return;
        }
        out += text.mid(copied, start + 1 - copied);
        out += tag(text.mid(start + 1, 6));
        // The plus sign and the face name after it are left for the next copy.
        copied = start + 7;
      });
  if (failed) return std::nullopt;
  out += text.mid(copied);
  return out;
}

PdfError pdfJoinFailed(const QString& why) { return {PdfErrorCode::WriteFailed, QStringLiteral("joining the parts: ") + why}; }

}  // namespace

Result<QByteArray, PdfError> joinPdfParts(const std::vector<QByteArray>& parts) {
  if (parts.empty()) return fail(pdfJoinFailed(QStringLiteral("no parts")));
  // A single part comes back unparsed, so its structure is not checked.
  if (parts.size() == 1) return parts.front();
  std::vector<PdfJoinPart> parsed;
  parsed.reserve(parts.size());
  for (const QByteArray& bytes : parts) {
    std::optional<PdfJoinPart> part = pdfJoinParse(bytes);
    if (!part) return fail(pdfJoinFailed(QStringLiteral("a part is not the writer's structure")));
    parsed.push_back(std::move(*part));
  }

  // Each part's catalog, page tree and pages.
  struct Tree {
    int pages = 0;
    QList<int> kids;
    int metadata = 0;
  };
  std::vector<Tree> trees;
  for (const PdfJoinPart& part : parsed) {
    Tree tree;
    const QByteArray& catalog = part.objects.at(part.root).head;
    tree.pages = pdfJoinReferenceOf(catalog, "/Pages");
    tree.metadata = pdfJoinReferenceOf(catalog, "/Metadata");
    const auto pages = part.objects.find(tree.pages);
    if (pages == part.objects.end()) return fail(pdfJoinFailed(QStringLiteral("a part has no page tree")));
    const std::optional<QList<int>> kids = pdfJoinArrayOf(pages->second.head, "/Kids");
    if (!kids) return fail(pdfJoinFailed(QStringLiteral("a page tree has no kids")));
    for (int kid : *kids) {
      const auto page = part.objects.find(kid);
      // Each kid must be a page itself. An intermediate node would break the page count, which is
      // the number of kids.
      if (page == part.objects.end() || !pdfJoinIsType(page->second.head, "/Page")) {
        return fail(pdfJoinFailed(QStringLiteral("a page tree is nested")));
      }
    }
    tree.kids = *kids;
    trees.push_back(std::move(tree));
  }

  // New numbers, from 1 in order; the later parts' catalog, information,
  // metadata and page tree go, their pages join the first part's tree.
  std::vector<QHash<int, int>> maps(parsed.size());
  // Numbers run without gaps: if the first part has 10 objects they become 1 to 10, and the second
  // part's first kept object becomes 11.
  int next = 1;
  for (size_t k = 0; k < parsed.size(); ++k) {
    for (const auto& [number, object] : parsed[k].objects) {
      if (k > 0 && (number == parsed[k].root || number == parsed[k].info || number == trees[k].pages ||
                    (trees[k].metadata && number == trees[k].metadata))) {
        continue;
      }
      maps[k].insert(number, next++);
    }
  }
  // References to a later part's page tree, such as its pages' /Parent, now lead to the first
  // part's tree. The other dropped objects get no mapping, so a reference to one of them makes the
  // join fail.
  for (size_t k = 1; k < parsed.size(); ++k) maps[k].insert(trees[k].pages, maps[0].value(trees[0].pages));

  QByteArray out = parsed[0].header;
  // Indexed by new number; slot 0 stays unused, as entry 0 of the table is the free one.
  std::vector<qsizetype> offsets(size_t(next), 0);
  int total = 0;
  for (const Tree& tree : trees) total += int(tree.kids.size());
  for (size_t k = 0; k < parsed.size(); ++k) {
    // Subset tags stay unique across parts: the part's index folded into
    // the tag's letters.
    QHash<QByteArray, QByteArray> tags;
    const auto tag = [&tags, k](const QByteArray& old) -> QByteArray {
      if (k == 0) return old;
      // A tag seen before in this part gets the same replacement, so that all names of one subset
      // still agree.
      auto found = tags.constFind(old);
      if (found != tags.constEnd()) return *found;
      QByteArray renamed = old;
      // The seed differs by part and by how many tags came before. In the second part's first tag,
      // a leading "A" gives "W".
      quint32 mix = quint32(k) * 7919u + quint32(tags.size()) * 104729u;
      for (qsizetype i = 0; i < renamed.size(); ++i) {
        mix = mix * 1103515245u + 12345u + quint32(uchar(old[i]));
        renamed[i] = char('A' + (mix >> 16) % 26);
      }
      tags.insert(old, renamed);
      return renamed;
    };
    for (const auto& [number, object] : parsed[k].objects) {
      const auto to = maps[k].constFind(number);
      // A later page tree has a mapping but must not be written, as its number already belongs to
      // the first part's tree.
      if (to == maps[k].constEnd() || (k > 0 && number == trees[k].pages)) continue;
      QByteArray head;
      if (k == 0 && number == trees[0].pages) {
        // The shared page tree is written anew, with the pages of all parts in part order; its old
        // dictionary is not copied.
        head = "\n<<\n/Type /Pages\n/Kids [\n";
        for (size_t p = 0; p < trees.size(); ++p) {
          for (int kid : trees[p].kids) head += QByteArray::number(maps[p].value(kid)) + " 0 R\n";
        }
        head += "]\n/Count " + QByteArray::number(total) + "\n>>\n";
      } else {
        // Only the dictionary is rewritten. Stream bytes in the tail are copied untouched, so
        // their /Length still holds.
        std::optional<QByteArray> rewritten = pdfJoinRewrite(object.head, maps[k], tag);
        if (!rewritten) return fail(pdfJoinFailed(QStringLiteral("a reference leads out of its part")));
        head = std::move(*rewritten);
      }
      // Taken before the object is appended, so the offset points at its number.
      offsets[size_t(*to)] = out.size();
      out += QByteArray::number(*to) + " 0 obj";
      out += head;
      out += object.tail;
    }
  }

  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
  for (int n = 1; n < next; ++n) {
    // Entries must be exactly 20 bytes, since readers may find one by multiplication: offset 17
    // gives "0000000017 00000 n " and a line break.
    out += QByteArray::number(offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n \n";
  }
  // /Size is the highest number plus one, which `next` already is.
  out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n";
  if (parsed[0].info) out += "/Info " + QByteArray::number(maps[0].value(parsed[0].info)) + " 0 R\n";
  out += "/Root " + QByteArray::number(maps[0].value(parsed[0].root)) + " 0 R\n";
  if (!parsed[0].id.isEmpty()) out += parsed[0].id + "\n";
  out += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

QByteArray pdfWithAuthor(const QByteArray& pdf, const QString& author) {
  const std::optional<PdfJoinPart> part = pdfJoinParse(pdf);
  if (!part || !part->info || author.isEmpty()) return pdf;
  const auto info = part->objects.find(part->info);
  const qsizetype open = info == part->objects.end() ? -1 : info->second.head.indexOf("<<");
  if (open < 0) return pdf;
  // A text string in UTF-16 with its byte order mark, as hex: nothing in the
  // name can end the string early.
  QByteArray hex = "<FEFF";
  for (const QChar c : author) {
    // Control characters are dropped. Other UTF-16 units become four hex digits, so "é" adds 00E9
    // and a character outside the basic plane adds its two surrogates.
    if (c.unicode() < 0x20) continue;
    hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  }
  hex += '>';
  // The parse above has read this same offset, so it is known to be a number. It becomes /Prev,
  // through which readers find the objects the update does not list.
  const qsizetype prev = pdf.mid(pdf.lastIndexOf("startxref") + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
  QByteArray head = info->second.head;
  head.insert(open + 2, "\n/Author " + hex);
  QByteArray out = pdf;
  // The original bytes stay in place and the update only follows them, so the offsets in the old
  // table remain valid.
  if (!out.endsWith('\n')) out += '\n';
  const qsizetype at = out.size();
  // The object keeps its number, and the newer table entry takes precedence over the old one. Its
  // references need no rewriting, as they stay within the same file.
  out += QByteArray::number(part->info) + " 0 obj" + head + "endobj\n";
  const qsizetype xref = out.size();
  // The update's table has one subsection with a single entry. /Size still covers the whole file:
  // with 9 as the highest object number it is 10.
  out += "xref\n" + QByteArray::number(part->info) + " 1\n" + QByteArray::number(at).rightJustified(10, '0') +
         " 00000 n \ntrailer\n<<\n/Size " + QByteArray::number(part->objects.rbegin()->first + 1) + "\n/Info " +
         QByteArray::number(part->info) + " 0 R\n/Root " + QByteArray::number(part->root) + " 0 R\n/Prev " +
         QByteArray::number(prev) + "\n";
  if (!part->id.isEmpty()) out += part->id + "\n";
  out += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace tellwick::pdf
