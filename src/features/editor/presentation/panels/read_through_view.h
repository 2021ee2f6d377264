#pragma once

// Read-through: several documents one after another as one continuous,
// read-only text under a status bar, each under its heading (a click on it
// opens that document in the editor), separated by ornamental rules. The
// column is built once per document list, each document's text extracted
// once; scrolling changes only the status bar's current document.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace tellwick::editor {

struct ReadThroughInputs {
  std::vector<binder::DocumentEntity> documents;
  std::optional<QString> scopeLabel;
  double fontSize = 16;
  std::function<void(const std::string& documentId)> onOpenDocument;
};

class ReadThroughView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxColumnWidth = 800;
  static constexpr int kStatusBarHeight = 36;
  // A section is current once its top comes this close to the window's top.
  static constexpr int kCurrentLine = 200;

  ReadThroughView(const ThemeData& theme, ReadThroughInputs inputs, QWidget* parent = nullptr);

  // A list of another length builds the column again (current document 0);
  // one as long refills its sections in place, keeping the place and the
  // current document; the same list only takes the new label and callback.
  void setInputs(ReadThroughInputs inputs);
  const ReadThroughInputs& inputs() const { return inputs_; }

  // The text a document shows: its plain text for document JSON, else the
  // stored content as it is.
  static QString displayText(const binder::DocumentEntity& document);
  // The document type's icon name.
  static QString typeIcon(binder::DocumentType type);

  int currentIndex() const { return currentIndex_; }
  bool showsEmptyMessage() const;
  QWidget* statusBar() const { return statusBar_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // Document i's section, heading and text.
  QWidget* section(int i) const;
  QWidget* heading(int i) const;
  QLabel* sectionText(int i) const;
  int separatorCount() const;
  // The status bar's texts, left to right.
  QStringList statusTexts() const;
  int columnBuilds() const { return columnBuilds_; }
  int statusBuilds() const { return statusBuilds_; }
  // The current index from the sections' places now (the scroll does this).
  void updateCurrentIndex();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildColumn();
  void buildStatusBar();
  void elideScope();
  QWidget* buildSection(const binder::DocumentEntity& document, QWidget* parent);
  void fillSection(int i, const binder::DocumentEntity& document);
  QWidget* buildSeparator(QWidget* parent);

  ThemeData theme_;
  ReadThroughInputs inputs_;
  int currentIndex_ = 0;
  QStackedLayout* modes_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* reading_ = nullptr;
  QWidget* statusBar_ = nullptr;
  QLabel* scope_ = nullptr;
  QLabel* position_ = nullptr;
  QWidget* positionBadge_ = nullptr;
  QLabel* docs_ = nullptr;
  QLabel* words_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  struct Section {
    QWidget* section;
    QWidget* heading;
    QLabel* icon;
    QLabel* title;
    QLabel* count;
    QLabel* text;
  };
  std::vector<Section> sections_;
  int separators_ = 0;
  int columnBuilds_ = 0;
  int statusBuilds_ = 0;
};

}  // namespace tellwick::editor
