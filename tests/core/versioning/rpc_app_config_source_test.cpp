/*
 * Checks how a configured version is fetched through a remote procedure call, including one retry
 * under an older parameter name. ScriptedBackend supplies the caller: it records the requests and
 * replies from a prepared list, and fetch() runs a single request to its end. The second test
 * skips the call and gives answers straight to versionOf.
 */
#include "core/versioning/rpc_app_config_source.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <memory>
#include <vector>

#include "support/test_support.h"

namespace tellwick {
namespace {

using testing::waitUntil;
using RpcResult = Result<Json, AppConfigError>;

struct Call {
  QString name;
  Json params;
};

// Answers each call from a script, in order, and records what was asked.
struct ScriptedBackend {
  std::vector<RpcResult> answers;
  std::vector<Call> calls;

  // The returned function captures this, so the backend must outlive the source that holds it.
  RemoteProcedureCaller caller() {
    return [this](const QString& name, const Json& params) {
      calls.push_back({name, params});
      // The call is recorded first, so calls.size() is already its one-based number and the first
      // call reads answers[0]. A call beyond the script gets a failure instead of reading past the
      // vector.
      RpcResult next = calls.size() <= answers.size() ? answers[calls.size() - 1]
                                                      : RpcResult(fail(AppConfigError{"unexpected call"}));
      return QtFuture::makeReadyFuture(std::move(next));
    };
  }
};

AppConfigSource::FetchResult fetch(ScriptedBackend& backend, const QString& key) {
  RpcAppConfigSource source(backend.caller());
  QFuture<AppConfigSource::FetchResult> future = source.fetchConfigValue(key);
  // Turns the event loop while waiting, since a result may be delivered by a queued continuation
  // even though the backend replies at once.
  EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
  return future.result();
}

TEST(RpcAppConfigSourceTest, RetriesOnceWithTheOlderParameterOnlyForAnUnknownProcedure) {
  struct Case {
    const char* name;
    std::vector<RpcResult> answers;
    // One name for each expected request, in order, so its length also fixes how many calls are
    // allowed.
    std::vector<const char*> parameterNames;
    std::optional<QString> value;  // nothing: the fetch fails
  };
  const Json found = Json{{"version", "1.4.0"}};
  // A retry needs the unknown-function code or its message text. The last row scripts a good
  // second answer on purpose: a wrong retry would succeed and be noticed.
  const Case cases[] = {
      {"first answer used", {found}, {"p_key"}, "1.4.0"},
      {"code of an unknown function", {fail(AppConfigError{"PostgrestException(code: PGRST202)"}), found},
       {"p_key", "key"}, "1.4.0"},
      {"text of an unknown function",
       {fail(AppConfigError{"Could not find the function public.get_app_config_value(p_key)"}), found},
       {"p_key", "key"}, "1.4.0"},
      {"second failure passed on", {fail(AppConfigError{"PGRST202"}), fail(AppConfigError{"denied"})},
       {"p_key", "key"}, std::nullopt},
      {"other failure not retried", {fail(AppConfigError{"permission denied"}), found}, {"p_key"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend{c.answers, {}};
    const auto result = fetch(backend, "min_app_version");
    // Stops the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(backend.calls.size(), c.parameterNames.size());
    for (std::size_t i = 0; i < backend.calls.size(); ++i) {
      EXPECT_EQ(backend.calls[i].name, "get_app_config_value");
      EXPECT_EQ(backend.calls[i].params, (Json{{c.parameterNames[i], "min_app_version"}}));
    }
    ASSERT_EQ(result.ok(), c.value.has_value());
    if (result) {
      EXPECT_EQ(*result, c.value);
    }
  }
}

TEST(RpcAppConfigSourceTest, ReadsOnlyATextVersionMember) {
  struct Case {
    const char* name;
    Json answer;
    bool ok;
    std::optional<QString> value;
  };
  // A missing or null member is a success without a value, while a number is a failure. The text
  // itself is not checked here, so "1.2" passes although it is no valid AppVersion.
  const Case cases[] = {
      {"text", Json{{"version", "1.2.0"}}, true, "1.2.0"},
      {"invalid text is still passed up", Json{{"version", "1.2"}}, true, "1.2"},
      {"no member", Json{{"value", "1.2.0"}}, true, std::nullopt},
      {"null member", Json{{"version", nullptr}}, true, std::nullopt},
      {"not an object", Json::array({"1.2.0"}), true, std::nullopt},
      {"plain text answer", Json("1.2.0"), true, std::nullopt},
      {"number", Json{{"version", 120}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RpcAppConfigSource::versionOf(c.answer);
    ASSERT_EQ(result.ok(), c.ok);
    if (result) {
      EXPECT_EQ(*result, c.value);
    }
  }
}

}  // namespace
}  // namespace tellwick
