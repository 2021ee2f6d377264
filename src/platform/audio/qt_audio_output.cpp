/*
 * Plays WAV bytes through Qt audio sinks. makePlayer pairs a sink with a buffer and hands out its
 * index in players_; start cuts the samples out of the WAV, loads them into that buffer and lets
 * the sink pull from it. Players are only ever appended, so an index stays valid as long as the
 * object lives.
 */
#include "platform/audio/qt_audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>

namespace tellwick::audio {

namespace {

constexpr int kSampleRate = 44100;
// About 12 ms of sound: small enough that a click follows the key press.
constexpr qsizetype kDeviceBufferBytes = 1024;

// Used both to ask the device and to open the sink, so the two can't disagree; pcmSamplesOfWav
// accepts just this format.
QAudioFormat monoFormat() {
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

quint32 readU32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint16 readU16(const char* p) { return qFromLittleEndian<quint16>(p); }

}  // namespace

struct QtAudioOutput::Player {
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<QBuffer> buffer;
};

QtAudioOutput::QtAudioOutput() = default;

QtAudioOutput::~QtAudioOutput() {
  // A Player's buffer is destroyed before its sink, being declared after it, so the sink must stop
  // reading first.
  for (auto& player : players_) player->sink->stop();
}

bool QtAudioOutput::hasOutputDevice() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  return !device.isNull() && device.isFormatSupported(monoFormat());
}

Result<int, AudioError> QtAudioOutput::makePlayer() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !device.isFormatSupported(monoFormat())) return fail(AudioError::noOutputDevice);
  auto player = std::make_unique<Player>();
  player->sink = std::make_unique<QAudioSink>(device, monoFormat());
  // Has to come before the sink starts; Qt ignores it later.
  player->sink->setBufferSize(kDeviceBufferBytes);
  player->buffer = std::make_unique<QBuffer>();
  players_.push_back(std::move(player));
  return static_cast<int>(players_.size()) - 1;
}

void QtAudioOutput::setVolume(int player, double volume) {
  if (player < 0 || player >= static_cast<int>(players_.size())) return;
  players_[static_cast<std::size_t>(player)]->sink->setVolume(std::clamp(volume, 0.0, 1.0));
}

Result<void, AudioError> QtAudioOutput::start(int index, const QByteArray& wav) {
  if (index < 0 || index >= static_cast<int>(players_.size())) return fail(AudioError::unplayable);
  // Done before the player is touched, so unplayable bytes leave its current sound running.
  QByteArray samples = pcmSamplesOfWav(wav);
  if (samples.isEmpty()) return fail(AudioError::unplayable);
  Player& player = *players_[static_cast<std::size_t>(index)];
  // The order matters: the sink lets go of the buffer, then the buffer is closed, because QBuffer
  // ignores setData while open.
  player.sink->stop();
  player.buffer->close();
  player.buffer->setData(std::move(samples));
  if (!player.buffer->open(QIODevice::ReadOnly)) return fail(AudioError::unplayable);
  player.sink->start(player.buffer.get());
  if (player.sink->error() != QAudio::NoError) return fail(AudioError::unplayable);
  return {};
}

QByteArray pcmSamplesOfWav(const QByteArray& wav) {
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return {};
  bool formatOk = false;
  qsizetype at = 12;
  while (at + 8 <= wav.size()) {
    const char* chunk = wav.constData() + at;
    const qsizetype length = readU32(chunk + 4);
    const qsizetype body = at + 8;
    // A chunk that claims more bytes than remain makes the whole file unplayable.
    if (length > wav.size() - body) return {};
    if (std::equal(chunk, chunk + 4, "fmt ")) {
      if (length < 16) return {};
      const char* f = wav.constData() + body;
      formatOk = readU16(f) == 1 && readU16(f + 2) == 1 && readU32(f + 4) == kSampleRate && readU16(f + 14) == 16;
    } else if (std::equal(chunk, chunk + 4, "data")) {
      // An odd last byte is half a sample and is dropped: 5 bytes give 4. Data ahead of a matching
      // format chunk gives nothing.
      return formatOk ? wav.mid(body, length & ~qsizetype(1)) : QByteArray();
    }
    // Chunks are padded to even length: one of 5 bytes at 12 puts the next at 26.
    at = body + length + (length & 1);
  }
  return {};
}

}  // namespace tellwick::audio
