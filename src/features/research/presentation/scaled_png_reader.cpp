#include "features/research/presentation/scaled_png_reader.h"

#include <QFile>
#include <QThread>

#include <png.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <cstdint>
#include <vector>

namespace tellwick::research {

namespace {

void readData(png_structp png, png_bytep out, png_size_t length) {
  auto* file = static_cast<QFile*>(png_get_io_ptr(png));
  if (file->read(reinterpret_cast<char*>(out), static_cast<qint64>(length)) != static_cast<qint64>(length)) {
    png_error(png, "truncated");
  }
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Everything the decode keeps lives here, outside the frame that libpng's
// errors jump back to.
struct Scaler {
  QImage image;
  std::vector<png_byte> row;
  std::vector<std::uint32_t> columnStart;  // the first source column of each output column, and the width
  std::vector<std::uint32_t> columnCount;
  bool alpha = false;
  // Palette and gray rows under 8 bits stay packed as libpng gives them (its
  // unpacking, on the one reading thread, was most of a scan's decode): the
  // summing threads look each index up here, premultiplied where there is alpha.
  struct Entry {
    std::uint32_t r = 0, g = 0, b = 0, a = 255;
  };
  std::array<Entry, 256> palette{};
  int indexBits = 0;  // 0: rows of `channels` bytes a pixel
  // 1-bit rows: each output column's bits in the big-endian eight bytes from its first byte (0: a run too long for that).
  std::vector<std::uint64_t> bitMask;
  // 1-bit rows: the colour of a box of `total` pixels, `on` of them set, at total * (bitTotalMax + 1) + on.
  std::vector<QRgb> bitColours;
  std::uint32_t bitTotalMax = 0;

  void makeBitColours(std::uint32_t totalMax) {
    bitTotalMax = totalMax;
    bitColours.assign(std::size_t(totalMax + 1) * (totalMax + 1), 0);
    const Entry& p0 = palette[0];
    const Entry& p1 = palette[1];
    for (std::uint32_t total = 1; total <= totalMax; ++total) {
      // The same rounding as the sums of other pictures.
      const std::uint64_t n = std::uint64_t(total) * (alpha ? 255 : 1);
      const std::uint64_t m = ((1ull << 32) + n - 1) / n;
      const auto avg = [m](std::uint32_t v) { return std::min<std::uint32_t>(255, std::uint32_t((v * m + (1ull << 31)) >> 32)); };
      for (std::uint32_t on = 0; on <= total; ++on) {
        const std::uint32_t off = total - on;
        bitColours[std::size_t(total) * (totalMax + 1) + on] = (alpha ? avg((off * p0.a + on * p1.a) * 255) << 24 : 0xFF000000u) |
                                                 avg(off * p0.r + on * p1.r) << 16 | avg(off * p0.g + on * p1.g) << 8 |
                                                 avg(off * p0.b + on * p1.b);
      }
    }
  }

  static std::uint64_t byteSwapped(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
  }
  // Without a popcount instruction in the baseline, the library call was a fifth of the summing.
  static std::uint32_t bitCount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return std::uint32_t((v * 0x0101010101010101ull) >> 56);
  }

  // A run of output columns, summed by a thread of its own.
  struct Part {
    int from = 0;  // output columns from..to
    int to = 0;
    std::vector<std::uint32_t> sums;  // four per output column of the part
    std::array<std::pair<std::uint32_t, std::vector<std::uint64_t>>, 2> scales{};  // by rows summed
    std::size_t nextScale = 0;
    std::uint32_t rowsSummed = 0;
    int written = 0;  // output rows done
    std::thread thread;
  };
  std::vector<Part> parts;

  // libpng inflates rows on the reading thread while the parts sum them, in
  // batches; a batch is free again once every part has summed it.
  static constexpr int kBatchRows = 32;
  struct Batch {
    std::vector<png_byte> rows;
    int count = 0;
    std::int64_t sequence = -1;  // the batch's place in the file's order
    int pending = 0;             // parts still to sum it
  };
  std::array<Batch, 2> batches;
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // no more batches come
  std::size_t rowBytes = 0;
  int channels = 0;
  std::uint32_t sourceHeight = 0;
  int targetHeight = 0;

  ~Scaler() { stopSumming(); }

  int written() const {
    int least = parts.empty() ? 0 : parts.front().written;
    for (const Part& part : parts) least = std::min(least, part.written);
    return least;
  }

  png_byte* batchRow(int batch, int k) { return batches[std::size_t(batch)].rows.data() + std::size_t(k) * rowBytes; }

  void startSumming(int threads) {
    // Eight bytes past the last row: the 1-bit masks read a whole word.
    for (Batch& batch : batches) batch.rows.resize(rowBytes * kBatchRows + 8);
    const int width = image.width();
    threads = std::clamp(threads, 1, std::max(1, width / 256));
    parts.resize(std::size_t(threads));
    for (int i = 0; i < threads; ++i) {
      Part& part = parts[std::size_t(i)];
      part.from = int(std::int64_t(width) * i / threads);
      part.to = int(std::int64_t(width) * (i + 1) / threads);
      part.sums.assign(std::size_t(part.to - part.from) * 4, 0);
    }
    for (Part& part : parts) part.thread = std::thread([this, &part] { sumBatches(part); });
  }
  // Waits until batch `sequence` may be filled (its slot summed by every part).
  void waitFree(std::int64_t sequence) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return batches[std::size_t(sequence % 2)].pending == 0; });
  }
  void publish(std::int64_t sequence, int count) {
    {
      const std::lock_guard lock(mutex);
      Batch& batch = batches[std::size_t(sequence % 2)];
      batch.count = count;
      batch.sequence = sequence;
      batch.pending = int(parts.size());
    }
    changed.notify_all();
  }
  // Ends the summing threads after the batches handed over (all of them, or those before an error).
  void stopSumming() {
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
    for (Part& part : parts) {
      if (part.thread.joinable()) part.thread.join();
    }
  }

  void sumBatches(Part& part) {
    int current = 0;
    std::uint32_t y = 0;
    for (std::int64_t sequence = 0;; ++sequence) {
      const int b = int(sequence % 2);
      int count = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return batches[std::size_t(b)].sequence == sequence || done; });
        if (batches[std::size_t(b)].sequence != sequence) break;
        count = batches[std::size_t(b)].count;
      }
      for (int k = 0; k < count; ++k, ++y) {
        const int out = int(std::uint64_t(y) * std::uint64_t(targetHeight) / sourceHeight);
        if (out != current && part.rowsSummed > 0) {
          flush(part);
          repeatUntil(part, out);
          current = out;
        }
        add(part, batchRow(b, k));
      }
      bool freed = false;
      {
        const std::lock_guard lock(mutex);
        freed = --batches[std::size_t(b)].pending == 0;
      }
      if (freed) changed.notify_all();
    }
    if (y < sourceHeight) return;  // cut short by an error
    if (part.rowsSummed > 0) flush(part);
    repeatUntil(part, targetHeight);
  }

  void flush(Part& part) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(part.written));
    // A multiplication and a shift per channel: divisions here were most of the decode.
    const std::vector<std::uint64_t>& scale = scaleFor(part, part.rowsSummed);
    const std::uint32_t* s = part.sums.data();
    for (int x = part.from; x < part.to; ++x, s += 4) {
      const std::uint64_t m = scale[std::size_t(x - part.from)];
      const auto avg = [m](std::uint32_t v) { return std::min<std::uint32_t>(255, std::uint32_t((v * m + (1ull << 31)) >> 32)); };
      if (indexBits == 1) {
        // One count of set bits per column: the box's colour follows from it and the box's size.
        const std::uint32_t total = columnCount[std::size_t(x)] * part.rowsSummed;
        if (total <= bitTotalMax && s[0] <= total) {
          line[x] = bitColours[std::size_t(total) * (bitTotalMax + 1) + s[0]];
          continue;
        }
        const std::uint32_t on = s[0];
        const std::uint32_t off = total - std::min(on, total);
        const Entry& p0 = palette[0];
        const Entry& p1 = palette[1];
        line[x] = (alpha ? avg((off * p0.a + on * p1.a) * 255) << 24 : 0xFF000000u) | avg(off * p0.r + on * p1.r) << 16 |
                  avg(off * p0.g + on * p1.g) << 8 | avg(off * p0.b + on * p1.b);
        continue;
      }
      line[x] = (alpha ? avg(s[3]) << 24 : 0xFF000000u) | avg(s[0]) << 16 | avg(s[1]) << 8 | avg(s[2]);
    }
    std::fill(part.sums.begin(), part.sums.end(), 0);
    part.rowsSummed = 0;
    ++part.written;
  }

  // 2^32 / (the pixels summed per output pixel, times 255 with alpha), per output column of the part, for `rows` summed rows.
  const std::vector<std::uint64_t>& scaleFor(Part& part, std::uint32_t rows) {
    for (auto& [key, scale] : part.scales) {
      if (key == rows) return scale;
    }
    auto& [key, scale] = part.scales[part.nextScale];
    part.nextScale = (part.nextScale + 1) % part.scales.size();
    key = rows;
    scale.resize(std::size_t(part.to - part.from));
    for (int x = part.from; x < part.to; ++x) {
      const std::uint64_t n = std::uint64_t(columnCount[std::size_t(x)]) * rows * (alpha ? 255 : 1);
      scale[std::size_t(x - part.from)] = ((1ull << 32) + n - 1) / n;
    }
    return scale;
  }

  // Copies the part's last written row down to `upTo` (a picture enlarged vertically, from an interlaced pass).
  void repeatUntil(Part& part, int upTo) {
    const std::size_t offset = std::size_t(part.from) * 4;
    const std::size_t bytes = std::size_t(part.to - part.from) * 4;
    for (; part.written < upTo && part.written > 0; ++part.written) {
      std::memcpy(image.scanLine(part.written) + offset, image.scanLine(part.written - 1) + offset, bytes);
    }
  }

  // Adds one source row to the part: each output column sums its own run of source columns in registers.
  void add(Part& part, const png_byte* pixels) {
    if (indexBits != 0) {
      addIndexed(part, pixels);
      return;
    }
    std::uint32_t* d = part.sums.data();
    const std::uint32_t* start = columnStart.data();
    for (int x = part.from; x < part.to; ++x, d += 4) {
      std::uint32_t r = 0, g = 0, b = 0, a = 0;
      const png_byte* p = pixels + std::size_t(start[x]) * channels;
      const png_byte* end = pixels + std::size_t(start[x + 1]) * channels;
      switch (channels) {
        case 1: for (; p < end; p += 1) r += p[0]; g = b = r; break;
        case 2:
          for (; p < end; p += 2) {
            r += std::uint32_t(p[0]) * p[1];
            a += p[1];
          }
          g = b = r;
          break;
        case 3:
          for (; p < end; p += 3) {
            r += p[0];
            g += p[1];
            b += p[2];
          }
          break;
        default:
          for (; p < end; p += 4) {
            r += std::uint32_t(p[0]) * p[3];
            g += std::uint32_t(p[1]) * p[3];
            b += std::uint32_t(p[2]) * p[3];
            a += p[3];
          }
          break;
      }
      d[0] += r;
      d[1] += g;
      d[2] += b;
      d[3] += a * 255;
    }
    ++part.rowsSummed;
  }

  void addIndexed(Part& part, const png_byte* pixels) {
    std::uint32_t* d = part.sums.data();
    const std::uint32_t* start = columnStart.data();
    if (indexBits == 1) {
      // Only the set bits are counted, each column's run through a mask over eight bytes where it fits.
      for (int x = part.from; x < part.to; ++x, d += 4) {
        const std::uint64_t mask = bitMask[std::size_t(x)];
        std::uint32_t ones = 0;
        if (mask != 0) {
          std::uint64_t word = 0;
          std::memcpy(&word, pixels + (start[x] >> 3), 8);
          ones = bitCount(byteSwapped(word) & mask);
        } else {
          for (std::uint32_t i = start[x]; i < start[x + 1]; ++i) ones += (pixels[i >> 3] >> (7 - (i & 7))) & 1u;
        }
        d[0] += ones;
      }
    } else {
      const unsigned bits = unsigned(indexBits);
      const unsigned mask = (1u << bits) - 1;
      for (int x = part.from; x < part.to; ++x, d += 4) {
        std::uint32_t r = 0, g = 0, b = 0, a = 0;
        for (std::uint32_t i = start[x]; i < start[x + 1]; ++i) {
          const std::uint32_t at = i * bits;
          const Entry& entry = palette[(unsigned(pixels[at >> 3]) >> (8 - bits - (at & 7))) & mask];
          r += entry.r;
          g += entry.g;
          b += entry.b;
          a += entry.a;
        }
        d[0] += r;
        d[1] += g;
        d[2] += b;
        d[3] += a * 255;
      }
    }
    ++part.rowsSummed;
  }

  // The entries of a palette or low-bit gray picture, with its transparency.
  bool readPalette(png_structp png, png_infop info, int colorType, int bitDepth) {
    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    const bool hasTrans = png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                          png_get_tRNS(png, info, &trans, &transCount, &transColor) != 0;
    const int entries = 1 << bitDepth;
    std::array<std::array<std::uint32_t, 4>, 256> plain{};
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp colors = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &colors, &count) == 0 || count <= 0) return false;
      for (int i = 0; i < entries; ++i) {
        // An index past the palette reads as black, as libpng's expansion gives it.
        if (i < count) plain[std::size_t(i)] = {colors[i].red, colors[i].green, colors[i].blue, 255};
        else plain[std::size_t(i)] = {0, 0, 0, 255};
        if (hasTrans && trans && i < transCount) plain[std::size_t(i)][3] = trans[i];
      }
    } else {
      for (int i = 0; i < entries; ++i) {
        const std::uint32_t v = std::uint32_t(i * 255 / (entries - 1));
        plain[std::size_t(i)] = {v, v, v, 255};
        if (hasTrans && transColor && transColor->gray == i) plain[std::size_t(i)][3] = 0;
      }
    }
    alpha = false;
    for (int i = 0; i < entries; ++i) alpha = alpha || plain[std::size_t(i)][3] != 255;
    for (int i = 0; i < entries; ++i) {
      const auto& [r, g, b, a] = plain[std::size_t(i)];
      palette[std::size_t(i)] = alpha ? Entry{r * a, g * a, b * a, a} : Entry{r, g, b, 255};
    }
    indexBits = bitDepth;
    return true;
  }
};

// Plain locals only from here on: an error jumps back into this frame.
bool decode(png_structp png, png_infop info, QFile* file, QSize bound, int allocationLimitMb, Scaler& scaler) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, file, readData);
  // Damage still ends the decode where zlib finds it; the checksums over
  // every byte of the picture cost a tenth of its time and guard nothing the
  // viewer relies on.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8);
  if (indexed) {
    if (!scaler.readPalette(png, info, colorType, bitDepth)) return false;
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
  }
  // Larger reads of the compressed stream.
  png_set_compression_buffer_size(png, 256 * 1024);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if (width == 0 || height == 0 || channels < 1 || channels > 4) return false;
  if (!indexed) scaler.alpha = channels == 2 || channels == 4;

  // Interlaced rows come pass by pass: the last pass holds every odd row whole.
  const png_uint_32 sourceHeight = interlaced ? PNG_PASS_ROWS(height, 6) : height;
  if (sourceHeight == 0) return false;
  QSize target(int(std::min<png_uint_32>(width, 1u << 30)), int(std::min<png_uint_32>(height, 1u << 30)));
  if (target.width() > bound.width() || target.height() > bound.height()) {
    target = target.scaled(bound, Qt::KeepAspectRatio);
  }
  target = target.expandedTo(QSize(1, 1));
  const std::uint64_t bytes = std::uint64_t(target.width()) * std::uint64_t(target.height()) * 4;
  if (bytes > std::uint64_t(allocationLimitMb) * 1024 * 1024) return false;
  scaler.image = QImage(target, scaler.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (scaler.image.isNull()) return false;

  scaler.row.resize(png_get_rowbytes(png, info));
  // Source column x goes to output column x * target / width: every output column gets at least one.
  scaler.columnStart.resize(std::size_t(target.width()) + 1);
  scaler.columnCount.resize(std::size_t(target.width()));
  for (int x = 0; x <= target.width(); ++x) {
    scaler.columnStart[std::size_t(x)] =
        std::uint32_t((std::uint64_t(x) * width + std::uint64_t(target.width()) - 1) / std::uint64_t(target.width()));
  }
  for (int x = 0; x < target.width(); ++x) {
    scaler.columnCount[std::size_t(x)] = scaler.columnStart[std::size_t(x) + 1] - scaler.columnStart[std::size_t(x)];
  }
  // The sums stay within 32 bits: at most 255 x 255 per source pixel.
  if (scaler.indexBits == 1) {
    scaler.bitMask.assign(std::size_t(target.width()), 0);
    for (int x = 0; x < target.width(); ++x) {
      const std::uint32_t first = scaler.columnStart[std::size_t(x)] & 7;
      const std::uint32_t run = scaler.columnCount[std::size_t(x)];
      if (run == 0 || first + run > 64) continue;
      scaler.bitMask[std::size_t(x)] = (~0ull >> first) & ~(first + run == 64 ? 0ull : ~0ull >> (first + run));
    }
  }
  const std::uint64_t columnsPerPixel = (width + std::uint64_t(target.width()) - 1) / std::uint64_t(target.width());
  const std::uint64_t rowsPerPixel = (sourceHeight + std::uint64_t(std::max(1, target.height())) - 1) / std::uint64_t(std::max(1, target.height()));
  if (columnsPerPixel * rowsPerPixel * 255 * 255 >= (1ull << 32)) return false;
  // Boxes of a few hundred pixels at most get their colours from a table; larger ones are computed.
  if (scaler.indexBits == 1 && columnsPerPixel * rowsPerPixel <= 256) scaler.makeBitColours(std::uint32_t(columnsPerPixel * rowsPerPixel));

  if (interlaced) {
    for (int pass = 0; pass < 6; ++pass) {
      if (PNG_PASS_COLS(width, pass) == 0) continue;
      for (png_uint_32 y = 0; y < PNG_PASS_ROWS(height, pass); ++y) png_read_row(png, scaler.row.data(), nullptr);
    }
  }
  scaler.rowBytes = scaler.row.size();
  scaler.channels = channels;
  scaler.sourceHeight = sourceHeight;
  scaler.targetHeight = target.height();
  // This thread inflates; up to three others sum their runs of columns.
  scaler.startSumming(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
  // No lock is held while libpng reads: an error jumps straight back to the setjmp above.
  png_uint_32 y = 0;
  for (std::int64_t sequence = 0; y < sourceHeight; ++sequence) {
    scaler.waitFree(sequence);
    const int batch = int(sequence % 2);
    int k = 0;
    for (; k < Scaler::kBatchRows && y < sourceHeight; ++k, ++y) png_read_row(png, scaler.batchRow(batch, k), nullptr);
    scaler.publish(sequence, k);
  }
  scaler.stopSumming();
  return scaler.written() == target.height();
}

}  // namespace

bool isPngFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(8);
  return head.size() == 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, 8) == 0;
}

QImage readScaledPng(const QString& path, QSize bound, int allocationLimitMb) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || bound.isEmpty()) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  Scaler scaler;
  bool ok = decode(png, info, &file, bound, allocationLimitMb, scaler);
  scaler.stopSumming();
  ok = ok && scaler.written() == scaler.image.height();
  png_destroy_read_struct(&png, &info, nullptr);
  return ok ? std::move(scaler.image) : QImage();
}

}  // namespace tellwick::research
