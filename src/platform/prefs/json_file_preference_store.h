#pragma once

// Preferences kept in "preferences.json" in the config folder: one JSON
// object whose members are {"type": <tag>, "value": <value>}, so a value's
// type survives a restart (2 and 2.0 stay an int and a double).
//
// Every change rewrites the whole file through a temporary file and a
// rename, so a crash leaves the old file or the new one, never half of one.
// A file that cannot be understood is moved aside as
// "preferences.json.corrupt-<UTC timestamp>" and the store starts empty.

#include <QString>
#include <map>

#include "platform/prefs/preference_store.h"

namespace tellwick {

class JsonFilePreferenceStore final : public PreferenceStore {
 public:
  // configDir is created on the first write.
  explicit JsonFilePreferenceStore(const QString& configDir);

  QString filePath() const { return filePath_; }

  // A missing file is an empty store; a corrupt one is moved aside and the
  // store starts empty (both succeed). A file that exists but cannot be
  // read is an ioFailure, and the store starts empty.
  Result<void, PreferenceError> load() override;
  std::optional<PreferenceValue> value(const std::string& key) const override;
  std::vector<std::string> keys() const override;
  Stream<std::string> changes() const override;
  Result<void, PreferenceError> remove(const std::string& key) override;
  Result<void, PreferenceError> clear() override;

 protected:
  Result<void, PreferenceError> storeValue(const std::string& key, PreferenceValue value) override;

 private:
  // Writes when something changed, and also after an earlier failed write,
  // so that any later write brings the file up to date again.
  Result<void, PreferenceError> persistIf(bool changed);
  Result<void, PreferenceError> writeFile() const;
  void moveCorruptFileAside(const QString& reason);

  QString dir_;
  QString filePath_;
  std::map<std::string, PreferenceValue> values_;
  StreamController<std::string> changes_;
  // The file lags behind memory since a failed write; also keeps that
  // failure to one log line until a write succeeds again.
  bool fileStale_ = false;
};

}  // namespace tellwick
