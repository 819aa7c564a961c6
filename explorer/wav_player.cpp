#include "explorer/wav_player.h"

namespace zen::explorer {

void cWavPlayer::Detach() {
  if (!m_window) return;
  CloseFile();
  m_window = nullptr;
}

bool cWavPlayer::OpenFile(const std::string& path) {
  CloseFile();
  (void)path;
  return false;  // no wave output device to play through yet
}

}  // namespace zen::explorer
