#pragma once
// The window's animation commands: Play/Pause (one action, for the
// Animation menu and the toolbar) and the time slider, a standard QSlider
// in ticks of the model's animation. Playing runs the animation in real
// time from the slider's time, wrapping at its end; moving the slider shows
// that time. A model without animation disables both. A model is first
// shown in its bind pose: its pose is set only by playing or by the slider.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QAction;
class QSlider;
class QWidget;

namespace zen::viewer {

class Scene;

class AnimationControls final : public QObject {
  Q_OBJECT
 public:
  // How often a playing animation is drawn.
  static constexpr int kFrameMilliseconds = 30;

  // `scene` must outlive the controls; `parent` owns the slider.
  AnimationControls(Scene& scene, QWidget* parent);

  QAction* playPause() const { return m_playPause; }
  QSlider* slider() const { return m_slider; }
  bool playing() const { return m_timer.isActive(); }

  // A model was put into the scene: stops, rewinds the slider, and enables
  // the controls when the model has an animation.
  void modelChanged();

 signals:
  // The pose changed: the scene should be drawn.
  void poseChanged();

 private:
  void setPlaying(bool play);
  void advance();
  void sliderChanged(int value);
  void showTime(double ticks);

  Scene& m_scene;
  QAction* m_playPause;
  QSlider* m_slider;
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_startTicks = 0;  // the animation's time when the clock started
};

}  // namespace zen::viewer
