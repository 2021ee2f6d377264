#pragma once

// The bionic reading views: a paragraph drawn with its inline styles and the
// emphasis, the plain cards of custom blocks, the read-only column of a whole
// document (only the nodes near the viewport are built, so long documents
// open at once) and the preview over the editor. Nothing in them edits.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/theme/theme_data.h"
#include "features/editor/presentation/view/bionic_emphasis.h"
#include "features/settings/domain/dyslexia_settings.h"

class QVBoxLayout;

namespace tellwick::editing {

struct BionicTextLook {
  double size = 16;
  double lineHeight = 1.6;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  QColor color;
  QColor background;  // none when invalid
  std::optional<QString> family;
  double letterSpacing = 0;
  double wordSpacing = 0;
  friend bool operator==(const BionicTextLook&, const BionicTextLook&) = default;
};

struct BionicStyledRun {
  QString text;
  BionicTextLook look;
  friend bool operator==(const BionicStyledRun&, const BionicStyledRun&) = default;
};

// A paragraph's text: one segment per stretch of equal attributions, each
// with its styles and, unless off, the emphasis (its first part at 700).
std::vector<BionicStyledRun> bionicParagraphRuns(const editor::ParagraphNode& node, BionicReadingMode mode,
                                                 bool highlightEntities, const ThemeData& theme);
// A plain text under the emphasis rule in one look (list items).
std::vector<BionicStyledRun> bionicPlainRuns(const QString& text, BionicReadingMode mode, const BionicTextLook& look);
QString bionicRunsHtml(const std::vector<BionicStyledRun>& runs, const BionicTextLook& base);

// List items of the read-only view: the reading settings' font, size, line
// height and spacing when they are on, else the editor's size at 1.6.
BionicTextLook bionicListBaseLook(const std::optional<settings::DyslexiaSettings>& settings, double editorFontSize,
                                  const ThemeData& theme);

class BionicParagraphWidget : public QLabel {
 public:
  BionicParagraphWidget(const editor::ParagraphNode& node, BionicReadingMode mode, bool highlightEntities,
                        const ThemeData& theme, QWidget* parent = nullptr);
  const std::vector<BionicStyledRun>& runs() const { return runs_; }

 private:
  std::vector<BionicStyledRun> runs_;
};

// A flat card of a custom block: icon and title, then the body (no emphasis).
class BionicCardWidget : public QFrame {
 public:
  BionicCardWidget(const QString& icon, const QString& title, const QString& body, const ThemeData& theme,
                   QWidget* parent = nullptr);
  // The stat block's card: its name and its system's body rows.
  static BionicCardWidget* forStatBlock(const editor::DocumentNode& node, const ThemeData& theme, QWidget* parent);
  QString title() const { return title_; }

 private:
  QString title_;
  QVBoxLayout* column_;
};

struct BionicViewInputs {
  BionicReadingMode mode = BionicReadingMode::normal;
  bool highlightEntities = false;
  std::optional<settings::DyslexiaSettings> dyslexia;
  double editorFontSize = 16;
  // The preview shows paragraphs and list items only, ordered items with "—".
  bool preview = false;
};

class BionicReadOnlyView : public QScrollArea {
 public:
  BionicReadOnlyView(std::shared_ptr<const editor::MutableDocument> document, BionicViewInputs inputs,
                     const ThemeData& theme, QWidget* parent = nullptr);
  ~BionicReadOnlyView() override;

  // The shown nodes, in order; a node not yet built is a placeholder.
  int entryCount() const { return static_cast<int>(entries_.size()); }
  int builtCount() const;
  QWidget* entryWidget(int index) const;
  QString entryNodeId(int index) const;
  // Builds the entries near the viewport.
  void buildVisible();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry {
    editor::NodePtr node;
    QWidget* widget = nullptr;
    bool built = false;
  };
  QWidget* buildEntry(const editor::DocumentNode& node);

  std::shared_ptr<const editor::MutableDocument> document_;
  BionicViewInputs inputs_;
  ThemeData theme_;
  QWidget* column_;
  QVBoxLayout* layout_;
  std::vector<Entry> entries_;
};

class BionicPreviewOverlay : public QWidget {
 public:
  BionicPreviewOverlay(std::shared_ptr<const editor::MutableDocument> document, BionicViewInputs inputs,
                       const ThemeData& theme, std::function<void()> close, QWidget* parent = nullptr);
  BionicReadOnlyView* content() const { return content_; }
  QWidget* closeButton() const { return close_; }

 private:
  BionicReadOnlyView* content_;
  QWidget* close_;
};

}  // namespace tellwick::editing
