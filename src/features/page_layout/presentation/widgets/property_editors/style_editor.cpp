/*
 * Shows the style controls that suit an element's type and turns each edit into a copy of the
 * element with one style key set or removed. StyleEditor builds at most one section; the section's
 * controls call lambdas that start from its stored element and give the changed copy to the host.
 * A section doesn't keep that copy: its element changes only in setElement, so the host must send
 * the accepted one back. For image frames, a thumbnail is also read on a worker thread and shown
 * as one of four pages.
 */
#include "features/page_layout/presentation/widgets/property_editors/style_editor.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/page_layout/presentation/widgets/property_editors/color_picker_field.h"
#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

// No colour is written as JSON null, not as an empty string.
Json styleHexOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

QVBoxLayout* styleSectionColumn(QWidget* owner) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return column;
}

}  // namespace

// Wraps the pair in a one-entry object, so a single edit names just the key it changes.
LayoutElement withStyleValue(const LayoutElement& element, const char* key, const Json& value) {
  Json entry = Json::object();
  entry[key] = value;
  return element.withStyle(entry);
}

// Works on a copy of the whole style map and writes it back as text. Erasing a key that isn't
// there changes nothing.
LayoutElement withoutStyleKey(const LayoutElement& element, const char* key) {
  Json style = element.styleMap();
  style.erase(key);
  // When the last key goes, the style becomes none instead of an empty object: a style that held
  // only "imageAssetId" ends here once that key is removed.
  if (style.empty()) return element.copyWith({.styleJson = setText(std::nullopt)});
  return element.copyWith({.styleJson = setText(dumpJsonString(style))});
}

PointsField::PointsField(const QString& label, double value, std::function<void(double)> onChanged,
                         std::shared_ptr<TimerSource> timers, QWidget* parent)
    : PropertyField(label, FieldCharacters::unsignedNumber, std::move(timers), parent, QStringLiteral("pt")),
      onChanged_(std::move(onChanged)) {
  showText(displayFor(value));
}

// With a value of 2, a typed "2.04" stays and "2.1" is replaced. Unlike the inch fields, an
// emptied field gets its number back here.
void PointsField::setValue(double value) {
  if (hasPendingEdit()) return;
  showText(resyncedNumberText(lineEdit()->text(), displayFor(value), value, 0.05, false));
}

// Zero is a valid width and is reported; text that doesn't parse, such as "" or "1.2.3", is
// dropped and the element keeps its old value.
void PointsField::report(const QString& text) {
  const auto number = parseLayoutNumber(text);
  if (number && *number >= 0 && onChanged_) onChanged_(*number);
}

// ---- Shapes and tabletop blocks ----

ShapeStyleSection::ShapeStyleSection(const LayoutElement& element, bool cornerRadius, ElementChanged onElementChanged,
                                     std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent), element_(element), onElementChanged_(std::move(onElementChanged)) {
  // Starts from element_ as it stands when the field reports, not from the constructor's argument.
  // Building on that argument would undo style changes that arrived through setElement.
  auto set = [this](const char* key, const Json& value) {
    if (onElementChanged_) onElementChanged_(withStyleValue(element_, key, value));
  };
  auto* column = styleSectionColumn(this);
  fill_ = new ColorPickerField(
      QStringLiteral("Fill Color"), element.fillColorHex(),
      [set](std::optional<QString> v) { set("fillColorHex", styleHexOrNull(v)); }, timers, this);
  border_ = new ColorPickerField(
      QStringLiteral("Border Color"), element.borderColorHex(),
      [set](std::optional<QString> v) { set("borderColorHex", styleHexOrNull(v)); }, timers, this);
  borderWidth_ = new PointsField(
      QStringLiteral("Border Width"), element.borderWidth(), [set](double v) { set("borderWidth", v); }, timers, this);
  column->addWidget(fill_);
  column->addWidget(border_);
  column->addWidget(borderWidth_);
  // The field is created only on request, so setElement tests the pointer before using it.
  if (cornerRadius) {
    cornerRadius_ = new PointsField(
        QStringLiteral("Corner Radius"), element.cornerRadius(), [set](double v) { set("cornerRadius", v); }, timers,
        this);
    column->addWidget(cornerRadius_);
  }
}

// Stores the element before updating the fields, so a later report builds on the new style. A
// points field with a waiting edit keeps its text, and that edit then lands on this element.
void ShapeStyleSection::setElement(const LayoutElement& element) {
  element_ = element;
  fill_->setValue(element.fillColorHex());
  border_->setValue(element.borderColorHex());
  borderWidth_->setValue(element.borderWidth());
  if (cornerRadius_) cornerRadius_->setValue(element.cornerRadius());
}

// ---- Rule lines ----

RuleLineStyleSection::RuleLineStyleSection(const LayoutElement& element, ElementChanged onElementChanged,
                                           std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent), element_(element), onElementChanged_(std::move(onElementChanged)) {
  // As in the shape section, the key is changed on the element held at report time, so colour and
  // width edits made in turn both last once the host has sent each result back.
  auto set = [this](const char* key, const Json& value) {
    if (onElementChanged_) onElementChanged_(withStyleValue(element_, key, value));
  };
  auto* column = styleSectionColumn(this);
  stroke_ = new ColorPickerField(
      QStringLiteral("Stroke Color"), element.strokeColorHex(),
      [set](std::optional<QString> v) { set("strokeColorHex", styleHexOrNull(v)); }, timers, this);
  strokeWidth_ = new PointsField(
      QStringLiteral("Stroke Width"), element.strokeWidth(), [set](double v) { set("strokeWidth", v); }, timers, this);
  column->addWidget(stroke_);
  column->addWidget(strokeWidth_);
}

void RuleLineStyleSection::setElement(const LayoutElement& element) {
  element_ = element;
  stroke_->setValue(element.strokeColorHex());
  strokeWidth_->setValue(element.strokeWidth());
}

// ---- Image frames ----

ImageStyleSection::ImageStyleSection(const LayoutElement& element, const QString& projectId,
                                     ElementChanged onElementChanged, LayoutPanelServices services, QWidget* parent)
    : QWidget(parent),
      element_(element),
      projectId_(projectId),
      onElementChanged_(std::move(onElementChanged)),
      services_(std::move(services)) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& colors = theme.colorScheme;
  auto* column = styleSectionColumn(this);
  QLabel* caption = styledLabel(QStringLiteral("Image Source"), theme.textTheme.labelSmall, this);
  QPalette pal = caption->palette();
  pal.setColor(QPalette::WindowText, colors.onSurfaceVariant);
  caption->setPalette(pal);
  column->addWidget(caption);

  // Pages: nothing, loading, the picture, the broken-image placeholder.
  picture_ = new QStackedWidget(this);
  // The order in which the pages are added fixes their indices, 0 to 3, which showThumbnail uses
  // as plain numbers. A page added in between would shift them.
  picture_->addWidget(new QWidget(picture_));
  auto* loadingPage = new QWidget(picture_);
  loadingPage->setFixedHeight(80);
  auto* loadingRow = new QHBoxLayout(loadingPage);
  auto* spinner = new LoadingSpinner(colors.primary, loadingPage, 24);
  loadingRow->addWidget(spinner, 0, Qt::AlignCenter);
  picture_->addWidget(loadingPage);
  image_ = new QLabel(picture_);
  image_->setObjectName(QStringLiteral("imageThumbnail"));
  image_->setAlignment(Qt::AlignCenter);
  image_->setMaximumHeight(120);
  image_->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:4px;}").arg(colors.outlineVariant.name()));
  picture_->addWidget(image_);
  auto* brokenPage = new QWidget(picture_);
  brokenPage->setFixedHeight(80);
  auto* brokenRow = new QHBoxLayout(brokenPage);
  brokenRow->addWidget(formIconLabel(QStringLiteral("broken_image"), 32, brokenPage, true), 0, Qt::AlignCenter);
  picture_->addWidget(brokenPage);
  column->addWidget(picture_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  choose_ = new QPushButton(this);
  choose_->setIcon(formIcon(QStringLiteral("image"), colors.onSecondaryContainer, 18));
  choose_->setIconSize(QSize(18, 18));
  choose_->setMinimumHeight(36);
  choose_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:18px;padding:0 16px;}")
                             .arg(colors.secondaryContainer.name(), colors.onSecondaryContainer.name()));
  buttons->addWidget(choose_, 1);
  clear_ = new IconButton(QStringLiteral("clear"), QStringLiteral("Clear image"), this);
  clear_->setIconSize(18);
  clear_->setIconColor(colors.error);
  buttons->addWidget(clear_);
  column->addLayout(buttons);
  connect(choose_, &QPushButton::clicked, this, [this] { chooseImage(); });
  // Removes the key instead of writing null, so a style that held nothing else becomes none.
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    if (onElementChanged_) onElementChanged_(withoutStyleKey(element_, "imageAssetId"));
  });

  fit_ = new DropDownField(QStringLiteral("Image Fit"), {},
                           {{QStringLiteral("Contain"), QStringLiteral("contain")},
                            {QStringLiteral("Cover"), QStringLiteral("cover")},
                            {QStringLiteral("Fill"), QStringLiteral("fill")},
                            {QStringLiteral("None"), QStringLiteral("none")}},
                           this);
  column->addWidget(fit_);
  connect(fit_, &DropDownField::chosen, this, [this](const QVariant& value) {
    if (onElementChanged_) onElementChanged_(withStyleValue(element_, "imageFit", value.toString().toStdString()));
  });

  // Set before setElement so that its comparison finds no change and starts no load. The call
  // after it then loads once, and also settles the page when there is no asset id.
  shownAssetId_ = assetIdOf(element);
  setElement(element);
  loadThumbnail();
}

// A missing key and a value that isn't a string both count as no image. The type is tested before
// the text is taken out.
std::optional<QString> ImageStyleSection::assetIdOf(const LayoutElement& element) {
  const Json style = element.styleMap();
  const Json* id = jsonFind(style, "imageAssetId");
  if (!id || !id->is_string()) return std::nullopt;
  return QString::fromStdString(id->get<std::string>());
}

void ImageStyleSection::setElement(const LayoutElement& element) {
  element_ = element;
  const auto assetId = assetIdOf(element);
  choose_->setText(assetId ? QStringLiteral("Change Image") : QStringLiteral("Choose Image"));
  clear_->setVisible(assetId.has_value());
  fit_->setCurrentValue(element.imageFit());
  // Moves and other style edits come through here too; without this test each would read the file
  // again and flash the spinner.
  if (assetId != shownAssetId_) {
    shownAssetId_ = assetId;
    loadThumbnail();
  }
}

void ImageStyleSection::chooseImage() {
  if (!services_.pickImage) return;
  // The picker may answer after this section is gone; the guarded pointer is then null and the
  // answer is dropped. The element is read when the answer comes, so changes made while the picker
  // was open are kept. Closing it without a choice changes nothing.
  QPointer<ImageStyleSection> alive(this);
  services_.pickImage(this, projectId_, [alive](std::optional<QString> assetId) {
    if (!alive || !assetId || !alive->onElementChanged_) return;
    alive->onElementChanged_(withStyleValue(alive->element_, "imageAssetId", assetId->toStdString()));
  });
}

void ImageStyleSection::loadThumbnail() {
  // Numbers each load so that a late result can be recognised: if A is load 4 and B is load 5, A
  // finishing last finds 4 against 5 and is dropped. The number goes up before the early returns,
  // so clearing the image also cuts off a load still running.
  const int generation = ++loadGeneration_;
  thumbnail_ = QImage();
  broken_ = false;
  loading_ = false;
  if (!shownAssetId_ || !services_.assetFile) {
    showThumbnail();
    return;
  }
  const auto file = services_.assetFile(*shownAssetId_);
  // The answer has two layers, and an empty one at either level shows the blank page. The
  // broken-image page is kept for a file that was named but could not be read.
  if (!file || !*file) {
    showThumbnail();
    return;
  }
  loading_ = true;
  showThumbnail();
  // The worker gets its own copy of the path and touches no member. Passing `this` to then()
  // brings the result back to this object's thread, where the widgets may be changed.
  QtConcurrent::run([path = **file] {
    QImageReader reader(path);
    return reader.read();
  }).then(this, [this, generation](QImage image) {
    // A lookup overtaken by a newer asset id leaves the newer thumbnail alone.
    if (generation != loadGeneration_) return;
    loading_ = false;
    thumbnail_ = std::move(image);
    // QImageReader gives a null image when the file is missing or can't be decoded.
    broken_ = thumbnail_.isNull();
    showThumbnail();
  });
}

// Picks the page from the load state, testing loading first, so it must be called again after each
// change to loading_, broken_ or thumbnail_.
void ImageStyleSection::showThumbnail() {
  if (loading_) {
    picture_->setCurrentIndex(1);
  } else if (broken_) {
    picture_->setCurrentIndex(3);
  } else if (!thumbnail_.isNull()) {
    // Before the first layout the width may be 0, and 260 is assumed. The 2 px taken off the
    // width, and 118 against the label's 120 maximum, leave room for the 1 px border on each side.
    // At a width of 200, a 1000 x 500 image is scaled to 198 x 99.
    const int width = std::max(60, picture_->width() > 0 ? picture_->width() : 260);
    image_->setPixmap(QPixmap::fromImage(thumbnail_.scaled(width - 2, 118, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    picture_->setCurrentIndex(2);
  } else {
    picture_->setCurrentIndex(0);
  }
  // Only the shown page takes room.
  for (int i = 0; i < picture_->count(); ++i) {
    // A stacked widget takes its size hint from its largest page; an Ignored policy leaves a page
    // out of that.
    picture_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                       i == picture_->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  }
  // Hidden on the empty page, so the column leaves neither a gap nor spacing above the buttons.
  picture_->setVisible(picture_->currentIndex() != 0);
}

// ---- The section by type ----

StyleEditor::StyleEditor(const LayoutElement& element, const QString& projectId, ElementChanged onElementChanged,
                         LayoutPanelServices services, QWidget* parent)
    : QWidget(parent) {
  auto* column = styleSectionColumn(this);
  // Only one case runs, so the callback and the services can be moved into the section it builds.
  switch (element.type) {
    case LayoutElementType::imageFrame:
      image_ = new ImageStyleSection(element, projectId, std::move(onElementChanged), std::move(services), this);
      column->addWidget(image_);
      break;
    case LayoutElementType::shapeRect:
    case LayoutElementType::ttrpgBlock:
    case LayoutElementType::shapeEllipse:
      // Ellipses have no corners to round, so they alone go without the radius field.
      shape_ = new ShapeStyleSection(element, element.type != LayoutElementType::shapeEllipse,
                                     std::move(onElementChanged), services.timers, this);
      column->addWidget(shape_);
      break;
    case LayoutElementType::ruleLine:
      rule_ = new RuleLineStyleSection(element, std::move(onElementChanged), services.timers, this);
      column->addWidget(rule_);
      break;
    // These types get no section, and the editor stays empty.
    case LayoutElementType::textFrame:
    case LayoutElementType::flowContent:
      break;
  }
}

// Forwards to whichever section exists. The section was chosen from the type at construction and
// isn't rebuilt here, so an element of another type needs a new StyleEditor.
void StyleEditor::setElement(const LayoutElement& element) {
  if (shape_) shape_->setElement(element);
  if (rule_) rule_->setElement(element);
  if (image_) image_->setElement(element);
}

}  // namespace tellwick::page_layout
