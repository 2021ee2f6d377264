#pragma once

// Pictures of the AI views: drawn in every run, written to
// TELLWICK_SCREENSHOT_DIR only when it names a folder (`./dev shots`).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace tellwick::ai::testing {

inline void saveShot(QWidget& widget, const QString& name) {
  QApplication::processEvents();
  const QPixmap picture = widget.grab();
  EXPECT_FALSE(picture.isNull());
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name)));
  }
}

}  // namespace tellwick::ai::testing
