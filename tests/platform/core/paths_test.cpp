/*
 * Checks where the application's folders land and that safeChildPath accepts only paths strictly
 * below its base. The two folder tests steer the directory functions purely through environment
 * variables, changed through the fixture's guard so that nothing leaks into later tests. They
 * expect a returned folder to exist once the call is back. The path cases need no files, as they
 * compare text and error kinds only.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <optional>

#include "platform/paths/app_paths.h"
#include "support/test_support.h"

namespace tellwick::paths_test {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // The old value has to be saved before it is overwritten; in the other order the guard would put
  // back the test's own value.
  void set(const char* name, const QString& value) {
    remember(name);
    qputenv(name, value.toUtf8());
  }
  void unset(const char* name) {
    remember(name);
    qunsetenv(name);
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
  }

 private:
  // Only the first change of a name is saved. After setting A to "x" and then "y", the destructor
  // still restores what A held before "x".
  void remember(const char* name) {
    if (saved_.contains(name)) return;
    // nullopt means the variable was not set at all, which the destructor restores by unsetting
    // it; a variable set to empty text is kept as an empty value.
    saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
  }
  // The map holds and compares the pointers, not the text, so a name must outlive the guard, as a
  // string literal does.
  std::map<const char*, std::optional<QByteArray>> saved_;
};

class AppPathsTest : public testing::TempDirTest {
 protected:
  // As a member of the derived fixture it is destroyed before the base class, so the variables are
  // back before the base's destructor runs.
  EnvGuard env;
};

using DirFn = QString (*)();

TEST_F(AppPathsTest, DataRootPutsEveryFolderUnderIt) {
  env.set("TELLWICK_DATA_ROOT", path("root"));
  struct Case {
    const char* name;
    DirFn dir;
    const char* expected;
  };
  const Case cases[] = {
      {"documents", documentsDir, "root/Documents"},
      {"application support", applicationSupportDir, "root/ApplicationSupport"},
      {"config", configDir, "root/config"},
      {"cache", cacheDir, "root/cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = c.dir();
    EXPECT_EQ(dir, path(c.expected));
    EXPECT_TRUE(QFileInfo(dir).isDir());
  }
}

TEST_F(AppPathsTest, WithoutDataRootUsesTheUserFoldersWithAnAppFolder) {
  // A value inherited from the shell that runs the tests could otherwise take the place of the
  // user folders set below.
  env.unset("TELLWICK_DATA_ROOT");
  env.set("HOME", path("home"));
  env.set("XDG_DATA_HOME", path("data"));
  env.set("XDG_CONFIG_HOME", path("config"));
  env.set("XDG_CACHE_HOME", path("cache"));
  QDir().mkpath(path("home"));
  struct Case {
    const char* name;
    DirFn dir;
    const char* expected;
  };
  const Case cases[] = {
      {"documents", documentsDir, "home/Documents"},
      {"application support", applicationSupportDir, "data/tellwick"},
      {"config", configDir, "config/tellwick"},
      {"cache", cacheDir, "cache/tellwick"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = c.dir();
    EXPECT_EQ(dir, path(c.expected));
    EXPECT_TRUE(QFileInfo(dir).isDir());
  }
}

TEST(SafeChildPathTest, StaysInsideTheBaseOrFails) {
  const QString base = QStringLiteral("/srv/data");
  struct Case {
    const char* name;
    QString base;
    QString relative;
    std::optional<QString> expected;  // nullopt: an error
    // Used only when expected is nullopt; rows that leave it out expect escapesBase.
    PathError error = PathError::escapesBase;
  };
  // The NUL is joined in as a QChar because converting a plain C string would stop there and leave
  // just "a".
  const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
  // Paths are judged after the dots are resolved: "a/../../x" goes into a, back to /srv/data, up
  // to /srv and ends at /srv/x, outside. "../data2/x" becomes /srv/data2/x, which a bare text
  // prefix test against /srv/data would let through. Landing on the base itself, as "a/.." does,
  // is an error too.
  const Case cases[] = {
      {"plain id", base, "123e4567-e89b-12d3-a456-426614174000",
       "/srv/data/123e4567-e89b-12d3-a456-426614174000"},
      {"nested", base, "projects/p1/research/notes.pdf",
       "/srv/data/projects/p1/research/notes.pdf"},
      {"dots that stay inside", base, "a/../b/./c", "/srv/data/b/c"},
      {"backslashes", base, "a\\b", "/srv/data/a/b"},
      {"trailing slash on base", "/srv/data/", "x", "/srv/data/x"},
      {"name starting with dots", base, "..hidden", "/srv/data/..hidden"},
      {"file-system root as base", "/", "tmp/x", "/tmp/x"},
      {"parent", base, "../x", std::nullopt},
      {"deeper escape", base, "a/../../x", std::nullopt},
      {"backslash escape", base, "..\\..\\etc", std::nullopt},
      {"sibling with the same prefix", base, "../data2/x", std::nullopt},
      {"the base itself", base, ".", std::nullopt},
      {"back to the base", base, "a/..", std::nullopt},
      {"absolute", base, "/etc/passwd", std::nullopt, PathError::absolute},
      {"windows drive", base, "C:\\Windows", std::nullopt, PathError::absolute},
      {"network share", base, "\\\\host\\share", std::nullopt, PathError::absolute},
      {"empty", base, "", std::nullopt, PathError::empty},
      {"nul character", base, nul, std::nullopt, PathError::invalidCharacter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = safeChildPath(c.base, c.relative);
    if (c.expected) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, *c.expected);
    } else {
      // The message is evaluated only when the assertion fails, that is when the result does hold
      // a value to print.
      ASSERT_FALSE(result.ok()) << result.value().toStdString();
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

}  // namespace tellwick::paths_test
