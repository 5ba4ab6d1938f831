#pragma once
// Tweens: values animated over game time toward an end value, driven by the
// engine's frame step (scaled time).
//
//   Tween::Float(image, [image] { return image->alpha(); },
//                [image](float a) { image->SetAlpha(a); }, 0.f, 0.2f)
//       .SetDelay(0.2f).SetEase(Ease::Linear).OnComplete([this] { DisableFader(); });
//
// A tween reads its start value from the getter when it starts playing (after
// its delay) and writes every frame through the setter. Its target is the
// object that Kill and IsTweening look for; a tween whose target has been
// destroyed stops silently (no more setter calls, no completion). Tweens of a
// transform have the transform's game object as target.
//
// An endless tween of a transform's local pose (LocalMove*, Scale,
// LocalRotate) whose object is inactive keeps only its time; the value it owes
// is written before anything can see it: when the object or a parent is
// switched on, when the tween is killed, when a transform tween of the object
// or a parent starts. While another tween animates the same object it writes
// every frame, so the two write in their order.
//
// Starting a tween allocates nothing once the engine is warm: records are
// pooled, and getters, setters and callbacks are stored in place (capture a
// few pointers or numbers at most).
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/engine/inplace_function.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
};

// The ease of a tween that names none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for t in [0, 1]; 0 and 1 map to 0 and 1.
float Evaluate(Ease ease, float t);

// Restart jumps back to the start value for each loop; Yoyo plays every
// second loop backward.
enum class LoopType : uint8_t { Restart, Yoyo };

inline constexpr int kInfiniteLoops = -1;

using TweenCallback = InplaceFunction<void(), 32>;

namespace tween_detail {
// Getters and setters are kept as plain arrays of up to four floats.
using ValueGet = InplaceFunction<void(float*), 32>;
using ValueSet = InplaceFunction<void(const float*), 32>;
inline void Store(float* o, float v) { o[0] = v; }
inline void Store(float* o, Vec3 v) { o[0] = v.x; o[1] = v.y; o[2] = v.z; }
inline void Store(float* o, Color c) { o[0] = c.r; o[1] = c.g; o[2] = c.b; o[3] = c.a; }
template <class T> T Load(const float* v);
template <> inline float Load<float>(const float* v) { return v[0]; }
template <> inline Vec3 Load<Vec3>(const float* v) { return {v[0], v[1], v[2]}; }
template <> inline Color Load<Color>(const float* v) { return {v[0], v[1], v[2], v[3]}; }
template <class T> inline constexpr int kComponents = sizeof(T) / sizeof(float);
}  // namespace tween_detail

class Sequence;

// Handle to a running tween; it reads as inactive once the tween has completed
// or was killed. Copies are cheap and all refer to the same tween.
class Tween {
public:
    Tween() = default;

    // Generic tweens toward `to` over `duration` seconds. The getter returns
    // the value (float, Vec3 or Color), the setter takes it.
    template <class G, class S>
    static Tween Float(Object* target, G&& get, S&& set, float to, float duration) {
        return Make<float>(target, std::forward<G>(get), std::forward<S>(set), to, duration);
    }
    template <class G, class S>
    static Tween To(Object* target, G&& get, S&& set, float to, float duration) {
        return Make<float>(target, std::forward<G>(get), std::forward<S>(set), to, duration);
    }
    template <class G, class S>
    static Tween To(Object* target, G&& get, S&& set, Vec3 to, float duration) {
        return Make<Vec3>(target, std::forward<G>(get), std::forward<S>(set), to, duration);
    }
    template <class G, class S>
    static Tween To(Object* target, G&& get, S&& set, Color to, float duration) {
        return Make<Color>(target, std::forward<G>(get), std::forward<S>(set), to, duration);
    }

    // Transform tweens. Rotations are in degrees and turn the shortest way.
    static Tween Move(Transform* t, Vec3 to, float duration);
    static Tween MoveX(Transform* t, float x, float duration);
    static Tween MoveY(Transform* t, float y, float duration);
    static Tween LocalMove(Transform* t, Vec3 to, float duration);
    static Tween LocalMoveX(Transform* t, float x, float duration);
    static Tween LocalMoveY(Transform* t, float y, float duration);
    static Tween Scale(Transform* t, Vec3 to, float duration);
    static Tween Scale(Transform* t, float uniform, float duration);
    static Tween Rotate(Transform* t, float degrees, float duration);
    static Tween LocalRotate(Transform* t, float degrees, float duration);

    // Waits `delay` seconds, then calls fn (a tween of nothing).
    static Tween DelayedCall(Object* target, float delay, TweenCallback fn);

    // Settings; call them right after creating the tween.
    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    // `loops` plays in all (kInfiniteLoops: forever, never completes by itself).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Runs exactly once, when the tween reaches its end (or is killed with complete).
    Tween& OnComplete(TweenCallback fn);
    Tween& SetTarget(Object* target);

    bool IsActive() const;
    // Delay plus all loops; negative when it loops forever.
    float Duration() const;
    // Time played so far, delay included.
    float Elapsed() const;
    // With complete, the value jumps to its end and the completion runs.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    explicit operator bool() const { return IsActive(); }
    bool operator==(const Tween&) const = default;

    // Every tween whose target is `target`; returns how many were killed.
    static int Kill(const Object* target, bool complete = false);
    static int Kill(const Transform* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    static bool IsTweening(const Transform* target);
    // Tweens and sequences running on their own (not inside a sequence).
    static int ActiveCount();
    // Makes room for `count` tweens so that starting them allocates nothing.
    static void Reserve(int count);
    // The target used for tweens of a transform.
    static Object* TargetOf(const Transform* t);

private:
    friend class Sequence;
    Tween(uint32_t index, uint32_t generation) : m_index(index), m_generation(generation) {}

    template <class T, class G, class S>
    static Tween Make(Object* target, G&& get, S&& set, T to, float duration) {
        static_assert(std::is_invocable_r_v<T, std::decay_t<G>&>, "the getter must return the tweened value");
        static_assert(std::is_invocable_v<std::decay_t<S>&, T>, "the setter must take the tweened value");
        float end[4] = {};
        tween_detail::Store(end, to);
        return Start(target,
                     tween_detail::ValueGet([g = std::forward<G>(get)](float* out) mutable {
                         tween_detail::Store(out, T(g()));
                     }),
                     tween_detail::ValueSet([s = std::forward<S>(set)](const float* v) mutable {
                         s(tween_detail::Load<T>(v));
                     }),
                     tween_detail::kComponents<T>, end, duration);
    }
    static Tween Start(Object* target, tween_detail::ValueGet get, tween_detail::ValueSet set, int components,
                       const float* to, float duration);

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t m_index = kNone;
    uint32_t m_generation = 0;
};

// A timeline of tweens, intervals and callbacks, played as one tween. Times
// are seconds from the start of the sequence (after its own delay). Build it
// before the next frame step; a sequence that has started playing can't be
// changed. Tweens added to a sequence stop running on their own.
class Sequence {
public:
    Sequence() = default;
    static Sequence Create(Object* target = nullptr);

    // At the current end.
    Sequence& Append(Tween t);
    // At the start of the tween appended, joined or inserted last.
    Sequence& Join(Tween t);
    // At an absolute time.
    Sequence& Insert(float at, Tween t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(TweenCallback fn);
    Sequence& InsertCallback(float at, TweenCallback fn);

    Sequence& SetDelay(float seconds);
    Sequence& OnComplete(TweenCallback fn);
    Sequence& SetTarget(Object* target);

    bool IsActive() const { return m_tween.IsActive(); }
    float Duration() const { return m_tween.Duration(); }
    float Elapsed() const { return m_tween.Elapsed(); }
    void Kill(bool complete = false) { m_tween.Kill(complete); }
    void Complete() { m_tween.Kill(true); }
    operator Tween() const { return m_tween; }

private:
    explicit Sequence(Tween t) : m_tween(t) {}
    Tween m_tween;
};

}  // namespace engine
