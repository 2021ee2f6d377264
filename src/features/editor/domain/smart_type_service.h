#pragma once

// Name completion while typing: character cues and scene headings in scripts,
// known names mid-sentence in prose. One service per open editor screen,
// filled with the project's character and location names.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

namespace tellwick {

enum class SmartTypeContextType : std::uint8_t { characterName, location, timeOfDay };

QString toString(SmartTypeContextType type);  // "SmartTypeContextType.<name>"

struct SmartTypeContext {
  SmartTypeContextType type = SmartTypeContextType::characterName;
  QString partial{};
  int replaceFrom = 0;
  int replaceTo = 0;  // the caret
  QStringList suggestions{};  // at most five

  friend bool operator==(const SmartTypeContext&, const SmartTypeContext&) = default;
  std::size_t hash() const;
  QString toString() const;
};

class SmartTypeService {
 public:
  // Trimmed, blank names dropped, one per upper-case form (the first
  // spelling is the written one). Ad-hoc names stay.
  void loadNames(const QStringList& characterNames, const QStringList& locationNames);

  // `blockType` is the paragraph's export block type ("characterName",
  // "sceneHeading"); offsets are UTF-16 offsets into `text`.
  std::optional<SmartTypeContext> detectContext(int caretOffset, const std::optional<QString>& blockType,
                                                const QString& text) const;
  std::optional<SmartTypeContext> detectProseContext(int caretOffset, const QString& text) const;

  QStringList suggestCharacterNames(const QString& partial) const;
  QStringList suggestLocationNames(const QString& partial) const;
  QStringList suggestTimeOfDay(const QString& partial) const;

  // Upper case, loaded and ad-hoc, sorted.
  QStringList allCharacterNames() const;
  QStringList allLocationNames() const;
  // As written (ad-hoc names in title case), sorted ignoring case.
  const QStringList& allOriginalCharacterNames() const;
  const QStringList& allOriginalLocationNames() const;

  void addAdHocCharacterName(const QString& name);
  void addAdHocLocationName(const QString& name);

  static const QStringList& timesOfDay();
  static QString titleCase(const QString& text);

 private:
  struct NameList {
    QStringList upper;    // sorted
    QStringList written;  // sorted ignoring case
    QStringList adHoc;    // upper case, in the order accepted
    std::set<QString> adHocSeen;
    mutable std::optional<QStringList> prose;  // cache

    void load(const QStringList& names);
    void addAdHoc(const QString& name);
    QStringList all() const;
    const QStringList& proseNames() const;
  };

  NameList characters_;
  NameList locations_;
};

}  // namespace tellwick
