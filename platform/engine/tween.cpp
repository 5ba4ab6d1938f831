/*
 * Plays tweens, delayed calls and sequences, all stored as pooled records that callers reach by
 * index and generation. Creation takes a record from the free stack and puts it on the running
 * list; the frame step then moves its local time on, eases between start and end values and hands
 * the result to the setter. A sequence passes its time down to its children, which the frame step
 * itself does not advance. User callables may start or end tweens at any point, so code that has
 * run one compares the generation before it goes on with the record. Ending a record raises its
 * generation at once, but a listed record is reused only after the frame step has dropped it from
 * the list.
 */
#include "platform/engine/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/module_states.h"
#include "platform/engine/log.h"

namespace engine {

namespace {

inline float EvaluateInline(Ease ease, float t) {
    // Both ends are returned as exact constants, so rounding in a curve can't leave a tween just
    // short of its goal. In between, the Back curves may leave the range 0 to 1.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float kPi = 3.14159265358979f;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // The halves meet at t = 0.5: 2 * 0.25 = 0.5 on one side and -1 + (4 - 1) * 0.5 = 0.5 on
        // the other.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = -2 * t + 2;
            return 1 - u * u * u / 2;
        }
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: { float u = t - 1; return 1 + c3 * u * u * u + c1 * u * u; }
        case Ease::InOutBack: {
            if (t < 0.5f) return (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2;
            float u = 2 * t - 2;
            return (u * u * ((c2 + 1) * u + c2) + 2) / 2;
        }
    }
    return t;
}


}  // namespace

float Evaluate(Ease ease, float t) { return EvaluateInline(ease, t); }

namespace {

// Stands for "no record" in the links and for "no target" in targetSlot.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The low 10 bits of an index pick the record within a chunk, the rest pick the chunk: index 2500
// is chunk 2, record 452.
constexpr uint32_t kChunkBits = 10;
constexpr uint32_t kChunkSize = 1u << kChunkBits;

enum class Kind : uint8_t { Value, Callback, Sequence };
// A record goes from Free to Running to Dead and back to Free. Dead means its handles no longer
// resolve, while the running list or a sequence may still refer to it.
enum class State : uint8_t { Free, Running, Dead };

// One tween, delayed call or sequence. Records live in chunks that are never resized, so a Record&
// stays valid when a callback starts tweens and the pool grows.
struct alignas(64) Record {
    // Read every frame.
    double elapsed = 0;  // local time, delay included; double so that endless loops keep time
    float delay = 0;
    float duration = 0;  // one loop; for a sequence its whole timeline
    double inverseDuration = 0;
    int32_t loops = 1;   // negative: forever
    uint32_t targetSlot = kNone;
    uint32_t targetGeneration = 0;
    // Raised each time the record ends and carried over on reuse, so a handle to an earlier use
    // stops resolving.
    uint32_t generation = 1;
    Kind kind = Kind::Value;
    State state = State::Free;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    // How many of the four floats in from and to are in use.
    uint8_t components = 1;
    bool started = false;
    // Set before the completion callback runs, so that the callback can't be run twice.
    bool completed = false;
    bool fresh = true;        // not yet stepped; its first step counts from its creation
    bool listed = false;      // in the list of running tweens
    // The parent sequence advances this record and decides when it may be recycled.
    bool inSequence = false;
    // Turn the short way round: the end angle is adjusted when the tween starts.
    bool shortestAngle = false;
    // Its setter writes its target object's own local pose and nothing else.
    bool local = false;
    // Playing on while its target object is inactive, its value unwritten.
    bool parked = false;
    // A transform tween's object (its target), read only while the target lives.
    const GameObject* owner = nullptr;
    // Filled by the getter when play begins, after the delay, not when the tween is made.
    float from[4] = {};
    float to[4] = {};
    tween_detail::ValueSet set;
    // Read at start and end.
    tween_detail::ValueGet get;
    // For a Callback record this is the delayed call itself.
    TweenCallback onComplete;
    double createdAt = 0;
    // Sequence tree.
    uint32_t firstChild = kNone;
    uint32_t lastChild = kNone;
    // The next child of the same sequence, in the order they were added.
    uint32_t next = kNone;
    float offset = 0;      // start within the parent sequence
    float lastStart = 0;   // sequence: where Join places a tween
};

// The frame step's view of every tween; also owns the records.
class TweenSystemImpl : public System {
public:
    std::vector<std::unique_ptr<Record[]>> chunks;
    // Used as a stack: the back is handed out next.
    std::vector<uint32_t> free;
    std::vector<uint32_t> active;  // creation order
    // An endless tween of an object's local pose stops writing while the object
    // is inactive (nothing draws it, physics has let it go) and only keeps its
    // time (see tween.h for when it writes what it owes).
    struct Parked {
        // An entry may outlast its record's parked flag; the frame step clears out such leftovers.
        uint32_t index, slot, generation;  // the record, and its target's handle
        const Transform* at;               // the target's transform
    };
    std::vector<Parked> parked;
    bool installed = false;

    Record& At(uint32_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }

    // Runs on the first allocation or reservation, when the system registers itself for frame
    // steps.
    void Install() {
        if (installed) return;
        installed = true;
        Engine::Get().AddSystem(this);
        Reserve(256);
    }

    void Reserve(size_t count) {
        size_t capacity = chunks.size() * kChunkSize;
        while (capacity < count) {
            chunks.push_back(std::make_unique<Record[]>(kChunkSize));
            uint32_t base = uint32_t(capacity);
            // Pushed from high to low, so the chunk's lowest index comes off the stack first.
            for (uint32_t i = kChunkSize; i-- > 0;) free.push_back(base + i);
            capacity += kChunkSize;
        }
        if (free.capacity() < capacity) free.reserve(capacity);
        // Killed tweens stay listed until the next frame step: leave room for restarts.
        if (active.capacity() < count * 2) active.reserve(count * 2);
        if (parked.capacity() < count) parked.reserve(count);
    }

    uint32_t Allocate() {
        Install();
        // Doubles the pool. Install has already made at least one chunk, so the request is never
        // zero.
        if (free.empty()) Reserve(chunks.size() * kChunkSize * 2);
        uint32_t i = free.back();
        free.pop_back();
        Record& r = At(i);
        // The record is rebuilt with its defaults, but its generation must outlive that, or old
        // handles could match the new tween.
        uint32_t generation = r.generation;
        r.~Record();
        new (&r) Record();
        r.generation = generation;
        r.state = State::Running;
        r.createdAt = Time::time();
        return i;
    }

    // The record behind a handle, or null once it has ended or if the handle never named one.
    Record* Resolve(uint32_t index, uint32_t generation) {
        if (index == kNone || index >= chunks.size() * kChunkSize) return nullptr;
        Record& r = At(index);
        return r.generation == generation && r.state == State::Running ? &r : nullptr;
    }

    void List(uint32_t i) {
        At(i).listed = true;
        active.push_back(i);
    }

    // Ends a record. A sequence's child stays linked until the sequence goes;
    // a listed record is recycled when the frame step drops it from the list.
    void Release(uint32_t i) {
        Record& r = At(i);
        // A second release does nothing, so a record can't reach the free stack twice this way.
        if (r.state != State::Running) return;
        r.state = State::Dead;
        ++r.generation;
        if (!r.inSequence) Drop(i);
    }

    // Lets go of a dead record: ends its children, nested sequences included, then recycles it
    // unless it is listed. A child still listed, such as one added and killed within the same
    // frame, is left to the frame step, which recycles it now that inSequence is cleared.
    void Drop(uint32_t i) {
        Record& r = At(i);
        for (uint32_t c = r.firstChild; c != kNone;) {
            Record& child = At(c);
            // Read first, because the recursive Drop may put the child on the free stack.
            uint32_t next = child.next;
            if (child.state == State::Running) {
                child.state = State::Dead;
                ++child.generation;
            }
            child.inSequence = false;
            Drop(c);
            c = next;
        }
        r.firstChild = r.lastChild = kNone;
        if (!r.listed) Recycle(i);
    }

    void Recycle(uint32_t i) {
        Record& r = At(i);
        r.state = State::Free;
        // The callables are emptied now instead of waiting for the slot's next use.
        r.set.reset();
        r.get.reset();
        r.onComplete.reset();
        free.push_back(i);
    }

    // A record without a target counts as alive; otherwise the handle must still resolve.
    bool TargetAlive(const Record& r) const {
        return r.targetSlot == kNone || HandleTable::Resolve(r.targetSlot, r.targetGeneration) != nullptr;
    }

    bool HasTarget(const Record& r, const Object* target) const {
        return r.targetSlot != kNone && r.targetSlot == target->HandleSlot() &&
               r.targetGeneration == target->HandleGeneration();
    }

    // Runs a user callable; an exception is logged and ends the tween.
    template <class F>
    bool Guarded(uint32_t i, const char* callback, F&& f) {
        try {
            // The callable may also end this tween without throwing, so true does not mean the
            // record is still running; callers compare generations for that.
            f();
            return true;
        } catch (const std::exception& e) {
            Report(i, callback, &e);
        } catch (...) {
            Report(i, callback, nullptr);
        }
        return false;
    }

    void Report(uint32_t i, const char* callback, const std::exception* e) {
        Record& r = At(i);
        // The target may be gone, or not be a Component; either way the report gets a null
        // component.
        Object* target = r.targetSlot == kNone ? nullptr : HandleTable::Resolve(r.targetSlot, r.targetGeneration);
        ReportCallbackException(dynamic_cast<Component*>(target), callback, e);
        Release(i);
    }

    // Runs the completion once; false when the callback ended this record.
    bool Complete(uint32_t i) {
        Record& r = At(i);
        if (r.completed) return true;
        r.completed = true;
        if (!r.onComplete) return true;
        // A callback that kills its own tween raises the generation, which the comparison below
        // detects.
        uint32_t generation = r.generation;
        if (!Guarded(i, "OnTweenComplete", [&] { r.onComplete(); })) return false;
        return r.generation == generation;
    }

    // Moves record i to local time t. With finish, a tween that loops forever
    // ends at the end of its current loop. Returns true once the record is
    // done: completed, stopped (destroyed target) or ended by a callback.
    bool Advance(uint32_t i, double t, bool finish = false) {
        Record& r = At(i);
        uint32_t generation = r.generation;
        // A tween whose target is gone ends quietly, without its completion callback.
        if (!TargetAlive(r)) {
            Release(i);
            return true;
        }
        r.elapsed = t;
        switch (r.kind) {
            case Kind::Callback:
                // With finish the delay is skipped, so completing a pending delayed call runs it
                // now.
                if (t < r.delay && !finish) return false;
                return Complete(i);
            case Kind::Value:
                return AdvanceValue(i, t, finish, generation);
            case Kind::Sequence:
                return AdvanceSequence(i, t, finish, generation);
        }
        return true;
    }

    bool AdvanceValue(uint32_t i, double t, bool finish, uint32_t generation) {
        Record& r = At(i);
        if (t < r.delay && !finish) return false;
        if (!r.started) {
            r.started = true;
            // A transform tween's getter reads a pose that parked tweens of it or above may owe.
            if (!parked.empty() && r.owner) UnparkAbove(r);
            // Catching up runs setters of other tweens, and those may have ended this one.
            if (r.generation != generation) return true;
            if (!Guarded(i, "OnTweenStart", [&] { r.get(r.from); })) return true;
            if (r.generation != generation) return true;
            if (r.shortestAngle) {
                // The remainder lies within -180 to 180. From 350 to 10 the plain difference is
                // -340, which becomes 20, so the tween runs from 350 to 370 instead of turning
                // back almost a full circle.
                float d = std::remainder(r.to[0] - r.from[0], 360.f);
                r.to[0] = r.from[0] + d;
            }
        }
        double played = std::max(0.0, t - r.delay);
        // The defaults describe the end of the last loop. They stand when the play time is used
        // up, and for a zero duration, which jumps straight to its end value.
        float position = 1;
        bool done = true;
        int64_t loop = std::max(r.loops, 1) - 1;
        // Entered while loops remain, and for endless tweens even with finish. With duration 2 and
        // 3 loops, a played time of 5 gives whole = 2 and position 0.5. An endless tween being
        // finished keeps position 1 in its current loop.
        if (r.duration > 0 && !(r.loops >= 0 && (finish || played >= double(r.duration) * r.loops))) {
            double whole = std::floor(played / r.duration);
            loop = int64_t(whole);
            if (!finish) {
                position = float((played - whole * r.duration) / r.duration);
                done = false;
            }
        }
        // Odd loops run backwards, so two Yoyo loops end at loop 1 with position 0, back at the
        // start value.
        if (r.loopType == LoopType::Yoyo && (loop & 1)) position = 1 - position;
        // Written so that the ends are exact: e = 0 gives from, e = 1 gives to.
        float e = EvaluateInline(r.ease, position);
        float value[4];
        for (int c = 0; c < r.components; ++c) value[c] = r.from[c] * (1 - e) + r.to[c] * e;
        if (!Guarded(i, "OnTweenUpdate", [&] { r.set(value); })) return true;
        if (r.generation != generation) return true;
        if (!done) return false;
        Complete(i);
        return true;
    }

    bool AdvanceSequence(uint32_t i, double t, bool finish, uint32_t generation) {
        Record& r = At(i);
        // Finishing jumps to the end of the timeline, so that children still pending get their
        // full time below.
        if (finish) t = r.delay + r.duration;
        if (t < r.delay) return false;
        r.started = true;
        double local = t - r.delay;
        // Children are visited in the order they were added, not by offset, and that is also the
        // order of their writes when several are due.
        for (uint32_t c = r.firstChild; c != kNone;) {
            Record& child = At(c);
            uint32_t next = child.next;
            // A child may be reached late: with offset 1 and duration 0.5, a step that lands on
            // local time 2 gives it time 1, past its end, so it writes its end value and
            // completes. Completed children are not written again.
            if (child.state == State::Running && !child.completed && local >= child.offset) {
                Advance(c, local - child.offset);
                // A child's callback may have ended the whole sequence, and then its links must
                // not be followed further.
                if (r.generation != generation) return true;
            }
            c = next;
        }
        if (local < r.duration) return false;
        Complete(i);
        return true;
    }

    // Ends record i, at its end value with its completion when complete is set.
    void Kill(uint32_t i, bool complete) {
        Record& r = At(i);
        // A parked tween first writes the value it owes, so the object is left where the tween had
        // got to. When completing, the end value is written anyway.
        if (!complete) CatchUp(i);
        if (r.state != State::Running) return;
        if (complete && !r.completed) {
            uint32_t generation = r.generation;
            double end = r.kind == Kind::Sequence ? double(r.delay) + r.duration : r.elapsed;
            Advance(i, end, true);
            // The end value's setter or the completion may have ended the record already.
            if (r.generation != generation) return;
        }
        Release(i);
    }

    // The common frame of a playing tween: inside its play time, no loop
    // ends, no completion. False when the full step must run.
    bool StepPlaying(uint32_t i, Record& r, float dt, const std::vector<HandleTable::Slot>& slots) {
        // Tweens that are not started, fresh or of zero duration need the start and end handling
        // of Advance.
        if (r.kind != Kind::Value || !r.started || r.fresh || r.duration <= 0) return false;
        double t = r.elapsed + dt;
        double loopsPlayed = (t - r.delay) * r.inverseDuration;
        if (r.loops >= 0 && loopsPlayed >= r.loops) return false;
        if (r.targetSlot != kNone) {
            const HandleTable::Slot& slot = slots[r.targetSlot];
            // A dead target is left to the full step, which releases the record.
            if (slot.generation != r.targetGeneration || !slot.ptr) return false;
            // Only endless tweens wait, since others owe an end value and a completion at a set
            // time. The target check above must come first, because owner is read here.
            // SharesTarget walks the entire running list, so it is asked last.
            if (r.local && r.loops < 0 && !r.owner->activeInHierarchy() && !SharesTarget(i, r)) {
                r.elapsed = t;
                r.parked = true;
                parked.push_back({i, r.targetSlot, r.targetGeneration, r.owner->transform()});
                return true;
            }
        }
        r.elapsed = t;
        Write(i, r, loopsPlayed);
        return true;
    }

    // Another tween of the same target would write in between (which of the two
    // wins depends on the order of writes), so neither waits.
    bool SharesTarget(uint32_t i, const Record& r) {
        for (uint32_t k : active) {
            const Record& o = At(k);
            if (k != i && o.state == State::Running && !o.inSequence && o.targetSlot == r.targetSlot &&
                o.targetGeneration == r.targetGeneration)
                return true;
        }
        return false;
    }

    // The value of a playing tween `loopsPlayed` loops into its play, through its setter.
    void Write(uint32_t i, Record& r, double loopsPlayed) {
        float position = float(loopsPlayed);
        if (r.loops != 1) {
            // A started tween has played a time >= 0, where truncation is floor.
            const double whole = loopsPlayed >= 0 && loopsPlayed < 0x1p52 ? double(int64_t(loopsPlayed))
                                                                           : std::floor(loopsPlayed);
            position = float(loopsPlayed - whole);
            if (r.loopType == LoopType::Yoyo && (int64_t(whole) & 1)) position = 1 - position;
        }
        float e = EvaluateInline(r.ease, position);
        float value[4];
        if (r.components == 1) {
            value[0] = r.from[0] * (1 - e) + r.to[0] * e;
        } else {
            // All four at once; the unused ones are never read.
            for (int c = 0; c < 4; ++c) value[c] = r.from[c] * (1 - e) + r.to[c] * e;
        }
        Guarded(i, "OnTweenUpdate", [&] { r.set(value); });
    }

    // A parked record writes what its last frame step would have and plays on as before.
    void CatchUp(uint32_t i) {
        Record& r = At(i);
        if (!r.parked) return;
        // Cleared before the write, so a setter that leads back here does not write a second time.
        // The entry in the parked list is left for the caller or the frame step to remove.
        r.parked = false;
        if (r.state == State::Running && TargetAlive(r)) Write(i, r, (r.elapsed - r.delay) * r.inverseDuration);
    }

    // Parked records that `match` catch up, in the order of the frame step.
    template <class Match>
    void Unpark(Match match) {
        const auto& slots = HandleTable::Slots();
        // The first pass only counts the matches and notes the earliest, so the common case of a
        // single one needs no walk over the running list.
        size_t found = 0, first = 0;
        for (size_t k = 0; k < parked.size(); ++k) {
            const Parked& p = parked[k];
            const HandleTable::Slot& slot = slots[p.slot];
            // The target's transform is read only while the target lives.
            if (slot.generation == p.generation && slot.ptr && match(p.at) && At(p.index).parked && found++ == 0)
                first = k;
        }
        if (found == 0) return;
        if (found == 1) {
            CatchUp(parked[first].index);
            parked[first] = parked.back();
            parked.pop_back();
            return;
        }
        // The parked list loses its order when entries are removed by swapping in the last one, so
        // several matches are written by walking the running list.
        for (size_t k = 0; k < active.size(); ++k) {
            Record& r = At(active[k]);
            if (r.parked && TargetAlive(r) && match(r.owner->transform())) CatchUp(active[k]);
        }
        std::erase_if(parked, [&](const Parked& p) { return !At(p.index).parked; });
    }

    // Before anything sees an object switched on: its tweens and those of the objects under it.
    void OnObjectActivating(GameObject* go) override {
        if (parked.empty()) return;
        const Transform* root = go->transform();
        // Without children only the object itself can match, which saves climbing the parents of
        // each parked target.
        if (root->childCount() == 0) return Unpark([root](const Transform* at) { return at == root; });
        Unpark([root](const Transform* at) {
            for (; at; at = at->parent())
                if (at == root) return true;
            return false;
        });
    }

    // Those of r's target's object and of the objects above it.
    void UnparkAbove(const Record& r) {
        if (!TargetAlive(r)) return;
        const Transform* from = r.owner->transform();
        Unpark([from](const Transform* at) { return from->IsChildOf(at); });
    }

    // Records are visited in list order; fetching a few ahead hides memory
    // latency once there are more than a cache keeps at hand.
    static constexpr size_t kPrefetch = 8, kPrefetchFrom = 64;

    // Moves the time of parked tweens on, then steps the running list and compacts it in place.
    // Parked entries go first, so a tween that parks during this step is not given the same dt
    // twice.
    void OnFrameStep(float dt) override {
        const auto& slots = HandleTable::Slots();
        // Parked records keep their time, exactly as a step of theirs would.
        for (size_t k = 0; k < parked.size();) {
            const uint32_t i = parked[k].index;
            Record& r = At(i);
            if (r.parked && r.state == State::Running) {
                const HandleTable::Slot& slot = slots[r.targetSlot];
                if (slot.generation == r.targetGeneration && slot.ptr) {
                    r.elapsed = r.elapsed + dt;
                    ++k;
                    continue;
                }
                Release(i);  // its target is gone
            }
            // Reached when the record has caught up, has ended or has lost its target. The last
            // entry takes this place and k stays, so that one is looked at next.
            r.parked = false;
            parked[k] = parked.back();
            parked.pop_back();
        }
        // Callbacks may append to the list, so the count is fixed here and entries are read by
        // index, as growth could invalidate iterators.
        size_t n = active.size();
        size_t w = 0;
        // Stops 8 short of the end so that k + kPrefetch stays in range: with 100 tweens the last
        // fetch is made at k = 91, for entry 99.
        const size_t fetchUpTo = n > kPrefetchFrom ? n - kPrefetch : 0;
        for (size_t k = 0; k < n; ++k) {
            if (k < fetchUpTo) {
                const char* ahead = reinterpret_cast<const char*>(&At(active[k + kPrefetch]));
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            uint32_t i = active[k];
            Record& r = At(i);
            if (r.parked) {
                active[w++] = i;
                continue;
            }
            if (r.state == State::Running && !r.inSequence && !StepPlaying(i, r, dt, slots)) {
                float step = dt;
                if (r.fresh) {
                    r.fresh = false;
                    // A new tween is charged only for the time since it was made: created 0.004 s
                    // before this step's time with dt = 0.016, it advances by 0.004.
                    step = std::clamp(float(Time::time() - r.createdAt), 0.f, dt);
                }
                if (Advance(i, r.elapsed + step)) Release(i);
            }
            // Survivors move down to w, which never passes k, so no unread entry is overwritten.
            if (r.state == State::Running && !r.inSequence) {
                active[w++] = i;
            } else {
                // A sequence's dead child is recycled with its sequence.
                r.listed = false;
                if (r.state == State::Dead && !r.inSequence) Recycle(i);
            }
        }
        // Tweens started by callbacks during this step begin with the next one.
        for (size_t k = n; k < active.size(); ++k) active[w++] = active[k];
        active.resize(w);
    }

    template <class Match>
    int KillMatching(bool complete, Match match) {
        int killed = 0;
        // Completions may start or kill tweens; the ones they start live on.
        const size_t n = active.size();
        for (size_t k = 0; k < n; ++k) {
            uint32_t i = active[k];
            Record& r = At(i);
            // Children go only with their sequence, so they are neither matched nor counted.
            if (r.state != State::Running || r.inSequence || !match(r)) continue;
            Kill(i, complete);
            ++killed;
        }
        return killed;
    }
};

TweenSystemImpl& Sys() { return *static_cast<TweenSystemImpl*>(CurrentServices().tweens); }

void SetTargetOf(Record& r, const Object* target) {
    if (target) {
        r.targetSlot = target->HandleSlot();
        r.targetGeneration = target->HandleGeneration();
    } else {
        r.targetSlot = kNone;
        r.targetGeneration = 0;
    }
    // The marks belong to the old target. Left in place, owner could be read after its object
    // died, because only the new target would be checked.
    r.local = false;
    r.owner = nullptr;
}

// Made by one of the transform tweens below; `local`: it writes the local pose only.
void MarkTransform(Record* r, const Transform* t, bool local) {
    if (!r) return;
    r->owner = t->gameObject();
    r->local = local;
}

// Time from creation to the end, delay included, or -1 when it never ends. A delay of 0.5 with 3
// loops of 2 gives 6.5.
float TotalDuration(const Record& r) {
    switch (r.kind) {
        case Kind::Callback: return r.delay;
        case Kind::Sequence: return r.delay + r.duration;
        case Kind::Value: break;
    }
    if (r.loops < 0) return -1;
    return r.delay + r.duration * float(r.loops);
}

}  // namespace

std::unique_ptr<System> MakeTweenSystem() { return std::make_unique<TweenSystemImpl>(); }

// ---------------------------------------------------------------- creation

Tween Tween::Start(Object* target, tween_detail::ValueGet get, tween_detail::ValueSet set, int components,
                   const float* to, float duration) {
    // The end values are copied, so the caller's array may go away; components must not exceed the
    // four a record holds. The start value is not read yet.
    auto& sys = Sys();
    uint32_t i = sys.Allocate();
    Record& r = sys.At(i);
    r.kind = Kind::Value;
    SetTargetOf(r, target);
    r.get = std::move(get);
    r.set = std::move(set);
    r.components = uint8_t(components);
    std::copy(to, to + components, r.to);
    r.duration = std::max(0.f, duration);
    // Zero for an instant tween, which StepPlaying turns away before it would use this.
    r.inverseDuration = r.duration > 0 ? 1.0 / r.duration : 0;
    sys.List(i);
    return Tween(i, r.generation);
}

Tween Tween::DelayedCall(Object* target, float delay, TweenCallback fn) {
    auto& sys = Sys();
    uint32_t i = sys.Allocate();
    Record& r = sys.At(i);
    r.kind = Kind::Callback;
    SetTargetOf(r, target);
    r.delay = std::max(0.f, delay);
    // Held as the completion, so killing with complete set runs it early, while a plain kill drops
    // it.
    r.onComplete = std::move(fn);
    sys.List(i);
    return Tween(i, r.generation);
}

// Transform tweens are filed under the game object, so killing by transform or by object finds the
// same tweens.
Object* Tween::TargetOf(const Transform* t) { return t ? t->gameObject() : nullptr; }

Tween Tween::Move(Transform* t, Vec3 to, float duration) {
    if (!t) return {};
    Tween tween = To(t->gameObject(), [t] { return t->position(); }, [t](Vec3 p) { t->SetPosition(p); }, to, duration);
    // Marked as not local, so it keeps writing while its object is inactive.
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, false);
    return tween;
}
Tween Tween::LocalMove(Transform* t, Vec3 to, float duration) {
    if (!t) return {};
    Tween tween = To(t->gameObject(), [t] { return t->localPosition(); }, [t](Vec3 p) { t->SetLocalPosition(p); },
                     to, duration);
    // Marked as local, which lets an endless one park while its object is inactive.
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, true);
    return tween;
}
Tween Tween::Scale(Transform* t, Vec3 to, float duration) {
    if (!t) return {};
    Tween tween = To(t->gameObject(), [t] { return t->localScale(); }, [t](Vec3 s) { t->SetLocalScale(s); }, to,
                     duration);
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, true);
    return tween;
}
Tween Tween::Scale(Transform* t, float uniform, float duration) { return Scale(t, Vec3{uniform, uniform, uniform}, duration); }

Tween Tween::MoveX(Transform* t, float x, float duration) {
    if (!t) return {};
    // The setter reads the position afresh and changes x only, so a MoveY or another mover can
    // drive the other axes at the same time.
    Tween tween = Float(
        t->gameObject(), [t] { return t->position().x; },
        [t](float v) { Vec3 p = t->position(); p.x = v; t->SetPosition(p); }, x, duration);
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, false);
    return tween;
}
Tween Tween::MoveY(Transform* t, float y, float duration) {
    if (!t) return {};
    Tween tween = Float(
        t->gameObject(), [t] { return t->position().y; },
        [t](float v) { Vec3 p = t->position(); p.y = v; t->SetPosition(p); }, y, duration);
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, false);
    return tween;
}
Tween Tween::LocalMoveX(Transform* t, float x, float duration) {
    if (!t) return {};
    // As in MoveX, the other axes are reread on each write and left as they are.
    Tween tween = Float(
        t->gameObject(), [t] { return t->localPosition().x; },
        [t](float v) { Vec3 p = t->localPosition(); p.x = v; t->SetLocalPosition(p); }, x, duration);
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, true);
    return tween;
}
Tween Tween::LocalMoveY(Transform* t, float y, float duration) {
    if (!t) return {};
    Tween tween = Float(
        t->gameObject(), [t] { return t->localPosition().y; },
        [t](float v) { Vec3 p = t->localPosition(); p.y = v; t->SetLocalPosition(p); }, y, duration);
    MarkTransform(Sys().Resolve(tween.m_index, tween.m_generation), t, true);
    return tween;
}

Tween Tween::Rotate(Transform* t, float degrees, float duration) {
    if (!t) return {};
    Tween tween = Float(
        t->gameObject(), [t] { return t->rotation(); }, [t](float d) { t->SetRotation(d); }, degrees, duration);
    if (Record* r = Sys().Resolve(tween.m_index, tween.m_generation)) {
        // Set after creation but before the first step, which is when the end angle is adjusted.
        r->shortestAngle = true;
        MarkTransform(r, t, false);
    }
    return tween;
}
Tween Tween::LocalRotate(Transform* t, float degrees, float duration) {
    if (!t) return {};
    Tween tween = Float(
        t->gameObject(), [t] { return t->localRotation(); }, [t](float d) { t->SetLocalRotation(d); }, degrees,
        duration);
    if (Record* r = Sys().Resolve(tween.m_index, tween.m_generation)) {
        r->shortestAngle = true;
        MarkTransform(r, t, true);
    }
    return tween;
}

// ---------------------------------------------------------------- settings

Tween& Tween::SetDelay(float seconds) {
    // Like the other settings, this does nothing on a handle whose tween has ended.
    if (Record* r = Sys().Resolve(m_index, m_generation)) r->delay = std::max(0.f, seconds);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (Record* r = Sys().Resolve(m_index, m_generation)) r->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (Record* r = Sys().Resolve(m_index, m_generation)) {
        // Zero counts as one loop, and any negative number means forever.
        r->loops = loops < 0 ? kInfiniteLoops : std::max(loops, 1);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::OnComplete(TweenCallback fn) {
    if (Record* r = Sys().Resolve(m_index, m_generation)) r->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::SetTarget(Object* target) {
    if (Record* r = Sys().Resolve(m_index, m_generation)) {
        // The owed value must be written while the old target and its owner are still recorded.
        // The setter itself is unchanged and goes on writing to what it captured.
        Sys().CatchUp(m_index);
        SetTargetOf(*r, target);
    }
    return *this;
}

bool Tween::IsActive() const {
    Record* r = Sys().Resolve(m_index, m_generation);
    // Already false inside the tween's own completion callback, since completed is set before that
    // runs.
    return r && !r->completed;
}

float Tween::Duration() const {
    Record* r = Sys().Resolve(m_index, m_generation);
    return r ? TotalDuration(*r) : 0;
}

float Tween::Elapsed() const {
    Record* r = Sys().Resolve(m_index, m_generation);
    return r ? float(r->elapsed) : 0;
}

void Tween::Kill(bool complete) {
    auto& sys = Sys();
    Record* r = sys.Resolve(m_index, m_generation);
    if (!r) return;
    // The sequence's timeline still refers to its children, so one can't be ended alone through
    // its handle.
    if (r->inSequence) {
        Log::Error("Tween: a tween inside a sequence is killed with its sequence");
        return;
    }
    sys.Kill(m_index, complete);
}

// ---------------------------------------------------------------- by target

int Tween::Kill(const Object* target, bool complete) {
    // Null matches nothing here; it does not select the tweens made without a target.
    if (!target) return 0;
    auto& sys = Sys();
    return sys.KillMatching(complete, [&](const Record& r) { return sys.HasTarget(r, target); });
}

int Tween::Kill(const Transform* target, bool complete) { return Kill(TargetOf(target), complete); }

int Tween::KillAll(bool complete) {
    return Sys().KillMatching(complete, [](const Record&) { return true; });
}

bool Tween::IsTweening(const Object* target) {
    if (!target) return false;
    auto& sys = Sys();
    for (uint32_t i : sys.active) {
        const Record& r = sys.At(i);
        if (r.state == State::Running && !r.inSequence && sys.HasTarget(r, target)) return true;
    }
    return false;
}

bool Tween::IsTweening(const Transform* target) { return IsTweening(TargetOf(target)); }

int Tween::ActiveCount() {
    auto& sys = Sys();
    int n = 0;
    for (uint32_t i : sys.active) {
        const Record& r = sys.At(i);
        // Killed tweens stay listed until the next frame step, so the list's size would count too
        // many.
        if (r.state == State::Running && !r.inSequence) ++n;
    }
    return n;
}

void Tween::Reserve(int count) {
    auto& sys = Sys();
    sys.Install();
    sys.Reserve(size_t(std::max(count, 0)));
}

// ---------------------------------------------------------------- sequences

namespace {

// The sequence's record when it can still be built, else null (one error line).
Record* Buildable(uint32_t index, uint32_t generation) {
    Record* r = Sys().Resolve(index, generation);
    if (!r || r->kind != Kind::Sequence) return nullptr;
    // The first frame step clears fresh, so building stops there even if the sequence is still in
    // its delay.
    if (r->started || !r->fresh) {
        Log::Error("Tween: a sequence can't be changed once it has started");
        return nullptr;
    }
    return r;
}

// Links a new record at the tail of the sequence and stretches the timeline to cover it. The
// child's settings should be final by now, since its length is measured only here.
void AddChild(uint32_t seqIndex, uint32_t child, float at) {
    auto& sys = Sys();
    Record& s = sys.At(seqIndex);
    Record& c = sys.At(child);
    c.inSequence = true;
    c.offset = std::max(0.f, at);
    c.next = kNone;
    if (s.lastChild == kNone)
        s.firstChild = child;
    else
        sys.At(s.lastChild).next = child;
    s.lastChild = child;
    float total = TotalDuration(c);
    // A child at offset 1 with delay 0.5 and duration 2 needs 1 + 2.5 = 3.5; a shorter sequence
    // grows to that, a longer one keeps its length.
    s.duration = std::max(s.duration, c.offset + std::max(0.f, total));
}

}  // namespace

Sequence Sequence::Create(Object* target) {
    auto& sys = Sys();
    uint32_t i = sys.Allocate();
    Record& r = sys.At(i);
    r.kind = Kind::Sequence;
    SetTargetOf(r, target);
    // Listed at once, so it starts with the next frame step and has to be built before then.
    sys.List(i);
    return Sequence(Tween(i, r.generation));
}

Sequence& Sequence::Insert(float at, Tween t) {
    Record* s = Buildable(m_tween.m_index, m_tween.m_generation);
    if (!s) return *this;
    auto& sys = Sys();
    Record* c = sys.Resolve(t.m_index, t.m_generation);
    // Refuses an ended handle, the sequence itself, a child of a sequence and a tween that has
    // already been stepped. A stepped tween would have used up part of its own time.
    if (!c || c == s || c->inSequence || c->started || !c->fresh) {
        Log::Error("Tween: only a new tween can be added to a sequence");
        return *this;
    }
    if (c->loops < 0) {
        Log::Warning("Tween: a tween that loops forever plays once inside a sequence");
        // Changed before AddChild measures the tween, because an endless one has no length to
        // place on the timeline.
        c->loops = 1;
    }
    s->lastStart = std::max(0.f, at);
    AddChild(m_tween.m_index, t.m_index, at);
    return *this;
}

Sequence& Sequence::Append(Tween t) {
    Record* s = Sys().Resolve(m_tween.m_index, m_tween.m_generation);
    // Starts at the current end, which includes any interval appended before. If the handle no
    // longer resolves, 0 is passed and Insert then does nothing.
    return Insert(s ? s->duration : 0, t);
}

Sequence& Sequence::Join(Tween t) {
    Record* s = Sys().Resolve(m_tween.m_index, m_tween.m_generation);
    // Starts together with the tween inserted last. Callbacks and intervals leave lastStart alone,
    // so a Join after them still lines up with that tween.
    return Insert(s ? s->lastStart : 0, t);
}

Sequence& Sequence::AppendInterval(float seconds) {
    // Only lengthens the timeline: after a tween ending at 2, an interval of 0.5 makes the next
    // Append start at 2.5.
    if (Record* s = Buildable(m_tween.m_index, m_tween.m_generation)) s->duration += std::max(0.f, seconds);
    return *this;
}

Sequence& Sequence::InsertCallback(float at, TweenCallback fn) {
    // Checked before allocating, so a refused call leaves no unused record behind.
    if (!Buildable(m_tween.m_index, m_tween.m_generation)) return *this;
    auto& sys = Sys();
    uint32_t i = sys.Allocate();
    Record& c = sys.At(i);
    c.kind = Kind::Callback;
    c.onComplete = std::move(fn);
    // Never put on the running list: only the sequence reaches this record, and it is recycled
    // together with it.
    AddChild(m_tween.m_index, i, at);
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback fn) {
    Record* s = Sys().Resolve(m_tween.m_index, m_tween.m_generation);
    return InsertCallback(s ? s->duration : 0, std::move(fn));
}

Sequence& Sequence::SetDelay(float seconds) {
    // Shifts the whole timeline, as child offsets count from the end of this delay.
    m_tween.SetDelay(seconds);
    return *this;
}

Sequence& Sequence::OnComplete(TweenCallback fn) {
    m_tween.OnComplete(std::move(fn));
    return *this;
}

Sequence& Sequence::SetTarget(Object* target) {
    // Changes the sequence's own target only; its children keep theirs, and each still stops when
    // its own target is gone.
    m_tween.SetTarget(target);
    return *this;
}

}  // namespace engine
