/*
 * Pins how a binder item gets its icon and colour, and how a chosen icon is stored as text and
 * read back. The tables build items with the two helpers below and compare the result for each.
 * Most rows set up two competing sources, such as a stored icon and a section, so that the
 * expected value shows which one wins.
 */
#include "features/binder/presentation/document_icons.h"

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "features/documents/domain/document_entity.h"
#include "platform/json/json.h"

namespace tellwick {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;
using binder::FolderType;

// An empty section leaves the metadata untouched, so such an item has no section type at all, not
// a blank one.
DocumentEntity document(DocumentType type, std::optional<std::string> icon = std::nullopt,
                        std::string section = {}) {
  DocumentEntity e;
  e.id = "d";
  e.documentType = type;
  e.icon = std::move(icon);
  if (!section.empty()) e.metadata = Json{{"sectionType", section}};
  return e;
}

// Sets both the document type and isFolder, so the item is a folder by either field. A null folder
// type stands for a plain folder.
DocumentEntity folder(std::optional<FolderType> type, std::optional<std::string> label = std::nullopt,
                      std::string section = {}) {
  DocumentEntity e = document(DocumentType::folder, std::nullopt, std::move(section));
  e.isFolder = true;
  e.folderType = type;
  e.colorLabel = std::move(label);
  return e;
}

// The order is stored icon, then section icon, then type icon. With "57791" the scene shows
// "description", although its epilogue section and its type would both give something else. "abc"
// cannot be read, so the prologue section decides. A chapter section has no icon, so the beat's
// flag shows. The expanded flag changes the plain folder; the manuscript folder keeps its own icon
// even when open.
TEST(DocumentIconsTest, ChosenIconThenSectionIconThenTypeIcon) {
  struct Case {
    const char* name;
    DocumentEntity item;
    bool expanded;
    QString expected;
  };
  const Case cases[] = {
      {"a stored number wins over the type", document(DocumentType::scene, "57791", "epilogue"), false,
       QStringLiteral("description")},
      {"a number the table lacks draws its character", document(DocumentType::scene, "59000"), false,
       QString(QChar(59000))},
      {"a non-number falls back to the section icon", document(DocumentType::scene, "abc", "prologue"), false,
       QStringLiteral("bookmark_border")},
      {"front matter", document(DocumentType::note, std::nullopt, "dedication"), false,
       QStringLiteral("first_page")},
      {"back matter", document(DocumentType::note, std::nullopt, "colophon"), false, QStringLiteral("last_page")},
      {"a chapter section has no icon of its own", document(DocumentType::beat, std::nullopt, "chapter"), false,
       QStringLiteral("flag")},
      {"chapter", document(DocumentType::chapter), false, QStringLiteral("description")},
      {"scene", document(DocumentType::scene), false, QStringLiteral("movie")},
      {"note", document(DocumentType::note), false, QStringLiteral("note")},
      {"character", document(DocumentType::character), false, QStringLiteral("person")},
      {"location", document(DocumentType::location), false, QStringLiteral("place")},
      {"research", document(DocumentType::research), false, QStringLiteral("science")},
      {"organization", document(DocumentType::organization), false, QStringLiteral("account_balance")},
      {"plain folder, closed", folder(std::nullopt), false, QStringLiteral("folder")},
      {"plain folder, open", folder(std::nullopt), true, QStringLiteral("folder_open")},
      {"manuscript folder", folder(FolderType::manuscript), true, QStringLiteral("auto_stories")},
      {"items folder", folder(FolderType::items), false, QStringLiteral("inventory_2")},
      {"a part folder shows its section", folder(FolderType::manuscript, std::nullopt, "part"), false,
       QStringLiteral("bookmark_border")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getDocumentIcon(c.item, c.expanded), c.expected);
  }
}

// The whole text must be one number, apart from surrounding blanks, a single sign and a
// hexadecimal prefix. 0xE2C7 is 58055 and reads as "folder", while "58020x" is refused, not cut to
// 58020. An empty result is what lets getDocumentIcon fall through to the section or type icon.
TEST(DocumentIconsTest, StoredIconTextsAreReadAsNumbers) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"decimal", "58020", QStringLiteral("folder_open")},
      {"blanks and a sign", " +57791 ", QStringLiteral("description")},
      {"hexadecimal", "0xE2C7", QStringLiteral("folder")},
      {"none", std::nullopt, std::nullopt},
      {"not a number", "abc", std::nullopt},
      {"trailing letters", "58020x", std::nullopt},
      {"a bare prefix", "0x", std::nullopt},
      {"two signs", "--5", std::nullopt},
      {"no character has it", "-5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(iconDataFromString(c.text), c.expected);
  }
}

TEST(DocumentIconsTest, ColoursFollowLabelTypeAndCompileFlag) {
  const ColorScheme light = AppTheme::lightTheme().colorScheme.resolved();
  const ColorScheme dark = AppTheme::darkTheme().colorScheme.resolved();
  // The muted colour is the scheme's onSurface at 40 percent opacity. Items left out of the
  // compile get it in place of their type colour, and so does a folder with neither label nor
  // type.
  const auto muted = [](const ColorScheme& s) {
    QColor c = s.onSurface;
    c.setAlphaF(0.4f);
    return c;
  };
  DocumentEntity excluded = document(DocumentType::chapter);
  excluded.includeInCompile = false;
  DocumentEntity excludedBeat = document(DocumentType::beat);
  excludedBeat.includeInCompile = false;
  ColorScheme noTertiary = light;
  // A default QColor is invalid, which marks the tertiary colour as absent; a beat then takes the
  // secondary colour.
  noTertiary.tertiary = QColor();

  struct Case {
    const char* name;
    DocumentEntity item;
    ColorScheme scheme;
    QColor expected;
  };
  // A known label beats the folder type, and an unknown one falls back to the type's accent.
  // Labels have separate values for light and dark schemes: "rose" is C2185B on light and F06292
  // on dark.
  const Case cases[] = {
      {"included chapter", document(DocumentType::chapter), light, light.primary},
      {"included beat", document(DocumentType::beat), light, light.tertiary},
      {"beat without a tertiary colour", document(DocumentType::beat), noTertiary, noTertiary.secondary},
      {"excluded chapter", excluded, light, muted(light)},
      {"excluded beat", excludedBeat, dark, muted(dark)},
      {"label wins over the folder type", folder(FolderType::manuscript, "rose"), light, QColor(0xC2, 0x18, 0x5B)},
      {"label under a dark scheme", folder(std::nullopt, "rose"), dark, QColor(0xF0, 0x62, 0x92)},
      {"slate", folder(std::nullopt, "slate"), light, QColor(0x54, 0x6E, 0x7A)},
      {"unknown label falls to the type accent", folder(FolderType::characters, "Blue"), light,
       QColor(0xFF, 0x8F, 0x00)},
      {"type accent under a dark scheme", folder(FolderType::organizations), dark, QColor(0x79, 0x86, 0xCB)},
      {"plain folder", folder(std::nullopt), dark, muted(dark)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getDocumentIconColor(c.item, c.scheme), c.expected);
  }
  EXPECT_EQ(colorFromLabel(std::nullopt, light), std::nullopt);
  EXPECT_EQ(colorFromLabel(std::string("yellow"), light), QColor(0xF9, 0xA8, 0x25));
}

// Every icon on offer must survive being stored and read back, otherwise a folder would show a
// different icon from the one picked. The size and three positions pin the list, so adding or
// reordering entries means updating them here.
TEST(DocumentIconsTest, SelectableIconsRoundTripThroughTheirStoredText) {
  const auto icons = selectableFolderIcons();
  ASSERT_EQ(icons.size(), 25u);
  EXPECT_STREQ(icons.front(), "folder");
  EXPECT_STREQ(icons[9], "castle");
  EXPECT_STREQ(icons.back(), "local_library");
  for (const char* name : icons) {
    SCOPED_TRACE(name);
    const std::string stored = iconDataToString(QString::fromLatin1(name));
    // An unknown name is stored as empty text, so this stops at a listed icon that has no number.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(iconDataFromString(stored), QString::fromLatin1(name));
  }
  EXPECT_EQ(iconDataToString(QStringLiteral("folder_open")), "58020");
  EXPECT_EQ(iconDataToString(QStringLiteral("description")), "57791");
  // An icon given as its bare character is stored by that character's code: 0xE999 is 59801. This
  // is the reverse of reading a number that has no name.
  EXPECT_EQ(iconDataToString(QString(QChar(0xE999))), "59801");
  EXPECT_EQ(iconDataToString(QStringLiteral("no such icon")), "");
}

}  // namespace
}  // namespace tellwick
