#pragma once

// The one redaction step every log line passes through before it is written.

class QString;

namespace tellwick {

// Masks what looks like a secret with "[redacted]":
// - JWT-like texts (three base64url parts, the first starting "eyJ");
// - the value after a secret-bearing name and ":" or "=", plain or quoted:
//   names ending in apikey, api_key, api-key, token, secret, password,
//   passphrase or "_key"/"-key", and authorization, licenseCode, code_verifier
//   ("Authorization: Bearer x" keeps the scheme word);
// - "key=" and "code=" values and quoted JSON "key"/"code" strings;
// - the token after "Bearer";
// - the AI services' key shapes "sk-…", "sk-ant-…" and "AIza…" anywhere
//   (the x-api-key and x-goog-api-key headers are names ending in api-key);
// - runs of 32 or more base64/base64url characters that look random: they mix
//   letters with digits (or carry "+" or "=" padding) and do not read as a
//   path or identifier. UUIDs and paths such as "/home/ann/Documents" stay.
QString redactSecrets(const QString& text);

}  // namespace tellwick
