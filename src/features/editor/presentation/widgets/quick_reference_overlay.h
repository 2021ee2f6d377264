#pragma once

// Floats one panel per open quick reference over the editor area: a title bar
// that drags the panel (it never leaves the overlay by more than all but 80 of
// its width, nor by its bar at the top or bottom), an edit switch and a close
// button, the document, and a corner grip that resizes it; a press anywhere
// raises it. An editable panel writes its text straight to the document's row
// 500 ms after the last change, and writes what is pending when it switches
// to reading, closes or goes away. What a panel shows comes from the screen
// (the app's editor view over the document's content).

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "features/editor/bloc/quick_reference_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QTimer;
class QToolButton;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::editing {

// One write of an edited panel: its content and the counts of its plain text.
struct QuickReferenceWrite {
  std::string documentId;
  std::string content;
  std::int64_t wordCount = 0;
  std::int64_t characterCount = 0;
  std::optional<std::int64_t> contentVersion;  // 1 for document JSON; none keeps the stored one

  friend bool operator==(const QuickReferenceWrite&, const QuickReferenceWrite&) = default;
};

// Plain text from document JSON (other content as it is); words are the
// pieces of the trimmed text between runs of white space, characters the
// untrimmed length.
QuickReferenceWrite quickReferenceWriteFor(const std::string& documentId, const std::string& content);

// What the screen gives the overlay.
struct QuickReferenceServices {
  // Stores one write; false when it failed.
  std::function<bool(const QuickReferenceWrite&)> write;
  // Told "Failed to save" after a failed write.
  std::function<void(const QString&)> onWriteFailed;
  // Whether the document may be switched to editing now; unset: always.
  std::function<bool(const std::string& documentId)> canEdit;
};

// Writes through DocumentOperations::updateDocumentContent of the database.
std::function<bool(const QuickReferenceWrite&)> quickReferenceDatabaseWriter(database::AppDatabase& db);

// The document view a panel shows: the screen builds it over the content,
// reports edits through `onChanged`, and switches it between reading and editing.
struct QuickReferenceContent {
  QWidget* widget = nullptr;
  std::function<void(bool editable)> setEditable;
};

class QuickReferencePanel;

class QuickReferenceOverlay : public QWidget {
 public:
  using ContentFactory = std::function<QuickReferenceContent(
      const QuickReferenceDescriptor&, QWidget* parent, std::function<void(const std::string& content)> onChanged)>;

  QuickReferenceOverlay(std::shared_ptr<QuickReferenceCubit> cubit, ContentFactory content,
                        QuickReferenceServices services = {}, QWidget* parent = nullptr);
  ~QuickReferenceOverlay() override;

  // The editor area the panels float over; fills the overlay. Without one
  // the overlay is a layer over the editor that takes presses only on its
  // panels and hides while none is open.
  void setContent(QWidget* content);
  QuickReferencePanel* panel(const std::string& id) const;
  int panelCount() const { return static_cast<int>(panels_.size()); }

  // The documents open in the editor's panes: a panel on one of them writes
  // what is pending and goes back to reading, and offers no editing.
  void setDocumentsInPanes(std::set<std::string> ids);
  bool canEdit(const std::string& id) const;
  // Writes every panel's pending change now.
  void flushPendingWrites();

  QuickReferenceCubit& cubit() const { return *cubit_; }
  const QuickReferenceServices& services() const { return services_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onState(const QuickReferenceState& state);
  void clampPanels();
  void refreshPassThrough();

  std::shared_ptr<QuickReferenceCubit> cubit_;
  ContentFactory contentFactory_;
  QuickReferenceServices services_;
  QWidget* content_ = nullptr;
  std::map<std::string, QuickReferencePanel*> panels_;
  std::set<std::string> inPanes_;
  Subscription subscription_;
};

class QuickReferencePanel : public QWidget {
 public:
  static constexpr int kTitleBarHeight = 40;
  static constexpr int kGripSize = 20;
  static constexpr double kKeepVisible = 80;
  static constexpr double kMinWidth = 280, kMaxWidth = 900, kMinHeight = 200, kMaxHeight = 800;
  static constexpr int kWriteDelayMs = 500;

  QuickReferencePanel(QuickReferenceOverlay& overlay, const QuickReferenceDescriptor& descriptor,
                      const QuickReferenceOverlay::ContentFactory& factory, QWidget* parent);
  ~QuickReferencePanel() override;

  void apply(const QuickReferenceDescriptor& descriptor);
  // Where a drag from `start` by `delta` leaves a panel of `size` in an overlay of `available`.
  static QPointF clampedPosition(QPointF position, QSizeF size, QSizeF available);
  static QSizeF clampedSize(QSizeF size);

  // Writes the pending change now, if there is one.
  void flush();
  bool hasPendingWrite() const { return pending_.has_value(); }
  void refreshEditOffer();

  QWidget* bar() const { return bar_; }
  QWidget* grip() const { return grip_; }
  QToolButton* closeButton() const { return close_; }
  QToolButton* editButton() const { return edit_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* editingBadge() const { return badge_; }
  // The document view, or the "No content" label.
  QWidget* body() const { return body_; }
  bool isEditable() const { return editable_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onChanged(const std::string& content);
  void refreshLook();

  QuickReferenceOverlay& overlay_;
  std::string id_;
  QWidget* bar_;
  QLabel* icon_;
  QLabel* title_;
  QToolButton* edit_;
  QToolButton* close_;
  QWidget* rule_;
  QWidget* body_ = nullptr;
  std::function<void(bool)> setBodyEditable_;
  QLabel* badge_;
  QWidget* grip_;
  QTimer* writeTimer_;
  std::optional<std::string> pending_;
  QString fullTitle_;
  bool editable_ = false;
  QPointF pressGlobal_;
  QPointF startPosition_;
  QSizeF startSize_;
};

}  // namespace tellwick::editing
