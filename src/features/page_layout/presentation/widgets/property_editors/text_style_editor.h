#pragma once

// A text frame's content and text style: the "Content" box, Font Family,
// Font Size, Text Color, Text Alignment and Padding.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/property_editors/style_editor.h"

namespace tellwick {
class DropDownField;
class SegmentedButton;
}  // namespace tellwick

namespace tellwick::page_layout {

class ColorPickerField;

// Any stored text-frame content as the plain text the box shows (the same
// reading as the canvas and the PDF).
QString extractPlainText(const std::optional<QString>& contentJson);

// The thirteen families of "Font Family", after "Inherit".
const QStringList& layoutFontFamilies();

// A font size in points with one decimal, or empty for none; reports a
// number above 0, or none when emptied.
class FontSizeField final : public PropertyField {
  Q_OBJECT

 public:
  FontSizeField(std::optional<double> value, std::function<void(std::optional<double>)> onChanged,
                std::shared_ptr<TimerSource> timers = {}, QWidget* parent = nullptr);
  void setValue(std::optional<double> value);

 private:
  void report(const QString& text) override;
  std::function<void(std::optional<double>)> onChanged_;
};

class PaddingField final : public PointsField {
  Q_OBJECT

 public:
  PaddingField(double value, std::function<void(double)> onChanged, std::shared_ptr<TimerSource> timers = {},
               QWidget* parent = nullptr)
      : PointsField(QStringLiteral("Padding"), value, std::move(onChanged), std::move(timers), parent) {}
};

// The multi-line "Content" box. It sends the text as one JSON string
// literal (none when empty) 400 ms after the last change, or when the focus
// leaves it; a pending change is dropped when another element is shown.
class ContentTextArea final : public QPlainTextEdit {
  Q_OBJECT

 public:
  ContentTextArea(const LayoutElement& element, ElementChanged onElementChanged, std::shared_ptr<TimerSource> timers,
                  QWidget* parent = nullptr);

  // Refills the box only for an element with another id.
  void setElement(const LayoutElement& element);
  bool hasPendingEdit() const { return pending_ != nullptr; }
  void flush();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void send();

  LayoutElement element_;
  ElementChanged onElementChanged_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> pending_;
  std::unique_ptr<Timer> spent_;
  bool filling_ = false;
};

class TextStyleEditor final : public QWidget {
  Q_OBJECT

 public:
  TextStyleEditor(const LayoutElement& element, ElementChanged onElementChanged, std::shared_ptr<TimerSource> timers,
                  QWidget* parent = nullptr);
  void setElement(const LayoutElement& element);

  ContentTextArea* content() const { return content_; }
  DropDownField* fontFamily() const { return family_; }
  SegmentedButton* alignment() const { return alignment_; }

 private:
  LayoutElement element_;
  ElementChanged onElementChanged_;
  ContentTextArea* content_ = nullptr;
  DropDownField* family_ = nullptr;
  FontSizeField* size_ = nullptr;
  ColorPickerField* color_ = nullptr;
  SegmentedButton* alignment_ = nullptr;
  PaddingField* padding_ = nullptr;
};

}  // namespace tellwick::page_layout
