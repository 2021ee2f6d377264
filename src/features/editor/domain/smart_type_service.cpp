/*
 * Offers name completions for the text left of the caret. Two name lists, one for characters and
 * one for locations, are filled by loading and grow by ad-hoc additions; each gives an upper-case
 * view for scripts and an as-written view for prose. Script detection uses the block type to
 * choose a list, while prose detection tries the words before the caret against both lists. Either
 * way the result holds the typed part, the range to replace and the suggestions, or is empty when
 * there is nothing useful to offer.
 */
#include "features/editor/domain/smart_type_service.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace tellwick {

namespace {

constexpr int kSmartTypeMaxSuggestions = 5;

// Compares upper-case forms by code unit, not by locale. The sort is stable, so entries that
// differ only in case keep their incoming order.
void smartTypeSortIgnoringCase(QStringList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
}

// Matches come in the list's own order and spelling, so the caller's ordering decides which five
// survive. With the times of day, "m" gives MOMENTS LATER, then MORNING.
QStringList smartTypePrefixMatch(const QStringList& list, const QString& partial) {
  if (partial.isEmpty()) return list.mid(0, kSmartTypeMaxSuggestions);
  const QString wanted = partial.toUpper();
  QStringList out;
  for (const QString& entry : list) {
    if (entry.toUpper().startsWith(wanted)) {
      out.append(entry);
      if (out.size() == kSmartTypeMaxSuggestions) break;
    }
  }
  return out;
}

// A single suggestion that is what was typed means the name is complete.
bool smartTypeIsComplete(const QStringList& suggestions, const QString& partial) {
  // Only the partial is raised to upper case, so the suggestions must already be upper case for
  // this test to work. "night" against the single entry NIGHT counts as complete.
  return suggestions.size() == 1 && suggestions.front() == partial.toUpper();
}

// The combined forms stand before the single ones because the first alternative that matches wins.
// Otherwise "INT. / EXT. BARN" would match just "INT. " and leave "/ EXT. BARN" as the location.
// White space must follow the last dot, so a bare "INT." does not match yet.
const QRegularExpression& smartTypeScenePrefix() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^(INT\.\s*\/?\s*EXT\.\s+|EXT\.\s*\/?\s*INT\.\s+|INT\.\s+|EXT\.\s+))"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

}  // namespace

QString toString(SmartTypeContextType type) {
  switch (type) {
    case SmartTypeContextType::characterName: return QStringLiteral("SmartTypeContextType.characterName");
    case SmartTypeContextType::location: return QStringLiteral("SmartTypeContextType.location");
    case SmartTypeContextType::timeOfDay: return QStringLiteral("SmartTypeContextType.timeOfDay");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

// Covers the same fields as the defaulted equality; a field added to the struct belongs here too
// if it should affect the hash.
std::size_t SmartTypeContext::hash() const {
  return qHashMulti(0, static_cast<int>(type), partial, replaceFrom, replaceTo, suggestions);
}

QString SmartTypeContext::toString() const {
  return QStringLiteral("SmartTypeContext(type: %1, partial: \"%2\", replaceFrom: %3, replaceTo: %4, suggestions: [%5])")
      .arg(tellwick::toString(type), partial)
      .arg(replaceFrom)
      .arg(replaceTo)
      .arg(suggestions.join(QStringLiteral(", ")));
}

// The order matters: an empty partial offers the first five, DAY to MOMENTS LATER. Entries must
// stay upper case for the completeness test.
const QStringList& SmartTypeService::timesOfDay() {
  static const QStringList times = {"DAY",   "NIGHT", "CONTINUOUS", "LATER",  "MOMENTS LATER",
                                    "DAWN",  "DUSK",  "MORNING",    "EVENING"};
  return times;
}

// "MARY  ANN" becomes "Mary  Ann": the empty parts between repeated spaces are kept, so the join
// restores the spacing.
QString SmartTypeService::titleCase(const QString& text) {
  QStringList parts = text.split(QLatin1Char(' '));
  for (QString& part : parts) {
    if (part.isEmpty()) continue;
    part = part.left(1).toUpper() + part.mid(1).toLower();
  }
  return parts.join(QLatin1Char(' '));
}

// Replaces the loaded names but leaves the ad-hoc ones. For "Bob", " anna ", "ANNA" the written
// list becomes "anna", "Bob" and the upper list ANNA, BOB.
void SmartTypeService::NameList::load(const QStringList& names) {
  std::set<QString> seen;
  written.clear();
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    if (name.isEmpty()) continue;
    if (seen.insert(name.toUpper()).second) written.append(name);
  }
  smartTypeSortIgnoringCase(written);
  upper = QStringList(seen.begin(), seen.end());  // a std::set is already in order
  // The cached prose list was built from the old names and must be dropped with them.
  prose.reset();
}

// Names already loaded are ignored. The set rejects repeats, while the list beside it keeps the
// order of acceptance.
void SmartTypeService::NameList::addAdHoc(const QString& name) {
  const QString cleaned = name.trimmed().toUpper();
  if (cleaned.isEmpty() || upper.contains(cleaned)) return;
  if (adHocSeen.insert(cleaned).second) adHoc.append(cleaned);
  prose.reset();
}

// A later load can bring in a name that was added ad hoc before, so the two sources may overlap;
// the set merges them and gives sorted order.
QStringList SmartTypeService::NameList::all() const {
  std::set<QString> merged(upper.begin(), upper.end());
  merged.insert(adHocSeen.begin(), adHocSeen.end());
  return QStringList(merged.begin(), merged.end());
}

// Built on first use and kept until a load or an accepted addition resets it, so a returned
// reference should not be held across either.
const QStringList& SmartTypeService::NameList::proseNames() const {
  if (prose) return *prose;
  std::map<QString, QString> byUpper;
  QStringList values;
  for (const QString& name : written) {
    if (byUpper.emplace(name.toUpper(), name).second) values.append(name);
  }
  // Loaded names went in first, so their spelling wins: a loaded "McCoy" keeps an ad-hoc MCCOY
  // from appearing as "Mccoy".
  for (const QString& name : adHoc) {
    if (byUpper.emplace(name, QString()).second) values.append(titleCase(name));
  }
  smartTypeSortIgnoringCase(values);
  prose = std::move(values);
  return *prose;
}

void SmartTypeService::loadNames(const QStringList& characterNames, const QStringList& locationNames) {
  characters_.load(characterNames);
  locations_.load(locationNames);
}

QStringList SmartTypeService::allCharacterNames() const { return characters_.all(); }
QStringList SmartTypeService::allLocationNames() const { return locations_.all(); }
const QStringList& SmartTypeService::allOriginalCharacterNames() const { return characters_.proseNames(); }
const QStringList& SmartTypeService::allOriginalLocationNames() const { return locations_.proseNames(); }
void SmartTypeService::addAdHocCharacterName(const QString& name) { characters_.addAdHoc(name); }
void SmartTypeService::addAdHocLocationName(const QString& name) { locations_.addAdHoc(name); }

QStringList SmartTypeService::suggestCharacterNames(const QString& partial) const {
  return smartTypePrefixMatch(allCharacterNames(), partial);
}
QStringList SmartTypeService::suggestLocationNames(const QString& partial) const {
  return smartTypePrefixMatch(allLocationNames(), partial);
}
QStringList SmartTypeService::suggestTimeOfDay(const QString& partial) const {
  return smartTypePrefixMatch(timesOfDay(), partial);
}

// Text after the caret plays no part in the match, and a caret outside the text is clamped to its
// nearest end. Block types other than the two handled here give no context.
std::optional<SmartTypeContext> SmartTypeService::detectContext(int caretOffset, const std::optional<QString>& blockType,
                                                                const QString& text) const {
  if (!blockType) return std::nullopt;
  const int caret = std::clamp(caretOffset, 0, static_cast<int>(text.size()));
  const QString before = text.left(caret);

  if (*blockType == QLatin1String("characterName")) {
    int start = 0;
    while (start < before.size() && before.at(start).isSpace()) ++start;
    const QString partial = before.mid(start);
    const QStringList suggestions =
        partial.isEmpty() ? allCharacterNames().mid(0, kSmartTypeMaxSuggestions) : suggestCharacterNames(partial);
    if (suggestions.isEmpty() || (!partial.isEmpty() && smartTypeIsComplete(suggestions, partial))) return std::nullopt;
    // Replacement starts at 0, not at the partial, so leading white space goes too: "  an" with
    // the caret at 4 has the partial "an" but replaces 0 to 4.
    return SmartTypeContext{SmartTypeContextType::characterName, partial, 0, caret, suggestions};
  }

  if (*blockType == QLatin1String("sceneHeading")) {
    const QString separator = QStringLiteral(" - ");
    // The last separator counts, so a location may itself contain " - ". In "INT. KITCHEN - N" it
    // is found at 12; the partial "N" starts at 15, and NIGHT replaces 15 to 16.
    const auto dash = before.lastIndexOf(separator);
    if (dash < 0) {
      const auto match = smartTypeScenePrefix().match(before);
      if (!match.hasMatch()) return std::nullopt;
      const int from = static_cast<int>(match.capturedEnd(0));
      const QString partial = before.mid(from);
      // Right after the prefix the partial is empty, which offers the first five locations.
      const QStringList suggestions = suggestLocationNames(partial);
      if (suggestions.isEmpty() || smartTypeIsComplete(suggestions, partial)) return std::nullopt;
      return SmartTypeContext{SmartTypeContextType::location, partial, from, caret, suggestions};
    }
    const int from = static_cast<int>(dash + separator.size());
    const QString partial = before.mid(from);
    const QStringList suggestions = suggestTimeOfDay(partial);
    if (suggestions.isEmpty() || smartTypeIsComplete(suggestions, partial)) return std::nullopt;
    return SmartTypeContext{SmartTypeContextType::timeOfDay, partial, from, caret, suggestions};
  }
  return std::nullopt;
}

// Unlike script detection, a caret outside the text is refused rather than clamped, and so is one
// at 0, where nothing has been typed before it.
std::optional<SmartTypeContext> SmartTypeService::detectProseContext(int caretOffset, const QString& text) const {
  if (caretOffset < 1 || caretOffset > text.size()) return std::nullopt;
  const QString before = text.left(caretOffset);

  auto matching = [](const QStringList& names, const QString& partial) {
    QStringList out;
    const QString wanted = partial.toUpper();
    for (const QString& name : names) {
      const QString upper = name.toUpper();
      // A name typed in full is skipped by itself, so longer ones remain: "ann" leaves out "Ann"
      // but still offers "Anna".
      if (upper.startsWith(wanted) && upper != wanted) {
        out.append(name);
        if (out.size() == kSmartTypeMaxSuggestions) break;
      }
    }
    return out;
  };

  // Starts run from left to right, so the longest partial is tried first and names of several
  // words can match. In "He met Anna Ma" the starts 0 and 3 fail, then "Anna Ma" at 7 finds "Anna
  // Marie" and the range is 7 to 14. At the same start, characters go before locations.
  for (int start = 0; start < caretOffset; ++start) {
    if (start > 0 && before.at(start - 1) != QLatin1Char(' ')) continue;
    const QString partial = before.mid(start);
    // At least three UTF-16 units are needed, so short words do not bring up suggestions.
    if (partial.size() <= 2) continue;
    if (auto names = matching(allOriginalCharacterNames(), partial); !names.isEmpty()) {
      return SmartTypeContext{SmartTypeContextType::characterName, partial, start, caretOffset, names};
    }
    if (auto names = matching(allOriginalLocationNames(), partial); !names.isEmpty()) {
      return SmartTypeContext{SmartTypeContextType::location, partial, start, caretOffset, names};
    }
  }
  return std::nullopt;
}

}  // namespace tellwick
