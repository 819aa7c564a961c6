#pragma once
// cWavPlayer: plays a WAV file for the explorer window.
//
// Not playing yet: playback streams the file through the wave output device,
// which this program does not have yet. Until it does, OpenFile refuses
// every file (returns false), so activating a WAV file plays nothing and
// Playing stays false; the window calls every operation as it will once the
// device is there, and Complete is never raised.

#include <QObject>
#include <string>

class QWidget;

namespace zen::explorer {

class cWavPlayer final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Remembers the window that receives the device's notifications.
  void Attach(QWidget* window) { m_window = window; }
  // Closes the file and forgets the window.
  void Detach();
  // Opens `path` for playing; false while there is no wave output device.
  bool OpenFile(const std::string& path);
  void CloseFile() {}
  // Starts playing the open file; false, as no file can be open yet.
  bool Play() { return false; }
  void StopPlay() {}
  // True while a file plays or is paused: never, for now.
  bool Playing() const { return false; }

 signals:
  // The device has played the last buffer and been closed.
  void Complete();

 private:
  QWidget* m_window = nullptr;
};

}  // namespace zen::explorer
