#pragma once

// The import's reader of writing-studio projects: the project file (.scrivx)
// alone, a zipped project folder, or a template carrying the zipped project
// as Base64. The binder tree becomes the preview's chapters with their
// synopses, notes, labels, statuses, keywords, section types, custom fields
// and targets; RTF and plain-text documents become their content. Archive
// entries are read only when a rule names them, within the ZIP reader's
// limits; pictures and other media are never inflated. One instance per preview.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/import/domain/entities/import_entities.h"
#include "platform/result/result.h"
#include "platform/zip/zip_reader.h"

namespace tellwick::importing {

enum class ScrivenerItemType { draftFolder, researchFolder, trashFolder, folder, text, image, pdf };

struct ScrivenerItem {
  QString uuid;  // names the item's files in the package
  QString title;
  ScrivenerItemType type = ScrivenerItemType::text;
  std::vector<ScrivenerItem> children;
  bool includeInCompile = true;
  std::optional<QString> labelId;
  std::optional<QString> statusId;
  std::optional<QString> sectionTypeId;
  QStringList keywordIds;      // duplicates kept
  OrderedTexts customMetadata;  // field id to value
  std::optional<int> targetWordCount;
};

struct ScrivenerProject {
  QString title;
  std::vector<ScrivenerItem> binderItems;
  OrderedTexts labels;
  OrderedTexts statuses;
  OrderedTexts keywords;  // nested keywords included
  OrderedTexts customFieldTitles;
  OrderedTexts sectionTypes;
  QString version;  // "1.0" or "2.0"
  bool hasCollections = false;
  bool hasBookmarks = false;
};

class ScrivenerParser {
 public:
  explicit ScrivenerParser(zip::ZipLimits zipLimits = {});

  // None when the text is not a project file.
  std::optional<ScrivenerProject> parseScrivxXml(const QString& xml) const;

  // None when the bytes are not a readable project; an error when the archive
  // passes one of the ZIP reader's limits.
  [[nodiscard]] ImportRead parse(const QByteArray& bytes,
                                                                            const QString& fileName) const;

 private:
  zip::ZipLimits zipLimits_;
};

}  // namespace tellwick::importing
