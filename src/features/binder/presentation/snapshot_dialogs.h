#pragma once

// The snapshot list of the open document and the line comparison of one
// snapshot with the current text or another snapshot, as layers in the window.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/snapshot_dialog_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tellwick::projects {
class ModalOverlay;
}

namespace tellwick::binder {

class SnapshotDiffDialog;

class SnapshotDialog : public QWidget {
  Q_OBJECT

 public:
  SnapshotDialog(std::shared_ptr<SnapshotRepository> repository, const std::string& documentId,
                 const QString& documentTitle, const std::string& currentContent, SnapshotRestore onRestore,
                 const ThemeData& theme, QWidget* parent = nullptr);

  SnapshotListState& state() { return state_; }
  QLineEdit* nameField() const { return name_; }
  QPushButton* createButton() const { return create_; }
  QLabel* savedTitle() const { return savedTitle_; }
  // The cards of the list, newest first.
  QList<QWidget*> cards() const;
  // Opens the comparison of the card's snapshot over this dialog.
  QPointer<SnapshotDiffDialog> compare(int index);
  // Without asking (the question is shown by the card's buttons).
  void restoreConfirmed(int index);
  void deleteConfirmed(int index);

 signals:
  void closeRequested();

 private:
  void createSnapshot();
  void reload();
  void rebuildList();
  void notify(const SnapshotNotice& notice);

  SnapshotListState state_;
  std::shared_ptr<SnapshotRepository> repository_;
  std::string currentContent_;
  ThemeData theme_;
  QLineEdit* name_ = nullptr;
  QPushButton* create_ = nullptr;
  QLabel* savedTitle_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* listHost_ = nullptr;
};

class SnapshotDiffDialog : public QWidget {
  Q_OBJECT

 public:
  SnapshotDiffDialog(std::shared_ptr<SnapshotRepository> repository, SnapshotEntity snapshot,
                     std::vector<SnapshotEntity> allSnapshots, const std::string& currentContent,
                     std::function<void(const std::string&)> onRestore, const ThemeData& theme,
                     QWidget* parent = nullptr);

  SnapshotCompareState& state() { return state_; }
  QComboBox* targetChoice() const { return target_; }
  QLabel* counter() const { return counter_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QPushButton* restoreButton() const { return restore_; }
  // The texts of the comparison's rows (prefix and line, or the folded note).
  QStringList shownRows() const;
  QString bodyText() const;

 signals:
  void closeRequested();

 private:
  void recompute();
  void rebuild();
  void scrollToChange(std::optional<int> hunk);

  SnapshotCompareState state_;
  std::function<void(const std::string&)> onRestore_;
  ThemeData theme_;
  QComboBox* target_ = nullptr;
  QLabel* additions_ = nullptr;
  QLabel* removals_ = nullptr;
  QLabel* counter_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QPushButton* restore_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<QWidget*> hunkRows_;
};

// The editor screen's entry: the list of the document's snapshots.
QPointer<projects::ModalOverlay> showSnapshotDialog(QWidget* context, const ThemeData& theme,
                                                    std::shared_ptr<SnapshotRepository> repository,
                                                    const std::string& documentId, const QString& documentTitle,
                                                    const std::string& currentContent, SnapshotRestore onRestore);

}  // namespace tellwick::binder
