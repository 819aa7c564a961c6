// SoundPlayback on a recording wave device: what the status bar panel and
// Stop sound show while a sound plays and after, that asking for a sound
// while one plays only stops it, and the failures it tells or shows.

#include "explorer/sound_playback.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>
#include <filesystem>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "explorer/sound_server.h"
#include "explorer/wav_player.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/recording_wave_out.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

class SoundPlaybackTest : public ::testing::Test {
 protected:
  std::string fixture(const std::string& name) { return testsupport::fixture(name).string(); }
  bool playing() const { return playback->player().Playing(); }
  QString text() const { return panel.text(); }
  // Lets the device play every buffer until the player has closed it.
  void playToEnd() {
    for (int i = 0; i < 100000 && device.isOpen(); ++i) {
      QCoreApplication::processEvents();
      device.playNext();
    }
    QCoreApplication::processEvents();
  }

  // Destroyed after the window, which takes the playback with it.
  testsupport::RecordingWaveOut device;
  testsupport::ScriptedMessageBoxes messages;
  QLabel panel;
  QWidget window;
  SoundPlayback* playback = new SoundPlayback(&window, &device, &panel, &messages);
};

TEST_F(SoundPlaybackTest, ThePanelNamesThePlayingSoundAndGetsItsTextBackAtTheEnd) {
  // Ended by Stop sound, and by the sound's own end.
  for (const bool byStop : {true, false}) {
    SCOPED_TRACE(byStop ? "stopped" : "played to its end");
    panel.setText("Wave sound");
    playback->playWav(fixture("wav/stereo16-44100.wav"), "/somewhere/stereo16-44100.wav");
    ASSERT_TRUE(playing());
    EXPECT_TRUE(text().startsWith("Playing stereo16-44100.wav: ")) << text().toStdString();
    EXPECT_TRUE(playback->stopAction()->isEnabled());
    if (byStop) playback->stopAction()->trigger();
    else playToEnd();
    EXPECT_FALSE(playing());
    EXPECT_FALSE(playback->stopAction()->isEnabled());
    EXPECT_EQ(text(), "Wave sound");
  }
}

TEST_F(SoundPlaybackTest, TextWrittenWhileASoundPlaysStaysAtItsEnd) {
  panel.setText("Wave sound");
  playback->playWav(fixture("wav/stereo16-44100.wav"), "stereo16-44100.wav");
  ASSERT_TRUE(playing());
  panel.setText("Another file");
  playToEnd();
  EXPECT_EQ(text(), "Another file");
  EXPECT_FALSE(playback->stopAction()->isEnabled());
}

TEST_F(SoundPlaybackTest, AskingForASoundWhileOnePlaysOnlyStopsIt) {
  struct Case {
    const char* what;
    void (SoundPlayback::*play)(const std::string&, const std::string&);
    const char* file;
  };
  const Case cases[] = {{"a WAV file", &SoundPlayback::playWav, "wav/mono8-22050.wav"},
                        {"a sound effect", &SoundPlayback::playSoundEffect, "sound/speech.sfx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel.setText("before");
    playback->playWav(fixture("wav/stereo16-44100.wav"), "stereo16-44100.wav");
    ASSERT_TRUE(playing());
    const std::size_t opens = device.opened.size();
    (playback->*c.play)(fixture(c.file), c.file);
    EXPECT_FALSE(playing());
    EXPECT_EQ(device.opened.size(), opens) << "nothing new was started";
    EXPECT_EQ(text(), "before");
  }
}

TEST_F(SoundPlaybackTest, ASoundEffectPlaysAsItsWavFileUnderItsOwnName) {
  playback->playSoundEffect(fixture("sound/speech.sfx"), "/somewhere/speech.sfx");
  ASSERT_TRUE(playing());
  EXPECT_TRUE(text().startsWith("Playing speech.sfx: ")) << text().toStdString();
  ASSERT_EQ(device.opened.size(), 1u);
  EXPECT_EQ(device.opened[0].samplesPerSec, 22050u);
}

TEST_F(SoundPlaybackTest, WhatCannotPlayIsToldAndNothingPlays) {
  // A sound effect that cannot be read: the reason in the panel.
  panel.setText("before");
  playback->playSoundEffect(fixture("sound/gone.sfx"), "gone.sfx");
  EXPECT_FALSE(playing());
  EXPECT_FALSE(text().isEmpty());
  EXPECT_NE(text(), "before");
  EXPECT_TRUE(messages.messages.empty());

  // No sound device: a warning, since the user would hear nothing, and the
  // status bar says so after it has gone, for a WAV file and a sound effect.
  device.failOpenWith = core::wave_error::kNoDevice;
  for (const char* effect : {"", "sound/speech.sfx"}) {
    panel.setText("before");
    if (*effect) playback->playSoundEffect(fixture(effect), effect);
    else playback->playWav(fixture("wav/stereo16-44100.wav"), "stereo16-44100.wav");
    EXPECT_FALSE(playing());
    EXPECT_FALSE(playback->stopAction()->isEnabled());
    EXPECT_EQ(text().toStdString(), "No sound output: " + core::waveOutErrorText(core::wave_error::kNoDevice)) << effect;
  }
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0].text, core::waveOutErrorText(core::wave_error::kNoDevice));
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Warning);

  // A file that is no WAV file is passed over in silence.
  device.failOpenWith = core::wave_error::kNone;
  panel.setText("before");
  playback->playWav(fixture("wav/notriff.wav"), "notriff.wav");
  EXPECT_FALSE(playing());
  EXPECT_EQ(text(), "before");
  EXPECT_EQ(messages.messages.size(), 2u);
}

// Where the sound server gives no output, the reason the status bar gives:
// what is found where a PulseAudio client looks for its server.
TEST(SoundServerProblem, SaysWhatIsFoundWhereTheServerIsLookedFor) {
  testsupport::TempDir dir;
  const std::string runtime = dir.path().string();
  std::filesystem::create_directories(dir.path() / "file" / "pulse");
  testsupport::writeText(dir.path() / "file" / "pulse" / "native", "");
  // A socket bound and listening, and one bound but closed: nothing answers there.
  auto bound = [&](const std::string& folder, bool listening) {
    std::filesystem::create_directories(dir.path() / folder / "pulse");
    const std::string path = (dir.path() / folder / "pulse" / "native").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) EXPECT_EQ(::listen(fd, 1), 0);
    else ::close(fd);
    return listening ? fd : -1;
  };
  const int listening = bound("up", true);
  bound("gone", false);
  struct Case {
    std::string pulseServer, runtimeDir;  // "" when unset
    std::string says;
  };
  const Case cases[] = {
      {"", "", "no sound server can be found: XDG_RUNTIME_DIR is not set"},
      {"", runtime, "no sound server runs (there is no " + runtime + "/pulse/native)"},
      {"", runtime + "/file", "no sound server runs (" + runtime + "/file/pulse/native is not a socket)"},
      {"", runtime + "/gone", "the sound server does not answer at " + runtime + "/gone/pulse/native (Connection refused)"},
      {"", runtime + "/up", "the sound server at " + runtime + "/up/pulse/native offers no output device"},
      {"unix:" + runtime + "/up/pulse/native", runtime, ""},  // PULSE_SERVER first
      {"tcp:studio.local", runtime + "/up", "the sound server tcp:studio.local (PULSE_SERVER) gives no output device"},
  };
  for (const Case& c : cases) {
    const std::string said = soundServerProblem(c.pulseServer.empty() ? nullptr : c.pulseServer.c_str(),
                                                c.runtimeDir.empty() ? nullptr : c.runtimeDir.c_str());
    EXPECT_EQ(said, c.says.empty() ? "the sound server at " + runtime + "/up/pulse/native offers no output device" : c.says)
        << c.pulseServer << " " << c.runtimeDir;
  }
  ::close(listening);
}

}  // namespace
}  // namespace zen::explorer
