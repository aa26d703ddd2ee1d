#include "app/scenes/tween_gallery.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scene_elements.h"
#include "platform/audio/audio.h"
#include "platform/canvas/outline.h"
#include "platform/canvas/postprocess.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/vcam.h"
#include "tween/tween_alpha.h"
#include "tween/tween_audio_pitch.h"
#include "tween/tween_audio_volume.h"
#include "tween/tween_color.h"
#include "tween/tween_material.h"
#include "tween/tween_mpb.h"
#include "tween/tween_outline_width.h"
#include "tween/tween_position.h"
#include "tween/tween_post_process_volume_weight.h"
#include "tween/tween_rotation.h"
#include "tween/tween_scale.h"
#include "tween/tween_vcam_noise.h"

namespace procession {
namespace {

// Drives one cell: starts its tween once the tween has taken its start state (it is added after
// the tween, so its first frame comes later), and runs the cell's per-frame and periodic calls.
class CellDriver : public Component {
 public:
  std::function<void()> start;
  std::function<void()> update;
  std::function<void()> tick;  // every `period` seconds of real time
  float period = 0.75f;

  void OnFirstFrame() override {
    if (start) start();
    if (tick) StartRoutine("Tick", Tick());
  }
  void Update() override {
    if (update) update();
  }

 private:
  Routine Tick() {
    for (;;) {
      co_await WaitRealSeconds(period);
      tick();
    }
  }
};

constexpr float kLoopSeconds = 1.0f;
constexpr Color kPanel{1, 1, 1, 0.07f};
constexpr Color kAccent{1.0f, 0.62f, 0.2f, 1};
constexpr Color kTrack{1, 1, 1, 0.15f};

using detail::Element;
using detail::Image;

UIImage& Bar(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
             UIImage::FillMethod method, UIImage::Shape shape = UIImage::Shape::Rectangle) {
  Image(Element(e, parent, name + " Track", position, size), kTrack, shape);
  UIImage& bar = Image(Element(e, parent, name, position, size), kAccent, shape);
  bar.type = UIImage::Type::Filled;
  bar.fillMethod = method;
  bar.SetFillAmount(0);
  return bar;
}

// Plays the member In and Out in turn, forever.
template <class T>
void Loop(T& tween, SceneObject& driverHost) {
  tween.startState = false;
  tween.timeIn = tween.timeOut = kLoopSeconds;
  tween.easeIn = tween.easeOut = Ease::InOutSine;
  Ref<T> self(&tween);
  tween.onInComplete.AddListener(self, [](T& t) { t.Out(); });
  tween.onOutComplete.AddListener(self, [](T& t) { t.In(); });
  driverHost.AddComponent<CellDriver>().start = [self] {
    if (T* t = self.Get()) t->In();
  };
}

// A cell of the grid: a faint panel with the member's name at the top. Returns the panel.
SceneObject& Cell(Engine& e, SceneObject& canvas, int index, const std::string& name) {
  const float x = index % 2 == 0 ? -270.f : 270.f;
  const float y = 668.f - 294.f * static_cast<float>(index / 2);
  SceneObject& cell = Element(e, canvas, name, {x, y}, {500, 280});
  Image(cell, kPanel);
  SceneObject& title = e.CreateObject("Label", &cell);
  LayoutRect& rect = title.AddComponent<LayoutRect>();
  rect.SetAnchors({0, 1}, {1, 1});
  rect.SetPivot({0.5f, 1});
  rect.SetSizeDelta({-24, 56});
  rect.SetAnchoredPosition({0, -14});
  TextLabel& label = title.AddComponent<TextLabel>();
  label.SetText(name);
  label.SetFontSize(name.size() > 20 ? 26.f : 32.f);
  label.SetColor({0.85f, 0.87f, 0.92f, 1});
  return cell;
}

// A second of a soft tone that loops without a seam: `hertz` whole cycles, its loudness swelling
// `pulses` times.
std::shared_ptr<AudioClip> Tone(const char* name, float hertz, float pulses) {
  constexpr int kRate = 48000;
  std::vector<float> samples(kRate);
  for (int i = 0; i < kRate; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float swell = 0.6f + 0.4f * std::cos(2 * kPi * pulses * t);
    samples[static_cast<size_t>(i)] = 0.2f * swell * std::sin(2 * kPi * hertz * t);
  }
  return AudioClip::FromSamples(name, 1, kRate, std::move(samples));
}

// A looping source that starts once the cell is live; the bar shows `shown` of the source.
template <class T>
void AudioCell(Engine& e, SceneObject& cell, std::shared_ptr<AudioClip> clip, UIImage& bar,
               float (*shown)(const AudioSource&)) {
  SceneObject& o = e.CreateObject("Speaker", &cell);
  AudioSource& source = o.AddComponent<AudioSource>();
  source.SetClip(std::move(clip));
  source.SetLoop(true);
  source.SetVolume(0.5f);
  auto& t = o.AddComponent<T>();
  t.multiplier = true;  // both animate the authored value
  if constexpr (std::is_same_v<T, TweenAudioVolume>) {
    t.valueOut = 0.05f;
    t.valueIn = 1;
  } else {
    t.valueOut = 0.5f;
    t.valueIn = 2;
  }
  Loop(t, o);
  CellDriver& driver = *o.GetComponent<CellDriver>();
  auto begin = std::move(driver.start);
  driver.start = [begin, s = Ref<AudioSource>(&source)] {
    if (s) s->Play();
    begin();
  };
  driver.update = [b = Ref<UIImage>(&bar), s = Ref<AudioSource>(&source), shown] {
    if (b && s) b->SetFillAmount(shown(*s));
  };
}

// World units are a hundredth of canvas units under the gallery's camera.
Vec3 WorldAt(const SceneObject& cell, Vec2 offset) {
  const Vec3 p = cell.LocalPosition();
  return {(p.x + offset.x) / 100, (p.y + offset.y) / 100, 0};
}

void Build(Engine& e) {
  detail::CanvasCamera(e, "Camera");

  SceneObject& canvasObject = e.CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>();
  canvasObject.AddComponent<LayoutRect>();

  SceneObject& heading = Element(e, canvasObject, "Heading", {0, 880}, {1000, 110});
  TextLabel& headingLabel = heading.AddComponent<TextLabel>();
  headingLabel.SetText("Tween gallery");
  headingLabel.SetFontSize(64);
  headingLabel.bold = true;

  const Vec2 target{0, -30};
  {
    SceneObject& cell = Cell(e, canvasObject, 0, "TweenAlpha");
    SceneObject& o = Element(e, cell, "Target", target, {170, 170});
    Image(o, kAccent);
    auto& t = o.AddComponent<TweenAlpha>();
    t.valueIn = 1;
    t.valueOut = 0.1f;
    Loop(t, o);
  }
  {
    SceneObject& cell = Cell(e, canvasObject, 1, "TweenColor");
    SceneObject& o = Element(e, cell, "Target", target, {170, 170});
    Image(o, {1, 1, 1, 1}, UIImage::Shape::Circle);
    auto& t = o.AddComponent<TweenColor>();
    t.valueIn = {1, 0.35f, 0.35f, 1};
    t.valueOut = {0.3f, 0.55f, 1, 1};
    Loop(t, o);
  }
  {
    SceneObject& cell = Cell(e, canvasObject, 2, "TweenPosition");
    SceneObject& o = Element(e, cell, "Target", target, {70, 70});
    Image(o, kAccent, UIImage::Shape::Circle);
    auto& t = o.AddComponent<TweenPosition>();
    t.valueOut = {-180, target.y, 0};
    t.valueIn = {180, target.y, 0};
    Loop(t, o);
  }
  {
    SceneObject& cell = Cell(e, canvasObject, 3, "TweenRotation");
    SceneObject& o = Element(e, cell, "Target", target, {200, 40});
    Image(o, kAccent);
    auto& t = o.AddComponent<TweenRotation>();
    t.valueOut = {0, 0, 0};
    t.valueIn = {0, 0, 180};
    Loop(t, o);
  }
  {
    SceneObject& cell = Cell(e, canvasObject, 4, "TweenScale");
    SceneObject& o = Element(e, cell, "Target", target, {190, 190});
    Image(o, kAccent);
    auto& t = o.AddComponent<TweenScale>();
    t.valueOut = {0.25f, 0.25f, 0};
    t.valueIn = {1, 1, 0};
    Loop(t, o);
  }
  {
    SceneObject& cell = Cell(e, canvasObject, 5, "TweenOutlineWidth");
    SceneObject& o = Element(e, cell, "Target", target, {140, 140});
    Image(o, {0.3f, 0.55f, 1, 1});
    o.AddComponent<OutlineEffect>().color = {1, 0.9f, 0.3f, 1};
    auto& t = o.AddComponent<TweenOutlineWidth>();
    t.valueIn = 24;
    t.valueOut = 0;
    Loop(t, o);
  }
  {
    // The volume darkens the frame's edges and splits its colours; the dial shows the weight.
    SceneObject& cell = Cell(e, canvasObject, 6, "TweenPostProcessVolumeWeight");
    UIImage& dial = Bar(e, cell, "Weight", target, {180, 180}, UIImage::FillMethod::Radial, UIImage::Shape::Circle);
    SceneObject& o = e.CreateObject("Volume", &cell);
    PostProcessVolume& volume = o.AddComponent<PostProcessVolume>();
    volume.vignette = 0.5f;
    volume.chromaticAberration = 0.5f;
    auto& t = o.AddComponent<TweenPostProcessVolumeWeight>();
    Loop(t, o);
    o.GetComponent<CellDriver>()->update = [dial = Ref<UIImage>(&dial), v = Ref<PostProcessVolume>(&volume)] {
      if (dial && v) dial->SetFillAmount(v->Weight());
    };
  }
  {
    // The dot shakes by the camera's noise; the bars show the amplitude and frequency gains.
    SceneObject& cell = Cell(e, canvasObject, 7, "TweenVCamNoise");
    SceneObject& dot = Element(e, cell, "Shaken", {-80, -30}, {80, 80});
    Image(dot, kAccent, UIImage::Shape::Circle);
    UIImage& amplitude = Bar(e, cell, "Amplitude", {110, -30}, {40, 200}, UIImage::FillMethod::Vertical);
    UIImage& frequency = Bar(e, cell, "Frequency", {180, -30}, {40, 200}, UIImage::FillMethod::Vertical);
    SceneObject& o = e.CreateObject("Virtual Camera", &cell);
    VirtualCamera& vcam = o.AddComponent<VirtualCamera>();
    vcam.AddNoise();
    auto& t = o.AddComponent<TweenVCamNoise>();
    t.valueOut = {0, 0};
    t.valueIn = {1, 1};
    Loop(t, o);
    // The shake restarts with every cycle, where its reach is nought, so each cycle looks the same.
    auto phase = std::make_shared<double>(0);
    t.onOutComplete.AddListener([phase] { *phase = 0; });
    o.GetComponent<CellDriver>()->update = [dot = Ref<LayoutRect>(dot.GetComponent<LayoutRect>()),
                                            a = Ref<UIImage>(&amplitude), f = Ref<UIImage>(&frequency),
                                            cam = Ref<VirtualCamera>(&vcam), phase] {
      if (!dot || !a || !f || !cam || !cam->Noise()) return;
      const CameraNoise& noise = *cam->Noise();
      *phase += Time::RealDelta() * 2 * kPi * 6 * noise.FrequencyGain();
      const float reach = 50 * noise.AmplitudeGain();
      dot->SetAnchoredPosition({-80 + reach * static_cast<float>(std::sin(*phase)),
                                -30 + reach * static_cast<float>(std::cos(*phase * 1.3))});
      a->SetFillAmount(noise.AmplitudeGain());
      f->SetFillAmount(noise.FrequencyGain());
    };
  }
  {
    // A world sprite beneath the canvas, coloured through its property block.
    SceneObject& cell = Cell(e, canvasObject, 8, "TweenMPB");
    SceneObject& o = e.CreateObject("Sprite");
    o.SetLocalPosition(WorldAt(cell, target));
    SpriteRenderer& sprite = o.AddComponent<SpriteRenderer>();
    sprite.shape = SpriteRenderer::Shape::Circle;
    sprite.size = {1.7f, 1.7f};
    auto& t = o.AddComponent<TweenMPB>();
    t.valueType = TweenMPB::ValueType::Color;
    t.valueName = std::string(kColorProperty);
    t.valueOut = {0.2f, 0.9f, 0.5f, 1};
    t.valueIn = {1, 0.8f, 0.2f, 1};
    Loop(t, o);
  }
  {
    // A world mesh whose material is swapped on a beat; the member has no animation of its own.
    SceneObject& cell = Cell(e, canvasObject, 9, "TweenMaterial");
    SceneObject& o = e.CreateObject("Mesh");
    o.SetLocalPosition(WorldAt(cell, target));
    o.SetLocalScale({1.7f, 1.7f, 1});
    o.AddComponent<MeshRenderer>();
    auto& t = o.AddComponent<TweenMaterial>();
    t.valueIn = std::make_shared<Material>(Material{"Warm", {1, 0.35f, 0.35f, 1}});
    t.valueOut = std::make_shared<Material>(Material{"Cool", {0.3f, 0.55f, 1, 1}});
    CellDriver& driver = o.AddComponent<CellDriver>();
    driver.period = kLoopSeconds;
    driver.tick = [self = Ref<TweenMaterial>(&t)] {
      if (self) self->Switch();
    };
  }
  {
    // A looping tone, louder and softer; the bar shows the source's volume.
    SceneObject& cell = Cell(e, canvasObject, 10, "TweenAudioVolume");
    UIImage& bar = Bar(e, cell, "Volume", target, {360, 56}, UIImage::FillMethod::Horizontal);
    AudioCell<TweenAudioVolume>(e, cell, Tone("Hum", 220, 2), bar, [](const AudioSource& s) { return s.Volume(); });
  }
  {
    // A pulsing tone played slower and faster; the bar shows the pitch from 0 to 2.
    SceneObject& cell = Cell(e, canvasObject, 11, "TweenAudioPitch");
    UIImage& bar = Bar(e, cell, "Pitch", target, {360, 56}, UIImage::FillMethod::Horizontal);
    AudioCell<TweenAudioPitch>(e, cell, Tone("Pulse", 330, 4), bar, [](const AudioSource& s) { return s.Pitch() / 2; });
  }
}

}  // namespace

void RegisterTweenGallery(Engine& engine) { engine.RegisterScene("tween-gallery", Build); }

}  // namespace procession
