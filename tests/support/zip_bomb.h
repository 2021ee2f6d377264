#pragma once

// A ZIP archive built by hand around one DEFLATE entry of zero bytes whose
// headers may lie about its size: the bomb the readers must refuse within
// their limits. Inflating it is cheap to make and costs its full size to read.

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

namespace tellwick::testing {

namespace zip_bomb_detail {
inline QByteArray le16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, reinterpret_cast<uchar*>(b.data()));
  return b;
}
inline QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, reinterpret_cast<uchar*>(b.data()));
  return b;
}
}  // namespace zip_bomb_detail

// One DEFLATE entry of `zeros` zero bytes whose headers claim `claimedSize`,
// built by hand: a bomb that lies about what it holds.
inline QByteArray zeroBomb(qint64 zeros, quint32 claimedSize, const QByteArray& name = "zeros.bin") {
  using zip_bomb_detail::le16;
  using zip_bomb_detail::le32;
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE), Z_OK);
  const QByteArray chunk(1 << 20, '\0');
  QByteArray compressed;
  QByteArray out(1 << 16, '\0');
  uLong crc = crc32(0, nullptr, 0);
  for (qint64 left = zeros; left > 0 || z.avail_in > 0;) {
    const bool last = left <= chunk.size();
    const auto take = static_cast<uInt>(std::min<qint64>(left, chunk.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), take);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    z.avail_in = take;
    left -= take;
    int status = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(out.constData(), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    if (last) break;
  }
  deflateEnd(&z);

  auto header = [&](bool central) {
    QByteArray h = central ? QByteArray("PK\x01\x02", 4) + le16(20) : QByteArray("PK\x03\x04", 4);
    h += le16(20) + le16(0) + le16(8) + le16(0) + le16(0x21);
    h += le32(static_cast<quint32>(crc)) + le32(static_cast<quint32>(compressed.size())) + le32(claimedSize);
    h += le16(static_cast<quint16>(name.size())) + le16(0);
    if (central) h += le16(0) + le16(0) + le16(0) + le32(0) + le32(0);
    return h + name;
  };
  const QByteArray local = header(false);
  const QByteArray central = header(true);
  const auto centralAt = static_cast<quint32>(local.size() + compressed.size());
  const QByteArray end = QByteArray("PK\x05\x06", 4) + le16(0) + le16(0) + le16(1) + le16(1) +
                         le32(static_cast<quint32>(central.size())) + le32(centralAt) + le16(0);
  return local + compressed + central + end;
}

}  // namespace tellwick::testing
