#pragma once

// The style section of the selected element, by its type: the image frame's
// picture and fit, the fill, border and corners of shapes and tabletop
// blocks, and a rule line's stroke. Text frames have their own editor.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/property_editors/layout_panel_services.h"
#include "features/page_layout/presentation/widgets/property_editors/property_field.h"
#include "platform/json/json_fwd.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tellwick {
class DropDownField;
class IconButton;
}  // namespace tellwick

namespace tellwick::page_layout {

class ColorPickerField;

// The setting form: the style with `key` added or replaced (a JSON null
// when `value` is null).
LayoutElement withStyleValue(const LayoutElement& element, const char* key, const Json& value);
// The removing form: the style without `key`; no style when nothing is left.
LayoutElement withoutStyleKey(const LayoutElement& element, const char* key);

// A length in points with one decimal; reports numbers of 0 or more. Takes digits and ".".
class PointsField : public PropertyField {
  Q_OBJECT

 public:
  PointsField(const QString& label, double value, std::function<void(double)> onChanged,
              std::shared_ptr<TimerSource> timers = {}, QWidget* parent = nullptr);

  void setValue(double value);
  static QString displayFor(double value) { return QString::number(value, 'f', 1); }

 private:
  void report(const QString& text) override;
  std::function<void(double)> onChanged_;
};

using ElementChanged = std::function<void(const LayoutElement&)>;

// Fill Color, Border Color, Border Width and (rectangles, tabletop blocks) Corner Radius.
class ShapeStyleSection final : public QWidget {
  Q_OBJECT

 public:
  ShapeStyleSection(const LayoutElement& element, bool cornerRadius, ElementChanged onElementChanged,
                    std::shared_ptr<TimerSource> timers, QWidget* parent = nullptr);
  void setElement(const LayoutElement& element);

 private:
  LayoutElement element_;
  ElementChanged onElementChanged_;
  ColorPickerField* fill_ = nullptr;
  ColorPickerField* border_ = nullptr;
  PointsField* borderWidth_ = nullptr;
  PointsField* cornerRadius_ = nullptr;
};

// Stroke Color and Stroke Width.
class RuleLineStyleSection final : public QWidget {
  Q_OBJECT

 public:
  RuleLineStyleSection(const LayoutElement& element, ElementChanged onElementChanged,
                       std::shared_ptr<TimerSource> timers, QWidget* parent = nullptr);
  void setElement(const LayoutElement& element);

 private:
  LayoutElement element_;
  ElementChanged onElementChanged_;
  ColorPickerField* stroke_ = nullptr;
  PointsField* strokeWidth_ = nullptr;
};

// The picture: a thumbnail of the asset's file, choosing, changing and
// clearing it, and its fit.
class ImageStyleSection final : public QWidget {
  Q_OBJECT

 public:
  ImageStyleSection(const LayoutElement& element, const QString& projectId, ElementChanged onElementChanged,
                    LayoutPanelServices services, QWidget* parent = nullptr);
  void setElement(const LayoutElement& element);

  bool isLoading() const { return loading_; }
  // The decoded thumbnail; null without one.
  const QImage& thumbnail() const { return thumbnail_; }
  bool showsBrokenImage() const { return broken_; }
  QPushButton* chooseButton() const { return choose_; }
  IconButton* clearButton() const { return clear_; }
  void chooseImage();

 private:
  static std::optional<QString> assetIdOf(const LayoutElement& element);
  void loadThumbnail();
  void showThumbnail();

  LayoutElement element_;
  QString projectId_;
  ElementChanged onElementChanged_;
  LayoutPanelServices services_;
  std::optional<QString> shownAssetId_;
  bool loading_ = false;
  bool broken_ = false;
  QImage thumbnail_;
  int loadGeneration_ = 0;
  QStackedWidget* picture_ = nullptr;
  QLabel* image_ = nullptr;
  QPushButton* choose_ = nullptr;
  IconButton* clear_ = nullptr;
  DropDownField* fit_ = nullptr;
};

class StyleEditor final : public QWidget {
  Q_OBJECT

 public:
  // Shows nothing for a type without a style section here.
  StyleEditor(const LayoutElement& element, const QString& projectId, ElementChanged onElementChanged,
              LayoutPanelServices services, QWidget* parent = nullptr);
  void setElement(const LayoutElement& element);

  ImageStyleSection* imageSection() const { return image_; }

 private:
  ShapeStyleSection* shape_ = nullptr;
  RuleLineStyleSection* rule_ = nullptr;
  ImageStyleSection* image_ = nullptr;
};

}  // namespace tellwick::page_layout
