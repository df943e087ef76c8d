// A stand-in for libmpegdll.so that plays nothing: it records every call and
// answers as the test tells it through the FakeMpegDll_ functions. Built
// twice: with all nineteen exports, and once without "Seek".

#include "mpegdll/mpegdll.h"

#include <cstring>
#include <map>
#include <string>

// C linkage keeps each exported name unmangled, so a lookup by plain name such as "Open" finds it.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Open captures the callbacks and User for FakeMpegDll_UseStream, and Play captures EndFlag for
// FakeMpegDll_EndPlay. Mode is set both by the test and by the calls themselves.
struct FakeState {
    std::string Calls;
    std::map<std::string, int32_t> FailWith; // export name -> error it reports
    int32_t InitResult = 1;
    int32_t PlayResult = 0;
    int32_t Mode = 0;
    int32_t Position = 0;
    int32_t Length = 0;
    int32_t Error = 0;
    uint8_t* EndFlag = nullptr;
    mpegdll_open_stream OpenStream = nullptr;
    mpegdll_read_stream ReadStream = nullptr;
    mpegdll_seek_stream SeekStream = nullptr;
    mpegdll_stream_size StreamSize = nullptr;
    mpegdll_restart_stream RestartStream = nullptr;
    mpegdll_close_stream CloseStream = nullptr;
    void* User = nullptr;
    void* Context = nullptr;
};

// Constructed on first use, so no call can find the state uninitialised.
FakeState& State()
{
    static FakeState state;
    return state;
}

// Logs the call with its arguments but looks the failure up by the bare export name. With Play set
// to fail with 5, Play(0,0) appends "Play(0,0);", leaves Error at 5 and returns -1. A call that
// succeeds puts Error back to 0, as LastError speaks of the last call only.
int32_t Record(const std::string& call, const char* name)
{
    FakeState& state = State();
    state.Calls += call + ";";
    const auto failure = state.FailWith.find(name);
    state.Error = failure == state.FailWith.end() ? 0 : failure->second;
    return state.Error == 0 ? 0 : -1;
}

} // namespace

// Drops the captured flag and callbacks too, so a later FakeMpegDll_EndPlay cannot write into a
// flag that an earlier test has freed.
FAKE_EXPORT void FakeMpegDll_Reset()
{
    State() = FakeState{};
}

// The pointer leads into the live log: copy the text before the next recorded call or clear.
FAKE_EXPORT const char* FakeMpegDll_Calls()
{
    return State().Calls.c_str();
}

FAKE_EXPORT void FakeMpegDll_ClearCalls()
{
    State().Calls.clear();
}

// The error stays until a reset; setting 0 lets the export succeed again.
FAKE_EXPORT void FakeMpegDll_FailWith(const char* name, int32_t error)
{
    State().FailWith[name] = error;
}

FAKE_EXPORT void FakeMpegDll_SetInitResult(int32_t result)
{
    State().InitResult = result;
}

// Independent of FailWith, so Play can return non-zero while LastError still gives 0.
FAKE_EXPORT void FakeMpegDll_SetPlayResult(int32_t result)
{
    State().PlayResult = result;
}

FAKE_EXPORT void FakeMpegDll_SetStream(int32_t mode, int32_t position, int32_t length)
{
    State().Mode = mode;
    State().Position = position;
    State().Length = length;
}

// What the playing thread does at the end of a play.
FAKE_EXPORT void FakeMpegDll_EndPlay()
{
    State().Mode = MPEGDLL_MODE_STOPPED;
    // Null before the first Play and after a reset.
    if (State().EndFlag)
        *State().EndFlag = 1;
}

// Calls each stream callback once, as the decoder would, and reports what
// came back as text.
FAKE_EXPORT const char* FakeMpegDll_UseStream()
{
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string report;
    FakeState& s = State();
    uint8_t nonseekable = 0;
    // Needs an earlier Open in stream mode, since the stored callbacks are called without a null
    // check.
    s.OpenStream(s.User, &nonseekable, &s.Context);
    // Eight zeroed bytes for a read of four: the text stays NUL-terminated when the callback keeps
    // to its count.
    char buffer[8] = {};
    int32_t read = 0;
    // Starts true, like `restarted` below, so a false in the report must have been written by the
    // callback.
    uint8_t readOk = 1;
    s.ReadStream(s.User, s.Context, buffer, 4, &read, &readOk);
    int32_t seekResult = 0;
    s.SeekStream(s.User, s.Context, 10, MPEGDLL_SEEK_CURRENT, &seekResult);
    int32_t size = 0;
    s.StreamSize(s.User, s.Context, &size);
    uint8_t restarted = 1;
    s.RestartStream(s.User, s.Context, &restarted);
    s.CloseStream(s.User, s.Context);
    report = "nonseekable=" + std::to_string(nonseekable) + " context=" + (s.Context ? "set" : "null") +
             " read=" + std::to_string(read) + ":" + std::to_string(readOk) + ":" + buffer +
             " seek=" + std::to_string(seekResult) + " size=" + std::to_string(size) +
             " restart=" + std::to_string(restarted);
    return report.c_str();
}

FAKE_EXPORT int32_t init()
{
    // The recorded error does not alter the result: a failing init needs both an InitResult whose
    // lowest byte is 0 and an error for LastError.
    Record("init", "init");
    return State().InitResult;
}

FAKE_EXPORT int32_t deinit()
{
    return Record("deinit", "deinit");
}

FAKE_EXPORT int32_t Open(const char* name, int32_t mode, mpegdll_open_stream open_stream,
                         mpegdll_close_stream close_stream, mpegdll_restart_stream restart_stream,
                         mpegdll_read_stream read_stream, mpegdll_seek_stream seek_stream,
                         mpegdll_stream_size stream_size, void* user)
{
    FakeState& s = State();
    s.OpenStream = open_stream;
    s.CloseStream = close_stream;
    s.RestartStream = restart_stream;
    s.ReadStream = read_stream;
    s.SeekStream = seek_stream;
    s.StreamSize = stream_size;
    s.User = user;
    // Logged as "callbacks" only when all six are given; a partial set reads as "none".
    const bool callbacks = open_stream && close_stream && restart_stream && read_stream && seek_stream && stream_size;
    const int32_t result =
        Record("Open(" + std::string(name ? name : "null") + "," + std::to_string(mode) + "," +
                   (callbacks ? "callbacks" : "none") + "," + (user ? "user" : "null") + ")",
               "Open");
    // A refused Open leaves the mode as it was.
    if (s.Error == 0)
        s.Mode = MPEGDLL_MODE_STOPPED;
    return result;
}

FAKE_EXPORT int32_t Pause(int32_t resume)
{
    return Record("Pause(" + std::to_string(resume) + ")", "Pause");
}

FAKE_EXPORT int32_t Restart()
{
    const int32_t result = Record("Restart", "Restart");
    if (State().Error == 0)
        State().Mode = MPEGDLL_MODE_PLAYING;
    return result;
}

FAKE_EXPORT int32_t Stop()
{
    const int32_t result = Record("Stop", "Stop");
    if (State().Error == 0)
        State().Mode = MPEGDLL_MODE_STOPPED;
    return result;
}

FAKE_EXPORT int32_t SetPriority(int32_t priority)
{
    return Record("SetPriority(" + std::to_string(priority) + ")", "SetPriority");
}

FAKE_EXPORT int32_t SetOutputDevice(int32_t device, const char* filename)
{
    return Record("SetOutputDevice(" + std::to_string(device) + "," + filename + ")", "SetOutputDevice");
}

FAKE_EXPORT int32_t Play(int32_t start_ms, int32_t end_ms, uint8_t* end_flag)
{
    // Kept even when the play is then refused.
    State().EndFlag = end_flag;
    Record("Play(" + std::to_string(start_ms) + "," + std::to_string(end_ms) + ")", "Play");
    if (State().Error == 0 && State().PlayResult == 0)
        State().Mode = MPEGDLL_MODE_PLAYING;
    return State().PlayResult;
}

FAKE_EXPORT int32_t Close()
{
    const int32_t result = Record("Close", "Close");
    // Closed whatever error is reported, unlike Stop, which changes the mode only on success.
    State().Mode = MPEGDLL_MODE_CLOSED;
    return result;
}

FAKE_EXPORT int32_t GetFrequency()
{
    // A fixed answer that touches neither the log nor Error.
    return 44100;
}

FAKE_EXPORT int32_t GetBitrate()
{
    return 128;
}

FAKE_EXPORT int32_t GetLayer()
{
    return 3;
}

FAKE_EXPORT int32_t GetPlayerMode()
{
    Record("GetPlayerMode", "GetPlayerMode");
    return State().Mode;
}

FAKE_EXPORT int32_t GetCurrentPos()
{
    // Not logged, so position polling by a timer does not fill the log, but Error is still set as
    // Record would. The count check keeps operator[] from inserting an entry.
    State().Error = State().FailWith.count("GetCurrentPos") ? State().FailWith["GetCurrentPos"] : 0;
    return State().Position;
}

FAKE_EXPORT int32_t GetLength()
{
    Record("GetLength", "GetLength");
    return State().Length;
}

FAKE_EXPORT int32_t ResetPlayerMode()
{
    return Record("ResetPlayerMode", "ResetPlayerMode");
}

#ifndef FAKE_WITHOUT_SEEK
// Without this export the player's LoadDecoder fails, as it requires every name to resolve.
FAKE_EXPORT int32_t Seek(int32_t position_ms)
{
    return Record("Seek(" + std::to_string(position_ms) + ")", "Seek");
}
#endif

FAKE_EXPORT int32_t LastError()
{
    // Not recorded: that would overwrite the very error being asked for.
    return State().Error;
}
