#pragma once

#include "system/DynamicLibrary.h"
#include "system/Timer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace websaver {

enum class TPlayPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

enum class TOutputDevice {
    wavemapper, // the desktop's default audio output
    pcmfile,    // the decoded sound written to OutFilename
};

// Messages of the decoder library's error numbers.
inline constexpr std::array<const char*, 6> MpegErrorText = {
    "MPEG library not loaded",      "Internal decoder error",       "Incorrect mode",
    "Input stream error",           "Input stream is non-seekable", "Output device failure",
};
inline constexpr const char* CantLoadLibraryText = "Can't load MPEG library";
inline constexpr const char* NoStreamText = "Can't play non-specified stream";
inline constexpr uint8_t NoStreamErrorCode = 254;

// The file name the decoder library is loaded by.
inline constexpr const char* DecoderLibraryName = "libmpegdll.so";

class TMPEGError : public std::runtime_error {
public:
    TMPEGError(const std::string& message, uint8_t errorCode) : std::runtime_error(message), ErrorCode(errorCode) {}
    uint8_t ErrorCode;
};

class TMPEGPlayer;
using TOpenStreamEvent = std::function<void(bool& nonseekable, void*& context)>;
using TCloseStreamEvent = std::function<void(void* context)>;
using TRestartStreamEvent = std::function<void(void* context, bool& res)>;
using TGetStreamSizeEvent = std::function<void(void* context, int32_t& res)>;
using TSeekStreamEvent = std::function<void(void* context, int32_t numbytes, int32_t moveMethod, int32_t& res)>;
using TReadStreamEvent = std::function<void(void* context, void* readBuffer, int32_t numberOfBytesToRead,
                                            int32_t& numberOfBytesRead, bool& res)>;
using TPosUpdateEvent = std::function<void(int32_t pos, int32_t len)>;
using TNotifyEvent = std::function<void(TMPEGPlayer& sender)>;

// Plays MPEG audio through the decoder library (libmpegdll.so, see
// mpegdll.h), which it loads at run time. The library decodes and plays on a
// thread of its own and writes the end of a play into a flag of this
// component, which a timer polls on the main loop and turns into OnPlayEnd.
// Every failure is a TMPEGError with a fixed message.
class TMPEGPlayer {
public:
    TMPEGPlayer(LibraryLoader& loader, TimerFactory& timers);
    // A play that still runs is stopped first: the library would otherwise
    // write its end into freed memory. The library itself stays loaded.
    virtual ~TMPEGPlayer();
    TMPEGPlayer(const TMPEGPlayer&) = delete;
    TMPEGPlayer& operator=(const TMPEGPlayer&) = delete;

    // Properties that only store their value.
    bool Seekable = false; // not consulted
    bool FromStream = false;
    bool UseTimer = false;
    bool AutoPlay = false;
    std::string OutFilename;
    std::string PathToDLL;
    int32_t StartPos = 0;
    int32_t EndPos = 0;

    TPlayPriority PlayerPriority() const;
    void SetPlayerPriority(TPlayPriority priority);
    // Setting 0 also switches UseTimer off.
    int32_t TimerFreq() const { return Frequency; }
    void SetTimerFreq(int32_t milliseconds);
    // Setting the name closes a stream that is open.
    const std::string& StreamName() const { return Name; }
    void SetStreamName(const std::string& name);
    // pcmfile only takes when OutFilename is already set.
    TOutputDevice OutputDevice() const { return DeviceCode != 0 ? TOutputDevice::pcmfile : TOutputDevice::wavemapper; }
    void SetOutputDevice(TOutputDevice device);
    int32_t PlayedXTimes() const { return PlayCount; }
    int32_t LastErrorCode() const { return LastError; }

    bool Opened() const { return IsOpened; }
    bool Playing() const { return IsPlaying; }
    bool Paused() const { return IsPaused; }
    bool LibraryLoaded() const { return Library != nullptr; }

    TOpenStreamEvent OnOpenStream;
    TCloseStreamEvent OnCloseStream;
    TRestartStreamEvent OnRestartStream;
    TGetStreamSizeEvent OnGetStreamSize;
    TSeekStreamEvent OnSeekStream;
    TReadStreamEvent OnReadStream;
    TPosUpdateEvent OnPosUpdate;
    TNotifyEvent OnPlayEnd;

    void LoadDecoder();
    void Open();
    void Play();
    void SetPaused(bool value);
    void Stop();
    void Restart();
    void Close();
    int32_t GetMode();
    int32_t GetPosition();
    int32_t GetLength();

    // The tick of TickTimer: reports the position and turns the end flag into
    // OnPlayEnd, as its last action.
    virtual void TimerTick();

    struct Exports;

private:
    void RequireLibrary() const;
    void CheckError();
    void StartTimer();
    [[noreturn]] void Raise(int32_t code);
    bool EndReachedSet() const;
    void ClearEndReached();

    LibraryLoader& Loader;
    TimerFactory& Timers;
    std::unique_ptr<DynamicLibrary> Library;
    std::unique_ptr<Exports> Entry;
    int32_t DeviceCode = 0;
    bool IsOpened = false;
    bool IsPlaying = false;
    bool IsPaused = false;
    uint8_t EndReached = 0; // written by the library's playing thread
    int32_t PriorityValue = 0;
    std::unique_ptr<Timer> TickTimer;
    int32_t TickInterval = 0; // fixed when TickTimer is made; 0 never fires
    int32_t StreamLength = 0;
    int32_t LastError = 0;
    int32_t Frequency = 0;
    std::string Name;
    int32_t PlayCount = 0;
};

} // namespace websaver
