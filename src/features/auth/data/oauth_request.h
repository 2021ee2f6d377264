#pragma once

// The head of one HTTP request to the browser sign-in's loopback listener.
// Any local process can connect, so the head is read defensively: a request
// line and headers ended by an empty line, at most kOAuthRequestHeadLimit
// bytes, the target an absolute path. Qt Core only.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tellwick::auth {

inline constexpr qsizetype kOAuthRequestHeadLimit = 8192;

struct OAuthRequest {
  enum class Status {
    incomplete,  // more bytes may finish it
    complete,
    refused,  // malformed or over the limit: answer nothing more and drop it
  };
  Status status = Status::incomplete;
  QByteArray method;
  QString path;                 // decoded, without the query
  std::optional<QString> code;  // the "code" query value, decoded, when present
};

// Reads the head from the bytes received so far.
OAuthRequest parseOAuthRequest(const QByteArray& received);

}  // namespace tellwick::auth
