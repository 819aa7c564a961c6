// Sounds: WAV files and sound effects, loose or archive members, play
// through the one wave player and device. A sound effect plays as the WAV
// file sonex makes of it, held in memory. While a sound plays, the status bar
// names it with its format and length, Stop sound ends it, and activating
// any sound only stops it.

#include <QAction>
#include <QCoreApplication>
#include <QLabel>

#include "archive/path_helpers.h"
#include "core/printable_text.h"
#include "explorer/frm_main.h"
#include "explorer/qt_ports.h"
#include "explorer/sound_description.h"
#include "explorer/sound_effect_wav_file.h"
#include "explorer/wav_player.h"

namespace zen::explorer {

void frmMain::playSound(const std::string& path, const std::string& name) {
  cWavPlayer& player = *m_oWavPlayer;
  try {
    if (player.Playing()) {
      stopSound();
    } else if (player.OpenFile(path)) {
      if (player.Play()) showPlaying(name, soundDescription(path));
    }
  } catch (const WavPlayerError& e) {
    // The player's failures are ignored, except that a missing or failing
    // sound device is worth telling: the user hears nothing otherwise.
    if (e.fromDevice()) {
      player.CloseFile();
      m_messages->show(e.description(), "Zenthar Ripper", core::MessageIcon::Warning);
    }
  }
}

void frmMain::playSoundEffect(const std::string& path, const std::string& name) {
  if (m_oWavPlayer->Playing()) {
    stopSound();
    return;
  }
  std::string problem;
  const SharedFd wav = soundEffectWavFile(path, problem);
  if (wav.get() < 0) {
    m_panels[0]->setText(fromLatin1(problem));
    return;
  }
  playSound(wav.procPath(), name);  // the player keeps its own hold on the file
  if (m_oWavPlayer->Playing()) showPlaying(name, soundDescription(path));
}

// Stops the sound, letting pending window events run until the player has
// taken every buffer back.
void frmMain::stopSound() {
  cWavPlayer& player = *m_oWavPlayer;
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

// "Playing NAME: format, length" in panel 1 while a sound plays; when it
// ends, the panel's text before comes back, unless another selection has
// written the panel since. An empty name says it has ended.
void frmMain::showPlaying(const std::string& name, const std::string& description) {
  const bool playing = !name.empty();
  if (playing && !m_stopSound->isEnabled()) m_panelBeforePlaying = m_panels[0]->text();
  if (!playing && m_stopSound->isEnabled() && m_panels[0]->text() == m_panelPlaying)
    m_panels[0]->setText(m_panelBeforePlaying);
  m_stopSound->setEnabled(playing);
  if (playing) {
    std::string text = "Playing " + core::printableText(archive::GetFileName(name));
    if (!description.empty()) text += ": " + description;
    m_panelPlaying = fromLatin1(text);
    m_panels[0]->setText(m_panelPlaying);
  }
}

}  // namespace zen::explorer
