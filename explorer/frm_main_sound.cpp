// Sound effects play as WAV files do: decoded to the WAV file sonex writes,
// in memory, and played through the same wave player and device. While a
// sound plays, activating a sound effect only stops it, as for a WAV file.

#include <QLabel>

#include "explorer/frm_main.h"
#include "explorer/qt_ports.h"
#include "explorer/sound_effect_wav_file.h"
#include "explorer/wav_player.h"

namespace zen::explorer {

void frmMain::playSoundEffect(const std::string& path) {
  if (m_oWavPlayer->Playing()) {
    playSound(path);  // stops the sound
    return;
  }
  std::string problem;
  const SharedFd wav = soundEffectWavFile(path, problem);
  if (wav.get() < 0) {
    m_panels[0]->setText(fromLatin1(problem));
    return;
  }
  playSound(wav.procPath());  // the player keeps its own hold on the file
}

}  // namespace zen::explorer
