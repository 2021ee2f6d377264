/*
 * Turns the JSON text of a metadata column into optional fields and stops at the first rule it
 * breaks. read() checks the size, then the JSON shape, then the kind of each value, and last
 * passes the file path through researchRelativePath(), so callers get a path rebuilt from checked
 * parts. No state is kept between calls.
 */
#include "features/research/domain/research_metadata.h"

#include <QStringList>

#include "platform/json/json.h"

namespace tellwick::research {

QString researchMetadataErrorText(ResearchMetadataError error) {
  switch (error) {
    case ResearchMetadataError::tooLarge: return QStringLiteral("the metadata is too large");
    case ResearchMetadataError::notAnObject: return QStringLiteral("the metadata is not a JSON object");
    case ResearchMetadataError::wrongKind: return QStringLiteral("a metadata value has the wrong kind");
    case ResearchMetadataError::pathOutsideFolder: return QStringLiteral("the file lies outside the research folder");
  }
  return {};
}

QString researchLoadFailedText(const QString& error) { return QStringLiteral("Failed to load research item: ") + error; }

std::optional<QString> researchRelativePath(const QString& stored, const QString& projectId) {
  if (projectId.isEmpty() || stored.contains(QChar(0))) return std::nullopt;
  QString path = stored;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QStringList parts = path.split(QLatin1Char('/'));
  // Exactly four parts are required, so a leading "/" fails through the empty first part it adds:
  // "/projects/p1/research/a.pdf" splits into five, as does a path with a deeper folder.
  if (parts.size() != 4 || parts[0] != QLatin1String("projects") || parts[1] != projectId ||
      parts[2] != QLatin1String("research")) {
    return std::nullopt;
  }
  const QString& name = parts[3];
  // ".." would climb out of the folder, and a colon can name a drive or an alternate stream on
  // Windows.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char(':'))) {
    return std::nullopt;
  }
  return QStringLiteral("projects/") + projectId + QStringLiteral("/research/") + name;
}

Result<ResearchMetadata, ResearchMetadataError> ResearchMetadata::read(const QString& text, const QString& projectId) {
  const QByteArray utf8 = text.toUtf8();
  if (utf8.size() > kMaxResearchMetadataBytes) return fail(ResearchMetadataError::tooLarge);
  auto parsed = parseJson(utf8);
  if (!parsed.ok() || !parsed.value().is_object()) return fail(ResearchMetadataError::notAnObject);
  const Json& object = parsed.value();
  ResearchMetadata metadata;
  const auto take = [&](const char* key, std::optional<QString>& into) {
    const Json* value = jsonFind(object, key);
    // An absent key and an explicit null both leave the field unset; any other non-string value
    // fails the whole read.
    if (!value || value->is_null()) return true;
    if (!value->is_string()) return false;
    into = toQString(value->get_ref<const std::string&>());
    return true;
  };
  if (!take("mediaType", metadata.mediaType) || !take("localFilePath", metadata.localFilePath) ||
      !take("sourceUrl", metadata.sourceUrl)) {
    return fail(ResearchMetadataError::wrongKind);
  }
  if (metadata.localFilePath) {
    const auto relative = researchRelativePath(*metadata.localFilePath, projectId);
    if (!relative) return fail(ResearchMetadataError::pathOutsideFolder);
    // Keeps the "/" form: projects\p1\research\a.pdf comes out as projects/p1/research/a.pdf.
    metadata.localFilePath = relative;
  }
  return metadata;
}

}  // namespace tellwick::research
