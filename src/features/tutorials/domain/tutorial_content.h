#pragma once

// What each tutorial shows: an icon, a title and two to five short
// paragraphs. Every TutorialId has an entry.

#include <QString>
#include <QStringList>

#include "features/tutorials/domain/tutorial_id.h"

namespace tellwick::tutorials {

struct TutorialData {
  QString title;
  // An icon-font name; a trailing "_outlined" asks for the outlined set
  // ("folder_outlined").
  QString icon;
  QStringList paragraphs;

  friend bool operator==(const TutorialData&, const TutorialData&) = default;
};

// Null for an id without content.
const TutorialData* tutorialContent(TutorialId id);

}  // namespace tellwick::tutorials
