// The decoder library itself: its WAV output against Debian's mpg123 on MP3
// files made here with sox and lame, damaged input, the player modes, and
// its playing thread, which must be gone when a play is stopped or closed.
// The default audio output is pointed at nothing, so plays to it run
// silently at their real pace.

#include "mpegdll/mpegdll.h"
#include "TempFolder.h"
#include "ThreadNames.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace websaver::test {
namespace {

using namespace std::chrono_literals;

// A fatal assertion leaves only this helper, not the test that called it; a missing tool or a
// failed run is reported with its command line.
void RunCommand(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A sine tone of `seconds` as an MP3 file made by sox and lame.
std::string MakeMp3(const TempFolder& folder, const std::string& name, int rate, int channels, double seconds,
                    const std::string& lameOptions)
{
    const std::string wav = folder.Path() + name + ".wav";
    const std::string mp3 = folder.Path() + name;
    // The tone sweeps from 300 to 3000 Hz instead of repeating itself, so a piece taken from the
    // wrong position does not match when it is compared sample by sample.
    RunCommand("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" + wav + "' synth " +
        std::to_string(seconds) + " sine 300-3000 vol 0.7");
    RunCommand("lame --quiet " + lameOptions + " '" + wav + "' '" + mp3 + "'");
    return mp3;
}

struct WavFile {
    int Channels = 0;
    int Rate = 0;
    int Bits = 0;
    std::vector<int16_t> Samples;
};

// Walks the chunks of a WAV file and keeps the format and the samples. The format chunk replaces
// the whole result, so it has to come before the data, and the numbers are copied as they lie,
// which needs a little-endian machine.
WavFile ReadWav(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    WavFile wav;
    // The first 12 bytes are "RIFF", a size and "WAVE". Each chunk then starts with a 4-byte name
    // and a 4-byte length, and the loop ends when fewer than 8 bytes are left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            uint16_t channels = 0, bits = 0;
            uint32_t rate = 0;
            std::memcpy(&channels, bytes.data() + body + 2, 2);
            std::memcpy(&rate, bytes.data() + body + 4, 4);
            std::memcpy(&bits, bytes.data() + body + 14, 2);
            wav = WavFile{channels, static_cast<int>(rate), bits, {}};
        } else if (id == "data") {
            // A header may promise more bytes than the file holds, so the length is cut to what is
            // there. An odd last byte is dropped by the division.
            const size_t length = std::min<size_t>(size, bytes.size() - body);
            wav.Samples.resize(length / 2);
            std::memcpy(wav.Samples.data(), bytes.data() + body, wav.Samples.size() * 2);
        }
        // Chunks start at even offsets: a body of 5 bytes is followed by one byte of padding,
        // which its length does not count.
        at = body + size + (size & 1);
    }
    return wav;
}

// The library's playing threads, which it names; other threads (a
// sanitizer's, the test framework's) do not count.
int PlayingThreads()
{
    return ThreadsNamed("mpegdll-play");
}

// Polls every 5 ms and tests the condition before the deadline, so a condition that already holds
// succeeds even with a limit of zero. The steady clock keeps the limit right when the system time
// is changed.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Reads the flag atomically because the library's playing thread may write it at the same moment.
bool FlagSet(uint8_t& flag)
{
    return std::atomic_ref<uint8_t>(flag).load() != 0;
}

class MpegDllTest : public ::testing::Test {
protected:
    // The variables must be set before the first play opens the default output. The folder is
    // static so that it lasts until the process ends, and the derived parameterized suites, which
    // run this function as well, share it.
    static void SetUpTestSuite()
    {
        // No sound server and no ALSA device: the default output is absent
        // even on a developer's desktop.
        static TempFolder audio;
        const std::string noAlsa = audio.Write("alsa.conf", "");
        setenv("PULSE_SERVER", ("unix:" + audio.Path() + "no-server").c_str(), 1);
        setenv("ALSA_CONFIG_PATH", noAlsa.c_str(), 1);
        ASSERT_EQ(init() & 0xFF, 1);
    }
    // The library has one player for the whole process, so a stream left open would reach into the
    // next test.
    void TearDown() override { Close(); }

    // Decodes `mp3` into a WAV file with the library and returns the file.
    std::string DecodeToWav(const std::string& mp3, int32_t startMs = 0, int32_t endMs = 0)
    {
        const std::string out = mp3 + ".ours.wav";
        Open(mp3.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(LastError(), 0);
        // The output device is not tied to the stream: closing keeps it, so each helper sets the
        // one it needs.
        SetOutputDevice(MPEGDLL_DEVICE_WAVFILE, out.c_str());
        uint8_t ended = 0;
        EXPECT_EQ(Play(startMs, endMs, &ended), 0);
        // Closing stops a play that is still running, so the end has to be awaited first or the
        // file would be cut short. An end of 0 ms means no limit.
        EXPECT_TRUE(WaitFor([&] { return FlagSet(ended); }));
        Close();
        return out;
    }
    std::string Reference(const std::string& mp3)
    {
        const std::string out = mp3 + ".mpg123.wav";
        RunCommand("mpg123 -q -w '" + out + "' '" + mp3 + "'");
        return out;
    }
    // A file plays to the silent default output.
    void PlaySilently(const std::string& mp3, uint8_t* ended)
    {
        Open(mp3.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(LastError(), 0);
        // Set anew because an earlier play may have left the WAV device chosen, and that choice
        // survives a Close.
        SetOutputDevice(MPEGDLL_DEVICE_DEFAULT, "");
        ASSERT_EQ(Play(0, 0, ended), 0);
        ASSERT_EQ(LastError(), 0);
    }

    TempFolder Folder;
};

struct FormatCase {
    const char* Name;
    int Rate;
    int Channels;
    std::string LameOptions;
};

class DecodeTest : public MpegDllTest, public ::testing::WithParamInterface<FormatCase> {};

// Equal length, and every sample within 1 LSB: for some streams mpg123's
// program takes another rounding path for a few samples (seen on MPEG-2 mono).
TEST_P(DecodeTest, WavOutputMatchesMpg123WithinOneLsb)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", GetParam().Rate, GetParam().Channels, 2.5,
                                    GetParam().LameOptions);
    const WavFile ours = ReadWav(DecodeToWav(mp3));
    const WavFile reference = ReadWav(Reference(mp3));
    EXPECT_EQ(ours.Rate, reference.Rate);
    EXPECT_EQ(ours.Channels, reference.Channels);
    EXPECT_EQ(ours.Bits, 16);
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(ours.Samples.size(), reference.Samples.size());
    // Two empty lists would show no difference and let the test pass without any sound decoded.
    ASSERT_FALSE(ours.Samples.empty());
    int largestDifference = 0;
    for (size_t i = 0; i < ours.Samples.size(); ++i)
        largestDifference = std::max(largestDifference, std::abs(ours.Samples[i] - reference.Samples[i]));
    EXPECT_LE(largestDifference, 1);
}

// The rates belong to MPEG-1 except 22050, which is MPEG-2. Constant and variable bit rates, one
// and two channels and a leading text tag are covered too.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest,
                         ::testing::Values(FormatCase{"Stereo128", 44100, 2, "-b 128"},
                                           FormatCase{"Stereo320", 48000, 2, "-b 320"},
                                           FormatCase{"MonoMpeg2At64", 22050, 1, "-b 64"},
                                           FormatCase{"Mono32kHz", 32000, 1, "-b 96 -m m"},
                                           FormatCase{"StereoVbr", 44100, 2, "-V 2"},
                                           FormatCase{"WithId3v2Tag", 44100, 2,
                                                      "-b 128 --add-id3v2 --tt Title --ta Artist --tc Comment"}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(MpegDllTest, AHugeId3TagIsSkippedAndTheSoundStillDecodes)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 2, 1, "-b 128");
    // An ID3v2 tag of 4 MB of padding in front of the audio.
    const uint32_t tagSize = 4 << 20;
    std::string tag = "ID3";
    // Built from single characters, since a string literal would end at its first zero byte. They
    // are the tag's version 3, its revision and its flags.
    tag += std::string{'\x03', '\x00', '\x00'};
    // The tag's length is stored with 7 bits in each of four bytes, highest first. For 4194304 the
    // shifts by 21, 14, 7 and 0 give 2, 0, 0 and 0, and 2 times 2^21 is the length again.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>((tagSize >> shift) & 0x7f);
    tag += std::string(tagSize, '\0');
    const std::string tagged = Folder.Write("tagged.mp3", tag + ReadFile(mp3));
    // The reference is made from the file without the tag, so any sound lost or added at the tag's
    // end would show.
    EXPECT_EQ(ReadWav(DecodeToWav(tagged)).Samples, ReadWav(Reference(mp3)).Samples);
}

TEST_F(MpegDllTest, StartAndEndPositionsCutThePlayInMilliseconds)
{
    // With one channel a sample is one number in the file, so 1000 ms at 44100 Hz are exactly
    // 44100 entries; stereo would have twice as many.
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 1, 3, "-b 128");
    const WavFile whole = ReadWav(Reference(mp3));
    const WavFile head = ReadWav(DecodeToWav(mp3, 0, 1000));
    EXPECT_EQ(head.Samples.size(), 44100u);
    EXPECT_TRUE(std::equal(head.Samples.begin(), head.Samples.end(), whole.Samples.begin()));
    const WavFile tail = ReadWav(DecodeToWav(mp3, 1000, 0));
    EXPECT_EQ(tail.Samples.size(), whole.Samples.size() - 44100);
}

TEST_F(MpegDllTest, TheOpenStreamTellsItsFacts)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 2, 2, "-b 192");
    Open(mp3.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetFrequency(), 44100);
    EXPECT_EQ(GetBitrate(), 192);
    EXPECT_EQ(GetLayer(), 3);
    // The encoder fills whole frames of 1152 samples, about 26 ms at 44100 Hz, so the length may
    // differ from 2000 by about one frame.
    EXPECT_NEAR(GetLength(), 2000, 30);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_STOPPED);
    EXPECT_EQ(GetCurrentPos(), 0);
    EXPECT_EQ(LastError(), 0);
}

struct BadInputCase {
    const char* Name;
    std::string Content; // what the file holds; "missing" makes none
};

class BadInputTest : public MpegDllTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputTest, InputThatIsNoMpegAudioIsAnInputError)
{
    const std::string path = Folder.Path() + "item.mp3";
    if (GetParam().Content != "missing")
        Folder.Write("item.mp3", GetParam().Content);
    EXPECT_NE(Open(path.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Read before GetPlayerMode, because the query functions set the last error back to zero.
    EXPECT_EQ(LastError(), 3);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_CLOSED);
    uint8_t ended = 0;
    // The failed Open left no stream, so Play is refused with the mode error, 2.
    Play(0, 0, &ended);
    EXPECT_EQ(LastError(), 2);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest,
                         ::testing::Values(BadInputCase{"Missing", "missing"}, BadInputCase{"Empty", ""},
                                           BadInputCase{"Text", std::string(20000, 'x')},
                                           BadInputCase{"WavHeader", "RIFF\x10\0\0\0WAVEfmt junk"}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(MpegDllTest, ATruncatedFilePlaysWhatItHasAndEnds)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 2, 3, "-b 128");
    const std::string whole = ReadFile(mp3);
    // Three seconds at 128 kbit/s are about 48000 bytes, so the cut leaves roughly 24000, or 1.5
    // seconds. That lies between the bounds below: 88200 numbers are one second of stereo, and the
    // whole file has about three.
    const std::string cut = Folder.Write("cut.mp3", whole.substr(0, whole.size() / 2 + 77));
    const WavFile ours = ReadWav(DecodeToWav(cut));
    EXPECT_GT(ours.Samples.size(), 44100u * 2);
    EXPECT_LT(ours.Samples.size(), ReadWav(Reference(mp3)).Samples.size());
}

TEST_F(MpegDllTest, AWavFileThatCannotBeWrittenIsAnOutputError)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 2, 1, "-b 128");
    Open(mp3.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    uint8_t ended = 0;
    // The empty name is refused before any file is opened, and the second one fails when its file
    // is created. Both happen before a play exists, so the mode stays stopped.
    for (const char* target : {"", "/nonexistent-folder/out.wav"}) {
        SetOutputDevice(MPEGDLL_DEVICE_WAVFILE, target);
        EXPECT_NE(Play(0, 0, &ended), 0) << target;
        EXPECT_EQ(LastError(), 5) << target;
        EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_STOPPED);
    }
    // An unknown device number is refused with the same error, 5, and leaves the device chosen
    // before in place.
    SetOutputDevice(7, "");
    EXPECT_EQ(LastError(), 5);
}

TEST_F(MpegDllTest, ModesFollowPlayPauseStopAndClose)
{
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_CLOSED);
    uint8_t ended = 0;
    EXPECT_NE(Play(0, 0, &ended), 0);
    EXPECT_EQ(LastError(), 2);

    const std::string mp3 = MakeMp3(Folder, "long.mp3", 44100, 2, 20, "-b 128");
    PlaySilently(mp3, &ended);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_PLAYING);
    Play(0, 0, &ended);
    EXPECT_EQ(LastError(), 2); // already playing
    // The position moves only once the playing thread has its output and has taken samples, so the
    // test waits for that before it pauses.
    ASSERT_TRUE(WaitFor([] { return GetCurrentPos() > 0; }));

    // The argument says whether to resume: 0 pauses and 1 goes on.
    Pause(0);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_PAUSED);
    const int32_t paused = GetCurrentPos();
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(GetCurrentPos() - paused, 150); // at most the block in hand when the pause came
    Pause(1);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_PLAYING);
    // Leaves about 5 of the 20 seconds, so the play is still running when Stop is called below.
    Seek(15000);
    EXPECT_EQ(LastError(), 0);
    EXPECT_TRUE(WaitFor([] { return GetCurrentPos() >= 15000; }));

    Stop();
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_STOPPED);
    // The first Stop already removed the play, so this one and the Pause after it get the mode
    // error.
    Stop();
    EXPECT_EQ(LastError(), 2);
    Pause(0);
    EXPECT_EQ(LastError(), 2);
    // A play that is stopped has not reached its end, so its flag stays 0.
    EXPECT_EQ(ended, 0);
}

TEST_F(MpegDllTest, TheEndIsWrittenIntoTheFlagAndRestartPlaysAgainFromTheStart)
{
    const std::string mp3 = MakeMp3(Folder, "short.mp3", 44100, 2, 0.4, "-b 128");
    uint8_t ended = 0;
    PlaySilently(mp3, &ended);
    ASSERT_TRUE(WaitFor([&] { return FlagSet(ended); }));
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_STOPPED);
    // A play that has ended keeps its position until the next play or a Close, so the position can
    // still be compared with the length. The margin is a little over one frame of 26 ms.
    EXPECT_NEAR(GetCurrentPos(), GetLength(), 30);

    std::atomic_ref<uint8_t>(ended).store(0);
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(GetPlayerMode(), MPEGDLL_MODE_PLAYING);
    // The sound lasts about 400 ms, so a position below 300 right after the call shows that the
    // play went back to the start.
    EXPECT_LT(GetCurrentPos(), 300);
    EXPECT_TRUE(WaitFor([&] { return FlagSet(ended); }));
}

TEST_F(MpegDllTest, ARestartAfterTheStreamWasClosedOrOpenedAnewLeavesTheFlagOfTheOldPlayAlone)
{
    const std::string mp3 = MakeMp3(Folder, "short.mp3", 44100, 2, 0.3, "-b 128");
    // Open closes the old stream itself, so the flag must be forgotten both with and without a
    // Close before it.
    for (const bool closeFirst : {true, false}) {
        auto ended = std::make_unique<uint8_t>(0);
        PlaySilently(mp3, ended.get());
        ASSERT_TRUE(WaitFor([&] { return FlagSet(*ended); }));
        if (closeFirst)
            Close();
        // Cleared after the first play has set it, so that a write by the second play would be
        // seen. The memory is kept until the end of the round for that check.
        std::atomic_ref<uint8_t>(*ended).store(0);
        Open(mp3.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(Restart(), 0);
        // Waits for the mode instead of a flag, since a Restart straight after Open has no flag to
        // report through.
        ASSERT_TRUE(WaitFor([] { return GetPlayerMode() == MPEGDLL_MODE_STOPPED; })) << closeFirst;
        // The caller was free to release the flag with the old stream; the
        // play that just ended must not have written into it.
        EXPECT_EQ(std::atomic_ref<uint8_t>(*ended).load(), 0) << closeFirst;
        Close();
    }
}

TEST_F(MpegDllTest, ALengthBeyondTheRangeOfTheExportsReadsAsTheLargestNotAsAWrappedNumber)
{
    // The frame count of the encoder's info tag is raised to 2^31 - 1
    // frames, about 650 days: the decoder trusts the tag for the length.
    const std::string mp3 = MakeMp3(Folder, "endless.mp3", 44100, 2, 0.3, "-b 128");
    std::string bytes = ReadFile(mp3);
    // "Info" marks the encoder's tag in a file of constant bit rate. Four bytes of name and four
    // of flags come before the frame count, hence the offset of 8; the count is stored with its
    // highest byte first.
    const size_t tag = bytes.find("Info");
    ASSERT_NE(tag, std::string::npos);
    bytes.replace(tag + 8, 4, std::string("\x7f\xff\xff\xff", 4));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library opens it.
    std::ofstream(mp3, std::ios::binary | std::ios::trunc) << bytes;

    Open(mp3.c_str(), MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(LastError(), 0);
    // 2^31 - 1 frames of 1152 samples at 44100 Hz are about 56 billion ms, far above the
    // 2147483647 that fit into the result.
    EXPECT_EQ(GetLength(), INT32_MAX);
}

TEST_F(MpegDllTest, StopAndCloseEndThePlayingThreadAndTheFlagIsNeverWrittenAfterwards)
{
    const std::string mp3 = MakeMp3(Folder, "long.mp3", 44100, 2, 10, "-b 128");
        for (const bool close : {false, true}) {
        auto ended = std::make_unique<uint8_t>(0);
        PlaySilently(mp3, ended.get());
        EXPECT_EQ(PlayingThreads(), 1);
        // Stop leaves the stream open, and the Open in the next round closes it.
        close ? Close() : Stop();
        // Checked without waiting: the thread must be gone by the time the call returns, because
        // the caller may free the flag right then.
        EXPECT_EQ(PlayingThreads(), 0);
        EXPECT_EQ(*ended, 0);
        // The flag's memory goes; a write after this would be a use after free.
        ended.reset();
        // Gives a thread that was wrongly left behind the time to write, so that a memory checker
        // can catch it.
        std::this_thread::sleep_for(50ms);
    }
    Close();
}

TEST_F(MpegDllTest, EveryThreadPriorityIsTakenWithoutAnError)
{
    const std::string mp3 = MakeMp3(Folder, "short.mp3", 44100, 2, 0.3, "-b 128");
    for (const int32_t priority : {-15, -2, -1, 0, 1, 2, 15}) {
        // With no play running this only stores the number, and the next play starts with it.
        SetPriority(priority);
        EXPECT_EQ(LastError(), 0);
        uint8_t ended = 0;
        PlaySilently(mp3, &ended);
        EXPECT_TRUE(WaitFor([&] { return FlagSet(ended); })) << priority;
    }
}

// Whether this process may undo a lower priority: leave the idle scheduling
// class and go back to a lower nice value. Without the right (root, or a
// nice limit that allows it) no thread can, and there is nothing to check.
bool MayRaiseThreadPriority()
{
    bool may = false;
    // Linux keeps the scheduling class and nice value for each thread, so a short-lived thread can
    // try the changes without touching the test's own. The join comes before the result is read.
    std::thread([&] {
        const sched_param none{};
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        // Goes down and back up in both ways, each step running only if the one before it worked.
        // The 0 means the calling thread, and both classes require the priority of 0 that the
        // empty parameter holds.
        may = sched_setscheduler(0, SCHED_IDLE, &none) == 0 && sched_setscheduler(0, SCHED_OTHER, &none) == 0 &&
              setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice + 1) == 0 &&
              setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
    }).join();
    return may;
}

TEST_F(MpegDllTest, APriorityThatIsLeftIsUndoneOnThePlayingThread)
{
    if (!MayRaiseThreadPriority())
        GTEST_SKIP() << "this process may not raise a thread's priority";
    const std::string mp3 = MakeMp3(Folder, "long.mp3", 44100, 2, 10, "-b 128");
    // A new thread starts with the nice value of its creator, so this is the playing thread's
    // normal value and the base for the offsets below.
    const int normalNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // Set before the play, so the thread has a lowered priority to leave from its very start.
    SetPriority(-15);
    uint8_t ended = 0;
    PlaySilently(mp3, &ended);
    const std::vector<int> players = ThreadIdsNamed("mpegdll-play");
    ASSERT_EQ(players.size(), 1u);
    const int player = players.front();
    // The nice value is not compared in the idle class, so the offset of 0 in those steps of the
    // table means nothing.
    const auto scheduledAs = [&](int policy, int nice) {
        return sched_getscheduler(player) == policy &&
               (policy == SCHED_IDLE || getpriority(PRIO_PROCESS, static_cast<id_t>(player)) == nice);
    };

    struct Step {
        int32_t Priority;
        int Policy;
        int NiceOffset;
    };
    // The idle class is left once for a lowered and once for a raised priority, and the last step
    // returns to normal. With a normal nice value of 0 the steps outside the idle class expect 10,
    // 0, -5, 5 and 0.
    for (const Step step : {Step{-15, SCHED_IDLE, 0}, Step{-2, SCHED_OTHER, 10}, Step{0, SCHED_OTHER, 0},
                            Step{-15, SCHED_IDLE, 0}, Step{1, SCHED_OTHER, -5}, Step{-1, SCHED_OTHER, 5},
                            Step{0, SCHED_OTHER, 0}}) {
        SetPriority(step.Priority);
        // Polled, so the change may reach the playing thread a little after SetPriority has
        // returned.
        ASSERT_TRUE(WaitFor([&] { return scheduledAs(step.Policy, normalNice + step.NiceOffset); }))
            << "priority " << step.Priority << ": policy " << sched_getscheduler(player) << ", nice "
            << getpriority(PRIO_PROCESS, static_cast<id_t>(player));
    }
    // The flag still being 0 shows that the play had not reached its end while the steps were
    // checked.
    EXPECT_EQ(ended, 0);
}

// An MP3 in memory, read through the stream callbacks.
struct MemoryStream {
    std::string Data;
    size_t At = 0;
    bool Seekable = true;
    bool Closed = false;
    // Counts all bytes handed out, including those read again after a seek.
    size_t BytesRead = 0;

    static MemoryStream& Of(void* user) { return *static_cast<MemoryStream*>(user); }
    static void OpenStream(void* user, uint8_t* nonseekable, void** context)
    {
        *nonseekable = !Of(user).Seekable;
        *context = user;
        Of(user).At = 0;
    }
    static void CloseStream(void* user, void*) { Of(user).Closed = true; }
    // Returns to the start, but reports success only for a seekable stream, which lets a test have
    // a restart refused.
    static void RestartStream(void* user, void*, uint8_t* result)
    {
        Of(user).At = 0;
        *result = Of(user).Seekable;
    }
    static void ReadStream(void* user, void*, void* buffer, int32_t count, int32_t* read, uint8_t* result)
    {
        MemoryStream& s = Of(user);
        // The position never passes the end, because seeks beyond it are refused, so the
        // subtraction cannot wrap. At the end the read succeeds with 0 bytes.
        const size_t n = std::min<size_t>(static_cast<size_t>(count), s.Data.size() - s.At);
        std::memcpy(buffer, s.Data.data() + s.At, n);
        s.At += n;
        s.BytesRead += n;
        *read = static_cast<int32_t>(n);
        *result = 1;
    }
    static void SeekStream(void* user, void*, int32_t offset, int32_t method, int32_t* result)
    {
        MemoryStream& s = Of(user);
        // The offset counts from the start, the current position or the end. With 1000 bytes, -128
        // from the end gives 872; the end itself, 1000, is allowed, while 1001 gives -1 and leaves
        // the position alone.
        const int64_t base = method == MPEGDLL_SEEK_BEGIN ? 0 : method == MPEGDLL_SEEK_CURRENT ? s.At : s.Data.size();
        const int64_t target = base + offset;
        if (target < 0 || target > static_cast<int64_t>(s.Data.size())) {
            *result = -1;
            return;
        }
        s.At = static_cast<size_t>(target);
        *result = static_cast<int32_t>(target);
    }
    static void StreamSize(void* user, void*, int32_t* result) { *result = static_cast<int32_t>(Of(user).Data.size()); }

    // Hands the library a pointer to this object, so a Close has to come before the object goes
    // out of scope.
    void OpenIn()
    {
        Open(nullptr, MPEGDLL_INPUT_STREAM, &OpenStream, &CloseStream, &RestartStream, &ReadStream, &SeekStream,
             &StreamSize, this);
    }
};

TEST_F(MpegDllTest, OpeningAStreamWithoutItsLengthInAHeaderReadsOnlyItsStartAndAPlayToTheEndTellsTheLength)
{
    // Variable bit rate and no info tag: only a read of every frame tells
    // the exact length.
    const std::string mp3 = MakeMp3(Folder, "untagged.mp3", 44100, 2, 20, "-V 2 -t");
    MemoryStream stream{ReadFile(mp3)};
    stream.OpenIn();
    ASSERT_EQ(LastError(), 0);
    // Reading a quarter of the data or more would mean that opening had searched through the
    // stream for its length.
    EXPECT_LT(stream.BytesRead, stream.Data.size() / 4);

    const std::string out = Folder.Path() + "untagged.wav";
    SetOutputDevice(MPEGDLL_DEVICE_WAVFILE, out.c_str());
    uint8_t ended = 0;
    ASSERT_EQ(Play(0, 0, &ended), 0);
    ASSERT_TRUE(WaitFor([&] { return FlagSet(ended); }));
    // Halved because each moment has a number for both channels: 20 seconds are 1764000 numbers,
    // 882000 moments and so 20000 ms. The division rounds down, which the margin of 1 allows for.
    const auto decodedMs = static_cast<int32_t>(ReadWav(Reference(mp3)).Samples.size() / 2 * 1000 / 44100);
    EXPECT_NEAR(GetLength(), decodedMs, 1);
    Close(); // while the stream that the callbacks read still exists
}

TEST_F(MpegDllTest, StreamModeDecodesTheSameAsFileMode)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 2, 1.5, "-b 128");
    for (const bool seekable : {true, false}) {
        // The stream that cannot seek can still play once, because it stands at sample 0 after
        // opening and needs no rewind.
        MemoryStream stream{ReadFile(mp3), 0, seekable};
        stream.OpenIn();
        ASSERT_EQ(LastError(), 0);
        const std::string out = Folder.Path() + "stream.wav";
        SetOutputDevice(MPEGDLL_DEVICE_WAVFILE, out.c_str());
        uint8_t ended = 0;
        ASSERT_EQ(Play(0, 0, &ended), 0);
        ASSERT_TRUE(WaitFor([&] { return FlagSet(ended); }));
        EXPECT_EQ(ReadWav(out).Samples, ReadWav(Reference(mp3)).Samples) << seekable;

        // The play has ended, so the seek goes to the source itself; error 4 is the answer for a
        // stream that cannot seek.
        Seek(100);
        EXPECT_EQ(LastError(), seekable ? 0 : 4);
        Close(); // the stream's callbacks are called for the last time
        EXPECT_TRUE(stream.Closed);
    }
}

TEST_F(MpegDllTest, ANonSeekableStreamThatCannotRestartCannotPlayAgain)
{
    const std::string mp3 = MakeMp3(Folder, "tone.mp3", 44100, 2, 0.3, "-b 128");
    MemoryStream stream{ReadFile(mp3), 0, false};
    stream.OpenIn();
    // The temporary path may vanish after this call because the player keeps its own copy of the
    // name.
    SetOutputDevice(MPEGDLL_DEVICE_WAVFILE, (Folder.Path() + "stream.wav").c_str());
    uint8_t ended = 0;
    ASSERT_EQ(Play(0, 0, &ended), 0);
    ASSERT_TRUE(WaitFor([&] { return FlagSet(ended); }));
    // The first play has moved the stream away from its start, and its restart callback refuses,
    // so the rewind fails with error 4 before a second play is made.
    Restart();
    EXPECT_EQ(LastError(), 4);
    Close(); // the stream's callbacks are called for the last time
}

} // namespace
} // namespace websaver::test
