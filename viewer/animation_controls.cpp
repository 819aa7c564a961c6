/*
 * Drives a model's animation from one QAction and one QSlider counted in ticks. A QTimer calls
 * advance every kFrameMilliseconds while playing. advance adds the QElapsedTimer's seconds, times
 * ticksPerSecond, to m_startTicks, sets the pose through showTime, then moves the slider to the
 * pose's time with its signals blocked. Slider moves reach the pose through sliderChanged. When
 * the scene has no pose, nothing is shown. modelChanged must follow each change of the scene's
 * model, since it resets the range and enablement.
 */
#include "viewer/animation_controls.h"

#include <QAction>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "viewer/scene.h"

namespace zen::viewer {

// The action is owned by these controls; the slider is a child of `parent`, not of this object.
AnimationControls::AnimationControls(Scene& scene, QWidget* parent)
    : QObject(parent), m_scene(scene), m_playPause(new QAction(this)), m_slider(new QSlider(Qt::Horizontal, parent)) {
  m_playPause->setObjectName("mnuPlay");
  m_playPause->setCheckable(true);
  connect(m_playPause, &QAction::toggled, this, &AnimationControls::setPlaying);
  m_slider->setObjectName("sldTime");
  m_slider->setAccessibleName("Animation time");
  m_slider->setToolTip("Animation time");
  m_slider->setFocusPolicy(Qt::StrongFocus);
  connect(m_slider, &QSlider::valueChanged, this, &AnimationControls::sliderChanged);
  // A drag takes the time; playing goes on from where it is let go.
  connect(m_slider, &QSlider::sliderReleased, this, [this] {
    // While the slider is down, advance does nothing. On release, the clock restarts from the
    // slider's value so playing resumes there.
    m_startTicks = m_slider->value();
    m_clock.restart();
  });
  m_timer.setInterval(kFrameMilliseconds);
  connect(&m_timer, &QTimer::timeout, this, &AnimationControls::advance);
  // Sets the first range, state and texts, disabled when the scene holds no pose yet.
  modelChanged();
}

void AnimationControls::modelChanged() {
  const models::ModelPose* pose = m_scene.pose();
  // setChecked(false) emits toggled only when the action was checked. The explicit call below also
  // sets the Play text and icon when nothing changed, as on the first call.
  m_playPause->setChecked(false);  // stops
  setPlaying(false);
  // Blocks valueChanged from setRange and setValue, so sliderChanged is not reached and the pose's
  // time is not set.
  const QSignalBlocker quiet(m_slider);  // the bind pose stays shown
  const std::uint32_t length = pose ? pose->animation().length() : 0;
  // The slider's range is an int, so a longer animation is capped at INT_MAX ticks.
  m_slider->setRange(0, static_cast<int>(std::min<std::uint32_t>(length, INT_MAX)));
  // A tenth of the range, at least 1: a length of 250 gives 25, and a length of 5 gives 1.
  m_slider->setPageStep(std::max(1, m_slider->maximum() / 10));
  m_slider->setValue(0);
  m_playPause->setEnabled(pose != nullptr);
  m_slider->setEnabled(pose != nullptr);
}

void AnimationControls::setPlaying(bool play) {
  // Stops setChecked from emitting toggled back into setPlaying.
  const QSignalBlocker quiet(m_playPause);
  m_playPause->setChecked(play);
  m_playPause->setText(play ? "&Pause" : "&Play");
  m_playPause->setToolTip(play ? "Pause animation" : "Play animation");
  m_playPause->setIcon(m_slider->style()->standardIcon(play ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  if (!play) {
    m_timer.stop();
    return;
  }
  // An active timer returns early so a repeated call does not restart the clock from the slider.
  if (!m_scene.pose() || m_timer.isActive()) return;
  m_startTicks = m_slider->value();
  m_clock.start();
  m_timer.start();
  // Shows the first frame at once instead of after the first 30 ms interval.
  advance();
}

void AnimationControls::advance() {
  const models::ModelPose* pose = m_scene.pose();
  if (!pose || m_slider->isSliderDown()) return;  // a drag shows its own time
  // Milliseconds to ticks: 1500 ms at 25 ticks per second gives 37.5 ticks past m_startTicks.
  const double elapsed = static_cast<double>(m_clock.elapsed()) / 1000 * pose->animation().ticksPerSecond;
  showTime(m_startTicks + elapsed);
  const QSignalBlocker quiet(m_slider);
  // The slider follows the time the pose kept after setTime, not the growing sum. Blocking its
  // signals keeps sliderChanged from restarting the clock each frame.
  m_slider->setValue(static_cast<int>(std::lround(m_scene.pose()->time())));
}

void AnimationControls::sliderChanged(int value) {
  showTime(value);
  // playing() means the timer runs. A value change while playing restarts the clock from that
  // value.
  if (playing()) {  // from the keyboard while playing: play on from here
    m_startTicks = value;
    m_clock.restart();
  }
}

void AnimationControls::showTime(double ticks) {
  models::ModelPose* pose = m_scene.pose();
  if (!pose) return;
  // The slider's end is the set's last key: shown as it is, not wrapped to the start.
  const double length = pose->animation().length();
  // Only an exact match with the length is moved, to the largest double below it. With a length of
  // 100, slider value 100 sets 99.99999999999999 instead of 100.
  pose->setTime(ticks == length ? std::nextafter(length, 0.0) : ticks);
  emit poseChanged();
}

}  // namespace zen::viewer
