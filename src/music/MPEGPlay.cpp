/*
 * Drives the decoder library through function pointers and mirrors its state in IsOpened,
 * IsPlaying, IsPaused and PlayCount. LoadDecoder must come first: it resolves the exports,
 * initialises the library and makes the timer. Open and Play then pass on the stored settings, and
 * the library's error is read right after a call and thrown as a TMPEGError. The end of a play
 * arrives as a byte written by another thread, so that byte is accessed atomically here and
 * TimerTick turns it into OnPlayEnd. In stream mode the library calls back with the player's own
 * address, from which the matching event is found.
 */
#include "music/MPEGPlay.h"

#include "mpegdll/mpegdll.h"

#include <atomic>
#include <utility>

namespace websaver {

// The library's exports, resolved by LoadDecoder.
struct TMPEGPlayer::Exports {
    // The types are taken from the declarations in mpegdll.h, so a changed signature there carries
    // over. decltype does not evaluate its operand, so nothing here links against the library.
    decltype(&::init) init = nullptr;
    decltype(&::deinit) deinit = nullptr;
    decltype(&::Open) Open = nullptr;
    decltype(&::Pause) Pause = nullptr;
    decltype(&::Restart) Restart = nullptr;
    decltype(&::Stop) Stop = nullptr;
    decltype(&::SetPriority) SetPriority = nullptr;
    decltype(&::SetOutputDevice) SetOutputDevice = nullptr;
    decltype(&::Play) Play = nullptr;
    decltype(&::Close) Close = nullptr;
    decltype(&::GetFrequency) GetFrequency = nullptr;
    decltype(&::GetBitrate) GetBitrate = nullptr;
    decltype(&::GetLayer) GetLayer = nullptr;
    decltype(&::GetPlayerMode) GetPlayerMode = nullptr;
    decltype(&::GetCurrentPos) GetCurrentPos = nullptr;
    decltype(&::GetLength) GetLength = nullptr;
    decltype(&::ResetPlayerMode) ResetPlayerMode = nullptr;
    decltype(&::Seek) Seek = nullptr;
    decltype(&::LastError) LastError = nullptr;
};

namespace {

// Names go to the library in fixed buffers; a longer name is refused rather
// than cut, since a cut name would open some other file.
constexpr size_t StreamNameBufferSize = 512;
// The NUL counts, so a name may have at most 259 bytes.
constexpr size_t OutFilenameBufferSize = 260;

// Searched in both directions: by priority when setting, by number when reading back.
constexpr std::array<std::pair<TPlayPriority, int32_t>, 7> PriorityNumbers = {{
    {TPlayPriority::Idle, -15},
    {TPlayPriority::Lowest, -2},
    {TPlayPriority::BelowNormal, -1},
    {TPlayPriority::Normal, 0},
    {TPlayPriority::AboveNormal, 1},
    {TPlayPriority::Highest, 2},
    {TPlayPriority::TimeCritical, 15},
}};

template <typename Function>
bool Resolve(DynamicLibrary& library, const char* name, Function& slot)
{
    slot = reinterpret_cast<Function>(library.Symbol(name));
    return slot != nullptr;
}

// Stops at the first missing name and leaves the later slots null, so a table that failed must not
// be used.
bool ResolveAll(DynamicLibrary& library, TMPEGPlayer::Exports& e)
{
    return Resolve(library, "init", e.init) && Resolve(library, "deinit", e.deinit) &&
           Resolve(library, "Open", e.Open) && Resolve(library, "Pause", e.Pause) &&
           Resolve(library, "Restart", e.Restart) && Resolve(library, "Stop", e.Stop) &&
           Resolve(library, "SetPriority", e.SetPriority) && Resolve(library, "SetOutputDevice", e.SetOutputDevice) &&
           Resolve(library, "Play", e.Play) && Resolve(library, "Close", e.Close) &&
           Resolve(library, "GetFrequency", e.GetFrequency) && Resolve(library, "GetBitrate", e.GetBitrate) &&
           Resolve(library, "GetLayer", e.GetLayer) && Resolve(library, "GetPlayerMode", e.GetPlayerMode) &&
           Resolve(library, "GetCurrentPos", e.GetCurrentPos) && Resolve(library, "GetLength", e.GetLength) &&
           Resolve(library, "ResetPlayerMode", e.ResetPlayerMode) && Resolve(library, "Seek", e.Seek) &&
           Resolve(library, "LastError", e.LastError);
}

// The name copied into a buffer of `size` bytes, NUL-terminated.
template <size_t Size>
std::array<char, Size> Buffered(const std::string& name)
{
    // Zero-filled first, because copy() writes no terminator; with at most Size - 1 bytes copied,
    // the last one stays NUL.
    std::array<char, Size> buffer{};
    name.copy(buffer.data(), Size - 1);
    return buffer;
}

// `user` is the `this` that Open passed. The player cannot be copied or moved, so the address
// holds for its lifetime.
TMPEGPlayer& Owner(void* user)
{
    return *static_cast<TMPEGPlayer*>(user);
}

// The stream callbacks: each forwards to its event, or gives the default.
void OpenStreamCallback(void* user, uint8_t* nonseekable, void** context)
{
    *context = nullptr;
    if (const auto& event = Owner(user).OnOpenStream) {
        // Starts from the library's value, so a handler that leaves it alone changes nothing.
        bool value = *nonseekable != 0;
        event(value, *context);
        *nonseekable = value;
    }
}

void CloseStreamCallback(void* user, void* context)
{
    if (const auto& event = Owner(user).OnCloseStream)
        event(context);
}

void RestartStreamCallback(void* user, void* context, uint8_t* result)
{
    // False unless a handler says otherwise: without one, the rewind counts as failed.
    bool value = false;
    if (const auto& event = Owner(user).OnRestartStream)
        event(context, value);
    *result = value;
}

void ReadStreamCallback(void* user, void* context, void* buffer, int32_t count, int32_t* read, uint8_t* result)
{
    // May run on the playing thread, so the handler must not assume the main loop. Without a
    // handler the read reports an error and *read is left alone.
    bool value = false;
    if (const auto& event = Owner(user).OnReadStream)
        event(context, buffer, count, *read, value);
    *result = value;
}

void SeekStreamCallback(void* user, void* context, int32_t offset, int32_t method, int32_t* result)
{
    *result = -1;
    // The -1 set above also stands when a handler does not write its result.
    if (const auto& event = Owner(user).OnSeekStream)
        event(context, offset, method, *result);
}

void StreamSizeCallback(void* user, void* context, int32_t* result)
{
    *result = -1;
    if (const auto& event = Owner(user).OnGetStreamSize)
        event(context, *result);
}

} // namespace

TMPEGPlayer::TMPEGPlayer(LibraryLoader& loader, TimerFactory& timers) : Loader(loader), Timers(timers) {}

TMPEGPlayer::~TMPEGPlayer()
{
    // Calls the export directly: the Close method can throw, and an exception leaving a destructor
    // ends the program.
    if (Library && (IsOpened || IsPlaying))
        Entry->Close();
}

TPlayPriority TMPEGPlayer::PlayerPriority() const
{
    for (const auto& [priority, number] : PriorityNumbers)
        if (number == PriorityValue)
            return priority;
    return TPlayPriority::Normal;
}

void TMPEGPlayer::SetPlayerPriority(TPlayPriority priority)
{
    for (const auto& [known, number] : PriorityNumbers)
        if (known == priority)
            PriorityValue = number;
    // Before loading, the number is only stored; Play sends it with the first play of a stream.
    if (Library) {
        Entry->SetPriority(PriorityValue);
        CheckError();
    }
}

void TMPEGPlayer::SetTimerFreq(int32_t milliseconds)
{
    // TickInterval was fixed by LoadDecoder, so a new frequency does not alter the existing timer.
    // Switching UseTimer off does take effect, at the next StartTimer.
    Frequency = milliseconds;
    if (milliseconds == 0)
        UseTimer = false;
}

void TMPEGPlayer::SetStreamName(const std::string& name)
{
    Name = name;
    // The new name is already stored if Close throws.
    if (IsOpened)
        Close();
}

void TMPEGPlayer::SetOutputDevice(TOutputDevice device)
{
    // 2 is MPEGDLL_DEVICE_WAVFILE and 0 the default output. The code reaches the library only in
    // Play.
    DeviceCode = device == TOutputDevice::pcmfile && !OutFilename.empty() ? 2 : 0;
}

void TMPEGPlayer::Raise(int32_t code)
{
    // Codes 0 to 5 have a text. Others get the general one, and ErrorCode keeps just their lowest
    // byte: 300 becomes 44.
    if (code >= 0 && code < static_cast<int32_t>(MpegErrorText.size()))
        throw TMPEGError(MpegErrorText[static_cast<size_t>(code)], static_cast<uint8_t>(code));
    throw TMPEGError("Unknown decoder error", static_cast<uint8_t>(code));
}

void TMPEGPlayer::RequireLibrary() const
{
    if (!Library)
        throw TMPEGError(MpegErrorText[0], 0);
}

void TMPEGPlayer::CheckError()
{
    // Must directly follow the call it checks, as the next library call replaces the error.
    LastError = Entry->LastError();
    if (LastError > 0)
        Raise(LastError);
}

bool TMPEGPlayer::EndReachedSet() const
{
    // The library's playing thread writes this byte.
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(EndReached)).load() != 0;
}

void TMPEGPlayer::ClearEndReached()
{
    std::atomic_ref<uint8_t>(EndReached).store(0);
}

void TMPEGPlayer::LoadDecoder()
{
    std::string path = PathToDLL;
    // An empty path leaves the bare library name; "/opt/x" becomes "/opt/x/libmpegdll.so".
    if (!path.empty() && path.back() != '/' && path.back() != '\\' && path.back() != ':')
        path += '/';
    path += DecoderLibraryName;

    Library = Loader.Load(path);
    if (!Library)
        throw TMPEGError(CantLoadLibraryText, 0);
    // Held locally until every name is resolved, so Entry never receives a partial table.
    auto exports = std::make_unique<Exports>();
    if (!ResolveAll(*Library, *exports)) {
        Library->Unload();
        Library.reset();
        throw TMPEGError(MpegErrorText[0], 0);
    }
    Entry = std::move(exports);
    // Only the lowest byte counts: a result of 256 means not ready.
    if ((Entry->init() & 0xFF) == 0) {
        LastError = Entry->LastError();
        // Left loaded: "init" may have started something that still runs.
        Library.reset();
        Raise(LastError);
    }
    // UseTimer and the frequency must be set before this point. Switching UseTimer on later leaves
    // the interval at 0, and StartTimer then does nothing.
    TickInterval = UseTimer ? Frequency : 0;
    TickTimer = Timers.CreateTimer(TickInterval, false, [this] { TimerTick(); });
    StreamLength = 0;
}

void TMPEGPlayer::Open()
{
    RequireLibrary();
    if (IsOpened)
        Close();
    IsOpened = false;
    if (FromStream) {
        Entry->Open(nullptr, MPEGDLL_INPUT_STREAM, &OpenStreamCallback, &CloseStreamCallback, &RestartStreamCallback,
                    &ReadStreamCallback, &SeekStreamCallback, &StreamSizeCallback, this);
    } else {
        if (Name.empty())
            throw TMPEGError(NoStreamText, NoStreamErrorCode);
        // 511 bytes is the longest name that fits with its NUL.
        if (Name.size() >= StreamNameBufferSize)
            Raise(3);
        auto buffer = Buffered<StreamNameBufferSize>(Name);
        Entry->Open(buffer.data(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    LastError = Entry->LastError();
    if (LastError > 0)
        Raise(LastError);
    IsOpened = true;
    // 1 marks a stream that is open but not yet played. The first Play raises it to 2, and from
    // then on Play goes through Restart.
    PlayCount = 1;
    StreamLength = GetLength();
    if (AutoPlay)
        Play();
}

void TMPEGPlayer::Play()
{
    RequireLibrary();
    if (IsPaused) {
        SetPaused(false);
        return;
    }
    if (IsPlaying)
        return;
    if (!IsOpened) {
        Open();
        // With AutoPlay the open has started the play already; starting it
        // once more would only restart it.
        if (!IsOpened || IsPlaying)
            return;
    }
    // Replays through the library without sending priority, device, StartPos or EndPos again;
    // changes to those reach a play only after the stream is reopened.
    if (PlayCount > 1) {
        Restart();
        return;
    }
    Entry->SetPriority(PriorityValue);
    CheckError();
    if (OutFilename.size() >= OutFilenameBufferSize)
        Raise(5);
    auto outFile = Buffered<OutFilenameBufferSize>(OutFilename);
    Entry->SetOutputDevice(DeviceCode, outFile.data());
    CheckError();
    // The library keeps this address for the length of the play, so the player must stay in place
    // until the play ends or is stopped.
    const int32_t result = Entry->Play(StartPos, EndPos, &EndReached);
    LastError = Entry->LastError();
    // A non-zero result without an error number is still a failure, raised as code 0.
    if (LastError > 0 || result != 0)
        Raise(LastError > 0 ? LastError : 0);
    // Set before StartTimer, whose immediate tick would otherwise find nothing playing and switch
    // the timer off.
    IsPlaying = true;
    ++PlayCount;
    StartTimer();
}

void TMPEGPlayer::StartTimer()
{
    if (UseTimer && TickInterval != 0) {
        TickTimer->SetEnabled(true);
        // At once, so that OnPosUpdate reports the start.
        TimerTick();
    }
}

void TMPEGPlayer::SetPaused(bool value)
{
    RequireLibrary();
    // A play whose end flag is set counts as over even before a tick has handled it: pausing
    // raises error 2, resuming passes silently.
    if (!IsPlaying || EndReachedSet()) {
        IsPaused = false;
        if (value)
            Raise(2);
        return;
    }
    Entry->Pause(value ? 0 : 1);
    CheckError();
    IsPaused = value;
}

void TMPEGPlayer::Stop()
{
    // Also refuses a play that has ended but whose end no tick has handled yet.
    if (!IsPlaying || EndReachedSet())
        Raise(2);
    RequireLibrary();
    Entry->Stop();
    CheckError();
    // The timer is not touched here; its next tick sees this and switches it off.
    IsPlaying = false;
    IsPaused = false;
}

void TMPEGPlayer::Restart()
{
    RequireLibrary();
    if (!IsOpened)
        Raise(2);
    // Must precede StartTimer: a flag left from the last play would make the first tick report the
    // end at once.
    ClearEndReached();
    Entry->Restart();
    CheckError();
    IsPlaying = true;
    ++PlayCount;
    StartTimer();
}

void TMPEGPlayer::Close()
{
    RequireLibrary();
    // The state is cleared before the library call, so the player counts as closed even when
    // CheckError throws.
    IsOpened = false;
    IsPaused = false;
    IsPlaying = false;
    PlayCount = 0;
    Entry->Close();
    CheckError();
}

int32_t TMPEGPlayer::GetMode()
{
    RequireLibrary();
    const int32_t mode = Entry->GetPlayerMode();
    CheckError();
    return mode;
}

int32_t TMPEGPlayer::GetPosition()
{
    RequireLibrary();
    // The value is returned only if the call left no error; otherwise CheckError throws.
    const int32_t position = Entry->GetCurrentPos();
    CheckError();
    return position;
}

int32_t TMPEGPlayer::GetLength()
{
    RequireLibrary();
    const int32_t length = Entry->GetLength();
    CheckError();
    return length;
}

void TMPEGPlayer::TimerTick()
{
    if (!IsOpened || !IsPlaying) {
        // TimerTick is public and may run before LoadDecoder has made the timer.
        if (TickTimer)
            TickTimer->SetEnabled(false);
        return;
    }
    int32_t position = GetPosition();
    // A position past the known length is reported as 0: with a length of 1000, 1200 gives 0.
    if (position > StreamLength)
        position = 0;
    if (OnPosUpdate)
        OnPosUpdate(position, StreamLength);
    // Checked after OnPosUpdate, so the last position is reported before the end.
    if (EndReachedSet()) {
        TickTimer->SetEnabled(false);
        // Cleared before the handler runs, so that a Play inside OnPlayEnd starts the stream again
        // instead of returning early.
        IsPlaying = false;
        if (OnPlayEnd) {
            // Cleared before the handler, which may start a play whose end sets the flag anew.
            // Without a handler the flag stays set until the next play.
            ClearEndReached();
            // A copy: the handler may replace this very event.
            const TNotifyEvent handler = OnPlayEnd;
            handler(*this);
        }
    }
}

} // namespace websaver
