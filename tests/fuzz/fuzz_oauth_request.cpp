// The browser sign-in listener's request-head reader on arbitrary bytes: it
// never reads past the head limit, a complete head stays complete (and the
// same) as more bytes arrive, and a complete head has a method and an
// absolute path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/auth/data/oauth_request.h"

using tellwick::auth::kOAuthRequestHeadLimit;
using tellwick::auth::OAuthRequest;
using tellwick::auth::parseOAuthRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const OAuthRequest request = parseOAuthRequest(bytes);
  if (request.status == OAuthRequest::Status::incomplete && bytes.size() > kOAuthRequestHeadLimit) std::abort();
  if (request.status != OAuthRequest::Status::complete) return 0;
  if (request.method.isEmpty() || !request.path.startsWith(QLatin1Char('/'))) std::abort();
  if (bytes.indexOf("\r\n\r\n") + 4 > kOAuthRequestHeadLimit) std::abort();
  const OAuthRequest longer = parseOAuthRequest(bytes + "GET / HTTP/1.1\r\n\r\n");
  if (longer.status != request.status || longer.method != request.method || longer.path != request.path ||
      longer.code != request.code) {
    std::abort();
  }
  return 0;
}
