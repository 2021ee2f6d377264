#pragma once

// What every block card shares: the frame, the header row with its icon,
// title, badges, Edit and collapse controls, the labelled values, the "..."
// placeholder and the colours. A card keeps no state: it is built from its
// view model and its two callbacks, and built again when they change. Its
// controls never take the keyboard focus, so the editor keeps it.

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <optional>
#include <vector>

#include "brava_editor/views/hosted_widget_component.h"
#include "core/theme/color_scheme.h"
#include "platform/json/json_fwd.h"
#include "features/editor/presentation/widgets/custom_block_component.h"

class QVBoxLayout;

namespace tellwick::editor {

// The fixed colours of the cards.
inline const QColor kCardAmber = QColor::fromRgba(0xFFFFC107);
inline const QColor kCardAmber800 = QColor::fromRgba(0xFFFF8F00);
inline const QColor kCardAmber700 = QColor::fromRgba(0xFFFFA000);
inline const QColor kCardGreen = QColor::fromRgba(0xFF4CAF50);

// The colour with its alpha replaced by `percent` (0 to 100).
QColor cardOpacity(QColor color, double percent);

// A field's JSON text read; none when it is not JSON.
std::optional<Json> cardParseJson(const QString& text);
// A JSON value as text: a string as it is, null as empty, others as JSON.
QString cardJsonText(const Json& value);

// The colour scheme of the look on screen, every role filled.
ColorScheme activeCardColorScheme();

struct BlockCardBadge {
  QString text;
  QColor background;
  QColor foreground;
  bool bold = false;
  bool letterSpaced = false;
  bool pill = false;
};

// An accent with the badge colours that go with it.
struct CardRoleColors {
  QColor accent;
  QColor badgeBackground;
  QColor badgeText;
  friend bool operator==(const CardRoleColors&, const CardRoleColors&) = default;
};

// How a card looks around its content.
struct BlockCardStyle {
  QString icon{};  // an outlined icon's name
  QColor iconColor{};
  QString title{};
  std::vector<BlockCardBadge> badges{};
  QString expandTooltip{};                   // shown while collapsed
  QString collapseTooltip{};                 // shown while expanded
  std::optional<QColor> background{};        // none: surfaceContainerLow
  std::optional<QColor> outline{};           // none: outlineVariant
  std::optional<QColor> headerBackground{};  // none: surfaceContainerHighest at 50 %
  std::optional<QColor> headerRule{};        // none: outlineVariant
  bool lightHeader = false;                  // no header background and no rule
  std::optional<QColor> stripe{};            // a stripe along the left edge
  bool compact = false;                      // smaller header, corners and margins
};

// The inputs every card gets.
struct BlockCardInputs {
  QString nodeId;
  bool collapsed = false;
  ToggleCollapseCallback onToggleCollapse;
  EditBlockCallback onEdit;
};

// An icon of the outlined icon font in one colour.
class BlockCardIcon final : public QWidget {
 public:
  BlockCardIcon(QString name, QColor color, int size, QWidget* parent = nullptr);
  const QString& name() const { return name_; }
  const QColor& color() const { return color_; }
  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  QColor color_;
  int size_;
};

// A round icon button that never takes the focus.
class BlockCardButton final : public QWidget {
 public:
  BlockCardButton(QString icon, QColor color, int size, std::function<void()> onPress, QWidget* parent = nullptr);
  const QString& icon() const { return icon_; }
  QSize sizeHint() const override { return QSize(size_, size_); }
  void press();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString icon_;
  QColor color_;
  int size_;
  std::function<void()> onPress_;
  bool hovered_ = false;
};

// A one-line text cut with an ellipsis when it does not fit.
class BlockCardTitle final : public QLabel {
 public:
  BlockCardTitle(const QString& text, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  // The text as drawn at the current width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class BlockCardBadgeLabel final : public QLabel {
 public:
  BlockCardBadgeLabel(const BlockCardBadge& badge, QWidget* parent = nullptr);
  const BlockCardBadge& badge() const { return badge_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BlockCardBadge badge_;
};

// The header row: a double click calls `onEdit` when it is given.
class BlockCardHeader final : public QWidget {
 public:
  BlockCardHeader(QColor background, std::optional<QColor> rule, EditBlockCallback onEdit, QString nodeId,
                  QWidget* parent = nullptr);
  // The card paints both inside its rounded frame.
  const QColor& background() const { return background_; }
  const std::optional<QColor>& rule() const { return rule_; }
  bool hasRule() const { return rule_.has_value(); }
  // A header with nothing under it has no rule.
  void dropRule() { rule_.reset(); }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QColor background_;
  std::optional<QColor> rule_;
  EditBlockCallback onEdit_;
  QString nodeId_;
};

// The card: frame, header, and the body its kind fills (nothing while
// collapsed; a body with no parts is left out).
class BlockCard final : public QWidget {
 public:
  BlockCard(const ColorScheme& scheme, const BlockCardStyle& style, const BlockCardInputs& inputs,
            QWidget* parent = nullptr);

  const ColorScheme& scheme() const { return scheme_; }
  BlockCardHeader* header() const { return header_; }
  // None while collapsed.
  QVBoxLayout* body() const { return body_; }
  // Adds a part of the body (the spacing goes only between shown parts).
  void addPart(QWidget* part);
  // Called once the parts are in: an empty body is left out.
  void finish();
  bool hasBody() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorScheme scheme_;
  QColor background_;
  QColor outline_;
  std::optional<QColor> stripe_;
  double radius_;
  BlockCardHeader* header_ = nullptr;
  QWidget* bodyBox_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};

// Body parts.
struct CardTextStyle {
  QColor color;
  bool italic = false;
  int weight = 400;
  int pixelSize = 14;
  double letterSpacing = 0;
};
QLabel* cardText(const QString& text, const CardTextStyle& style, QWidget* parent = nullptr);
// The text upright in onSurface (italic when asked), or "..." in italic onSurfaceVariant when empty.
QLabel* cardTextOrPlaceholder(const QString& text, const ColorScheme& scheme, bool italic = false, int pixelSize = 14);
// "Label: " in semi-bold onSurfaceVariant, then the value in onSurface.
QWidget* cardPair(const QString& label, const QString& value, const ColorScheme& scheme, bool valueWraps);
// Labelled values side by side, wrapping onto further lines; none when every value is empty.
QWidget* cardPairsRow(const std::vector<std::pair<QString, QString>>& pairs, const ColorScheme& scheme);
// A row of widgets that wraps.
QWidget* cardFlow(const std::vector<QWidget*>& items, int spacing = 6);
// An icon followed by a wrapping text.
QWidget* cardIconLine(const QString& icon, const QColor& iconColor, QWidget* text);
// A rounded box with a background and a border around its content.
class BlockCardPanel final : public QWidget {
 public:
  BlockCardPanel(QColor background, std::optional<QColor> border, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_;
  std::optional<QColor> border_;
  double radius_;
};
// A pill-shaped chip.
QLabel* cardChip(const QString& text, const QColor& background, const QColor& foreground);

// The hosted component shared by the thirteen cards: the builder's
// callbacks and a function that builds the card for a view model.
class BlockCardComponent final : public HostedWidgetComponent {
 public:
  using Build = std::function<QWidget*(const SingleColumnLayoutComponentViewModel&)>;
  BlockCardComponent(QString componentKey, Build build)
      : HostedWidgetComponent(std::move(componentKey)), build_(std::move(build)) {}
  QString description() const override { return QStringLiteral("BlockCardComponent ") + componentKey(); }

 protected:
  QWidget* buildWidget(const SingleColumnLayoutComponentViewModel& viewModel) override { return build_(viewModel); }

 private:
  Build build_;
};

// The component of a builder of view model class VM: a card built by `build`
// (view model, scheme, inputs); none for a view model of another class.
template <class VM, class BuildCard>
LayoutComponentPtr blockCardComponent(const SingleColumnDocumentComponentContext& context,
                                      const SingleColumnLayoutComponentViewModel& viewModel,
                                      const CustomBlockComponentBuilder& builder, BuildCard build) {
  if (!dynamic_cast<const VM*>(&viewModel)) return nullptr;
  return std::make_unique<BlockCardComponent>(
      context.componentKey, [toggle = builder.onToggleCollapse, edit = builder.onEdit, scheme = builder.cardScheme,
                             build = std::move(build)](const SingleColumnLayoutComponentViewModel& vm) -> QWidget* {
        const auto& model = static_cast<const VM&>(vm);
        return build(model, scheme ? *scheme : activeCardColorScheme(), toggle, edit);
      });
}

}  // namespace tellwick::editor
