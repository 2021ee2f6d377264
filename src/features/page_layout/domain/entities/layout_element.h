#pragma once

// One freely placed element of a hand-laid page. Lengths are points, the
// origin the page's top-left corner; rotation is degrees about the box
// centre. A value: change it by building a copy.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "features/page_layout/domain/entities/layout_element_type.h"
#include "platform/json/json_fwd.h"
#include "platform/time/date_time.h"

namespace tellwick::page_layout {

struct LayoutElement {
  QString id;
  QString pageId;
  QString projectId;
  LayoutElementType type = LayoutElementType::textFrame;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double rotation = 0;
  std::int64_t zIndex = 0;
  std::optional<QString> contentJson;
  std::optional<QString> styleJson;
  bool locked = false;
  bool visible = true;
  double opacity = 1;
  std::optional<std::int64_t> flowOrder;
  // Made at run time from the page's template; never stored.
  bool isTemplateElement = false;
  // On a template element its own id; on an override the id it replaces.
  std::optional<QString> templateElementId;
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const LayoutElement&, const LayoutElement&) = default;

  // The 20 fields in field order; the type by name, times as ISO-8601 texts.
  Json toJson() const;

  // The style object; an absent, empty, unreadable or non-object style is
  // an empty object. Never fails.
  Json styleMap() const;

  // Style readers: the stored value, or the default when the key is absent
  // or holds a value of another JSON kind.
  QString textAlignment() const;          // "left"
  std::optional<double> fontSize() const;  // none
  std::optional<QString> fontFamily() const;
  std::optional<QString> textColorHex() const;
  std::optional<QString> fillColorHex() const;
  std::optional<QString> borderColorHex() const;
  double borderWidth() const;   // 0
  double cornerRadius() const;  // 0
  double padding() const;       // 8
  std::optional<QString> strokeColorHex() const;
  double strokeWidth() const;   // 1
  QString orientation() const;  // "horizontal"
  QString imageFit() const;     // "contain"
  QString textWrap() const;     // "none"
  std::optional<QString> flowChainId() const;
  std::optional<QString> sourceDocumentId() const;
  std::optional<QString> sourceDocumentTitle() const;

  // What copyWith replaces; an absent member keeps the field. The three
  // optional fields take a producer, so a caller can clear them.
  struct Changes {
    std::optional<double> x{};
    std::optional<double> y{};
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<double> rotation{};
    std::optional<std::int64_t> zIndex{};
    std::optional<bool> locked{};
    std::optional<bool> visible{};
    std::optional<double> opacity{};
    std::optional<DateTime> updatedAt{};
    std::function<std::optional<QString>()> contentJson{};
    std::function<std::optional<QString>()> styleJson{};
    std::function<std::optional<std::int64_t>()> flowOrder{};
  };
  LayoutElement copyWith(const Changes& changes) const;

  // A copy whose style is the current style map with `entries` (a JSON
  // object) added or replaced.
  LayoutElement withStyle(const Json& entries) const;
};

// Producers for copyWith.
inline std::function<std::optional<QString>()> setText(std::optional<QString> value) {
  return [value = std::move(value)] { return value; };
}
inline std::function<std::optional<std::int64_t>()> setInt(std::optional<std::int64_t> value) {
  return [value] { return value; };
}

}  // namespace tellwick::page_layout
