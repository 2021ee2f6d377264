/*
 * Checks the wording shown to the writer when the library file was set aside at start-up or could
 * not be opened. Each test fills a plain record, a DatabaseSetAside or a SyncError, passes it to
 * the notice function and looks for fragments in the returned text. Wording outside those
 * fragments can change without breaking a test.
 */
#include <gmock/gmock.h>

#include "app/startup_notices.h"

namespace tellwick {
namespace {

using ::testing::HasSubstr;

TEST(StartupNoticesTest, SayWhatHappenedWhereTheFileIsAndWhatCameBack) {
  struct Case {
    const char* name;
    sync::DatabaseSetAside setAside;
    // Each entry must occur somewhere in the text. The full stop in "1 document." matters: it pins
    // the singular, since "1 documents." does not contain it.
    std::vector<std::string> mentions;
  };
  const Case cases[] = {
      {"an unreadable file",
       {sync::SetAsideCause::unreadable, "/d/lib.db", "/d/lib.db.unreadable-20260101-101010", 3, 1, 9, {}},
       {"could not read", "/d/lib.db.unreadable-20260101-101010", "3 projects", "1 document."}},
      {"nothing came back",
       {sync::SetAsideCause::unreadable, "/d/lib.db", "/d/lib.db.unreadable-x", 0, 0, 0, {}},
       {"/d/lib.db.unreadable-x", "0 projects and 0 documents"}},
      {"each recovered project with what came back of it",
       {sync::SetAsideCause::unreadable, "/d/lib.db", "/d/lib.db.unreadable-z", 2, 3, 40,
        {{"Harbour Lights", 2}, {"", 1}}},
       {"2 projects and 3 documents.\n\u2022 Harbour Lights: 2 documents\n\u2022 Untitled: 1 document"}},
      {"another program's file",
       {sync::SetAsideCause::otherApplication, "/d/lib.db", "/d/lib.db.not-a-tellwick-library-y", 0, 0, 0, {}},
       {"does not belong to Tellwick", "/d/lib.db", "/d/lib.db.not-a-tellwick-library-y", "new, empty library"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartupNotice notice = setAsideNotice(c.setAside);
    EXPECT_FALSE(notice.title.isEmpty());
    for (const std::string& mention : c.mentions) EXPECT_THAT(notice.text.toStdString(), HasSubstr(mention));
  }
}

TEST(StartupNoticesTest, AFailedOpenNamesItsCauseAndTheLog) {
  const StartupNotice notice = databaseFailureNotice(
      sync::SyncError{"DatabaseKeyUnavailableError", "it could not be opened because no key for it is stored"},
      QStringLiteral("/logs/tellwick.log"));
  EXPECT_THAT(notice.text.toStdString(), HasSubstr("no key for it is stored"));
  EXPECT_THAT(notice.text.toStdString(), HasSubstr("/logs/tellwick.log"));
  // The error's type name is for code; the writer gets the sentence that comes with it and the
  // path of the log.
  EXPECT_THAT(notice.text.toStdString(), ::testing::Not(HasSubstr("DatabaseKeyUnavailableError")));
}

}  // namespace
}  // namespace tellwick
