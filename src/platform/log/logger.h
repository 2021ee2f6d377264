#pragma once

// Named hierarchical loggers for the editor framework: "editor.layout" is a
// child of "editor", which is a child of the root logger (named "").
//
// With hierarchical logging on, a logger without a level of its own takes its
// parent's; with it off (the default) every logger uses the root's level, and
// levels set on other loggers wait until it is switched on. The root starts at
// INFO. Records that pass go to the debug log as "[<name>] <LEVEL>: <message>".

#include <QString>
#include <compare>
#include <optional>

namespace tellwick {

class Level {
 public:
  constexpr Level(const char* name, int value) : name_(name), value_(value) {}

  constexpr const char* name() const { return name_; }
  constexpr int value() const { return value_; }

  friend constexpr bool operator==(Level a, Level b) { return a.value_ == b.value_; }
  friend constexpr auto operator<=>(Level a, Level b) { return a.value_ <=> b.value_; }

  static const Level ALL;
  static const Level FINEST;
  static const Level FINER;
  static const Level FINE;
  static const Level CONFIG;
  static const Level INFO;
  static const Level WARNING;
  static const Level SEVERE;
  static const Level SHOUT;
  static const Level OFF;

 private:
  const char* name_;
  int value_;
};

inline constexpr Level Level::ALL{"ALL", 0};
inline constexpr Level Level::FINEST{"FINEST", 300};
inline constexpr Level Level::FINER{"FINER", 400};
inline constexpr Level Level::FINE{"FINE", 500};
inline constexpr Level Level::CONFIG{"CONFIG", 700};
inline constexpr Level Level::INFO{"INFO", 800};
inline constexpr Level Level::WARNING{"WARNING", 900};
inline constexpr Level Level::SEVERE{"SEVERE", 1000};
inline constexpr Level Level::SHOUT{"SHOUT", 1200};
inline constexpr Level Level::OFF{"OFF", 2000};

void enableHierarchicalLogging(bool on = true);
bool hierarchicalLoggingEnabled();

class Logger {
 public:
  // The one logger of that dotted name, made on first use; lives for the process.
  static Logger& get(const QString& fullName);
  static Logger& root();

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  const QString& fullName() const { return fullName_; }
  Logger* parent() const { return parent_; }

  // nullopt: inherit.
  void setLevel(std::optional<Level> level);
  std::optional<Level> ownLevel() const;
  // The level in force, after inheritance.
  Level level() const;
  bool isLoggable(Level level) const;

  void log(Level level, const QString& message) const;
  void finest(const QString& message) const { log(Level::FINEST, message); }
  void finer(const QString& message) const { log(Level::FINER, message); }
  void fine(const QString& message) const { log(Level::FINE, message); }
  void config(const QString& message) const { log(Level::CONFIG, message); }
  void info(const QString& message) const { log(Level::INFO, message); }
  void warning(const QString& message) const { log(Level::WARNING, message); }
  void severe(const QString& message) const { log(Level::SEVERE, message); }
  void shout(const QString& message) const { log(Level::SHOUT, message); }

 private:
  Logger(QString fullName, Logger* parent);

  QString fullName_;
  Logger* parent_;
  std::optional<Level> level_;
};

}  // namespace tellwick
