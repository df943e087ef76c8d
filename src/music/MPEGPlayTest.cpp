// TMPEGPlayer against a fake decoder library (FakeMpegDll.cpp) that records
// its calls: loading, the state rules, the error messages, the tick.

#include "music/MPEGPlay.h"
#include "music/MusicFakes.h"
#include "platform/posix/DynamicLibraryDl.h"
#include "web/WebFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace websaver::test {
namespace {

// Both folders come from macros that the build supplies. The library in the second one lacks an
// export, which is what the refusal test relies on.
const std::string FakeFolder = FAKE_MPEGDLL_DIR;
const std::string NoSeekFolder = FAKE_MPEGDLL_NOSEEK_DIR;

// The real loader, with the paths asked for and the unloads written down.
class RecordingLoader final : public LibraryLoader {
public:
    std::unique_ptr<DynamicLibrary> Load(const std::string& path) override
    {
        // Recorded before the attempt, so a path that leads to no library is listed too.
        Paths.push_back(path);
        auto library = Real.Load(path);
        // The wrapper would call into a null library, so a failed load is handed on as null, just
        // as the real loader reports it.
        if (!library)
            return nullptr;
        return std::make_unique<Recorded>(std::move(library), Unloads);
    }

    std::vector<std::string> Paths;
    int Unloads = 0;

private:
    // Holds a reference to its loader's counter, so a library must not outlive the loader that
    // made it.
    class Recorded final : public DynamicLibrary {
    public:
        Recorded(std::unique_ptr<DynamicLibrary> library, int& unloads) : Library(std::move(library)), Unloads(unloads) {}
        void* Symbol(const std::string& name) override { return Library->Symbol(name); }
        void Unload() override
        {
            // Counts explicit Unload calls; a wrapper that is merely destroyed adds nothing.
            ++Unloads;
            Library->Unload();
        }

    private:
        std::unique_ptr<DynamicLibrary> Library;
        int& Unloads;
    };
    platform::DlLibraryLoader Real;
};

// The message and number of the TMPEGError that `work` raises.
template <typename Work>
std::pair<std::string, int> ErrorOf(Work&& work)
{
    // Other exception types are not caught here and so fail the test. The -1 for success cannot be
    // mistaken for an error, because 0 is a number that the player does raise.
    try {
        work();
    } catch (const TMPEGError& error) {
        return {error.what(), error.ErrorCode};
    }
    return {"no error", -1};
}

// Declaration order matters here: Player refers to Loader and Timers, so it is declared after them
// and destroyed before them. Fake is built on the same folder that the constructor gives the
// player, so both deal with the same library.
class MPEGPlayTest : public ::testing::Test {
protected:
    MPEGPlayTest() : Player(Loader, Timers)
    {
        Player.PathToDLL = FakeFolder;
        Player.UseTimer = true;
        // Set before any test calls LoadDecoder, which fixes the interval. The value is also the
        // key by which Tick() finds the timer.
        Player.SetTimerFreq(1000);
        Player.OnPlayEnd = [this](TMPEGPlayer&) { ++Ends; };
        Player.OnPosUpdate = [this](int32_t position, int32_t length) {
            Positions.push_back(std::to_string(position) + "/" + std::to_string(length));
        };
    }

    // The player with its library loaded and "song.mp3" open, the calls so far forgotten.
    void Opened(int32_t length = 5000)
    {
        // The library must be loaded before Open, and the length must be set before Open reads it.
        // The log is cleared last, so a test sees just the calls it causes itself.
        Player.LoadDecoder();
        Fake.SetStream(0, 0, length);
        Player.SetStreamName("song.mp3");
        Player.Open();
        Fake.ClearCalls();
    }
    void Playing()
    {
        Opened();
        Player.Play();
        Fake.ClearCalls();
    }
    // Works once LoadDecoder has run with the fixture's interval; a test that sets another
    // frequency has to ask Timers itself.
    FakeTimer& Tick() { return Timers.ByInterval(1000); }

    FakeControl Fake{FakeFolder};
    CallLog Log;
    FakeTimerFactory Timers{Log};
    RecordingLoader Loader;
    TMPEGPlayer Player;
    int Ends = 0;
    std::vector<std::string> Positions;
};

// One folder setting and the full path that must be asked for because of it.
struct LibraryPathCase {
    const char* Name;
    std::string PathToDLL;
    std::string Loaded;
};

// Finds no library anywhere; writes down where it looked.
class NoLibraryLoader final : public LibraryLoader {
public:
    std::unique_ptr<DynamicLibrary> Load(const std::string& path) override
    {
        Paths.push_back(path);
        return nullptr;
    }
    std::vector<std::string> Paths;
};

class LibraryPathTest : public ::testing::TestWithParam<LibraryPathCase> {};

TEST_P(LibraryPathTest, SeparatorIsAddedOnlyWhereTheFolderLacksOne)
{
    CallLog log;
    FakeTimerFactory timers(log);
    NoLibraryLoader loader;
    TMPEGPlayer player(loader, timers);
    player.PathToDLL = GetParam().PathToDLL;
    // Two texts share the number 0: this one when no library is found, and "MPEG library not
    // loaded" when one was refused or is absent at a later call. Comparing the number alone would
    // not tell them apart.
    EXPECT_EQ(ErrorOf([&] { player.LoadDecoder(); }), std::make_pair(std::string("Can't load MPEG library"), 0));
    // The whole list is compared, so a second attempt at some other path would fail the test.
    EXPECT_EQ(loader.Paths, std::vector<std::string>{GetParam().Loaded});
    EXPECT_FALSE(player.LibraryLoaded());
}

// Slash, backslash and colon all count as separators: "c:" gives "c:libmpegdll.so", while
// "/nowhere/lib" gets a slash first. An empty folder must leave the bare name, since a leading
// slash would point at the root folder.
INSTANTIATE_TEST_SUITE_P(PathToDLL, LibraryPathTest,
                         ::testing::Values(LibraryPathCase{"Empty", "", "libmpegdll.so"},
                                           LibraryPathCase{"Folder", "/nowhere/lib", "/nowhere/lib/libmpegdll.so"},
                                           LibraryPathCase{"FolderWithSlash", "/nowhere/", "/nowhere/libmpegdll.so"},
                                           LibraryPathCase{"WindowsFolder", "c:\\lib\\", "c:\\lib\\libmpegdll.so"},
                                           LibraryPathCase{"DriveLetter", "c:", "c:libmpegdll.so"}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(MPEGPlayTest, LoadingCallsInitAndLeavesTheTimerOff)
{
    Player.LoadDecoder();
    EXPECT_TRUE(Player.LibraryLoaded());
    EXPECT_STREQ(Fake.Calls(), "init;");
    // The timer already exists after loading but stays off until a play starts.
    EXPECT_FALSE(Tick().Enabled());
}

TEST_F(MPEGPlayTest, ALibraryLackingAnExportIsUnloadedAndRefusedEvenIfTheExportIsNeverCalled)
{
    // A second control is needed because the fixture's Fake belongs to the other folder.
    FakeControl noSeek(NoSeekFolder);
    Player.PathToDLL = NoSeekFolder;
    EXPECT_EQ(ErrorOf([&] { Player.LoadDecoder(); }), std::make_pair(std::string("MPEG library not loaded"), 0));
    EXPECT_FALSE(Player.LibraryLoaded());
    EXPECT_EQ(Loader.Unloads, 1);
    // Not even init was called, so the exports are checked before the library is used.
    EXPECT_STREQ(noSeek.Calls(), "");
}

TEST_F(MPEGPlayTest, AFailingInitLeavesNoLibraryAndReportsItsError)
{
    // As a whole number 0x100 is 256 and not zero, so a test of all its bits would take it for
    // success.
    Fake.SetInitResult(0x100); // only the lowest byte counts: false
    Fake.FailWith("init", 1);
    EXPECT_EQ(ErrorOf([&] { Player.LoadDecoder(); }), std::make_pair(std::string("Internal decoder error"), 1));
    EXPECT_FALSE(Player.LibraryLoaded());
    EXPECT_EQ(Player.LastErrorCode(), 1);
    // Unlike a library that lacks an export, one whose init fails gets no Unload call.
    EXPECT_EQ(Loader.Unloads, 0);
    EXPECT_EQ(ErrorOf([&] { Player.Open(); }), std::make_pair(std::string("MPEG library not loaded"), 0));
}

TEST_F(MPEGPlayTest, OpenWithoutANameIsRefused)
{
    Player.LoadDecoder();
    // The number 254 is raised for a missing name; the library's own errors in these tests stay
    // between 1 and 9.
    EXPECT_EQ(ErrorOf([&] { Player.Open(); }), std::make_pair(std::string("Can't play non-specified stream"), 254));
    EXPECT_FALSE(Player.Opened());
}

TEST_F(MPEGPlayTest, OpenReadsTheLengthAndCountsOnePlay)
{
    Opened(4321);
    EXPECT_TRUE(Player.Opened());
    // Open alone makes the count 1. The first Play then makes it 2, and closing sets it back to 0.
    EXPECT_EQ(Player.PlayedXTimes(), 1);
    Player.Play();
    // A first Play sends priority, device and play in this order; a later start of the same stream
    // sends just Restart.
    EXPECT_STREQ(Fake.Calls(), "SetPriority(0);SetOutputDevice(0,);Play(0,0);");
    // Open and Play together report one position, without any tick.
    EXPECT_EQ(Positions, std::vector<std::string>{"0/4321"});
}

TEST_F(MPEGPlayTest, NamesLongerThanTheirBuffersAreRefusedNotCut)
{
    Player.LoadDecoder();
    // With the terminating zero, 511 characters fill 512 bytes, so this is the longest name that
    // passes and 512 is the first that does not.
    Player.SetStreamName(std::string(511, 'a'));
    Player.Open();
    Player.SetStreamName(std::string(512, 'a'));
    EXPECT_EQ(ErrorOf([&] { Player.Open(); }), std::make_pair(std::string("Input stream error"), 3));
    Player.SetStreamName("song.mp3");
    Player.Open();
    // The output name is checked by Play and not when it is assigned, so the stream opens normally
    // before the error.
    Player.OutFilename = std::string(260, 'o');
    EXPECT_EQ(ErrorOf([&] { Player.Play(); }), std::make_pair(std::string("Output device failure"), 5));
    EXPECT_FALSE(Player.Playing());
}

TEST_F(MPEGPlayTest, APlayRunsUntilTheLibrarySetsTheEndFlagAndTheTickRaisesOnPlayEnd)
{
    Playing();
    EXPECT_TRUE(Player.Playing());
    EXPECT_EQ(Player.PlayedXTimes(), 2);
    EXPECT_TRUE(Tick().Enabled());
    Player.Play(); // a second Play does nothing
    EXPECT_STREQ(Fake.Calls(), "");

    Tick().Fire();
    EXPECT_EQ(Ends, 0);
    // This changes the fake's state alone; the player still has to find out, which happens at the
    // next tick.
    Fake.EndPlay();
    Tick().Fire();
    EXPECT_EQ(Ends, 1);
    EXPECT_FALSE(Player.Playing());
    EXPECT_FALSE(Tick().Enabled());
    // One more tick after the end must not raise OnPlayEnd a second time.
    Tick().Fire();
    EXPECT_EQ(Ends, 1);

    // After the end, Play starts the open stream again.
    Player.Play();
    EXPECT_STREQ(Fake.Calls(), "Restart;");
    EXPECT_EQ(Player.PlayedXTimes(), 3);
    EXPECT_TRUE(Player.Playing());
}

TEST_F(MPEGPlayTest, APositionPastTheLengthIsReportedAsZero)
{
    Playing();
    // Starting the play has already reported a position, which would otherwise come first in the
    // list.
    Positions.clear();
    // 5001 is one past the length of 5000 and must come out as 0, not as 5000; 2500 below passes
    // unchanged.
    Fake.SetStream(3, 5001, 5000);
    Tick().Fire();
    Fake.SetStream(3, 2500, 5000);
    Tick().Fire();
    EXPECT_EQ(Positions, (std::vector<std::string>{"0/5000", "2500/5000"}));
}

TEST_F(MPEGPlayTest, PauseAndResumeGoThroughTheLibraryWhilePlaying)
{
    Playing();
    Player.SetPaused(true);
    EXPECT_TRUE(Player.Paused());
    Player.Play(); // resumes
    EXPECT_FALSE(Player.Paused());
    // The argument means "run" rather than "pause": 0 pauses and 1 resumes. Play on a paused
    // stream sends the resume and no second Play.
    EXPECT_STREQ(Fake.Calls(), "Pause(0);Pause(1);");
}

TEST_F(MPEGPlayTest, StopKeepsTheStreamOpenSoThatPlayRestartsIt)
{
    Playing();
    Player.Stop();
    EXPECT_FALSE(Player.Playing());
    EXPECT_TRUE(Player.Opened());
    Player.Play();
    // No Close and no new Open appear between the two calls, because Stop leaves the stream open.
    EXPECT_STREQ(Fake.Calls(), "Stop;Restart;");
}

TEST_F(MPEGPlayTest, OperationsInTheWrongStateRaiseIncorrectMode)
{
    Opened();
    EXPECT_EQ(ErrorOf([&] { Player.Stop(); }), std::make_pair(std::string("Incorrect mode"), 2));
    EXPECT_EQ(ErrorOf([&] { Player.SetPaused(true); }), std::make_pair(std::string("Incorrect mode"), 2));
    // Resuming when nothing is paused is accepted without effect, while pausing when nothing plays
    // is an error.
    EXPECT_EQ(ErrorOf([&] { Player.SetPaused(false); }), std::make_pair(std::string("no error"), -1));
    Player.Play();
    Fake.EndPlay();
    // Ended but not yet ticked: nothing to stop.
    EXPECT_EQ(ErrorOf([&] { Player.Stop(); }), std::make_pair(std::string("Incorrect mode"), 2));
    Player.Close();
    // Restart needs an open stream, and Close has just taken it away.
    EXPECT_EQ(ErrorOf([&] { Player.Restart(); }), std::make_pair(std::string("Incorrect mode"), 2));
}

TEST_F(MPEGPlayTest, SettingTheStreamNameClosesTheOpenStream)
{
    Opened();
    Player.SetStreamName("other.mp3");
    EXPECT_FALSE(Player.Opened());
    EXPECT_EQ(Player.PlayedXTimes(), 0);
    // Changing the name closes the old stream but does not open the new one, so the caller must
    // call Open again.
    EXPECT_STREQ(Fake.Calls(), "Close;");
}

struct LibraryErrorCase {
    const char* Name;
    // The export that is made to fail; it decides whether Open or Play raises the error.
    const char* FailingExport;
    int32_t Error;
    std::string Message;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LibraryErrorTest : public MPEGPlayTest, public ::testing::WithParamInterface<LibraryErrorCase> {};

TEST_P(LibraryErrorTest, TheLibrarysErrorBecomesItsMessage)
{
    Opened();
    Fake.FailWith(GetParam().FailingExport, GetParam().Error);
    // The sequence runs through the exports named in the cases, and the first one that fails ends
    // it. Closing first makes Open start from a closed player.
    const auto error = ErrorOf([&] {
        Player.Close();
        Player.Open();
        Player.Play();
    });
    EXPECT_EQ(error, std::make_pair(GetParam().Message, static_cast<int>(GetParam().Error)));
    EXPECT_EQ(Player.LastErrorCode(), GetParam().Error);
    EXPECT_FALSE(Player.Playing());
}

// A failing SetPriority shows up in Play, since Open does not send the priority. The number 9 has
// no text of its own: the message falls back to "Unknown decoder error" while the error code stays
// 9.
INSTANTIATE_TEST_SUITE_P(
    Errors, LibraryErrorTest,
    ::testing::Values(LibraryErrorCase{"OpenInput", "Open", 3, "Input stream error"},
                      LibraryErrorCase{"OpenNonSeekable", "Open", 4, "Input stream is non-seekable"},
                      LibraryErrorCase{"PriorityInternal", "SetPriority", 1, "Internal decoder error"},
                      LibraryErrorCase{"OutputDevice", "SetOutputDevice", 5, "Output device failure"},
                      LibraryErrorCase{"PlayMode", "Play", 2, "Incorrect mode"},
                      LibraryErrorCase{"NumberWithoutText", "Play", 9, "Unknown decoder error"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(MPEGPlayTest, APlayThatDoesNotStartWithoutAnErrorNumberRaisesTheFirstMessage)
{
    Opened();
    Fake.SetPlayResult(1);
    // With no error set by the library the number is 0, and the number alone picks the text. The
    // library is in fact loaded here.
    EXPECT_EQ(ErrorOf([&] { Player.Play(); }), std::make_pair(std::string("MPEG library not loaded"), 0));
    EXPECT_FALSE(Player.Playing());
}

TEST_F(MPEGPlayTest, CloseClearsTheFlagsBeforeTheLibraryReportsItsError)
{
    Playing();
    Fake.FailWith("Close", 1);
    EXPECT_EQ(ErrorOf([&] { Player.Close(); }), std::make_pair(std::string("Internal decoder error"), 1));
    // The error still reaches the caller, but the player already counts as closed and its play
    // count is back at 0.
    EXPECT_FALSE(Player.Opened());
    EXPECT_FALSE(Player.Playing());
    EXPECT_EQ(Player.PlayedXTimes(), 0);
}

TEST_F(MPEGPlayTest, ATimerFrequencyOfZeroSwitchesTheTimerOffForGood)
{
    // Must come before Opened(), whose LoadDecoder fixes the interval.
    Player.SetTimerFreq(0);
    EXPECT_FALSE(Player.UseTimer);
    Opened();
    Player.UseTimer = true; // too late: the interval was fixed by LoadDecoder
    Player.Play();
    EXPECT_FALSE(Timers.ByInterval(0).Enabled());
    Fake.EndPlay();
    // Even a tick forced by hand reports nothing, so with this setting neither the end nor any
    // position reaches the events.
    Timers.ByInterval(0).Fire();
    EXPECT_EQ(Ends, 0);
    EXPECT_TRUE(Positions.empty());
}

TEST_F(MPEGPlayTest, ThePcmFileDeviceNeedsAFileNameFirst)
{
    Player.SetOutputDevice(TOutputDevice::pcmfile);
    // The refused device raises no error; the player just keeps the one it had.
    EXPECT_EQ(Player.OutputDevice(), TOutputDevice::wavemapper);
    Player.OutFilename = "/tmp/out.wav";
    Player.SetOutputDevice(TOutputDevice::pcmfile);
    EXPECT_EQ(Player.OutputDevice(), TOutputDevice::pcmfile);
    Opened();
    Player.Play();
    // The device was chosen before the library was loaded and is sent when Play starts. It goes
    // out as number 2 with the file name, where the wave mapper goes out as 0 with an empty name.
    EXPECT_STREQ(Fake.Calls(), "SetPriority(0);SetOutputDevice(2,/tmp/out.wav);Play(0,0);");
}

struct PriorityCase {
    TPlayPriority Priority;
    // The number expected in the library's call log.
    int32_t Number;
};

class PriorityTest : public MPEGPlayTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(PriorityTest, PriorityReachesTheLibraryAsItsThreadPriorityNumber)
{
    Player.LoadDecoder();
    Fake.ClearCalls();
    Player.SetPlayerPriority(GetParam().Priority);
    EXPECT_EQ(Player.PlayerPriority(), GetParam().Priority);
    // With the library loaded the priority is sent at once, even with no stream open. The right
    // side is a std::string, so EXPECT_EQ compares text here; two char pointers would be compared
    // by address, hence EXPECT_STREQ elsewhere.
    EXPECT_EQ(Fake.Calls(), "SetPriority(" + std::to_string(GetParam().Number) + ");");
}

// Test names allow no minus sign, so 15 is added to each number: -15 becomes Number0, 0 becomes
// Number15 and 15 becomes Number30.
INSTANTIATE_TEST_SUITE_P(Priorities, PriorityTest,
                         ::testing::Values(PriorityCase{TPlayPriority::Idle, -15}, PriorityCase{TPlayPriority::Lowest, -2},
                                           PriorityCase{TPlayPriority::BelowNormal, -1},
                                           PriorityCase{TPlayPriority::Normal, 0},
                                           PriorityCase{TPlayPriority::AboveNormal, 1},
                                           PriorityCase{TPlayPriority::Highest, 2},
                                           PriorityCase{TPlayPriority::TimeCritical, 15}),
                         [](const auto& info) { return "Number" + std::to_string(info.param.Number + 15); });

TEST_F(MPEGPlayTest, StreamModeForwardsTheCallbacksToTheEventsOrGivesTheDefaults)
{
    Player.LoadDecoder();
    // In this mode Open needs no stream name and passes null with the callbacks instead.
    Player.FromStream = true;
    Player.Open();
    EXPECT_STREQ(Fake.Calls(), "init;Open(null,1,callbacks,user);GetLength;");
    // With no events set, the callbacks still answer: a null context, nothing read, and -1 for
    // both seek and size.
    EXPECT_STREQ(Fake.UseStream(), "nonseekable=0 context=null read=0:0: seek=-1 size=-1 restart=0");

    int context = 0;
    std::vector<std::string> events;
    // The events are set after Open, so the callbacks must look them up when they are called and
    // not when the stream is opened.
    Player.OnOpenStream = [&](bool& nonseekable, void*& streamContext) {
        nonseekable = true;
        streamContext = &context;
    };
    Player.OnReadStream = [&](void* c, void* buffer, int32_t count, int32_t& read, bool& res) {
        EXPECT_EQ(c, &context);
        std::memcpy(buffer, "abcd", static_cast<size_t>(count));
        read = count;
        res = true;
    };
    // Folds both arguments into one number: 10 bytes with method 1 give 101, while swapped
    // arguments would give 20.
    Player.OnSeekStream = [&](void*, int32_t bytes, int32_t method, int32_t& res) { res = bytes * 10 + method; };
    Player.OnGetStreamSize = [&](void*, int32_t& res) { res = 1234; };
    Player.OnRestartStream = [&](void*, bool& res) { res = true; };
    Player.OnCloseStream = [&](void* c) { events.push_back(c == &context ? "closed" : "wrong context"); };
    EXPECT_STREQ(Fake.UseStream(), "nonseekable=1 context=set read=4:1:abcd seek=101 size=1234 restart=1");
    EXPECT_EQ(events, std::vector<std::string>{"closed"});
}

TEST_F(MPEGPlayTest, DestroyingAPlayingPlayerStopsThePlayFirst)
{
    {
        // A local player, because the fixture's own is destroyed only after the test body, too
        // late to check its calls.
        TMPEGPlayer player(Loader, Timers);
        player.PathToDLL = FakeFolder;
        player.LoadDecoder();
        player.SetStreamName("song.mp3");
        player.Open();
        player.Play();
        Fake.ClearCalls();
    }
    // Destroying the player sends a single Close, with no Stop before it.
    EXPECT_STREQ(Fake.Calls(), "Close;");
}

} // namespace
} // namespace websaver::test
