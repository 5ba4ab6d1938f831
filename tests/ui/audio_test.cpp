/*
 * Drives audio sources through simulated frames and checks when playback starts, stops, loops and
 * is refused. The fixture's helpers build a source around a clip and advance the clock in 0.1 s
 * frames, so positions in a clip follow from the number of frames run. The last test sends haptic
 * calls to the default recorder, then to a counting backend, and back again.
 */
#include <gtest/gtest.h>

#include "platform/engine/audio.h"
#include "platform/engine/haptics.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class AudioTest : public UiTest {
protected:
    AudioSource* MakeSource(const char* name, AudioClip clip) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->clip = clip;
        return s;
    }
    // Adding half before truncation rounds to the nearest frame count, so Run(0.9f) steps nine
    // frames even if the float product falls just under 9.
    static void Run(float seconds) {
        for (int i = 0; i < int(seconds * 10 + 0.5f); ++i) Frame(0.1f);
    }
};

TEST_F(AudioTest, PlayingEndsAfterTheClipUnlessLooping) {
    AudioClip jump = AudioClip::Create("jump", 0.5f);
    EXPECT_EQ(AudioClip::Find("jump"), jump);
    EXPECT_FLOAT_EQ(jump.length(), 0.5f);
    AudioSource* sfx = MakeSource("sfx", jump);
    EXPECT_FALSE(sfx->isPlaying());
    sfx->Play();
    EXPECT_TRUE(sfx->isPlaying());
    Run(0.4f);
    EXPECT_TRUE(sfx->isPlaying());
    // Four float steps of 0.1 accumulate rounding error, hence the tolerance.
    EXPECT_NEAR(sfx->time(), 0.4f, 1e-4);
    // The fifth frame brings the total to 0.5 s, the clip's exact length, and that already counts
    // as ended.
    Run(0.1f);
    EXPECT_FALSE(sfx->isPlaying());

    // Play again restarts; a new clip put on the source plays its own length.
    sfx->clip = AudioClip::Create("lose", 2);
    sfx->Play();
    Run(1.5f);
    EXPECT_TRUE(sfx->isPlaying());
    EXPECT_EQ(sfx->playCount(), 2u);

    // Looping is switched on 1.5 s into the second play, without another Play(), so it must take
    // effect on a sound already running.
    sfx->loop = true;
    Run(5);
    EXPECT_TRUE(sfx->isPlaying());
    EXPECT_NEAR(sfx->time(), 0.5f, 1e-3);  // 6.5 s into a 2 s loop
    sfx->Stop();
    EXPECT_FALSE(sfx->isPlaying());
}

TEST_F(AudioTest, MuteKeepsPlayingAndTimeScaleDoesNotStretchSound) {
    AudioSource* music = MakeSource("music", AudioClip::Create("theme", 1));
    music->Play();
    music->mute = true;
    // If sound followed the time scale, the ten frames below would advance it by only 0.25 s and
    // the 1 s clip would still be playing at the end.
    Time::timeScale() = 0.25f;
    Run(0.9f);
    EXPECT_TRUE(music->isPlaying());
    Run(0.1f);
    EXPECT_FALSE(music->isPlaying());
    // Volume is clamped to 0..1, so out-of-range values land exactly on the limits.
    music->SetVolume(1.7f);
    EXPECT_EQ(music->volume(), 1.f);
    music->SetVolume(-1);
    EXPECT_EQ(music->volume(), 0.f);
}

TEST_F(AudioTest, DisablingStopsAndPlayOnAwakeStartsOnEnable) {
    AudioSource* bounce = MakeSource("ball", AudioClip::Create("bounce", 3));
    bounce->Play();
    bounce->gameObject()->SetActive(false);
    EXPECT_FALSE(bounce->isPlaying());
    bounce->Play();  // refused with one warning
    EXPECT_FALSE(bounce->isPlaying());
    // A count of one also shows that deactivating the playing source logged nothing.
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_EQ(Log::Captured()[0], "Warning: AudioSource.Play(): can not play a disabled audio source on ball");

    // Set while the object is inactive, so the activation on the next line is what starts
    // playback.
    bounce->playOnAwake = true;
    bounce->gameObject()->SetActive(true);
    EXPECT_TRUE(bounce->isPlaying());

    AudioSource* empty = MakeSource("crack", AudioClip());
    empty->Play();
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_EQ(Log::Captured().back(), "Warning: AudioSource.Play(): no clip on crack");
}

TEST_F(AudioTest, FindAllListsActiveSourcesSoTheAudibleOnesCanBeMuted) {
    AudioClip clip = AudioClip::Create("music", 10);
    AudioSource* a = MakeSource("a", clip);
    AudioSource* b = MakeSource("b", clip);
    AudioSource* c = MakeSource("c", clip);
    AudioSource* off = MakeSource("off", clip);
    off->gameObject()->SetActive(false);
    a->Play();
    b->Play();
    b->mute = true;
    auto all = AudioSource::FindAll();
    // Vector equality checks order too: sources come back in creation order, without the inactive
    // one.
    EXPECT_EQ(all, (std::vector<AudioSource*>{a, b, c}));
    EXPECT_EQ(all, Engine::Get().FindObjectsOfType<AudioSource>());
    EXPECT_EQ(AudioSource::FindAll(true).size(), 4u);
    // Of the three, b is muted and c was never played, which leaves a.
    std::vector<AudioSource*> audible;
    for (AudioSource* s : all)
        if (s->isPlaying() && !s->mute) audible.push_back(s);
    EXPECT_EQ(audible, (std::vector<AudioSource*>{a}));
}

struct CountingHaptics : HapticsBackend {
    int prepares = 0, releases = 0, pulses = 0;
    void Prepare() override { ++prepares; }
    void Release() override { ++releases; }
    void Pulse(HapticType, bool) override { ++pulses; }
};

TEST_F(AudioTest, HapticsAreRecordedByTheDefaultBackendAndCanBeRedirected) {
    RecordingHaptics& rec = Haptics::recorder();
    // The recorder is shared, so entries left from earlier use would upset the counts below.
    rec.Clear();
    Haptics::Prepare();
    Frame(0.5f);
    Haptics::LightImpact();
    Haptics::Pulse(HapticType::HeavyImpact, false);
    Haptics::HeavyImpact();
    Haptics::Release();
    EXPECT_FALSE(rec.prepared());
    // One Prepare, three pulses and one Release, in call order.
    ASSERT_EQ(rec.entries().size(), 5u);
    EXPECT_EQ(rec.entries()[0].kind, RecordingHaptics::Entry::Prepare);
    EXPECT_EQ(rec.entries()[1].kind, RecordingHaptics::Entry::Pulse);
    EXPECT_EQ(rec.entries()[1].type, HapticType::LightImpact);
    EXPECT_DOUBLE_EQ(rec.entries()[1].time, 0.5);
    EXPECT_EQ(rec.entries()[4].kind, RecordingHaptics::Entry::Release);
    EXPECT_EQ(rec.pulseCount(), 3);
    EXPECT_EQ(rec.pulseCount(HapticType::HeavyImpact), 2);
    EXPECT_EQ(rec.pulseCount(HapticType::MediumImpact), 0);

    CountingHaptics device;
    Haptics::SetBackend(&device);
    Haptics::Prepare();
    Haptics::MediumImpact();
    // A null backend restores the recorder, whose count goes from 3 to 4. It also drops the
    // pointer to device, a local that dies with this test.
    Haptics::SetBackend(nullptr);
    Haptics::MediumImpact();
    EXPECT_EQ(device.prepares, 1);
    EXPECT_EQ(device.pulses, 1);
    EXPECT_EQ(rec.pulseCount(), 4);
    rec.Clear();
}

}  // namespace
