#include "app/scenes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {
namespace {

// FNV-1a over the exact bits of every value, so any change of any value changes the hash.
class Hash {
 public:
  void Bytes(const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
  }
  void Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Bytes(&bits, sizeof bits);
  }
  void Floats(std::initializer_list<float> fs) {
    for (float f : fs) Float(f);
  }
  void Flag(bool b) {
    const unsigned char c = b ? 1 : 0;
    Bytes(&c, 1);
  }
  void Text(const std::string& s) { Bytes(s.data(), s.size() + 1); }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

void HashColor(Hash& h, Color c) { h.Floats({c.r, c.g, c.b, c.a}); }

// Every object depth first: its name, activity and placement, then the values its UI and
// renderer components show.
void HashTree(Hash& h, const SceneObject& o) {
  h.Text(o.Name());
  h.Flag(o.ActiveInHierarchy());
  const Vec3 p = o.LocalPosition(), s = o.LocalScale();
  const Quat q = o.LocalRotation();
  h.Floats({p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z});
  for (auto& c : o.Components()) {
    if (c->IsDestroyed()) continue;
    h.Flag(c->Enabled());
    if (auto* r = dynamic_cast<const LayoutRect*>(c.get())) {
      const Vec2 a = r->AnchoredPosition(), d = r->SizeDelta();
      h.Floats({a.x, a.y, d.x, d.y});
    } else if (auto* t = dynamic_cast<const TextLabel*>(c.get())) {
      h.Text(t->Text());
      HashColor(h, t->Color());
      h.Float(t->FontSize());
    } else if (auto* i = dynamic_cast<const UIImage*>(c.get())) {
      HashColor(h, i->Color());
      h.Float(i->FillAmount());
    } else if (auto* g = dynamic_cast<const CanvasGroup*>(c.get())) {
      h.Float(g->Opacity());
    } else if (auto* sl = dynamic_cast<const Slider*>(c.get())) {
      h.Float(sl->Value());
    } else if (auto* sp = dynamic_cast<const SpriteRenderer*>(c.get())) {
      HashColor(h, sp->Color());
      h.Floats({sp->size.x, sp->size.y});
    }
  }
  for (auto& child : o.Children()) HashTree(h, *child);
}

struct RunHashes {
  uint64_t steps;
  uint64_t audio;
};

// A seeded run of `scene` as the headless runner makes it: null audio output advanced by the frame
// clock, fixed steps. Hashes the tree after every step, and the recorded mix at the end.
RunHashes RunScene(const std::string& scene, int steps) {
  const std::filesystem::path wav = std::filesystem::temp_directory_path() /
                                    ("procession-golden-" + std::to_string(::getpid()) + "-" + scene + ".wav");
  Hash tree;
  {
    Engine engine;
    RegisterScenes(engine);
    AudioSystem audio;  // default settings: the player's settings file must not change the hash
    EXPECT_TRUE(audio.OpenNullOutput(engine, wav.string()));
    engine.RandomGen().Seed(1);
    EXPECT_TRUE(engine.LoadScene(scene));
    for (int i = 0; i < steps; ++i) {
      engine.Step(Engine::kFixedStep);
      for (auto& root : engine.Roots()) HashTree(tree, *root);
    }
  }
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(wav);
  EXPECT_GT(bytes.size(), 44u) << "no mix was recorded";
  Hash mix;
  mix.Bytes(bytes.data(), bytes.size());
  return {tree.Value(), mix.Value()};
}

std::string Hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The recorded behaviour of the demonstration scenes: 6 seconds at the fixed step, seed 1. Any
// change to what an object does, shows or sounds changes these. When a change is meant, record the
// new values on purpose and paste them here (a recording run fails, having compared nothing):
//   PROCESSION_RECORD_GOLDEN=1 ./build/sanitize/tests/procession_tests --gtest_filter='SceneDeterminism.*'
struct Golden {
  const char* scene;
  uint64_t steps;
  uint64_t audio;
};
constexpr int kSteps = 6 * 1024;
constexpr Golden kGolden[] = {
    {"tween-gallery", 0x0b7b75761f52be98ull, 0x2120add499b6b1baull},
    {"metronome", 0x453114bd30aec890ull, 0xb0d8180cf40f82beull},
};

TEST(SceneDeterminism, SeededRunsMatchTheirRecordedHashes) {
  const bool record = std::getenv("PROCESSION_RECORD_GOLDEN") != nullptr;
  for (const Golden& g : kGolden) {
    const RunHashes run = RunScene(g.scene, kSteps);
    if (record) {
      std::printf("    {\"%s\", %sull, %sull},\n", g.scene, Hex(run.steps).c_str(), Hex(run.audio).c_str());
      continue;
    }
    const char* how =
        "If this change of behaviour is meant, re-record: PROCESSION_RECORD_GOLDEN=1 "
        "./build/sanitize/tests/procession_tests --gtest_filter='SceneDeterminism.*' prints the new rows of "
        "kGolden in tests/app/scenes_test.cpp.";
    EXPECT_EQ(Hex(run.steps), Hex(g.steps)) << "scene '" << g.scene << "': the objects' steps changed. " << how;
    EXPECT_EQ(Hex(run.audio), Hex(g.audio)) << "scene '" << g.scene << "': the mixed audio changed. " << how;
  }
  // A run left in record mode has compared nothing, so it must never count as a pass.
  if (record)
    ADD_FAILURE() << "PROCESSION_RECORD_GOLDEN is set: the rows above were printed and nothing was compared. Paste "
                     "them into kGolden and run again without the variable.";
}

TEST(SceneDeterminism, TheSameSeedGivesTheSameRunTwice) {
  const RunHashes a = RunScene("tween-gallery", 512), b = RunScene("tween-gallery", 512);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.audio, b.audio);
}

}  // namespace
}  // namespace procession
