/*
 * Reads the rows of known tables out of an SQLite file, plain or encrypted, by going through every
 * page by number instead of trusting the tree to be whole. PageReader opens the file, proves the
 * key and hands out plain pages, and its open must succeed before any page is asked for. The scan
 * first sorts the pages into interior pages, leaves and schema records, then follows each table's
 * root to the leaves it owns. A leaf no root leads to is matched by the shape of its records. A
 * page that cannot be read is passed over, so the others still give their rows.
 */
#include "core/sync/library_page_scan.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace tellwick::sync {

// A namespace of its own: the unity build puts files of this folder in one unit.
namespace page_scan {

constexpr char kPlainHeader[] = "SQLite format 3";  // and its NUL: 16 bytes
constexpr int kSaltSize = 16;
// The cipher's settings for the files we write: 1 KiB pages, AES-256-CBC with
// a random IV per page, SHA-1 HMAC, 64,000 key derivation rounds.
constexpr int kCipherPageSize = 1024;
constexpr int kCipherKdfRounds = 64000;
// Serves for the encryption key and the HMAC key alike.
constexpr int kKeySize = 32;
constexpr int kIvSize = 16;
constexpr int kHmacSize = 20;
// 16 + 20 = 36 bytes, rounded up to 48, which leaves 1024 - 48 = 976 usable bytes on a page.
constexpr int kCipherReserve = 48;  // IV and HMAC, rounded up to the cipher's block

// SQLite stores its numbers with the high byte first. Neither this nor be32 checks bounds, so
// callers make sure the bytes are there.
std::uint32_t be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A varint at `p` (at most 9 bytes, none past `end`); false when it runs off.
bool readVarint(const unsigned char*& p, const unsigned char* end, std::uint64_t& out) {
  // Seven bits come from each byte while its high bit is set: 0x81 0x00 gives 1 * 128 + 0 = 128.
  // The caller's pointer moves even when the read fails.
  out = 0;
  for (int i = 0; i < 9; ++i) {
    if (p >= end) return false;
    const unsigned char byte = *p++;
    // The ninth byte gives all its eight bits, which makes 8 * 7 + 8 = 64.
    if (i == 8) {
      out = (out << 8) | byte;
      return true;
    }
    out = (out << 7) | (byte & 0x7f);
    if (!(byte & 0x80)) return true;
  }
  return true;
}

// Owns the open file and the derived keys. Page numbers start at 1, as in SQLite itself.
class PageReader {
 public:
  // The key is ignored for a plain file. False covers a file that cannot be opened, one shorter
  // than the 100-byte header, an impossible page size and a key no page confirms.
  bool open(const QString& path, const std::optional<std::string>& key) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file_.read(100);
    if (head.size() < 100) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    // An encrypted file begins with its random salt where a plain one has this header, so these 16
    // bytes tell the two apart.
    if (std::memcmp(h, kPlainHeader, sizeof kPlainHeader) == 0) {
      // 65536 does not fit the 16-bit field, so the format writes it as 1.
      pageSize_ = be16(h + 16) == 1 ? 65536 : static_cast<int>(be16(h + 16));
      reserve_ = h[20];
      // SQLite's page sizes are powers of two from 512 up; zero or any other number means the
      // header cannot be used.
      if (pageSize_ < 512 || (pageSize_ & (pageSize_ - 1)) != 0) return false;
    } else {
      if (!key || key->empty()) return false;
      pageSize_ = kCipherPageSize;
      reserve_ = kCipherReserve;
      encrypted_ = true;
      if (!deriveKeys(*key, h)) return false;
    }
    // Counts whole pages only: 10,500 bytes at 1024 a page give 10, and the tail is ignored. It
    // has to be set before keyProven, which loops up to it.
    pages_ = static_cast<std::uint32_t>(file_.size() / pageSize_);
    // The key is right when any page's HMAC holds: a damaged first page keeps
    // none of the others from being read.
    if (encrypted_) return keyProven();
    return true;
  }

  ~PageReader() {
    // Unlike a plain memset before the object goes away, OPENSSL_cleanse is not optimised out.
    OPENSSL_cleanse(key_, sizeof key_);
    OPENSSL_cleanse(hmacKey_, sizeof hmacKey_);
  }

  std::uint32_t pageCount() const { return pages_; }
  int usableSize() const { return pageSize_ - reserve_; }

  // The page's plain bytes (its usable part), or none when it is past the
  // end of the file or does not decrypt as written. Read anew each time:
  // nothing but the rows found stays in memory.
  std::optional<QByteArray> page(std::uint32_t number) {
    // Numbers also come from overflow links and child pointers, which may hold anything in a
    // damaged file.
    if (number == 0 || (pages_ && number > pages_)) return std::nullopt;
    // The cast comes before the multiplication, which would otherwise wrap in 32 bits for pages
    // beyond 4 GiB.
    if (!file_.seek(qint64(number - 1) * pageSize_)) return std::nullopt;
    QByteArray raw = file_.read(pageSize_);
    if (raw.size() != pageSize_) return std::nullopt;
    std::optional<QByteArray> plain = encrypted_ ? decrypt(raw, number) : std::optional<QByteArray>(raw);
    // With the reserve cut off, callers can take the end of the array as the end of the page's
    // content.
    if (plain) plain->truncate(usableSize());
    return plain;
  }

 private:
  // A right key mostly stops at the first page, while a wrong one costs a read and an HMAC for
  // every page of the file.
  bool keyProven() {
    for (std::uint32_t number = 1; number <= pages_; ++number) {
      if (page(number)) return true;
    }
    return false;
  }

  // The salt is the first 16 bytes of the file. Fills key_ first, because the HMAC key is derived
  // from it.
  bool deriveKeys(const std::string& key, const unsigned char* salt) {
    std::memcpy(salt_, salt, kSaltSize);
    // A key given as x'<64 hex digits>' is the raw key; any other text is a passphrase.
    if (key.size() == 67 && key.starts_with("x'") && key.back() == '\'') {
      // Two digits make a byte, the high one first, starting after the x and the quote: "1f" gives
      // 1 * 16 + 15 = 31.
      for (int i = 0; i < kKeySize; ++i) {
        const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10); };
        key_[i] = static_cast<unsigned char>(digit(key[2 + 2 * i]) * 16 + digit(key[3 + 2 * i]));
      }
    } else if (PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), salt_, kSaltSize, kCipherKdfRounds,
                                 EVP_sha1(), kKeySize, key_) != 1) {
      return false;
    }
    unsigned char hmacSalt[kSaltSize];
    // The second derivation uses a changed salt, so that the HMAC key differs from the encryption
    // key.
    for (int i = 0; i < kSaltSize; ++i) hmacSalt[i] = salt_[i] ^ 0x3a;
    return PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key_), kKeySize, hmacSalt, kSaltSize, 2, EVP_sha1(),
                             kKeySize, hmacKey_) == 1;
  }

  // The HMAC is checked before anything is decrypted, so a wrong key or a damaged page gives none
  // instead of garbage.
  std::optional<QByteArray> decrypt(const QByteArray& raw, std::uint32_t number) {
    const auto* in = reinterpret_cast<const unsigned char*>(raw.constData());
    const int offset = number == 1 ? kSaltSize : 0;
    // Page 1 keeps the salt unencrypted at its start: 1024 - 48 - 16 = 960 bytes are encrypted
    // there and 976 on the others. Both are multiples of the 16-byte cipher block, which
    // decrypting without padding needs.
    const int size = pageSize_ - reserve_ - offset;
    const unsigned char* iv = in + pageSize_ - reserve_;
    // The HMAC covers the encrypted bytes, the IV and the page number.
    std::vector<unsigned char> signedPart(in + offset, in + offset + size + kIvSize);
    // The number goes in as four bytes, low byte first. It ties a page to its place, so one copied
    // to another position fails the check.
    for (int shift = 0; shift < 32; shift += 8) signedPart.push_back(static_cast<unsigned char>(number >> shift));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (!HMAC(EVP_sha1(), hmacKey_, kKeySize, signedPart.data(), signedPart.size(), mac, &macSize) ||
        macSize != kHmacSize || CRYPTO_memcmp(mac, iv + kIvSize, kHmacSize) != 0) {
      return std::nullopt;
    }

    // A full page of zeros, so the reserve at the end stays empty until page() cuts it off.
    QByteArray out(pageSize_, '\0');
    auto* plain = reinterpret_cast<unsigned char*>(out.data());
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    // Padding is off because the encrypted part fills its blocks exactly; otherwise the final step
    // would take the last bytes of content for padding. A null context ends the chain at once, and
    // freeing null is allowed.
    const bool ok = cipher && EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key_, iv) == 1 &&
                    EVP_CIPHER_CTX_set_padding(cipher, 0) == 1 &&
                    EVP_DecryptUpdate(cipher, plain + offset, &written, in + offset, size) == 1 &&
                    EVP_DecryptFinal_ex(cipher, plain + offset + written, &last) == 1;
    EVP_CIPHER_CTX_free(cipher);
    if (!ok) return std::nullopt;
    // Puts the header back where the salt was, so page 1 has the same offsets as in a plain file.
    if (number == 1) std::memcpy(plain, kPlainHeader, sizeof kPlainHeader);
    return out;
  }

  QFile file_;
  int pageSize_ = 0;
  int reserve_ = 0;
  bool encrypted_ = false;
  std::uint32_t pages_ = 0;
  unsigned char salt_[kSaltSize] = {};
  unsigned char key_[kKeySize] = {};
  unsigned char hmacKey_[kKeySize] = {};
};

// One table row in stored column order. It can have fewer values than the table has columns, since
// SQLite does not rewrite old rows when a column is added.
struct Record {
  std::int64_t rowid = 0;
  std::vector<sql::Value> values;
};

// The cells of one table leaf page, each record whole (its overflow pages
// followed); a cell whose text runs into a missing page is left out.
std::vector<Record> leafRecords(PageReader& reader, std::uint32_t number, const QByteArray& page) {
  std::vector<Record> records;
  const auto* p = reinterpret_cast<const unsigned char*>(page.constData());
  const unsigned char* end = p + page.size();
  // Page 1 carries the 100-byte file header before its own page header; cell offsets still count
  // from the start of the page.
  const int header = number == 1 ? 100 : 0;
  const std::uint32_t cells = be16(p + header + 3);
  const int usable = reader.usableSize();
  // The most and the least of a record that SQLite keeps on the leaf itself. With 976 usable bytes
  // these are 941 and 964 * 32 / 255 - 23 = 97.
  const std::uint32_t maxLocal = usable - 35;
  const std::uint32_t minLocal = (usable - 12) * 32 / 255 - 23;
  for (std::uint32_t i = 0; i < cells; ++i) {
    const std::size_t pointerAt = header + 8 + 2 * i;
    // A damaged cell count can point past the page; all later pointers lie further on, so the loop
    // ends. A bad single cell is only skipped.
    if (pointerAt + 2 > static_cast<std::size_t>(page.size())) break;
    const unsigned char* cell = p + be16(p + pointerAt);
    if (cell >= end) continue;
    std::uint64_t payloadSize = 0;
    std::uint64_t rowid = 0;
    if (!readVarint(cell, end, payloadSize) || !readVarint(cell, end, rowid)) continue;
    // Turns away absurd sizes from damaged cells, and makes the narrowing to 32 bits below
    // lossless.
    if (payloadSize > (1u << 30)) continue;
    std::uint32_t local = static_cast<std::uint32_t>(payloadSize);
    if (payloadSize > maxLocal) {
      // The part kept here is chosen so that the overflow pages fill up, if it fits. For 1500
      // bytes, k = 97 + 1403 % 972 = 528, and the other 972 fill one page. For 2000 bytes, k = 97
      // + 1903 % 972 = 1028 is over 941, so 97 stay.
      const std::uint32_t k = minLocal + static_cast<std::uint32_t>((payloadSize - minLocal) % (usable - 4));
      local = k <= maxLocal ? k : minLocal;
    }
    if (local > static_cast<std::size_t>(end - cell)) continue;
    std::string payload(reinterpret_cast<const char*>(cell), local);
    bool whole = true;
    if (local < payloadSize) {
      if (local + 4 > static_cast<std::size_t>(end - cell)) continue;
      // The number of the first overflow page follows the local part directly.
      std::uint32_t next = be32(cell + local);
      std::set<std::uint32_t> seen;
      while (payload.size() < payloadSize) {
        // Zero ends the chain too early, and a page seen before means a loop, which would fill the
        // record with repeated bytes.
        if (next == 0 || !seen.insert(next).second) {
          whole = false;
          break;
        }
        const std::optional<QByteArray> overflow = reader.page(next);
        if (!overflow) {
          whole = false;
          break;
        }
        const auto* o = reinterpret_cast<const unsigned char*>(overflow->constData());
        // Each overflow page starts with the four-byte number of the next; the last page is taken
        // only as far as the record needs.
        const std::size_t take = std::min<std::size_t>(payloadSize - payload.size(), overflow->size() - 4);
        payload.append(reinterpret_cast<const char*>(o + 4), take);
        next = be32(o);
      }
    }
    if (!whole) continue;

    // The record: a header of serial types, then the values.
    const auto* r = reinterpret_cast<const unsigned char*>(payload.data());
    const unsigned char* rEnd = r + payload.size();
    const unsigned char* types = r;
    std::uint64_t headerSize = 0;
    // The header size counts its own varint, so the values begin exactly that many bytes from the
    // record's start.
    if (!readVarint(types, rEnd, headerSize) || headerSize > payload.size()) continue;
    const unsigned char* headerEnd = r + headerSize;
    const unsigned char* body = headerEnd;
    Record record;
    record.rowid = static_cast<std::int64_t>(rowid);
    bool valid = true;
    // Two positions move together: one through the types in the header, the other through the
    // values in the body. A null moves only the first.
    while (types < headerEnd) {
      std::uint64_t type = 0;
      if (!readVarint(types, headerEnd, type)) {
        valid = false;
        break;
      }
      if (type == 0) {
        record.values.emplace_back();
      } else if (type <= 6 || type == 7) {
        // The index is the serial type. Types 1 to 6 are integers, where 5 takes six bytes and 6
        // takes eight; 7 is an eight-byte double.
        static const int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8};
        const int size = kSizes[type];
        if (size > rEnd - body) {
          valid = false;
          break;
        }
        std::uint64_t bits = 0;
        for (int b = 0; b < size; ++b) bits = (bits << 8) | body[b];
        body += size;
        if (type == 7) {
          double real = 0;
          std::memcpy(&real, &bits, sizeof real);
          record.values.emplace_back(real);
        } else {
          // Sign-extend from `size` bytes.
          const int shift = 64 - 8 * size;
          // Moves the value's sign bit to the top and back down: the single byte 0xFE shifts by 56
          // and comes out as -2, not 254.
          record.values.emplace_back(static_cast<std::int64_t>(bits << shift) >> shift);
        }
      } else if (type == 8 || type == 9) {
        // These types are the constants 0 and 1 and take no bytes in the body.
        record.values.emplace_back(static_cast<std::int64_t>(type - 8));
      } else if (type >= 12) {
        // The type carries the length, even for a blob and odd for a text: 23 is a text of (23 -
        // 12) / 2 = 5 bytes, 13 the empty text.
        const std::uint64_t size = (type - 12) / 2;
        if (size > static_cast<std::uint64_t>(rEnd - body)) {
          valid = false;
          break;
        }
        if (type % 2 == 0) {
          record.values.emplace_back(sql::Blob(body, body + size));
        } else {
          record.values.emplace_back(std::string(reinterpret_cast<const char*>(body), size));
        }
        body += size;
      } else {
        // Types 10 and 11 do not occur in stored tables, so the record is taken as damaged.
        valid = false;
        break;
      }
    }
    if (valid) records.push_back(std::move(record));
  }
  return records;
}

// Schema records are told by their shape, because the schema can spread from page 1 to others. The
// five values are kind, name, table name, root page and SQL text.
bool isSchemaRecord(const Record& record) {
  if (record.values.size() != 5 || record.values[0].type() != sql::Value::Type::Text) return false;
  const std::string kind = record.values[0].asText();
  return kind == "table" || kind == "index" || kind == "trigger" || kind == "view";
}

// The column names of a stored CREATE TABLE, in order; empty when it is not one.
std::vector<std::string> createdColumns(const std::string& sql) {
  // Splits the text in the outer parentheses at the commas that lie in no inner ones. ("a ""b"""
  // TEXT, n DECIMAL(10,2), PRIMARY KEY (n)) gives a "b" and n.
  std::vector<std::string> columns;
  const std::size_t open = sql.find('(');
  if (open == std::string::npos) return columns;
  int depth = 0;
  std::string part;
  // Takes the leading name of one part. Only an unquoted name is compared with the constraint
  // words, so a column quoted as "check" is kept.
  const auto take = [&columns](std::string text) {
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos) return;
    std::string name;
    if (text[at] == '"' || text[at] == '`' || text[at] == '[') {
      const char close = text[at] == '[' ? ']' : text[at];
      for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == close) {
          // A doubled quote inside a quoted name stands for one quote character; a bracketed name
          // has no such form.
          if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
            name += close;
            ++i;
            continue;
          }
          break;
        }
        name += text[i];
      }
    } else {
      while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) name += text[at++];
      std::string upper;
      for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Table constraints name no column of their own.
      if (upper == "PRIMARY" || upper == "UNIQUE" || upper == "CHECK" || upper == "FOREIGN" || upper == "CONSTRAINT") {
        return;
      }
    }
    if (!name.empty()) columns.push_back(name);
  };
  char quote = 0;
  for (std::size_t i = open + 1; i < sql.size(); ++i) {
    const char c = sql[i];
    // Commas and parentheses inside quotes are plain text. A doubled quote closes and at once
    // reopens, so it needs no case of its own.
    if (quote) {
      if (c == quote) quote = 0;
      part += c;
      continue;
    }
    if (c == '"' || c == '\'' || c == '`') quote = c;
    if (c == '(') ++depth;
    // Tests the depth before lowering it: at 0 this closes the column list, deeper it only leaves
    // an inner pair.
    if (c == ')' && depth-- == 0) {
      take(part);
      break;
    }
    if (c == ',' && depth == 0) {
      take(part);
      part.clear();
      continue;
    }
    part += c;
  }
  return columns;
}

// Asks whether SQLite could have stored the value in a column of this declared type. Only a number
// in a text column is ruled out, since the other kinds can stand in any column.
bool fitsType(const sql::Value& value, const std::string& declared) {
  std::string type;
  for (char c : declared) type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  switch (value.type()) {
    case sql::Value::Type::Null:
      return true;
    case sql::Value::Type::Integer:
    case sql::Value::Type::Real:
      // A column of text affinity turns every number into text.
      return type.find("CHAR") == std::string::npos && type.find("CLOB") == std::string::npos &&
             type.find("TEXT") == std::string::npos;
    case sql::Value::Type::Text:
      return true;
    case sql::Value::Type::Blob:
      return true;
  }
  return false;
}

// The one layout every record of the page fits, or none.
const std::string* matchLayout(const std::vector<Record>& records, const ScanLayouts& layouts) {
  if (records.empty()) return nullptr;
  std::size_t widest = 0;
  // Rows older than an added column are shorter, so the widest record stands for the table's
  // width.
  for (const Record& record : records) widest = std::max(widest, record.values.size());
  const std::string* found = nullptr;
  for (const auto& [table, columns] : layouts) {
    if (columns.size() != widest) continue;
    bool fits = true;
    for (const Record& record : records) {
      // Our keys are texts, never NULL.
      if (record.values.empty() || columns.empty() ||
          (!columns[0].rowidAlias && record.values[0].type() != sql::Value::Type::Text)) {
        fits = false;
        break;
      }
      for (std::size_t i = 0; fits && i < record.values.size(); ++i) fits = fitsType(record.values[i], columns[i].type);
      if (!fits) break;
    }
    if (!fits) continue;
    if (found) return nullptr;  // two tables could have held it: neither is guessed
    // Points at the key inside the layouts, so it is good only as long as they are.
    found = &table;
  }
  return found;
}

std::map<std::string, ScannedTable> scan(const QString& path, const std::optional<std::string>& key,
                                         const ScanLayouts& layouts) {
  std::map<std::string, ScannedTable> found;
  PageReader reader;
  // A file that cannot be opened or a key that does not hold gives an empty map, the same as a
  // file with no rows to find.
  if (!reader.open(path, key)) return found;

  // Every table leaf page that is left, and the schema records among them.
  std::map<std::uint32_t, std::vector<Record>> leaves;
  std::map<std::uint32_t, std::vector<std::uint32_t>> children;  // interior table pages
  std::map<std::string, std::pair<std::uint32_t, std::vector<std::string>>> schema;  // table: root, columns
  std::set<std::uint32_t> schemaPages;
  for (std::uint32_t number = 1; number <= reader.pageCount(); ++number) {
    const std::optional<QByteArray> page = reader.page(number);
    if (!page) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(page->constData());
    const int header = number == 1 ? 100 : 0;
    if (page->size() < header + 12) continue;
    // 0x05 marks an interior table page, 0x0d a table leaf; index pages carry other marks and are
    // passed over.
    if (p[header] == 0x05) {
      const std::uint32_t cells = be16(p + header + 3);
      std::vector<std::uint32_t>& list = children[number];
      for (std::uint32_t i = 0; i < cells && header + 12 + 2 * i + 2 <= static_cast<std::uint32_t>(page->size()); ++i) {
        // Each interior cell begins with the four-byte number of its child page.
        const std::uint32_t at = be16(p + header + 12 + 2 * i);
        if (at + 4 <= static_cast<std::uint32_t>(page->size())) list.push_back(be32(p + at));
      }
      // The rightmost child stands in the page header, not in a cell; without it the last branch
      // of the tree would find no owner.
      list.push_back(be32(p + header + 8));
      continue;
    }
    if (p[header] != 0x0d) continue;
    std::vector<Record> records = leafRecords(reader, number, *page);
    for (const Record& record : records) {
      if (!isSchemaRecord(record)) continue;
      // Done for records of every kind, so that a page of the schema is never matched to a data
      // table below.
      schemaPages.insert(number);
      if (record.values[0].asText() != "table" || record.values[3].type() != sql::Value::Type::Integer) continue;
      const std::string name = record.values[1].asText();
      if (!layouts.contains(name)) continue;
      // Where several schema records have the same name, the one read last stands.
      schema[name] = {static_cast<std::uint32_t>(record.values[3].asInt()),
                      createdColumns(record.values[4].asText())};
    }
    // The records are moved away here, so the schema has to be taken from them before.
    leaves.emplace(number, std::move(records));
  }

  // Pages the schema's roots lead to belong to those tables.
  std::map<std::uint32_t, std::string> owner;
  for (const auto& [table, entry] : schema) {
    std::vector<std::uint32_t> todo{entry.first};
    std::set<std::uint32_t> seen;
    while (!todo.empty()) {
      const std::uint32_t number = todo.back();
      todo.pop_back();
      // Damaged child pointers can lead back to a page already visited; without this the walk
      // would not end.
      if (!seen.insert(number).second) continue;
      if (const auto inner = children.find(number); inner != children.end()) {
        todo.insert(todo.end(), inner->second.begin(), inner->second.end());
      } else if (leaves.contains(number)) {
        // A leaf that two roots lead to stays with the table that comes first in the schema map.
        owner.emplace(number, table);
      }
    }
  }

  for (auto& [number, records] : leaves) {
    // The rest works leaf by leaf: the tree's word on the owner comes first, and the layout is
    // compared only where no root led to the page.
    if (schemaPages.contains(number) || records.empty()) continue;
    const std::string* table = nullptr;
    if (const auto known = owner.find(number); known != owner.end()) {
      table = &known->second;
    } else {
      table = matchLayout(records, layouts);
    }
    if (!table) continue;
    const std::vector<ScanColumn>& layout = layouts.at(*table);
    ScannedTable& into = found[*table];
    if (into.columns.empty()) {
      const auto stored = schema.find(*table);
      // The names in the file's own CREATE TABLE come first, since its columns may stand in
      // another order than in the layout. They are set once, with the table's first leaf.
      if (stored != schema.end() && !stored->second.second.empty()) {
        into.columns = stored->second.second;
      } else {
        for (const ScanColumn& column : layout) into.columns.push_back(column.name);
      }
    }
    for (Record& record : records) {
      // A record wider than the column list cannot be named and is dropped. A shorter one is kept
      // as it is, so a row may hold fewer values than there are columns.
      if (record.values.empty() || record.values.size() > into.columns.size()) continue;
      for (std::size_t i = 0; i < record.values.size(); ++i) {
        // The rowid stands for an INTEGER PRIMARY KEY column, which the record leaves NULL.
        for (const ScanColumn& column : layout) {
          if (column.rowidAlias && column.name == into.columns[i] && record.values[i].isNull()) {
            record.values[i] = sql::Value(record.rowid);
          }
        }
      }
      // Rows come in page order and are not compared with each other, so a key can occur twice
      // when an old copy of its page is still in the file.
      into.rows.push_back(std::move(record.values));
    }
  }
  return found;
}

}  // namespace page_scan

std::map<std::string, ScannedTable> scanLibraryPages(const QString& path, const std::optional<std::string>& key,
                                                     const ScanLayouts& layouts) {
  return page_scan::scan(path, key, layouts);
}

// Calls back in ascending page order with the plain bytes, without the reserve. Unreadable pages
// are left out, so numbers can have gaps, and true says only that the file opened. The page is
// gone after the callback returns, so a caller that needs it longer copies it.
bool forEachLibraryPage(const QString& path, const std::optional<std::string>& key,
                        const std::function<void(std::uint32_t number, const QByteArray& page)>& each) {
  page_scan::PageReader reader;
  if (!reader.open(path, key)) return false;
  for (std::uint32_t number = 1; number <= reader.pageCount(); ++number) {
    if (const std::optional<QByteArray> page = reader.page(number)) each(number, *page);
  }
  return true;
}

}  // namespace tellwick::sync
