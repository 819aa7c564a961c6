#pragma once
// cWavPlayer: plays a RIFF WAVE file for the explorer window, streaming the
// "data" chunk through five buffers of the wave output device.
//
// The buffers circulate by buffer-done messages. `Play` opens the device and
// posts five of them itself; handling one fills its buffer with the next
// piece of the file and writes it to the device, which reports it done once
// played, which posts the next message for it. When the data runs out (or
// `StopPlay` resets the device, returning every buffer) each returning buffer
// tries to close the device; the close succeeds only once nothing is queued,
// and that one raises `Complete`, once per playback. Messages are queued
// events of the attached window's thread, handled between other events.
//
// Failures are thrown as WavPlayerError: number 29670 + code with the texts
// below, or 29680 + a device code with the device's description.

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ports/wave_out.h"

class QWidget;

namespace zen::sound {
class RiffReader;
}  // namespace zen::sound

namespace zen::explorer {

class WavPlayerError : public std::runtime_error {
 public:
  WavPlayerError(int number, std::string source, const std::string& description)
      : std::runtime_error(description), m_number(number), m_source(std::move(source)) {}
  int number() const { return m_number; }
  const std::string& source() const { return m_source; }
  std::string description() const { return what(); }
  // True for a failure the wave output device reported.
  bool fromDevice() const { return m_number > kWavPlayerErrorBase + 10; }

  static constexpr int kWavPlayerErrorBase = 29670;
  static constexpr int kDeviceErrorBase = 29680;

 private:
  int m_number;
  std::string m_source;
};

class cWavPlayer final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBufferCount = 5;

  // Plays through `device`, or through the sound server when it is null.
  explicit cWavPlayer(QObject* parent = nullptr, core::WaveOut* device = nullptr);
  ~cWavPlayer() override;

  // Remembers the window whose thread handles the buffer-done messages; the
  // window's destruction detaches the player.
  void Attach(QWidget* hwnd);
  // When attached: closes the file (and the device), frees the buffers, forgets the window.
  void Detach();
  // Opens `path` for playing; true when ready, false for an empty path.
  bool OpenFile(const std::string& path);
  void CloseFile();
  bool Play();
  void StopPlay();
  void Pause(bool bState);
  // Data offset of what has been played; 0 when the device cannot say.
  std::int32_t Position() const;
  std::int32_t Length() const { return m_dataLength; }
  // True while a file is open and the device is open (playing, paused or closing).
  bool Playing() const;
  bool FileSeek(std::int32_t Position);
  float BufferLength() const { return m_bufferLength; }
  void setBufferLength(float seconds);
  std::int32_t WaveFormatTag() const;
  std::int32_t SamplesPerSecond() const;
  std::int32_t Channels() const;
  std::int32_t BitsPerSample() const;
  // Bytes in each buffer, computed by OpenFile.
  std::uint32_t BufferSize() const { return m_bufferSize; }

 signals:
  // The device has been closed after its last buffer returned.
  void Complete();

 private:
  [[noreturn]] void raise(int code) const;
  [[noreturn]] void raiseDevice(int deviceCode) const;
  void requireFile() const;
  void bufferDone(int number, std::uint64_t serial);
  // Ends a device left open by an earlier playback at once.
  void finishDevice(bool raiseComplete);
  void closeReader();

  core::WaveOut* m_device = nullptr;
  std::unique_ptr<core::WaveOut> m_ownDevice;
  QWidget* m_window = nullptr;
  std::unique_ptr<sound::RiffReader> m_file;
  bool m_playing = false;
  bool m_deviceOpen = false;
  std::uint64_t m_serial = 0;  // tells the messages of one playback from those of an earlier one
  std::uint32_t m_dataStart = 0;
  std::int32_t m_dataLength = 0;
  std::int32_t m_startOffset = 0;
  core::WaveFormat m_format;
  float m_bufferLength = 0.1f;
  std::uint32_t m_bufferSize = 0;
  std::array<std::vector<std::uint8_t>, kBufferCount> m_buffers;
};

}  // namespace zen::explorer
