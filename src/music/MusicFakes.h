/*
 * Replaces the media framework and the decoder library's surroundings with parts that a test can
 * steer and inspect. The factory hands out players that write each call into a record shared with
 * the test, which in turn sets the state, position and duration the player reports. The loader
 * serves the decoder library from a chosen folder and notes every path asked for. The control
 * struct opens the library in a folder itself and binds its extra functions, so a test can read
 * its call log or end a play.
 */
#pragma once

#include "music/MPEGPlay.h"
#include "platform/posix/DynamicLibraryDl.h"
#include "system/AudioPlayer.h"
#include "system/DynamicLibrary.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace websaver::test {

// A media pipeline whose state the test sets; it writes down what it is
// asked to open and whether it still exists.
class FakeAudioPlayer final : public AudioPlayer {
public:
    struct Record {
        std::vector<std::string> Opened;
        std::vector<std::string> Calls;
        bool Destroyed = false;
        State Now = State::Closed;
        // Opening an item leaves position and duration as they are, so a value set for one item is
        // still reported for the next on the same pipeline.
        std::optional<int64_t> Position;
        std::optional<int64_t> Duration;
        std::function<void()> End;
    };

    explicit FakeAudioPlayer(std::shared_ptr<Record> record) : Shared(std::move(record)) {}
    // The flag can still be read afterwards because the factory holds a second reference to the
    // record.
    ~FakeAudioPlayer() override { Shared->Destroyed = true; }

    void Open(const std::string& pathOrAddress) override
    {
        Shared->Opened.push_back(pathOrAddress);
        Shared->Calls.push_back("Open");
        Shared->Now = State::Opening;
    }
    void Play() override
    {
        Shared->Calls.push_back("Play");
        Shared->Now = State::Playing;
    }
    void Stop() override
    {
        Shared->Calls.push_back("Stop");
        Shared->Now = State::Stopped;
    }
    void Close() override
    {
        Shared->Calls.push_back("Close");
        Shared->Now = State::Closed;
    }
    State CurrentState() const override { return Shared->Now; }
    std::optional<int64_t> Position() const override { return Shared->Position; }
    std::optional<int64_t> Duration() const override { return Shared->Duration; }
    // The handler is only stored. Setting Now to Ended does not run it; a test calls End itself,
    // which lets it try the state and the notification separately.
    void SetEndHandler(std::function<void()> handler) override { Shared->End = std::move(handler); }

private:
    std::shared_ptr<Record> Shared;
};

// Makes fake pipelines and keeps a record of each, which outlives it.
class FakeAudioPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> CreateAudioPlayer() override
    {
        if (!Available)
            return nullptr;
        Made.push_back(std::make_shared<FakeAudioPlayer::Record>());
        return std::make_unique<FakeAudioPlayer>(Made.back());
    }
    // At least one pipeline must have been made, as the list may not be empty here.
    FakeAudioPlayer::Record& Last() { return *Made.back(); }

    bool Available = true;
    std::vector<std::shared_ptr<FakeAudioPlayer::Record>> Made;
};

// Loads the decoder library of `folder` (the fake one unless told) for the
// bare library name, or nothing.
class FakeDecoderLoader final : public LibraryLoader {
public:
    explicit FakeDecoderLoader(std::string folder = FAKE_MPEGDLL_DIR) : Folder(std::move(folder)) {}
    std::unique_ptr<DynamicLibrary> Load(const std::string& path) override
    {
        // The request is noted before the outcome is known, so failed loads are counted too.
        Paths.push_back(path);
        // Folder and name are joined as they stand, so the folder has to end with a slash.
        return Available && path == DecoderLibraryName ? Real.Load(Folder + path) : nullptr;
    }
    std::string Folder;
    bool Available = true;
    std::vector<std::string> Paths;

private:
    platform::DlLibraryLoader Real;
};

// The fake library's control functions, reached the way the test program
// would reach any library.
struct FakeControl {
    explicit FakeControl(const std::string& folder)
        : Handle(dlopen((folder + DecoderLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!Handle)
            throw std::runtime_error(dlerror());
        Reset = Get<void (*)()>("FakeMpegDll_Reset");
        Calls = Get<const char* (*)()>("FakeMpegDll_Calls");
        ClearCalls = Get<void (*)()>("FakeMpegDll_ClearCalls");
        FailWith = Get<void (*)(const char*, int32_t)>("FakeMpegDll_FailWith");
        SetInitResult = Get<void (*)(int32_t)>("FakeMpegDll_SetInitResult");
        SetPlayResult = Get<void (*)(int32_t)>("FakeMpegDll_SetPlayResult");
        SetStream = Get<void (*)(int32_t, int32_t, int32_t)>("FakeMpegDll_SetStream");
        EndPlay = Get<void (*)()>("FakeMpegDll_EndPlay");
        UseStream = Get<const char* (*)()>("FakeMpegDll_UseStream");
        // The library's state belongs to the process, so it would carry over from one test to the
        // next. The reset comes last because it goes through a pointer bound above.
        Reset();
    }
    // The cast is unchecked, so F must match the exported function's signature exactly.
    template <typename F>
    F Get(const char* name)
    {
        return reinterpret_cast<F>(dlsym(Handle, name));
    }

    void* Handle;
    void (*Reset)();
    const char* (*Calls)();
    void (*ClearCalls)();
    void (*FailWith)(const char*, int32_t);
    void (*SetInitResult)(int32_t);
    void (*SetPlayResult)(int32_t);
    void (*SetStream)(int32_t, int32_t, int32_t);
    void (*EndPlay)();
    const char* (*UseStream)();
};

} // namespace websaver::test
