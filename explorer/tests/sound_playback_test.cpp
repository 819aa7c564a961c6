// SoundPlayback on a recording wave device: what the status bar panel and
// Stop sound show while a sound plays and after, that asking for a sound
// while one plays only stops it, and the failures it tells or shows.

#include "explorer/sound_playback.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include "explorer/wav_player.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/recording_wave_out.h"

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

  // No sound device: a warning, since the user would hear nothing.
  device.failOpenWith = core::wave_error::kNoDevice;
  panel.setText("before");
  playback->playWav(fixture("wav/stereo16-44100.wav"), "stereo16-44100.wav");
  EXPECT_FALSE(playing());
  EXPECT_FALSE(playback->stopAction()->isEnabled());
  EXPECT_EQ(text(), "before");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, core::waveOutErrorText(core::wave_error::kNoDevice));
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Warning);

  // A file that is no WAV file is passed over in silence.
  device.failOpenWith = core::wave_error::kNone;
  playback->playWav(fixture("wav/notriff.wav"), "notriff.wav");
  EXPECT_FALSE(playing());
  EXPECT_EQ(text(), "before");
  EXPECT_EQ(messages.messages.size(), 1u);
}

}  // namespace
}  // namespace zen::explorer
