// The screenplay steps of DocumentToBlocksSerializer: script kinds for plain
// paragraphs by their text, and continuation marks on repeated cues.

#include <QRegularExpression>

#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/export/domain/serializers/serializer_text.h"
#include "platform/text/ecma_text.h"

namespace tellwick::exporting {

namespace {

using serializer::jsTrim;

bool screenplayIsSceneHeading(const QString& t) {
  // The longest prefix is nine characters; upper-casing maps each character
  // on its own, so the first nine decide.
  const QString upper = t.left(9).toUpper();
  for (const char* prefix : {"INT.", "EXT.", "INT./EXT.", "INT/EXT.", "I/E."}) {
    if (upper.startsWith(QLatin1String(prefix))) return true;
  }
  // ".BAR" forces a heading; "..." opening a speech does not.
  return t.size() > 1 && t[0] == '.' && t[1].isLetterOrNumber();
}

// A character that upper-casing changes on its own: the text is not all capitals.
bool screenplayHasLowerCase(const QString& t) {
  for (const QChar c : t) {
    if (c.toUpper() != c) return true;
  }
  return false;
}

bool screenplayIsTransition(const QString& t) {
  if (t.isEmpty() || screenplayHasLowerCase(t) || t != t.toUpper()) return false;
  // Centred text (">THE END<") is not a transition.
  if (t.startsWith('>') && t.endsWith('<')) return false;
  for (const char* suffix : {"TO:", "TO BLACK.", "TO WHITE."}) {
    if (t.endsWith(QLatin1String(suffix))) return true;
  }
  for (const char* exact : {"FADE OUT.", "FADE IN:", "CUT TO BLACK.", "SMASH CUT:"}) {
    if (t == QLatin1String(exact)) return true;
  }
  for (const char* prefix : {"CUT TO", "FADE ", "DISSOLVE ", "WIPE ", "IRIS "}) {
    if (t.startsWith(QLatin1String(prefix))) return true;
  }
  return t.startsWith('>');
}

// A trailing "(…)" that closes the text: ECMAScript "\(.*\)$", where "." stops
// at line terminators and "$" only matches at the very end.
const QRegularExpression& screenplayTrailingExtension() {
  static const QRegularExpression pattern(QStringLiteral("\\([^\\n\\r\\x{2028}\\x{2029}]*\\)\\z"));
  return pattern;
}

bool screenplayIsCharacterName(const QString& t) {
  if (t.isEmpty()) return false;
  // Only a closing caret or extension can shorten a long text below the limit.
  if (t.size() > 40 && !t.endsWith('^') && !t.endsWith(')')) return false;
  QString name = t;
  if (name.endsWith('^')) {
    name.chop(1);
    name = jsTrim(name);
  }
  const QRegularExpressionMatch extension = screenplayTrailingExtension().match(name);
  if (extension.hasMatch()) name = jsTrim(name.left(extension.capturedStart()) + name.mid(extension.capturedEnd()));
  if (name.isEmpty() || name.size() > 40) return false;
  bool anyLetter = false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') return false;
    if (u >= 'A' && u <= 'Z') anyLetter = true;
  }
  if (!anyLetter) return false;
  return !screenplayIsTransition(t) && !screenplayIsSceneHeading(t);
}

// A stage play's cue for the lights or the curtain ("BLACKOUT.", "CURTAIN."):
// all capitals, a screenplay's transition or one of the stage's own.
bool stageIsTransition(const QString& t) {
  if (screenplayIsTransition(t)) return true;
  if (t.isEmpty() || screenplayHasLowerCase(t)) return false;
  QString bare = t;
  while (bare.endsWith('.') || bare.endsWith(':') || bare.endsWith('!')) bare.chop(1);
  for (const char* exact : {"BLACKOUT", "CURTAIN", "LIGHTS OUT", "LIGHTS FADE", "SLOW FADE", "QUICK FADE"}) {
    if (bare == QLatin1String(exact)) return true;
  }
  return false;
}

// In a stage play every direction the editor or a reader stored as action is
// a stage direction, and one that only calls the lights or the curtain is a
// transition.
ExportBlockType stageKind(const ExportBlock& block) {
  if (block.type != ExportBlockType::action && block.type != ExportBlockType::stageDirection) return block.type;
  return stageIsTransition(jsTrim(block.text)) ? ExportBlockType::transition : ExportBlockType::stageDirection;
}

std::optional<QString> screenplayPrecedingCharacterName(const std::vector<ExportBlock>& out) {
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    if (it->type == ExportBlockType::characterName) return jsTrim(it->text);
    if (it->type == ExportBlockType::sceneHeading || it->type == ExportBlockType::transition) return std::nullopt;
  }
  return std::nullopt;
}

bool screenplayFollowsCharacterOrParenthetical(const std::vector<ExportBlock>& out) {
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    if (it->type == ExportBlockType::blankLine) continue;
    return it->type == ExportBlockType::characterName || it->type == ExportBlockType::parenthetical;
  }
  return false;
}

// ECMAScript "\s*\([^)]*\)\s*", every match.
const QRegularExpression& screenplayParentheticalGroups() {
  static const QRegularExpression pattern(
      QStringLiteral("[%1]*\\([^)]*\\)[%1]*").arg(jsWhiteSpaceClass()));
  return pattern;
}

}  // namespace

std::vector<ExportBlock> DocumentToBlocksSerializer::applyScreenplayHeuristics(
    const std::vector<ExportBlock>& blocks) const {
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  for (const ExportBlock& block : blocks) {
    const bool stage = layoutType_ == WritingLayoutType::stagePlay;
    if (block.type != ExportBlockType::paragraph) {
      out.push_back(block);
      if (stage) out.back().type = stageKind(block);
      continue;
    }
    const QString t = jsTrim(block.text);
    ExportBlock next = block;
    auto speakerFor = [&] {
      auto name = screenplayPrecedingCharacterName(out);
      return name ? name : block.characterName;
    };
    if (screenplayIsSceneHeading(t)) {
      next.type = ExportBlockType::sceneHeading;
    } else if (stage ? stageIsTransition(t) : screenplayIsTransition(t)) {
      next.type = ExportBlockType::transition;
    } else if (stage && t.startsWith('(') && t.endsWith(')') && !screenplayFollowsCharacterOrParenthetical(out)) {
      // Outside a speech a bracketed line is a direction, kept as typed.
      next.type = ExportBlockType::stageDirection;
    } else if (t.startsWith('(') && t.endsWith(')')) {
      next.type = ExportBlockType::parenthetical;
      next.characterName = speakerFor();
    } else if (screenplayIsCharacterName(t)) {
      next.type = ExportBlockType::characterName;
    } else if (screenplayFollowsCharacterOrParenthetical(out)) {
      next.type = ExportBlockType::dialogue;
      next.characterName = speakerFor();
    } else if (stage) {
      next.type = ExportBlockType::stageDirection;
    } else {
      next.type = ExportBlockType::action;
    }
    out.push_back(std::move(next));
  }
  return out;
}

std::vector<ExportBlock> DocumentToBlocksSerializer::applyAutoContd(const std::vector<ExportBlock>& blocks) {
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  std::optional<QString> lastSpeaker;
  for (const ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::sceneHeading || block.type == ExportBlockType::transition) {
      lastSpeaker.reset();
      out.push_back(block);
      continue;
    }
    if (block.type != ExportBlockType::characterName) {
      out.push_back(block);
      continue;
    }
    const QString cue = jsTrim(block.text);
    if (cue.isEmpty()) {
      out.push_back(block);
      continue;
    }
    QString key = cue;
    key.remove(screenplayParentheticalGroups());
    key = jsTrim(key).toUpper();
    if (key == lastSpeaker) {
      const bool marked = cue.contains(QLatin1String("CONT'D")) || cue.contains(QString::fromUtf8("CONT\u2019D"));
      ExportBlock repeated = block;
      repeated.text = marked ? cue : cue + QLatin1String(" (CONT'D)");
      out.push_back(std::move(repeated));
    } else {
      out.push_back(block);
    }
    lastSpeaker = key;
  }
  return out;
}

}  // namespace tellwick::exporting
