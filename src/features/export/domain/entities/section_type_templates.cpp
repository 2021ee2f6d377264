/*
 * Builds the starter text of a new section as a serialised editor document: a version number and a
 * list of nodes, each with an id from the editor's generator. The helpers make single nodes, and
 * getSectionTypeTemplate chooses and orders them by section type. Square brackets mark what the
 * writer is to fill in.
 */
#include "features/export/domain/entities/section_type_templates.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "brava_editor/core/editor.h"
#include "platform/json/json_fwd.h"

namespace tellwick::exporting {

using binder::SectionType;

namespace {

std::string sectionTemplateNodeId() { return editor::Editor::createNodeId().toStdString(); }

// The spans list is written even when the text has no styling, so plain and styled text have the
// same shape.
Json sectionTemplateText(const std::string& text) {
  Json out = Json::object();
  out["text"] = text;
  out["spans"] = Json::array();
  return out;
}

// Takes the finished text object, so styled text goes through the same path as plain text and gets
// its id here.
Json sectionTemplateNode(const char* type, Json text) {
  Json node = Json::object();
  node["type"] = type;
  node["id"] = sectionTemplateNodeId();
  node["text"] = std::move(text);
  return node;
}

Json sectionTemplateParagraph(const std::string& text) {
  return sectionTemplateNode("paragraph", sectionTemplateText(text));
}
Json sectionTemplateHeader(const std::string& text) {
  return sectionTemplateNode("header1", sectionTemplateText(text));
}

// A list item carries an indent besides the common fields; 0 is the outermost level.
Json sectionTemplateListItem() {
  Json node = sectionTemplateNode("unorderedListItem", sectionTemplateText("[Book Title]"));
  node["indent"] = 0;
  return node;
}

// The span covers "For [name]" by position, so a change to the text needs a new end. This differs
// from InlineSpan in the export blocks, whose end is exclusive and would be 10 here.
Json sectionTemplateItalic() {
  Json text = Json::object();
  text["text"] = "For [name]";
  Json span = Json::object();
  span["start"] = 0;
  span["end"] = 9;  // span ends are inclusive: all ten characters
  span["attribution"] = Json::object({{"type", "italic"}});
  // Json::array keeps the single span inside a list, the same shape as the empty list of plain
  // text.
  text["spans"] = Json::array({span});
  return sectionTemplateNode("paragraph", std::move(text));
}

}  // namespace

std::optional<std::string> getSectionTypeTemplate(SectionType type, const TemplateClock& clock) {
  std::vector<Json> nodes;
  // The empty paragraph gives the section a body line below its heading.
  const auto headed = [&nodes](const char* title) {
    nodes.push_back(sectionTemplateHeader(title));
    nodes.push_back(sectionTemplateParagraph(""));
  };
  // There is no default, so a type without a case would leave the list empty and yield a document
  // with no nodes. A new section type needs its case here.
  switch (type) {
    case SectionType::chapter:
    case SectionType::scene:
    case SectionType::beat:
    case SectionType::asIs:
      // Leaves before the document is built, so these types never yield an empty shell.
      return std::nullopt;
    case SectionType::part:
      headed("Part");
      break;
    case SectionType::prologue:
      headed("Prologue");
      break;
    case SectionType::epilogue:
      headed("Epilogue");
      break;
    case SectionType::interlude:
      // An interlude gets no heading, only a line to write on.
      nodes.push_back(sectionTemplateParagraph(""));
      break;
    case SectionType::halfTitle:
      nodes.push_back(sectionTemplateHeader("[Book Title]"));
      break;
    case SectionType::titlePage:
      nodes = {sectionTemplateHeader("[Book Title]"), sectionTemplateParagraph("by"),
               sectionTemplateParagraph("[Author Name]")};
      break;
    case SectionType::copyrightPage:
      nodes = {sectionTemplateParagraph("Copyright \u00A9 " + std::to_string((clock ? clock() : DateTime::now()).year()) +
                                        " [Author Name]. All rights reserved."),
               sectionTemplateParagraph(""),
               sectionTemplateParagraph(
                   "No part of this publication may be reproduced, distributed, or transmitted in any form or "
                   "by any means, including photocopying, recording, or other electronic or mechanical methods, "
                   "without the prior written permission of the publisher, except in the case of brief "
                   "quotations embodied in critical reviews and certain other noncommercial uses permitted by "
                   "copyright law."),
               sectionTemplateParagraph(""),
               sectionTemplateParagraph(
                   "This is a work of fiction. Names, characters, businesses, places, events, and incidents are "
                   "either the products of the author\u2019s imagination or used in a fictitious manner. Any "
                   "resemblance to actual persons, living or dead, or actual events is purely coincidental."),
               sectionTemplateParagraph(""),
               sectionTemplateParagraph("Published by [Publisher Name]"),
               sectionTemplateParagraph("ISBN [ISBN Number]"),
               sectionTemplateParagraph(""),
               sectionTemplateParagraph("First Edition")};
      break;
    case SectionType::dedication:
      nodes.push_back(sectionTemplateItalic());
      break;
    case SectionType::epigraph:
      // Only the quotation is a blockquote node; the attribution is an ordinary paragraph after
      // it.
      nodes = {sectionTemplateNode("blockquote", sectionTemplateText("[Quote]")),
               sectionTemplateParagraph("\u2014 [Attribution]")};
      break;
    case SectionType::foreword:
      headed("Foreword");
      break;
    case SectionType::appendix:
      headed("Appendix");
      break;
    case SectionType::acknowledgments:
      headed("Acknowledgments");
      break;
    case SectionType::aboutAuthor:
      nodes = {sectionTemplateHeader("About the Author"), sectionTemplateParagraph("[Author Name] is...")};
      break;
    case SectionType::alsoBy:
      // The helper is called once per entry, so each of the three items asks for its own id.
      nodes = {sectionTemplateHeader("Also by [Author Name]"), sectionTemplateListItem(), sectionTemplateListItem(),
               sectionTemplateListItem()};
      break;
    case SectionType::glossary:
      nodes = {sectionTemplateHeader("Glossary"), sectionTemplateParagraph("[Term] \u2014 [Definition]"),
               sectionTemplateParagraph("[Term] \u2014 [Definition]"),
               sectionTemplateParagraph("[Term] \u2014 [Definition]")};
      break;
    case SectionType::colophon:
      nodes = {sectionTemplateHeader("Colophon"),
               sectionTemplateParagraph("This book was set in [Font Name]. It was printed and bound by [Printer "
                                        "Name]. The cover was designed by [Designer Name].")};
      break;
  }
  Json document = Json::object();
  document["version"] = 1;
  // The vector becomes a JSON array in the same order, which is the reading order of the section.
  document["nodes"] = Json(nodes);
  // dump() without an indent writes everything on one line. It throws on text that is not valid
  // UTF-8, so the escaped characters in the literals above rely on a UTF-8 execution character
  // set.
  return document.dump();
}

}  // namespace tellwick::exporting
