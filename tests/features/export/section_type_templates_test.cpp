/*
 * Checks the starter document that getSectionTypeTemplate gives for a section type: none for some
 * types, otherwise JSON with a version and a list of nodes. Small helpers parse that JSON down to
 * its node texts, or blank out the ids so that whole texts can be compared. Fixed lists cover some
 * types in full and a loop over the enum checks the form of the rest. The other tests also look at
 * the raw text, where the year comes from a clock passed in and the ids must differ between calls.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "features/export/domain/entities/section_type_templates.h"
#include "platform/json/json_fwd.h"

namespace tellwick::exporting {
namespace {

using binder::SectionType;
using binder::sectionTypeName;

// Every node id in the text replaced by one mark, after checking its form.
std::string normalisedIds(const std::string& text) {
  // The pattern takes lower-case version 4 UUIDs: the third group begins with 4 and the fourth
  // with 8, 9, a or b. An id of another form is left as it stands, so the comparison with the
  // golden text then fails.
  static const QRegularExpression id(
      QStringLiteral(R"("id":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")"));
  return QString::fromStdString(text).replace(id, QStringLiteral(R"("id":"ID")")).toStdString();
}

// value() throws when a type has no starter, so this is for types that are meant to have one.
Json templateOf(SectionType type) { return Json::parse(getSectionTypeTemplate(type).value()); }

// The node texts, the ids left out.
std::vector<std::string> textsOf(const Json& document) {
  std::vector<std::string> out;
  for (const Json& node : document["nodes"])
    out.push_back(node["type"].get<std::string>() + ":" + node["text"]["text"].get<std::string>());
  return out;
}

TEST(SectionTypeTemplateTest, StarterPagesByType) {
  for (SectionType empty : {SectionType::chapter, SectionType::scene, SectionType::beat, SectionType::asIs}) {
    EXPECT_EQ(getSectionTypeTemplate(empty), std::nullopt) << sectionTypeName(empty);
  }
  struct Case {
    SectionType type;
    std::vector<std::string> nodes;
  };
  const std::vector<Case> cases = {
      {SectionType::prologue, {"header1:Prologue", "paragraph:"}},
      {SectionType::interlude, {"paragraph:"}},
      {SectionType::titlePage, {"header1:[Book Title]", "paragraph:by", "paragraph:[Author Name]"}},
      {SectionType::epigraph, {"blockquote:[Quote]", "paragraph:\u2014 [Attribution]"}},
      {SectionType::alsoBy,
       {"header1:Also by [Author Name]", "unorderedListItem:[Book Title]", "unorderedListItem:[Book Title]",
        "unorderedListItem:[Book Title]"}},
      {SectionType::glossary,
       {"header1:Glossary", "paragraph:[Term] \u2014 [Definition]", "paragraph:[Term] \u2014 [Definition]",
        "paragraph:[Term] \u2014 [Definition]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(textsOf(templateOf(c.type)), c.nodes) << sectionTypeName(c.type);
  // Every other type has a starter too, each node with its own id.
  for (int i = static_cast<int>(SectionType::part); i <= static_cast<int>(SectionType::colophon); ++i) {
    // Chapter, scene and beat must stay outside the range from part to colophon, as templateOf
    // would throw for them. asIs has no starter either and is skipped by name.
    const auto type = static_cast<SectionType>(i);
    if (type == SectionType::asIs) continue;
    const Json document = templateOf(type);
    EXPECT_EQ(document["version"], 1);
    ASSERT_FALSE(document["nodes"].empty()) << sectionTypeName(type);
    // 32 hex digits and 4 hyphens make 36 characters.
    for (const Json& node : document["nodes"]) EXPECT_EQ(node["id"].get<std::string>().size(), 36u);
  }
}

TEST(SectionTypeTemplateTest, CopyrightPageEqualsItsGoldenTextWithTheClocksYear) {
  const std::string text =
      getSectionTypeTemplate(SectionType::copyrightPage, [] { return DateTime::local(2031, 6, 1); }).value();
  // Builds one paragraph node in the exact key order expected. The text goes in without JSON
  // escaping, so it must hold no quotes, backslashes or line breaks.
  const auto p = [](const std::string& t) {
    return R"({"type":"paragraph","id":"ID","text":{"text":")" + t + R"(","spans":[]}})";
  };
  const std::string golden =
      R"({"version":1,"nodes":[)" + p("Copyright \u00A9 2031 [Author Name]. All rights reserved.") + "," + p("") + "," +
      p("No part of this publication may be reproduced, distributed, or transmitted in any form or by any means, "
        "including photocopying, recording, or other electronic or mechanical methods, without the prior written "
        "permission of the publisher, except in the case of brief quotations embodied in critical reviews and certain "
        "other noncommercial uses permitted by copyright law.") +
      "," + p("") + "," +
      p("This is a work of fiction. Names, characters, businesses, places, events, and incidents are either the "
        "products of the author\u2019s imagination or used in a fictitious manner. Any resemblance to actual persons, "
        "living or dead, or actual events is purely coincidental.") +
      "," + p("") + "," + p("Published by [Publisher Name]") + "," + p("ISBN [ISBN Number]") + "," + p("") + "," +
      p("First Edition") + "]}";
  EXPECT_EQ(normalisedIds(text), golden);
}

TEST(SectionTypeTemplateTest, NewIdsEachCallAndAWhollyItalicDedication) {
  const std::string dedication = getSectionTypeTemplate(SectionType::dedication).value();
  // Span ends are inclusive: "For [name]" has 10 characters, so 0 to 9 marks all of it.
  EXPECT_NE(dedication.find(R"("spans":[{"start":0,"end":9,"attribution":{"type":"italic"}}])"), std::string::npos);

  const Json first = templateOf(SectionType::dedication);
  const Json second = templateOf(SectionType::dedication);
  EXPECT_NE(first["nodes"][0]["id"], second["nodes"][0]["id"]);
  EXPECT_EQ(first["nodes"][0]["text"],
            Json::parse(R"({"text":"For [name]","spans":[{"start":0,"end":9,"attribution":{"type":"italic"}}]})"));
  const std::string a = getSectionTypeTemplate(SectionType::glossary).value();
  const std::string b = getSectionTypeTemplate(SectionType::glossary).value();
  EXPECT_NE(a, b);
  EXPECT_EQ(normalisedIds(a), normalisedIds(b)) << "two calls differ only in their ids";
}

}  // namespace
}  // namespace tellwick::exporting
