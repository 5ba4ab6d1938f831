#pragma once
// The kit's main-thread queue: SDK worker threads hand work to the main thread
// through QueueOnMainThread; the queue is drained every frame. The start-up
// scene must hold one DoOnMainThread object, or queued work never runs.
#include <functional>

#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

class DoOnMainThread : public Singleton<DoOnMainThread> {
public:
    using Task = std::function<void()>;

    // Any thread. A null task is queued as is and skipped when taken.
    static void QueueOnMainThread(Task task);
    // Calling it through Instance() only makes sure the object exists.
    void Init() {}
    // Main thread, every frame: runs every queued task, oldest first, including
    // tasks queued meanwhile. A task that throws ends this frame's draining.
    void HandleTasks();

protected:
    void Update() override { HandleTasks(); }
};

}  // namespace PelmoraSDKSlim
