#pragma once
// The explorer's sound playback: WAV files and sound effects, loose or
// archive members, play through one wave player and device. A sound effect
// plays as the WAV file sonex makes of it, held in memory. While a sound
// plays, the status bar panel names it with its format and length, Stop
// sound ends it, and asking for any sound only stops it.

#include <QObject>
#include <QString>
#include <string>

class QAction;
class QLabel;
class QWidget;

namespace zen::core {
class MessageBoxes;
class WaveOut;
}  // namespace zen::core

namespace zen::explorer {

class cWavPlayer;

class SoundPlayback final : public QObject {
  Q_OBJECT
 public:
  // Plays through `device` (the sound server's when null) with `window`'s
  // thread handling the player's messages. What plays is told in
  // `statusPanel`; a failing sound device is told through `messages`, and
  // the panel says there is no sound output and why.
  SoundPlayback(QWidget* window, core::WaveOut* device, QLabel* statusPanel, core::MessageBoxes* messages);

  cWavPlayer& player() const { return *m_player; }
  // "Stop sound": enabled while a sound plays.
  QAction* stopAction() const { return m_stop; }

  // The WAV file or sound effect at `path`, `name` being what the status bar
  // calls it while it plays. While a sound plays, either only stops it.
  void playWav(const std::string& path, const std::string& name);
  void playSoundEffect(const std::string& path, const std::string& name);
  // Stops the sound, letting pending window events run until the player has
  // taken every buffer back.
  void stop();
  // The window closes: any sound ends at once and the player lets the window
  // go, whatever the player says.
  void closeForWindow();

 private:
  void finished();
  void showPlaying(const std::string& name, const std::string& description);

  cWavPlayer* m_player = nullptr;
  QAction* m_stop = nullptr;
  QLabel* m_panel = nullptr;
  core::MessageBoxes* m_messages = nullptr;
  bool m_soundServer = false;    // playing through the sound server's device
  QString m_panelBeforePlaying;  // the panel's text when the sound started
  QString m_panelPlaying;        // what the panel said of the sound
};

}  // namespace zen::explorer
