#pragma once

// Tells the user once per run, shortly after the first screen is drawn, that
// the local database had to be opened without encryption. It shows its
// child unchanged and puts a warning bar on the window when the open result
// says plaintext (for any reason but an unsupported platform).

#include <QWidget>
#include <functional>
#include <optional>

#include "core/sync/local_database_open_result.h"

namespace tellwick {

class EncryptionFallbackNotifier : public QWidget {
  Q_OBJECT

 public:
  using OpenResultReader = std::function<std::optional<sync::LocalDatabaseOpenResult>()>;

  static constexpr int kMaxAttempts = 60;
  static constexpr int kFrameIntervalMs = 16;  // one frame at 60 Hz
  static constexpr char kNoticeText[] =
      "Database encryption is unavailable. Your local data is stored without encryption.";

  // Without a reader, the sync service's open result is read.
  explicit EncryptionFallbackNotifier(QWidget* child, QWidget* parent = nullptr, OpenResultReader reader = {});

  QWidget* child() const { return child_; }
  bool hasChecked() const { return hasChecked_; }
  int attempts() const { return attempts_; }

 signals:
  void noticeShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Puts one check after the next frame unless the result was seen already.
  void checkEncryptionStatus();
  void runCheck();

  QWidget* child_;
  OpenResultReader reader_;
  bool hasChecked_ = false;
  int attempts_ = 0;
  bool gaveUp_ = false;
  bool scheduled_ = false;
};

}  // namespace tellwick
