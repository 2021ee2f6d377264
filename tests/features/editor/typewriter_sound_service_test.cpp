/*
 * Checks the typewriter sounds at two levels: the functions that compute samples and encode them
 * as WAV data, and the service that plays them. The service tests run against RecordingOutput,
 * which numbers players from 0 in the order they are made, so the recorded player numbers show
 * which role each one has. Set-up and profile changes return futures, and a test waits for them
 * before it expects a sound. Volume and bell settings take effect without waiting. Recordings for
 * the real profile come from a map that a test fills.
 */
#include "features/editor/data/services/typewriter_sound_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "features/editor/recording_audio_output.h"
#include "support/test_support.h"

namespace tellwick::editing {
namespace {

using ::testing::ElementsAre;
using testing::RecordingOutput;

// Waits for the future and hands out its result. After a timeout it returns a failure instead of
// calling result(), which would block until the future finished. The failed expectation marks the
// test as failed even where that same error is the expected one.
SoundResult await(const QFuture<SoundResult>& future) {
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return future.isFinished(); }));
  return future.isFinished() ? future.result() : SoundResult(fail(SoundError::noOutputDevice));
}

// Header fields grouped by size, not in file order. header() fills them by position, so a field
// moved here has to move there too.
struct WavHeader {
  QByteArray riff, wave, fmt, data;
  quint32 riffLength, fmtLength, rate, byteRate, dataLength;
  quint16 pcm, channels, blockAlign, bits;
};

// Reads the fields at the fixed offsets of a 44-byte header with a 16-byte format block. The
// number reads go through a raw pointer without a bounds check, so the caller makes sure of the
// size first.
WavHeader header(const QByteArray& wav) {
  const char* p = wav.constData();
  return {wav.mid(0, 4),
          wav.mid(8, 4),
          wav.mid(12, 4),
          wav.mid(36, 4),
          qFromLittleEndian<quint32>(p + 4),
          qFromLittleEndian<quint32>(p + 16),
          qFromLittleEndian<quint32>(p + 24),
          qFromLittleEndian<quint32>(p + 28),
          qFromLittleEndian<quint32>(p + 40),
          qFromLittleEndian<quint16>(p + 20),
          qFromLittleEndian<quint16>(p + 22),
          qFromLittleEndian<quint16>(p + 32),
          qFromLittleEndian<quint16>(p + 34)};
}

// The output and the asset map are declared before the service because its initialiser uses both.
// The loader looks into the map when it is called, so a recording added after construction is
// found; a name that is not there gives no value.
class TypewriterSoundServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
  std::map<QString, QByteArray> assets;
  TypewriterSoundService service{output, [this](const QString& name) -> std::optional<QByteArray> {
                                   const auto it = assets.find(name);
                                   return it == assets.end() ? std::nullopt : std::optional<QByteArray>(it->second);
                                 }};
};

TEST(TypewriterSynthesisTest, SoundsAreCompleteWavFilesOfTheGivenLength) {
  const QByteArray key = samplesToWav(filteredNoiseClick(350, 0.012, 0.88));
  // 0.012 s at 44,100 Hz is 529.2 samples, rounded to 529; at two bytes each that makes 1,058
  // bytes after the header.
  ASSERT_EQ(key.size(), 44 + 1058);
  const WavHeader h = header(key);
  EXPECT_EQ(h.riff, "RIFF");
  // The RIFF length leaves out its own tag and length field, so it is the file size less 8: 36
  // header bytes plus the data.
  EXPECT_EQ(h.riffLength, 36u + 1058u);
  EXPECT_EQ(h.wave, "WAVE");
  EXPECT_EQ(h.fmt, "fmt ");
  EXPECT_EQ(h.fmtLength, 16u);
  EXPECT_EQ(h.pcm, 1);
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(h.rate, 44100u);
  // One channel of two bytes per sample makes a block of 2 bytes, and 44,100 blocks a second make
  // 88,200 bytes.
  EXPECT_EQ(h.byteRate, 88200u);
  EXPECT_EQ(h.blockAlign, 2);
  EXPECT_EQ(h.bits, 16);
  EXPECT_EQ(h.data, "data");
  EXPECT_EQ(h.dataLength, 1058u);

  // Halves round away from zero: 0.025 s is 1,102.5 samples.
  const struct {
    const char* name;
    std::size_t samples;
    std::size_t expected;
  } lengths[] = {
      {"soft key", filteredNoiseClick(500, 0.008, 0.92).size(), 353},
      {"soft return", filteredNoiseClick(200, 0.025, 0.7).size(), 1103},
      {"mechanical key", mechanicalKey().size(), 794},
      {"mechanical return", mechanicalReturn().size(), 2646},
      {"vintage key", vintageKey().size(), 662},
      {"vintage return", vintageReturn().size(), 2426},
  };
  // These are counts of samples before encoding, not bytes: 0.008 s is 352.8 samples and becomes
  // 353.
  for (const auto& c : lengths) EXPECT_EQ(c.samples, c.expected) << c.name;
}

TEST(TypewriterSynthesisTest, EverySoundIsTheSameEachTimeItIsMade) {
  // The real profile is left out because its sounds are recordings from the asset loader, not
  // synthesised.
  for (TypewriterSoundProfile profile : {TypewriterSoundProfile::classic, TypewriterSoundProfile::mechanical,
                                         TypewriterSoundProfile::soft, TypewriterSoundProfile::vintage}) {
    SCOPED_TRACE(typewriterSoundProfileName(profile).toStdString());
    const ProfileSounds a = synthesiseProfile(profile);
    const ProfileSounds b = synthesiseProfile(profile);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.carriageReturn, b.carriageReturn);
    EXPECT_EQ(a.bell, b.bell);
    EXPECT_NE(a.key, a.carriageReturn);
  }
  // Seeds differ between sounds of one set, so the noise differs too.
  EXPECT_NE(filteredNoiseClick(350, 0.012, 0.88, 42), filteredNoiseClick(350, 0.012, 0.88, 43));
}

// Works out the bell's three decaying partials again and subtracts them from the result; what
// remains is the strike. The first 133 samples, indexes 0 to 132, last about 3 ms at 44,100 Hz.
TEST(TypewriterSynthesisTest, TheBellsStrikeLastsItsFirst133Samples) {
  const double decay = 6, frequency = 2200;
  const std::vector<double> samples = bell(decay, 0.35, frequency);
  const double w = 2 * std::numbers::pi * frequency;
  int struck = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 44100;
    const double partials = (std::sin(w * t) + 0.2 * std::sin(2.76 * w * t) + 0.08 * std::sin(5.4 * w * t)) *
                            std::exp(-decay * t);
    // The tolerance absorbs floating-point rounding between the two calculations, so just a real
    // extra signal counts as a difference.
    const bool differs = std::abs(samples[i] - partials) > 1e-9;
    if (i >= 133) {
      // Asserts, so a strike that runs on too long stops at its first wrong sample and does not
      // report thousands.
      ASSERT_FALSE(differs) << "strike at sample " << i;
    } else if (differs) {
      ++struck;
    }
  }
  // The strike is a sine that starts at zero, so sample 0 is the only one without it.
  EXPECT_EQ(struck, 132);
}

TEST(TypewriterSynthesisTest, LoudSamplesAreClampedBeforeEncoding) {
  const QByteArray wav = samplesToWav({2.0, -3.0, 0.5, -0.5, 1e-6});
  // Skips the 44 header bytes and steps two bytes per 16-bit sample.
  const auto sample = [&](int i) { return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i); };
  EXPECT_EQ(sample(0), 32767);
  // Samples are held to -1 to 1 and then scaled by 32,767 on both sides, so the lowest value is
  // -32767 and not -32768. The last sample, 1e-6, scales to about 0.03 and rounds to 0.
  EXPECT_EQ(sample(1), -32767);
  EXPECT_EQ(sample(2), 16384);  // 16383.5 rounds away from zero
  EXPECT_EQ(sample(3), -16384);
  EXPECT_EQ(sample(4), 0);
}

// An outside reader: Python's wave module opens every sound the application
// makes and the three shipped ones.
TEST(TypewriterSynthesisTest, AnOutsideReaderOpensEverySound) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // Without an interpreter the check is skipped, so a machine lacking Python does not count as a
  // failure.
  if (python.isEmpty()) GTEST_SKIP() << "no python3";
  QTemporaryDir dir;
  QStringList expected;
  // Writes one sound and notes the line the script should print for it: name, channels, rate,
  // bytes per sample and frames. A 1,102-byte file gives (1102 - 44) / 2 = 529 frames. The file
  // closes when the lambda returns, so its data is on disk before Python opens it. The assertion
  // leaves just the lambda, not the test.
  auto write = [&](const QString& name, const QByteArray& wav) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    expected << QStringLiteral("%1 1 44100 2 %2").arg(name).arg((wav.size() - 44) / 2);
  };
  for (TypewriterSoundProfile profile : {TypewriterSoundProfile::classic, TypewriterSoundProfile::mechanical,
                                         TypewriterSoundProfile::soft, TypewriterSoundProfile::vintage}) {
    const ProfileSounds sounds = synthesiseProfile(profile);
    const QString set = typewriterSoundProfileName(profile);
    write(set + "_key.wav", sounds.key);
    write(set + "_return.wav", sounds.carriageReturn);
    write(set + "_bell.wav", sounds.bell);
  }
  // Prints one line per path in argument order. A file the module rejects raises an exception,
  // which ends the script with a non-zero exit code and puts the reason on standard error.
  const QString script = QStringLiteral(
      "import sys, wave, os\n"
      "for path in sys.argv[1:]:\n"
      "    w = wave.open(path)\n"
      "    print(os.path.basename(path), w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())\n");
  QStringList arguments{QStringLiteral("-c"), script};
  // Takes the file name back out of the expected line, so paths and expected lines share one order
  // and can be compared by index. This needs names without spaces.
  for (const QString& line : expected) arguments << dir.filePath(line.section(' ', 0, 0));
  const QDir shipped(fonts::sourceAssetsDir() + QStringLiteral("/audio"));
  for (const char* name : {"real_key.wav", "real_return.wav", "real_bell.wav"}) {
    ASSERT_TRUE(shipped.exists(QLatin1String(name))) << name;
    arguments << shipped.filePath(QLatin1String(name));
  }
  QProcess reader;
  reader.start(python, arguments);
  ASSERT_TRUE(reader.waitForFinished(30000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  // Trimming removes the final newline, which would otherwise split off an empty last line and
  // upset the count.
  const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split('\n');
  // Twelve synthesised files, three for each of four profiles, plus the three shipped ones.
  // Asserted because the loops below index into the list.
  ASSERT_EQ(lines.size(), expected.size() + 3);
  for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  // The shipped files: mono 44,100 Hz 16-bit, each long enough to be heard.
  for (int i = expected.size(); i < lines.size(); ++i) {
    const QStringList f = lines[i].split(' ');
    SCOPED_TRACE(lines[i].toStdString());
    EXPECT_EQ(f.mid(1, 3), QStringList({"1", "44100", "2"}));
    EXPECT_GT(f[4].toInt(), 1000);
  }
}

TEST_F(TypewriterSoundServiceTest, NothingPlaysBeforeInit) {
  service.play();
  service.playReturn();
  // The volume is remembered although there is no player to set it on yet. Asking for a sound does
  // not create players either; that waits for init().
  service.setVolume(0.8);
  EXPECT_FALSE(service.isSetUp());
  EXPECT_EQ(output->made, 0);
  EXPECT_TRUE(output->starts.empty());
  EXPECT_DOUBLE_EQ(service.volume(), 0.8);
}

TEST_F(TypewriterSoundServiceTest, KeysTakeTheFourKeyPlayersInTurn) {
  ASSERT_TRUE(await(service.init(TypewriterSoundProfile::classic)).ok());
  // Four key players, one for the return and one for the bell, made in that order as the numbers
  // below show.
  EXPECT_EQ(output->made, 6);
  for (int i = 0; i < 5; ++i) service.play();
  // The fifth key press comes round to player 0 again.
  EXPECT_THAT(output->startedPlayers(), ElementsAre(0, 1, 2, 3, 0));
  const ProfileSounds classic = synthesiseProfile(TypewriterSoundProfile::classic);
  EXPECT_EQ(output->starts[0].wav, classic.key);

  // Clears the record so that the indexes below count from the return and not from the five key
  // presses.
  output->starts.clear();
  service.playReturn();
  EXPECT_THAT(output->startedPlayers(), ElementsAre(4, 5));
  EXPECT_EQ(output->starts[0].wav, classic.carriageReturn);
  EXPECT_EQ(output->starts[1].wav, classic.bell);

  output->starts.clear();
  // Takes effect on the next return without another set-up, and leaves the carriage sound as it
  // was.
  service.setBellEnabled(false);
  service.playReturn();
  EXPECT_THAT(output->startedPlayers(), ElementsAre(4));
}

TEST_F(TypewriterSoundServiceTest, VolumesAreTheMasterTimesTheSetsGains) {
  service.setVolume(0.5);
  ASSERT_TRUE(await(service.init(TypewriterSoundProfile::classic)).ok());
  // A volume set before init() is applied once the players exist. Classic's gains are 1 for keys,
  // 0.85 for the return and 0.45 for the bell, so a master of 0.5 gives 0.5, 0.425 and 0.225.
  EXPECT_THAT(output->volumes, ElementsAre(0.5, 0.5, 0.5, 0.5, 0.425, 0.225));

  const struct {
    double given;
    double stored;
  } clamps[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.3, 0.3}};
  for (const auto& c : clamps) {
    service.setVolume(c.given);
    EXPECT_DOUBLE_EQ(service.volume(), c.stored) << c.given;
  }
  // Soft's key gain of 1.1 is held at 1.
  service.setVolume(1.0);
  ASSERT_TRUE(await(service.setProfile(TypewriterSoundProfile::soft)).ok());
  // Still six values: a change of set puts new volumes on the existing players and makes no new
  // ones.
  EXPECT_THAT(output->volumes, ElementsAre(1.0, 1.0, 1.0, 1.0, 0.95, 0.5));
}

TEST_F(TypewriterSoundServiceTest, EachSetIsMadeOnceAndKept) {
  ASSERT_TRUE(await(service.init(TypewriterSoundProfile::classic)).ok());
  EXPECT_EQ(service.setsLoaded(), 1);
  ASSERT_TRUE(await(service.setProfile(TypewriterSoundProfile::soft)).ok());
  EXPECT_EQ(service.setsLoaded(), 2);
  // Going back to a set already made leaves the count at 2. The key played afterwards shows that
  // the kept set is also the one in use.
  ASSERT_TRUE(await(service.setProfile(TypewriterSoundProfile::classic)).ok());
  ASSERT_TRUE(await(service.setProfile(TypewriterSoundProfile::soft)).ok());
  EXPECT_EQ(service.setsLoaded(), 2);
  service.play();
  EXPECT_EQ(output->starts.back().wav, synthesiseProfile(TypewriterSoundProfile::soft).key);
}

TEST_F(TypewriterSoundServiceTest, CallsMadeMeanwhileShareOneSetUp) {
  // Neither future is awaited here, so the second call arrives while the first set-up may still be
  // running.
  const QFuture<SoundResult> first = service.init(TypewriterSoundProfile::classic);
  const QFuture<SoundResult> second = service.init(TypewriterSoundProfile::vintage);
  // Nothing plays while the set-up is pending.
  service.play();
  EXPECT_TRUE(output->starts.empty());
  EXPECT_TRUE(await(first).ok());
  EXPECT_TRUE(await(second).ok());
  // Six players and not twelve: the second call joined the first set-up. Both futures succeed, and
  // the profile asked for last is the current one.
  EXPECT_EQ(output->made, 6);
  EXPECT_EQ(service.currentProfile(), TypewriterSoundProfile::vintage);
  ASSERT_TRUE(await(service.init(TypewriterSoundProfile::classic)).ok());
  EXPECT_EQ(output->made, 6);
}

TEST_F(TypewriterSoundServiceTest, AMissingRecordingKeepsThePreviousSetPlaying) {
  ASSERT_TRUE(await(service.init(TypewriterSoundProfile::mechanical)).ok());
  // Two of the three recordings are there and the bell is missing, which is enough to refuse the
  // whole set. Each holds one sample of a different value, so their data can be told apart.
  assets["real_key.wav"] = samplesToWav({0.1});
  assets["real_return.wav"] = samplesToWav({0.2});
  const SoundResult missing = await(service.setProfile(TypewriterSoundProfile::real));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), SoundError::missingAsset);
  // The profile changes only after its set is complete, so a failed change leaves both the name
  // and the playing sounds on mechanical.
  EXPECT_EQ(service.currentProfile(), TypewriterSoundProfile::mechanical);
  service.play();
  EXPECT_EQ(output->starts.back().wav, synthesiseProfile(TypewriterSoundProfile::mechanical).key);

  assets["real_bell.wav"] = samplesToWav({0.3});
  // A missing recording is not remembered as a lasting failure: once it is in the map, the same
  // call succeeds. The bell is the last sound a return starts, and it reaches the output byte for
  // byte.
  ASSERT_TRUE(await(service.setProfile(TypewriterSoundProfile::real)).ok());
  service.playReturn();
  EXPECT_EQ(output->starts.back().wav, assets["real_bell.wav"]);
}

TEST_F(TypewriterSoundServiceTest, WithoutAnOutputDeviceNothingPlaysAndOneLineIsLogged) {
  output->hasDevice = false;
  // Opened before init(), so the line logged during set-up is caught.
  LogCapture log;
  EXPECT_EQ(await(service.init(TypewriterSoundProfile::classic)).error(), SoundError::noOutputDevice);
  // The failed set-up stays failed: no second attempt, no second line.
  EXPECT_EQ(await(service.init(TypewriterSoundProfile::soft)).error(), SoundError::noOutputDevice);
  EXPECT_EQ(await(service.setProfile(TypewriterSoundProfile::soft)).error(), SoundError::noOutputDevice);
  // RecordingOutput counts an attempt before refusing it, so 1 means that the set-up gave up at
  // the first player and that the two later calls did not try again.
  EXPECT_EQ(output->made, 1);
  service.play();
  service.playReturn();
  EXPECT_TRUE(output->starts.empty());
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.contains("No audio output device"));
}

}  // namespace
}  // namespace tellwick::editing
