/*
 * Judges the bytes received so far as one HTTP request head: incomplete until the empty line
 * arrives, refused when too long or malformed, otherwise complete with method, decoded path and
 * optional code. No state is kept between calls, so the caller passes the whole buffer each time.
 */
#include "features/auth/data/oauth_request.h"

#include <QList>
#include <QUrl>
#include <QUrlQuery>

namespace tellwick::auth {

namespace {

OAuthRequest refused() { return OAuthRequest{OAuthRequest::Status::refused, {}, {}, std::nullopt}; }

bool isToken(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (char c : text) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

bool isVisibleAscii(const QByteArray& text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
  }
  return true;
}

}  // namespace

OAuthRequest parseOAuthRequest(const QByteArray& received) {
  const qsizetype end = received.indexOf("\r\n\r\n");
  if (end < 0) {
    // Even the request line must come within the limit.
    if (received.size() > kOAuthRequestHeadLimit) return refused();
    return {};
  }
  // The 4 counts the closing "\r\n\r\n" itself: found at 8188 the head is 8192 bytes and passes,
  // at 8189 it is refused.
  if (end + 4 > kOAuthRequestHeadLimit) return refused();
  const qsizetype lineEnd = received.indexOf("\r\n");
  // split() keeps empty parts, so a doubled space gives four parts and the line is refused.
  const QList<QByteArray> parts = received.left(lineEnd).split(' ');
  if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') || !isVisibleAscii(parts[1]) ||
      !(parts[2] == "HTTP/1.1" || parts[2] == "HTTP/1.0")) {
    return refused();
  }
  // Header lines: each a name, a colon and a value, split only at "\r\n".
  if (lineEnd < end) {
    const QByteArray headers = received.mid(lineEnd + 2, end - lineEnd - 2);
    qsizetype from = 0;
    while (from <= headers.size()) {
      qsizetype to = headers.indexOf("\r\n", from);
      if (to < 0) to = headers.size();
      const QByteArray line = headers.mid(from, to - from);
      // The colon test refuses a line without a colon (-1) and one with an empty name (0).
      if (line.contains('\r') || line.contains('\n') || line.indexOf(':') <= 0) return refused();
      // The last line has no "\r\n" of its own, so "to" is the full size and this step goes past
      // it, ending the loop.
      from = to + 2;
    }
  }
  const QUrl target(QString::fromLatin1(parts[1]), QUrl::StrictMode);
  // "//host/…" would read as an address of another host.
  if (!target.isValid() || !target.isRelative() || !target.authority().isEmpty() || parts[1].startsWith("//") ||
      !target.path().startsWith(QLatin1Char('/'))) {
    return refused();
  }
  OAuthRequest request;
  request.status = OAuthRequest::Status::complete;
  request.method = parts[0];
  // Decoding comes before the caller's comparison, so "/c%61llback" also reads as "/callback".
  request.path = target.path(QUrl::FullyDecoded);
  const QUrlQuery query(target);
  // An absent code stays none, while "?code=" gives an empty text.
  if (query.hasQueryItem(QStringLiteral("code"))) {
    request.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  }
  return request;
}

}  // namespace tellwick::auth
