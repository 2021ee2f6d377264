#pragma once

// The role an item plays in the manuscript, kept by name under the metadata
// key "sectionType": eight body kinds, six of front matter, six of back
// matter. The stored text is the value's name ("aboutAuthor"), never its label.

#include <optional>
#include <string>
#include <string_view>

namespace tellwick::binder {

enum class SectionType {
  // body
  chapter,
  scene,
  beat,
  part,
  prologue,
  epilogue,
  interlude,
  asIs,
  // front matter
  halfTitle,
  titlePage,
  copyrightPage,
  dedication,
  epigraph,
  foreword,
  // back matter
  appendix,
  acknowledgments,
  aboutAuthor,
  alsoBy,
  glossary,
  colophon,
};

std::string sectionTypeName(SectionType type);
// "About the Author" for aboutAuthor.
std::string sectionTypeLabel(SectionType type);
// The value whose name equals the text exactly; none for no text or another text.
std::optional<SectionType> sectionTypeFromString(const std::optional<std::string_view>& text);

bool isFrontMatter(SectionType type);
bool isBackMatter(SectionType type);
// Neither front nor back matter.
bool isBodyContent(SectionType type);

// A section type proposed from a document title (UTF-8): a whole-title match
// of a known heading ("Prologue", "About the Author") or "Part" followed by a
// number, a roman numeral or a number word up to twenty. None otherwise.
std::optional<SectionType> suggestSectionType(std::string_view title);

// The text form "SectionType.<name>".
std::string toString(SectionType type);

}  // namespace tellwick::binder
