#pragma once

// The import wizard over a real encrypted database in the test's folder: a
// project "p1", a scripted file dialog, readers the test chooses, every
// state the bloc delivers, and a digest of every table to show that nothing
// changed.

#include <QCryptographicHash>
#include <QFile>

#include <deque>
#include <map>
#include <memory>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/import/bloc/import_bloc.h"
#include "features/import/bloc/import_file_picker.h"
#include "platform/sql/database.h"

namespace tellwick::importing::testing {

class ScriptedPicker : public ImportFilePicker {
 public:
  FilePickOutcome pickFiles(const QStringList& extensions, bool multiple) override {
    asked.push_back({extensions, multiple});
    if (outcomes.empty()) return {};
    FilePickOutcome next = outcomes.front();
    outcomes.pop_front();
    return next;
  }
  std::deque<FilePickOutcome> outcomes;
  std::vector<std::pair<QStringList, bool>> asked;
};

// A reader that always gives the same outcome.
inline ImportReaderEntry fixedReader(ImportFormat format, ImportRead outcome) {
  return {format, [outcome](const ReaderInput&) { return outcome; }};
}
inline ImportReaderEntry fixedReader(ImportFormat format, const ImportPreview& preview) {
  return fixedReader(format, ImportRead(std::optional(preview)));
}

class ImportFixture : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().docFieldDefinitionsTable());
    createTable(db().docFieldValuesTable());
    database::ProjectsTableCompanion project;
    project.id = std::string("p1");
    project.title = std::string("Book");
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  }
  void TearDown() override {
    subscription_.cancel();
    bloc_.reset();
    DatabaseTest::TearDown();
  }

  ImportBloc& makeBloc(std::vector<ImportReaderEntry> readers = importReaders()) {
    ImportBlocServices services;
    services.db = &db();
    services.projectId = QStringLiteral("p1");
    services.picker = picker_;
    services.readers = std::move(readers);
    bloc_ = std::make_unique<ImportBloc>(std::move(services));
    states_.clear();
    subscription_ = bloc_->stream().listen([this](const ImportState& s) { states_.push_back(s); });
    return *bloc_;
  }
  ImportBloc& bloc() { return *bloc_; }
  const std::vector<ImportState>& states() const { return states_; }
  ScriptedPicker& picker() { return *picker_; }
  std::shared_ptr<ScriptedPicker> pickerHandle() const { return picker_; }

  // A file of `size` bytes (sparse when large) or with `content`.
  PickedFile file(const QString& name, qint64 size) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(size));
    return {path(name), name};
  }
  PickedFile file(const QString& name, const QByteArray& content) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return {path(name), name};
  }
  void willPick(std::vector<PickedFile> files) { picker_->outcomes.push_back({std::move(files), std::nullopt}); }

  // Chooses `format`, picks one small file and reads it into a preview.
  void previewOf(ImportFormat format, ImportBloc* target = nullptr) {
    ImportBloc& b = target ? *target : bloc();
    b.add(SelectImportFormat(format));
    willPick({file(QStringLiteral("novel.md"), QByteArray("# One\n\nText.\n"))});
    b.add(PickFile());
    b.add(GeneratePreview());
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return b.state().step == ImportStep::preview; }));
  }
  bool waitForStep(ImportStep step) {
    return tellwick::testing::waitUntil([&] { return bloc().state().step == step; });
  }

  // Every table's row count and a hash of its rows in rowid order.
  std::map<std::string, std::pair<qint64, QByteArray>> libraryDigest() {
    std::map<std::string, std::pair<qint64, QByteArray>> digest;
    auto tables = connection().select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {});
    EXPECT_TRUE(tables.ok());
    for (const sql::Row& table : tables.value()) {
      const std::string name = table.at(0).asText();
      auto rows = connection().select("SELECT * FROM \"" + name + "\" ORDER BY rowid", {});
      EXPECT_TRUE(rows.ok()) << name;
      QCryptographicHash hash(QCryptographicHash::Sha256);
      for (const sql::Row& row : rows.value()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
          hash.addData(QByteArray::fromStdString(row.at(i).toString()));
          // Not a literal: GCC 12 at -O0 gives a later u"" the storage of "\x00", at an odd address.
          hash.addData(QByteArray(1, '\0'));
        }
        hash.addData(QByteArrayLiteral("\n"));
      }
      digest[name] = {static_cast<qint64>(rows.value().size()), hash.result()};
    }
    return digest;
  }

  // The project's live rows as the binder orders them.
  std::vector<database::DocumentEntry> rows() {
    auto all = connection().select("SELECT id FROM documents WHERE project_id = 'p1' ORDER BY depth, sort_order", {});
    EXPECT_TRUE(all.ok());
    std::vector<database::DocumentEntry> out;
    auto entries = db().documentsTable().select();
    EXPECT_TRUE(entries.ok());
    for (const sql::Row& id : all.value()) {
      for (const auto& entry : entries.value()) {
        if (entry.id == id.at(0).asText()) out.push_back(entry);
      }
    }
    return out;
  }

 private:
  std::shared_ptr<ScriptedPicker> picker_ = std::make_shared<ScriptedPicker>();
  std::unique_ptr<ImportBloc> bloc_;
  std::vector<ImportState> states_;
  Subscription subscription_;
};

}  // namespace tellwick::importing::testing
