#include "mpegdll/Playback.h"

#include "mpegdll/ThreadPriority.h"

#include <algorithm>
#include <pthread.h>
#include <vector>

namespace mpegdll {

using Clock = std::chrono::steady_clock;

Playback::Playback(MpegSource& source, PlayRequest request)
    : Source(source), Request(std::move(request)), Position(source.PositionSamples()), Priority(Request.Priority),
      OpensDefaultOutput(Request.Sink == nullptr), Worker([this] { Run(); })
{
    // Named, so that a thread list shows what it is.
    pthread_setname_np(Worker.native_handle(), PlayingThreadName);
}

Playback::~Playback()
{
    {
        std::lock_guard guard(Lock);
        StopAsked = true;
    }
    Changed.notify_all();
    Worker.join();
}

void Playback::SetPaused(bool paused)
{
    {
        std::lock_guard guard(Lock);
        PauseAsked = paused;
    }
    Changed.notify_all();
}

bool Playback::Paused() const
{
    std::lock_guard guard(Lock);
    return PauseAsked;
}

void Playback::SeekTo(int64_t sample)
{
    {
        std::lock_guard guard(Lock);
        SeekAsked = sample;
    }
    Changed.notify_all();
}

void Playback::SetPriority(int32_t priority)
{
    Priority.store(priority);
}

Playback::Step Playback::NextStep(std::optional<Clock::time_point> due)
{
    std::unique_lock guard(Lock);
    for (;;) {
        if (StopAsked)
            return Step::Stop;
        if (SeekAsked) {
            const ErrorCode moved = Source.SeekTo(*SeekAsked);
            SeekAsked.reset();
            if (moved == NoError)
                Position.store(Source.PositionSamples());
            return Step::Moved;
        }
        if (PauseAsked != SinkPaused) {
            // The sink is told outside the lock: a sound server may take a
            // moment, and the caller's thread should not wait for it.
            const bool pause = PauseAsked;
            guard.unlock();
            pause ? Request.Sink->Pause() : Request.Sink->Resume();
            SinkPaused = pause;
            guard.lock();
            if (!pause)
                return Step::Moved;
            continue;
        }
        if (PauseAsked) {
            Changed.wait(guard);
            continue;
        }
        if (due && Clock::now() < *due) {
            Changed.wait_until(guard, *due);
            continue;
        }
        return Step::Decode;
    }
}

void Playback::End()
{
    Request.Sink->Finish();
    HasEnded.store(true);
    // The caller polls this byte from another thread without a lock.
    if (Request.EndFlag)
        std::atomic_ref<uint8_t>(*Request.EndFlag).store(1);
}

void Playback::Run()
{
    ThreadPriority scheduling;
    int32_t appliedPriority = Priority.load();
    scheduling.Apply(appliedPriority);
    const StreamFormat& format = Source.Format();
    if (OpensDefaultOutput)
        Request.Sink = OpenDefaultOutput(format.Rate, format.Channels);
    if (!Request.Sink)
        Request.Sink = OpenSilence();

    std::vector<unsigned char> block(std::max<size_t>(Source.BlockSize(), 4608));
    // A silent sink takes samples at once; the play then keeps the pace of
    // real time by the clock, counted from where it started or last moved.
    Clock::time_point paceStart = Clock::now();
    int64_t paceFrom = Position.load();

    for (;;) {
        if (const int32_t wanted = Priority.load(); wanted != appliedPriority) {
            scheduling.Apply(wanted);
            appliedPriority = wanted;
        }
        std::optional<Clock::time_point> due;
        if (Request.Sink->NeedsPacing())
            due = paceStart + std::chrono::microseconds((Position.load() - paceFrom) * 1'000'000 / format.Rate);
        switch (NextStep(due)) {
        case Step::Stop:
            Request.Sink->Abandon();
            return;
        case Step::Moved:
            paceStart = Clock::now();
            paceFrom = Position.load();
            continue;
        case Step::Decode:
            break;
        }

        const int64_t position = Position.load();
        int64_t frames = static_cast<int64_t>(Source.Decode(block.data(), block.size())) / format.BytesPerFrame;
        if (frames == 0)
            Source.ReachedEnd(position);
        if (Request.EndSample > 0)
            frames = std::clamp<int64_t>(Request.EndSample - position, 0, frames);
        if (frames == 0) {
            End();
            return;
        }
        const auto bytes = static_cast<size_t>(frames * format.BytesPerFrame);
        if (!Request.Sink->Write(block.data(), bytes)) {
            if (!OpensDefaultOutput) {
                // A WAV file that cannot take more ends the play with what it has.
                End();
                return;
            }
            // The audio output went away: the rest plays silently, so that
            // the music still ends when it should.
            Request.Sink->Abandon();
            Request.Sink = OpenSilence();
            paceStart = Clock::now();
            paceFrom = position;
        }
        Position.store(position + frames);
    }
}

} // namespace mpegdll
