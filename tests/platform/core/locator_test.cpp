/*
 * Tests a service locator that maps a type to a way of getting its object: a ready one, one built
 * at first lookup, or a new one for each lookup. Small types play the services; some write to a
 * shared log when made and dropped, which lets a test read the order of lifetimes. Wrong use is
 * reported as LocatorError, while a builder that throws may be tried again. The tests use a
 * locator of their own, except the last, which works on the shared getIt and empties it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/di/service_locator.h"

namespace tellwick::locator_test {

class Repository {
 public:
  virtual ~Repository() = default;
  virtual std::string name() const = 0;
};

// Extra base first, so the Repository part does not sit at the object's start.
struct Padding {
  virtual ~Padding() = default;
  int filler = 0;
};

// Turning a pointer to this class into a Repository pointer changes the address, so a locator that
// kept an untyped pointer without that conversion would call through the wrong part.
class RepositoryImpl : public Padding, public Repository {
 public:
  std::string name() const override { return "impl"; }
};

// Records construction and destruction in a shared log.
struct Tracked {
  // The parameter hides the member and has already been moved from, hence this->name.
  Tracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
    log.push_back("make " + this->name);
  }
  // Writes through a reference, so the log has to outlive the object.
  ~Tracked() { log.push_back("drop " + name); }
  std::vector<std::string>& log;
  std::string name;
};
struct Database : Tracked {
  using Tracked::Tracked;
};
// Uses the database without owning it, so only the reset order keeps it valid.
struct Service : Tracked {
  Service(std::vector<std::string>& log, Database& db) : Tracked(log, "service"), db(db) {}
  // Valid only while something else, here the locator, keeps the database alive.
  Database& db;
};
struct Settings : Tracked {
  using Tracked::Tracked;
};

struct Bloc {};
struct Missing {};

TEST(ServiceLocatorTest, LazySingletonIsBuiltAtFirstLookupOnly) {
  ServiceLocator locator;
  int builds = 0;
  locator.registerLazySingleton<Repository>([&] {
    ++builds;
    return std::make_shared<RepositoryImpl>();
  });
  EXPECT_EQ(builds, 0);
  auto first = locator.get<Repository>();
  auto second = locator.get<Repository>();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(first, second);
  // The interface pointer must point at the interface part of the implementation.
  EXPECT_EQ(first->name(), "impl");
  EXPECT_NE(dynamic_cast<RepositoryImpl*>(first.get()), nullptr);
}

TEST(ServiceLocatorTest, FactoryBuildsAnObjectTheCallerOwnsAlone) {
  ServiceLocator locator;
  locator.registerFactory<Bloc>([] { return std::make_unique<Bloc>(); });
  auto a = locator.get<Bloc>();
  auto b = locator.get<Bloc>();
  // Both objects are alive here, so different pointers mean different objects.
  EXPECT_NE(a, b);
  // A count of one shows that the locator kept no reference to what it built.
  EXPECT_EQ(a.use_count(), 1);
}

TEST(ServiceLocatorTest, EagerSingletonIsTheGivenObject) {
  ServiceLocator locator;
  auto given = std::make_shared<RepositoryImpl>();
  locator.registerSingleton<Repository>(given);
  // Compares with the Repository part of the object, whose address is not that of the whole
  // object.
  EXPECT_EQ(locator.get<Repository>().get(), static_cast<Repository*>(given.get()));
}

TEST(ServiceLocatorTest, ProgrammerErrorsThrowNamingTheType) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because these lambdas capture nothing; the locator comes
    // in as the argument.
    void (*act)(ServiceLocator&);
    const char* expectedFragment;
  };
  const Case cases[] = {
      {"missing registration", [](ServiceLocator& l) { (void)l.get<Missing>(); },
       "tellwick::locator_test::Missing is not registered"},
      {"registered twice",
       [](ServiceLocator& l) {
         // A factory and a lazy singleton clash as well: a type has one registration, whatever its
         // sort.
         l.registerFactory<Bloc>([] { return std::make_shared<Bloc>(); });
         l.registerLazySingleton<Bloc>([] { return std::make_shared<Bloc>(); });
       },
       "Bloc is already registered"},
      {"builder needs its own type",
       [](ServiceLocator& l) {
         // The builder asks for the very object being built; without a check this would recurse
         // without end.
         l.registerLazySingleton<Bloc>([&l] { return l.get<Bloc>(); });
         (void)l.get<Bloc>();
       },
       "Bloc depends on itself"},
      {"builder gives nothing",
       [](ServiceLocator& l) {
         // Registering this works; the empty pointer shows only when get runs the builder.
         l.registerFactory<Bloc>([] { return std::shared_ptr<Bloc>(); });
         (void)l.get<Bloc>();
       },
       "gave nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceLocator locator;
    try {
      c.act(locator);
      // Reached when nothing was thrown, so a missing error fails the row instead of passing
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const LocatorError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expectedFragment), std::string::npos) << e.what();
    }
  }
}

TEST(ServiceLocatorTest, FailedBuildCanBeRetried) {
  ServiceLocator locator;
  bool fail = true;
  // Reads fail by reference, so the test can switch the outcome between two lookups. After the
  // throw the registration has to remain, and the type must no longer count as being built, or the
  // second lookup would look like a dependency on itself.
  locator.registerLazySingleton<Bloc>([&] {
    if (fail) throw std::runtime_error("not yet");
    return std::make_shared<Bloc>();
  });
  EXPECT_THROW((void)locator.get<Bloc>(), std::runtime_error);
  fail = false;
  EXPECT_NE(locator.get<Bloc>(), nullptr);
}

TEST(ServiceLocatorTest, RegistrationTestAndUnregister) {
  ServiceLocator locator;
  EXPECT_FALSE(locator.isRegistered<Bloc>());
  // Register only when absent, the way an optional shared service is added.
  for (int i = 0; i < 2; ++i) {
    if (!locator.isRegistered<Bloc>())
      locator.registerLazySingleton<Bloc>([] { return std::make_shared<Bloc>(); });
  }
  auto before = locator.get<Bloc>();
  locator.unregister<Bloc>();
  EXPECT_FALSE(locator.isRegistered<Bloc>());
  EXPECT_THROW((void)locator.get<Bloc>(), LocatorError);
  locator.registerLazySingleton<Bloc>([] { return std::make_shared<Bloc>(); });
  // The variable before keeps the old object alive, so the new one cannot land on the same
  // address.
  EXPECT_NE(locator.get<Bloc>(), before);
}

TEST(ServiceLocatorTest, ResetDropsSingletonsNewestFirst) {
  // Declared before the locator so that it is destroyed after it and drop entries still have
  // somewhere to go.
  std::vector<std::string> log;
  ServiceLocator locator;
  locator.registerSingleton<Settings>(std::make_shared<Settings>(log, "settings"));
  // Registered before what it is built from, so creation order differs from registration order.
  locator.registerLazySingleton<Service>(
      [&] { return std::make_shared<Service>(log, *locator.get<Database>()); });
  locator.registerLazySingleton<Database>([&] { return std::make_shared<Database>(log, "db"); });

  (void)locator.get<Service>();
  locator.reset();
  // The builder of Service fetches Database first, so db is complete before service. Reset goes
  // backwards through creation; going backwards through registration would drop db while service
  // still refers to it.
  EXPECT_EQ(log, (std::vector<std::string>{"make settings", "make db", "make service",
                                           "drop service", "drop db", "drop settings"}));
  EXPECT_FALSE(locator.isRegistered<Service>());
}

TEST(ServiceLocatorTest, ProcessWideLocatorStartsEmptyAfterReset) {
  getIt.registerLazySingleton<Repository>([] { return std::make_shared<RepositoryImpl>(); });
  EXPECT_EQ(getIt.get<Repository>()->name(), "impl");
  // getIt outlives this test, so a registration left in it would be seen by later tests in the
  // same process.
  getIt.reset();
  EXPECT_FALSE(getIt.isRegistered<Repository>());
}

}  // namespace tellwick::locator_test
