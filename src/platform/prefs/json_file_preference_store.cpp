/*
 * Keeps preferences in a map and mirrors it to a JSON file. load() replaces the map with the
 * decoded file, while storeValue(), remove() and clear() change the map, pass through persistIf()
 * to rewrite the file, and then announce the keys that changed. Memory leads and the file follows:
 * when a write fails, the map keeps the change and fileStale_ makes the next write attempt try
 * again, even if that one changes nothing itself.
 */
#include "platform/prefs/json_file_preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>
#include <limits>
#include <nlohmann/json.hpp>

namespace tellwick {

namespace {

const char* const kFileName = "preferences.json";

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

void logLine(const QString& message) {
  qWarning().noquote() << QStringLiteral("JsonFilePreferenceStore: ") + message;
}

OrderedJson encodeValue(const PreferenceValue& value) {
  return std::visit([](const auto& v) { return OrderedJson(v); }, value);
}

// The tag and the JSON kind must agree, so an "int" holding 2.5 or a "bool" holding 1 gives
// nullopt, as does an unknown tag.
std::optional<PreferenceValue> decodeValue(const std::string& type, const Json& value) {
  if (type == "bool" && value.is_boolean()) return PreferenceValue(value.get<bool>());
  if (type == "int" && value.is_number_integer()) {
    // The parser holds non-negative integers as unsigned 64-bit, so 9223372036854775808, one past
    // the largest int64, would turn negative in the conversion below. It is refused instead.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return PreferenceValue(value.get<std::int64_t>());
  }
  // A hand-edited 2 for a double is still the double 2.0.
  if (type == "double" && value.is_number()) return PreferenceValue(value.get<double>());
  if (type == "string" && value.is_string()) return PreferenceValue(value.get<std::string>());
  if (type == "stringList" && value.is_array()) {
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const auto& item : value) {
      // One item of another kind rejects the whole list, rather than loading it with items
      // missing.
      if (!item.is_string()) return std::nullopt;
      items.push_back(item.get<std::string>());
    }
    return PreferenceValue(std::move(items));
  }
  return std::nullopt;
}

struct Decoded {
  std::map<std::string, PreferenceValue> values;
  QString problem;  // empty when the file was understood
};

Decoded decodeFile(const QByteArray& bytes) {
  Decoded out;
  // With exceptions off, a syntax error comes back as a discarded value, which the next check
  // catches.
  const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    out.problem = QStringLiteral("it is not JSON");
    return out;
  }
  if (!root.is_object()) {
    out.problem = QStringLiteral("it is not a JSON object");
    return out;
  }
  for (const auto& [key, entry] : root.items()) {
    std::optional<PreferenceValue> value;
    if (entry.is_object() && entry.contains("type") && entry["type"].is_string() &&
        entry.contains("value")) {
      value = decodeValue(entry["type"].get<std::string>(), entry["value"]);
    }
    if (!value) {
      // One bad entry gives up the whole file. Entries already decoded are dropped, so the caller
      // sees either every entry or none, and the file itself is kept when it is moved aside.
      out.values.clear();
      out.problem =
          QStringLiteral("the entry \"%1\" has an unknown shape").arg(QString::fromStdString(key));
      return out;
    }
    out.values.emplace(key, std::move(*value));
  }
  return out;
}

// The map hands over its keys sorted and the ordered JSON type keeps insertion order, so equal
// preferences give identical bytes, with "type" ahead of "value" in each entry.
QByteArray encodeFile(const std::map<std::string, PreferenceValue>& values) {
  OrderedJson root = OrderedJson::object();
  for (const auto& [key, value] : values) {
    OrderedJson entry = OrderedJson::object();
    entry["type"] = std::string(preferenceTypeName(value));
    entry["value"] = encodeValue(value);
    root[key] = std::move(entry);
  }
  // dump() throws on text that is not UTF-8. PreferenceStore::setValue() refuses such keys and
  // values before they reach the map.
  const std::string text = root.dump(2) + "\n";
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

PreferenceError ioError(const QString& message) {
  return PreferenceError{PreferenceErrorKind::ioFailure, message.toStdString()};
}

}  // namespace

JsonFilePreferenceStore::JsonFilePreferenceStore(const QString& configDir)
    : dir_(configDir), filePath_(QDir(configDir).filePath(QLatin1String(kFileName))) {}

Result<void, PreferenceError> JsonFilePreferenceStore::load() {
  // Cleared before the file is touched, so each early return below leaves an empty store. Loading
  // announces nothing on changes().
  values_.clear();
  fileStale_ = false;
  QFile file(filePath_);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    return fail(ioError(QStringLiteral("cannot read %1: %2").arg(filePath_, file.errorString())));
  }
  const QByteArray bytes = file.readAll();
  // readAll() has no error result of its own: a read that breaks off midway just returns fewer
  // bytes. Without this check the cut-off text would be taken for a corrupt file and moved aside.
  if (file.error() != QFileDevice::NoError) {
    return fail(ioError(QStringLiteral("cannot read %1: %2").arg(filePath_, file.errorString())));
  }
  // Closed before a possible rename, which some platforms refuse for an open file.
  file.close();

  Decoded decoded = decodeFile(bytes);
  if (!decoded.problem.isEmpty()) {
    moveCorruptFileAside(decoded.problem);
    return {};
  }
  values_ = std::move(decoded.values);
  return {};
}

void JsonFilePreferenceStore::moveCorruptFileAside(const QString& reason) {
  // The stamp has no colons, which Windows does not allow in file names.
  const QString stamp =
      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  const QString base = filePath_ + QStringLiteral(".corrupt-") + stamp;
  // Two bad files within one second must not overwrite each other.
  QString aside = base;
  // The first file in a given second gets the plain name, the second one "-2", the third "-3".
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = base + QLatin1Char('-') + QString::number(n);

  // If the rename fails, the unusable file stays in place and the next successful write replaces
  // it.
  if (QFile::rename(filePath_, aside)) {
    logLine(QStringLiteral("%1 could not be used (%2); moved it to %3 and started empty")
                .arg(filePath_, reason, QFileInfo(aside).fileName()));
  } else {
    logLine(QStringLiteral("%1 could not be used (%2) nor moved aside; started empty")
                .arg(filePath_, reason));
  }
}

std::optional<PreferenceValue> JsonFilePreferenceStore::value(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> JsonFilePreferenceStore::keys() const {
  std::vector<std::string> result;
  result.reserve(values_.size());
  for (const auto& [key, unused] : values_) result.push_back(key);
  return result;
}

Stream<std::string> JsonFilePreferenceStore::changes() const { return changes_.stream(); }

Result<void, PreferenceError> JsonFilePreferenceStore::storeValue(const std::string& key,
                                                                  PreferenceValue value) {
  // try_emplace gets a copy, so `value` is still whole for the comparison and the assignment when
  // the key already exists.
  auto [it, inserted] = values_.try_emplace(key, value);
  const bool changed = inserted || it->second != value;
  if (!inserted) it->second = std::move(value);
  auto written = persistIf(changed);
  // Announced even when the write failed, because value() already returns the new value.
  if (changed) changes_.add(key);
  return written;
}

Result<void, PreferenceError> JsonFilePreferenceStore::remove(const std::string& key) {
  // Removing a key that is not there leaves the file alone, unless an earlier write failed.
  const bool changed = values_.erase(key) > 0;
  auto written = persistIf(changed);
  if (changed) changes_.add(key);
  return written;
}

Result<void, PreferenceError> JsonFilePreferenceStore::clear() {
  // Taken before clearing, both to announce each key and to tell whether anything changed.
  const auto removed = keys();
  values_.clear();
  auto written = persistIf(!removed.empty());
  for (const auto& key : removed) changes_.add(key);
  return written;
}

Result<void, PreferenceError> JsonFilePreferenceStore::persistIf(bool changed) {
  // Setting an equal value again costs no disk write while the file is up to date.
  if (!changed && !fileStale_) return {};
  auto written = writeFile();
  if (!written) {
    // Only the first failure in a row is logged, so this must be tested before the flag is set
    // below.
    if (!fileStale_) {
      logLine(QStringLiteral("could not save preferences; keeping them in memory: %1")
                  .arg(QString::fromStdString(written.error().message)));
    }
    fileStale_ = true;
    return written;
  }
  fileStale_ = false;
  return {};
}

Result<void, PreferenceError> JsonFilePreferenceStore::writeFile() const {
  // mkpath() also succeeds when the folder already exists.
  if (!QDir().mkpath(dir_)) {
    return fail(ioError(QStringLiteral("cannot create the folder %1").arg(dir_)));
  }
  // QSaveFile writes to a temporary file and puts it in place at commit(). Every return before
  // that drops the temporary file and leaves the old preferences untouched.
  QSaveFile file(filePath_);
  if (!file.open(QIODevice::WriteOnly)) {
    return fail(ioError(QStringLiteral("cannot write %1: %2").arg(filePath_, file.errorString())));
  }
  const QByteArray bytes = encodeFile(values_);
  // A short write skips commit(), so a truncated file cannot replace the good one.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    return fail(ioError(QStringLiteral("cannot write %1: %2").arg(filePath_, file.errorString())));
  }
  return {};
}

}  // namespace tellwick
