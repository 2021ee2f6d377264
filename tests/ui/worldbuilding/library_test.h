#pragma once

// What the tests of the Characters, Locations and Organizations pages stand
// on: an encrypted library whose key the test knows, so a second connection
// can write to it as sync would, with every table, in the light look.

#include <QApplication>

#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "platform/fonts/font_registry.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::testing {

class WorldbuildingLibraryTest : public TempDirTest {
 protected:
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }

  void SetUp() override {
    auto opened = sql::Database::open(path("library.db"), key_);
    ASSERT_TRUE(opened.ok());
    connection_ = std::move(opened).value();
    db_ = std::make_unique<database::AppDatabase>(*connection_);
    forEachTable(*db_, [](const auto& table) { ASSERT_TRUE(table.createTable().ok()); });
    applyTheme(*qApp, AppTheme::lightTheme());
    setAppSnackBarColorSchemeProvider([] { return AppTheme::lightTheme().colorScheme; });
  }
  // After the test's own pages are gone.
  void TearDown() override {
    QApplication::processEvents();
    db_.reset();
    connection_.reset();
  }

  // A root folder of project "p" that takes the section's twins.
  void addRootFolder(const std::string& id, const std::string& title) {
    auto folder = database::DocumentsTableCompanion::insert(id, "p", title);
    folder.isFolder = true;
    ASSERT_TRUE(database::DocumentOperations(*db_).insertDocument(folder).ok());
  }

  const std::string key_ = rawTestKey();
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<database::AppDatabase> db_;
};

}  // namespace tellwick::testing
