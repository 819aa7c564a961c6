#include "explorer/sound_playback.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include "archive/path_helpers.h"
#include "core/ports/dialogs.h"
#include "core/printable_text.h"
#include "explorer/memory_file.h"
#include "explorer/qt_ports.h"
#include "explorer/sound_description.h"
#include "explorer/sound_effect_wav_file.h"
#include "explorer/sound_server.h"
#include "explorer/wav_player.h"

namespace zen::explorer {

SoundPlayback::SoundPlayback(QWidget* window, core::WaveOut* device, QLabel* statusPanel, core::MessageBoxes* messages)
    : QObject(window), m_panel(statusPanel), m_messages(messages), m_soundServer(!device) {
  m_player = new cWavPlayer(this, device);
  m_player->Attach(window);
  connect(m_player, &cWavPlayer::Complete, this, &SoundPlayback::finished);
  m_stop = new QAction("S&top sound", window);
  m_stop->setEnabled(false);
  connect(m_stop, &QAction::triggered, this, &SoundPlayback::stop);
}

void SoundPlayback::playWav(const std::string& path, const std::string& name) {
  cWavPlayer& player = *m_player;
  try {
    if (player.Playing()) {
      stop();
    } else if (player.OpenFile(path)) {
      if (player.Play()) showPlaying(name, soundDescription(path));
    }
  } catch (const WavPlayerError& e) {
    // The player's failures are ignored, except that a missing or failing
    // sound device is worth telling: the user hears nothing otherwise. The
    // status bar keeps saying why once the message has gone.
    if (e.fromDevice()) {
      player.CloseFile();
      const bool noServer = m_soundServer && e.number() == WavPlayerError::kDeviceErrorBase + core::wave_error::kNoDevice;
      m_panel->setText("No sound output: " + QString::fromStdString(noServer ? soundServerProblem() : e.description()));
      m_messages->show(e.description(), "Zenthar Ripper", core::MessageIcon::Warning);
    }
  }
}

void SoundPlayback::playSoundEffect(const std::string& path, const std::string& name) {
  if (m_player->Playing()) {
    stop();
    return;
  }
  std::string problem;
  const SharedFd wav = soundEffectWavFile(path, problem);
  if (wav.get() < 0) {
    m_panel->setText(fromLatin1(problem));
    return;
  }
  playWav(wav.procPath(), name);  // the player keeps its own hold on the file
  if (m_player->Playing()) showPlaying(name, soundDescription(path));
}

void SoundPlayback::stop() {
  cWavPlayer& player = *m_player;
  try {
    player.StopPlay();
    player.CloseFile();
    while (player.Playing()) {
      QCoreApplication::processEvents();
      player.StopPlay();
      QCoreApplication::processEvents();
    }
  } catch (const WavPlayerError&) {
  }
  showPlaying({}, {});
}

void SoundPlayback::closeForWindow() {
  try {
    if (m_player->Playing()) m_player->StopPlay();
    m_player->CloseFile();
    m_player->Detach();
  } catch (const WavPlayerError&) {
  }
}

// The device has taken back the last buffer of the sound.
void SoundPlayback::finished() {
  try {
    m_player->StopPlay();
    m_player->CloseFile();
  } catch (const WavPlayerError&) {
  }
  showPlaying({}, {});
}

// "Playing NAME: format, length" in the panel while a sound plays; when it
// ends, the panel's text before comes back, unless another selection has
// written the panel since. An empty name says it has ended.
void SoundPlayback::showPlaying(const std::string& name, const std::string& description) {
  const bool playing = !name.empty();
  if (playing && !m_stop->isEnabled()) m_panelBeforePlaying = m_panel->text();
  if (!playing && m_stop->isEnabled() && m_panel->text() == m_panelPlaying) m_panel->setText(m_panelBeforePlaying);
  m_stop->setEnabled(playing);
  if (playing) {
    std::string text = "Playing " + core::printableText(archive::GetFileName(name));
    if (!description.empty()) text += ": " + description;
    m_panelPlaying = fromLatin1(text);
    m_panel->setText(m_panelPlaying);
  }
}

}  // namespace zen::explorer
