#pragma once

// Style analysis through ProWritingAid with the writer's own licence key,
// which lives only in the key store under "prowritingaid_api_key". One JSON
// POST to "<endpoint>/api/async/text" per analysis, with a 60 s time limit.
// The endpoint is the preference "prowritingaid_endpoint"; like the grammar
// server it must be https, except on this computer. Neither the key nor the
// text is logged.

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>

#include "features/writing_aids/domain/style_report.h"
#include "platform/result/result.h"

class QNetworkAccessManager;

namespace tellwick {
class PreferenceStore;
class SecureStore;
}  // namespace tellwick

namespace tellwick::writing_aids {

inline constexpr char kProWritingAidKeyName[] = "prowritingaid_api_key";
inline constexpr char kProWritingAidEndpointKey[] = "prowritingaid_endpoint";
inline constexpr char kDefaultProWritingAidEndpoint[] = "https://api.prowritingaid.com";
inline constexpr char kNoProWritingAidKeyMessage[] = "No ProWritingAid API key configured. Add your key in Settings.";
inline constexpr char kStyleFailedPrefix[] = "Style analysis failed: ";

struct ProWritingAidException {
  // The service's own texts are shown as they are; the others after kStyleFailedPrefix.
  bool serviceMessage = false;
  QString message;
  friend bool operator==(const ProWritingAidException&, const ProWritingAidException&) = default;
};

using StyleAnalysisResult = Result<StyleReport, ProWritingAidException>;

struct ProWritingAidServiceOptions {
  std::shared_ptr<SecureStore> secureStore;
  std::shared_ptr<PreferenceStore> preferences;  // none: the default endpoint
  int transferTimeoutMs = 60'000;
};

class ProWritingAidService {
 public:
  explicit ProWritingAidService(ProWritingAidServiceOptions options);
  ~ProWritingAidService();
  ProWritingAidService(const ProWritingAidService&) = delete;
  ProWritingAidService& operator=(const ProWritingAidService&) = delete;

  // The stored key, or none (also when the key store cannot be read).
  QFuture<std::optional<std::string>> getApiKey();
  // A key of only white space is not saved. The error is the key store's failure.
  QFuture<Result<void, QString>> saveApiKey(const std::string& key);
  QFuture<Result<void, QString>> deleteApiKey();
  QFuture<bool> isConfigured();
  [[nodiscard]] QFuture<StyleAnalysisResult> analyze(const QString& text);

  QString endpoint() const;
  // Empty when `address` may be used; else why not.
  static std::optional<QString> checkAddress(const QString& address);

 private:
  QFuture<StyleAnalysisResult> send(const QString& text, const std::string& key);

  ProWritingAidServiceOptions options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::writing_aids
