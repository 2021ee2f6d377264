/*
 * Turns scratchpad text or a parsed block into a title, content, synopsis and profile for a new
 * project item. prepare works on free text and finds the fields itself, while prepareBlock gets
 * them already parsed; both let takeField decide which fields go to the profile, and what it
 * refuses stays in the content. rebuildText goes the other way and writes failed blocks back as
 * text.
 */
#include "features/scratchpad/domain/scratchpad_conversion_service.h"

#include <QStringList>
#include <algorithm>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_type.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/scratchpad/domain/scratchpad_structured_syntax.h"
#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad {

namespace {

using exporting::serializer::jsTrim;

constexpr int kTitleLimit = 60;
// The 57 characters kept and the three dots together make the limit of 60.
constexpr int kTitleKept = 57;

// A tags value, split at commas; the first form of a tag written twice in
// other letter case is kept.
bool takeTags(const QString& value, QStringList& tags) {
  // Tells whether the value held a tag at all, even one already in the list. A value such as ", ,"
  // gives false, so the caller keeps that line as text.
  bool took = false;
  for (const QString& part : value.split(u',')) {
    const QString tag = jsTrim(part);
    if (tag.isEmpty()) continue;
    took = true;
    if (!tags.contains(tag, Qt::CaseInsensitive)) tags.append(tag);
  }
  return took;
}

// Whether the target's profile takes the field. A role must be one of the
// roles; a type is free text, a known one stored as the list has it. A
// later line of a field replaces an earlier one; tags add up.
bool takeField(ConversionTarget target, const QString& key, const QString& value, ConversionProfile& profile) {
  const QString name = key.toLower();
  // Returning false tells the caller to keep the field as text, so for notes, scenes and beats
  // every field stays in the content.
  if (target != ConversionTarget::character && target != ConversionTarget::location) return false;
  if (name == u"tags") return takeTags(value, profile.tags);
  if (target == ConversionTarget::character && name == u"role") {
    const auto role = characters::characterRoleMatching(value.toStdString());
    // An unknown role is refused and stays readable in the content.
    if (!role) return false;
    profile.role = QString::fromStdString(characters::characterRoleName(*role));
    return true;
  }
  if (target == ConversionTarget::location && name == u"type") {
    // The text as typed is stored first and then replaced if it matches a known type in any letter
    // case.
    profile.type = value;
    for (const char* known : locations::kLocationTypes) {
      if (value.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) profile.type = QLatin1String(known);
    }
    return true;
  }
  return false;
}

}  // namespace

QString ScratchpadConversionService::extractTitle(const QString& text, ConversionTarget target) const {
  for (const QString& line : text.split(u'\n')) {
    const QString trimmed = jsTrim(line);
    if (trimmed.isEmpty()) continue;
    if (trimmed.size() <= kTitleLimit) return trimmed;
    int kept = kTitleKept;
    // If the cut falls inside a surrogate pair, the whole pair is dropped and the title is 59 long
    // with its dots.
    if (trimmed[kept - 1].isHighSurrogate() && trimmed[kept].isLowSurrogate()) --kept;
    return trimmed.left(kept) + QStringLiteral("...");
  }
  return QStringLiteral("Untitled ") + conversionTargetLabel(target);
}

ConversionPreparation ScratchpadConversionService::prepare(const QString& text, ConversionTarget target) const {
  ConversionPreparation preparation;
  preparation.target = target;
  preparation.title = extractTitle(text, target);
  // Trimming first makes the title's line the first one, so the body is what follows the first
  // line break.
  const QString trimmed = jsTrim(text);
  const qsizetype lineBreak = trimmed.indexOf(u'\n');
  QString body = lineBreak < 0 ? QString() : jsTrim(trimmed.mid(lineBreak + 1));
  switch (target) {
    case ConversionTarget::note:
      // A note keeps its whole text, including the line that gave the title.
      preparation.content = trimmed;
      break;
    case ConversionTarget::scene:
    case ConversionTarget::beat:
      if (!body.isEmpty()) preparation.content = body;
      // Scenes and beats repeat the title as their synopsis, even with no body.
      preparation.synopsis = preparation.title;
      break;
    case ConversionTarget::character:
    case ConversionTarget::location: {
      QStringList kept;
      for (const QString& line : body.split(u'\n')) {
        // The line is trimmed only for matching; one that is not taken is kept with its indent.
        const auto field = ScratchpadStructuredSyntax::matchField(jsTrim(line));
        if (field && takeField(target, field->key, jsTrim(field->value), preparation.profile)) continue;
        kept.append(line);
      }
      // Taking out field lines can leave blank lines at either end, so the rest is trimmed again.
      body = jsTrim(kept.join(u'\n'));
      if (!body.isEmpty()) preparation.content = body;
      break;
    }
  }
  return preparation;
}

ConversionPreparation ScratchpadConversionService::prepareBlock(const ParsedBlock& block) const {
  ConversionPreparation preparation;
  preparation.target = block.target;
  preparation.title = block.title;
  QStringList lines;
  if (!block.body.isEmpty()) lines.append(block.body);
  for (const auto& [key, value] : block.fields) {
    // Refused fields follow the body as "key: value" lines, in the block's order.
    if (!takeField(block.target, key, value, preparation.profile)) lines.append(key + QStringLiteral(": ") + value);
  }
  if (!lines.isEmpty()) preparation.content = lines.join(u'\n');
  if (block.target == ConversionTarget::scene || block.target == ConversionTarget::beat) {
    preparation.synopsis = block.title;
  }
  return preparation;
}

std::vector<ConversionTarget> ScratchpadConversionService::targetsFor(
    std::optional<projects::ProjectType> projectType) {
  std::vector<ConversionTarget> targets;
  const std::vector<binder::DocumentType> manuscript =
      projectType ? binder::manuscriptTypesFor(*projectType) : std::vector<binder::DocumentType>{};
  for (ConversionTarget target : kConversionTargets) {
    const bool manuscriptOnly = target == ConversionTarget::scene || target == ConversionTarget::beat;
    // With no project type known, all targets but beat are offered. With one, notes, characters
    // and locations are always offered, and a scene or beat only if the type's manuscript has it.
    if (!projectType) {
      if (target != ConversionTarget::beat) targets.push_back(target);
      continue;
    }
    if (!manuscriptOnly ||
        std::find(manuscript.begin(), manuscript.end(), conversionTargetDocumentType(target)) != manuscript.end()) {
      targets.push_back(target);
    }
  }
  return targets;
}

QString ScratchpadConversionService::rebuildText(const QString& remainingText, const std::vector<ParsedBlock>& failed) {
  QString text;
  // The blank line keeps the first block's header apart from the text before it.
  if (!remainingText.isEmpty()) text += remainingText + QStringLiteral("\n\n");
  for (const ParsedBlock& block : failed) {
    // Title, body and fields are written in the form of a typed block. With "x" remaining and a
    // failed note "A" with body "b", the result is "x\n\nNote: A\nb".
    text += conversionTargetLabel(block.target) + QStringLiteral(": ") + block.title + u'\n';
    if (!block.body.isEmpty()) text += block.body + u'\n';
    for (const auto& [key, value] : block.fields) text += key + QStringLiteral(": ") + value + u'\n';
    // A blank line ends each block, so the next header does not run into it; the final trim
    // removes the last one.
    text += u'\n';
  }
  return jsTrim(text);
}

}  // namespace tellwick::scratchpad
