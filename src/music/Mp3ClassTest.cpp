// The music unit and the web window's music step: the playlist, the player
// chosen for each item, the end tests and what follows each end, with fake
// pipelines and the fake decoder library.

#include "content/FakePayload.h"
#include "music/Mp3Class.h"
#include "music/MusicFakes.h"
#include "music/WebMusic.h"
#include "startup/Startup.h"
#include "TempFolder.h"
#include "web/WebFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace websaver::test {
namespace {

using State = AudioPlayer::State;

// The fixture builds a whole saver process around the unit, with a temporary folder, fake timers,
// fake pipelines and the fake decoder library. The tests move time on by firing timers and by
// setting a pipeline's state, so no end comes without a line in the test that causes it.
class MusicTest : public ::testing::Test {
protected:
    MusicTest()
    {
        Process.Folder.WorkFolder = Folder.Path() + "work/";
        std::filesystem::create_directories(Process.Folder.WorkFolder);
        Process.Folder.ExeFolder = Folder.Path();
        // This gives the generator a fixed state to start from. It holds only until SetMusicList,
        // which reseeds the same generator.
        Process.Random.Seed(1);
    }

    std::string File(const std::string& name)
    {
        const std::string path = Folder.Path() + name;
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete on disk before its path is returned. The tests need a real file, because a
        // local path that does not exist gets no player.
        std::ofstream(path) << "sound";
        return path;
    }
    // Entries are appended in the order given, to the payload and to the setting alike, so both
    // hold the same names. A test that wants an entry missing from the package, or a stream among
    // the entries, changes one of the two afterwards.
    void Packaged(const std::vector<std::string>& names)
    {
        Process.Start.PackageFound = true;
        for (const std::string& name : names) {
            Payload.Items[name] = "sound";
            Process.Setting.Music.push_back(name);
        }
    }
    std::string Work(const std::string& name) const { return Process.Folder.WorkFolder + name; }
    // The paths the MPEG player was asked to open, and what each pipeline opened.
    std::vector<std::string> Played()
    {
        std::vector<std::string> played;
        std::string calls = Fake.Calls();
        // The call log holds entries of the form Open(path,...). With "Open(/t/a.mp3," at position
        // 0, the path starts at 5 and ends before the comma at 13, which gives 8 characters. A
        // path containing a comma would be cut short.
        for (size_t at = calls.find("Open("); at != std::string::npos; at = calls.find("Open(", at + 1))
            played.push_back(calls.substr(at + 5, calls.find(',', at) - at - 5));
        // The pipelines' items come after those of the MPEG player, in the order the pipelines
        // were made. The result is therefore grouped by player and is not in order of time when
        // both kinds have played.
        for (const auto& pipeline : Pipelines.Made)
            played.insert(played.end(), pipeline->Opened.begin(), pipeline->Opened.end());
        return played;
    }
    // Timers are looked up by their interval: 800 ms is the poll of the media players, 1000 ms the
    // tick on which the MPEG player's end is acted on.
    FakeTimer& Poll() { return Timers.ByInterval(800); }
    FakeTimer& MpegTick() { return Timers.ByInterval(1000); }

    TempFolder Folder;
    SaverProcess Process;
    FakePayload Payload;
    // This opens the library from the folder that Libraries loads from, so the calls it reports
    // and the state it sets are those of the library the MPEG player uses.
    FakeControl Fake{FAKE_MPEGDLL_DIR};
    CallLog Log;
    FakeTimerFactory Timers{Log};
    FakeDecoderLoader Libraries;
    FakeAudioPlayerFactory Pipelines;
    // The unit keeps references to the process state and the factories, so it must be declared
    // after them. Members are destroyed in reverse order, which lets the unit take its players
    // down while the timers and records still exist. WebMusic refers to the unit and therefore
    // comes last.
    Mp3Class Unit{MusicServices{Process.Music, Process.Random, Libraries, Timers, Pipelines}};
    WebMusic Music{Process, &Payload, Unit};
};

struct OrderCase {
    // The name becomes part of the generated test's name, so it has to be unique in its suite and
    // made of letters, digits or underscores.
    const char* Name;
    bool Random;
    bool Loop;
    int Picks;      // picks before the playlist runs out; -1: never
};

class PlaylistOrderTest : public MusicTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PlaylistOrderTest, PicksUntilTheListRunsOutThenStartsOver)
{
    const std::vector<std::string> list = {"a", "b", "c"};
    Unit.SetMusicList(list, GetParam().Random, GetParam().Loop);
    std::vector<std::string> picks;
    // Twelve picks take a looping list of three through four full rounds. A list without loop
    // gives three items and one empty pick, over and over.
    for (int i = 0; i < 12; ++i) {
        Unit.NextMusicItem();
        picks.push_back(Process.Music.MusicSet.Current);
    }
    // The index of the first empty pick equals the number of items picked before it: a, b, c,
    // empty gives 3. With no empty pick at all the result is -1.
    const auto firstEmpty = std::find(picks.begin(), picks.end(), std::string());
    EXPECT_EQ(firstEmpty == picks.end() ? -1 : firstEmpty - picks.begin(), GetParam().Picks);
    // The exact order is checked for list order only, as SetMusicList reseeds the generator and
    // random picks cannot be foretold. Random cases are held to the count above and to membership
    // in the list below.
    if (!GetParam().Random) {
        EXPECT_EQ(std::vector<std::string>(picks.begin(), picks.begin() + 5),
                  GetParam().Loop ? (std::vector<std::string>{"a", "b", "c", "a", "b"})
                                  : (std::vector<std::string>{"a", "b", "c", "", "a"}));
    }
    for (const std::string& pick : picks)
        EXPECT_TRUE(pick.empty() || std::find(list.begin(), list.end(), pick) != list.end());
}

INSTANTIATE_TEST_SUITE_P(Orders, PlaylistOrderTest,
                         ::testing::Values(OrderCase{"ListLoop", false, true, -1}, OrderCase{"ListOnce", false, false, 3},
                                           OrderCase{"RandomLoop", true, true, -1},
                                           OrderCase{"RandomCount", true, false, 3}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(MusicTest, NoListMeansNoItemAndClearingForgetsThePosition)
{
    Unit.NextMusicItem();
    EXPECT_EQ(Process.Music.MusicSet.Current, "");
    Unit.SetMusicList({"a", "b"}, false, true);
    Unit.NextMusicItem();
    Unit.ClearMusicList();
    // Clearing has to reset the position as well as the list; otherwise a later list could go on
    // from the old place.
    EXPECT_EQ(Process.Music.MusicSet.Index, -1);
    Unit.NextMusicItem();
    EXPECT_EQ(Process.Music.MusicSet.Current, "");
}

TEST_F(MusicTest, SettingTheListReseedsTheGeneratorThePagesShare)
{
    Process.Random.Seed(12345);
    Unit.SetMusicList({"a"}, true, true);
    // The state would still be 12345 if setting the list had left the shared generator alone.
    EXPECT_NE(Process.Random.CurrentState(), 12345u);
}

struct AddressCase {
    const char* Name;
    std::string Address;
    bool Real;
};

class RealAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RealAddressTest, ChoosesTheRealMediaPlayerByExtensionOrScheme)
{
    EXPECT_EQ(IsRealMediaAddress(GetParam().Address), GetParam().Real);
}

// The cases fix these rules: surrounding blanks and letter case do not matter, and the rtsp scheme
// wins even over an .mp3 ending. The extension is taken after the last slash, so x.rm/file has
// none, and it must match as a whole, so .rmvb is not taken for .rm.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RealAddressTest,
    ::testing::Values(AddressCase{"Ram", "http://host/live.ram", true}, AddressCase{"Smil", "http://host/a.smil", true},
                      AddressCase{"UpperCaseRm", "HTTP://HOST/A.RM", true},
                      AddressCase{"Blanks", " \t http://host/a.ra \r\n", true},
                      AddressCase{"Rtsp", "rtsp://host/stream", true}, AddressCase{"RtspAnyCase", "RTSP://host/x.mp3", true},
                      AddressCase{"Mp3", "http://host/a.mp3", false},
                      AddressCase{"DotBeforeLastSlash", "http://host/x.rm/file", false},
                      AddressCase{"NoDot", "http://host/stream", false},
                      AddressCase{"LongExtensionCut", "http://host/a.rmxxxxxxxxxxx", false},
                      AddressCase{"RmInside", "http://host/a.rmvb", false}),
    [](const auto& info) { return info.param.Name; });

struct ChoiceCase {
    const char* Name;
    std::string Item; // a file name made in the test folder, or an address
    bool MakeFile;
    bool MciForMp3;
    const char* Player; // "mpeg", "mci", "wmp", "real" or "none"
};

class PlayerChoiceTest : public MusicTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PlayerChoiceTest, EachItemGoesToThePlayerForItsKind)
{
    Process.Music.UseMciForMp3 = GetParam().MciForMp3;
    const std::string item = GetParam().MakeFile ? File(GetParam().Item) : GetParam().Item;
    Unit.PlayMusicItem(item);
    // Players are made on first use and this unit has been given a single item, so the one pointer
    // that is set shows the choice.
    const std::string player = Unit.MpegPlayer() ? "mpeg" : Unit.MciPlayer() ? "mci" : Unit.WmpPlayer() ? "wmp"
                               : Unit.RealPlayer() ? "real" : "none";
    EXPECT_EQ(player, GetParam().Player);
    // The player must get the item unchanged and open it once; an item without a player must not
    // be opened anywhere.
    EXPECT_EQ(Played(), player == "none" ? std::vector<std::string>{} : std::vector<std::string>{item});
}

// Local files go by extension, in any letter case, and UseMciForMp3 moves only the MP3 choice. An
// address goes to a stream player even when it ends in .mp3, and a missing local file gets no
// player.
INSTANTIATE_TEST_SUITE_P(
    Items, PlayerChoiceTest,
    ::testing::Values(ChoiceCase{"Mp3", "song.mp3", true, false, "mpeg"},
                      ChoiceCase{"Mp3MixedCase", "song.Mp3", true, false, "mpeg"},
                      ChoiceCase{"Mp3ByMediaPlayer", "song.mp3", true, true, "mci"},
                      ChoiceCase{"Wav", "sound.wav", true, false, "mci"},
                      ChoiceCase{"Midi", "tune.mid", true, false, "mci"},
                      ChoiceCase{"MissingFile", "/nowhere/song.mp3", false, false, "none"},
                      ChoiceCase{"StreamMp3", "http://host/song.mp3", false, false, "wmp"},
                      ChoiceCase{"StreamRam", "http://host/live.ram", false, false, "real"},
                      ChoiceCase{"Rtsp", "rtsp://host/live", false, false, "real"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(MusicTest, AnItemGivenByNameEmptiesTheOwnPlaylist)
{
    // The list loops, so if it survived the named item, the next pick would be one of its entries
    // instead of an empty string.
    Unit.SetMusicList({File("a.wav"), File("b.wav")}, false, true);
    Unit.PlayMusicItem(File("c.wav"));
    Unit.NextMusicItem();
    EXPECT_EQ(Process.Music.MusicSet.Current, "");
}

struct EndCase {
    const char* Name;
    State Now;
    // An empty value means that the pipeline does not know its position or duration, as with a
    // live stream that has no length.
    std::optional<int64_t> Position;
    std::optional<int64_t> Duration;
    bool Mci;
    bool Wmp;
    bool Real;
};

class EndTestTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTestTest, EachPlayerJudgesTheEndByItsOwnRule)
{
    // Each player takes ownership of its pipeline, so every check needs a new one. All three start
    // from the same state, which makes the differing answers the players' own.
    const auto make = [&] {
        auto record = std::make_shared<FakeAudioPlayer::Record>();
        record->Now = GetParam().Now;
        record->Position = GetParam().Position;
        record->Duration = GetParam().Duration;
        return std::make_unique<FakeAudioPlayer>(record);
    };
    EXPECT_EQ(MciPlayerFinished(TMediaPlayer(make())), GetParam().Mci);
    EXPECT_EQ(WmpPlayerFinished(TMediaPlayer2(make())), GetParam().Wmp);
    EXPECT_EQ(RealPlayerFinished(TRealAudio(make())), GetParam().Real);
}

// At 4999 of 5000 ms, still playing, the local-file and RealMedia rules see an end, while the
// other stream player waits for the Ended state. Without a known duration the RealMedia rule sees
// no end even in that state. Only the local-file rule counts a stop at position 0 as an end, and a
// failed open is an end for none of them.
INSTANTIATE_TEST_SUITE_P(
    States, EndTestTest,
    ::testing::Values(
        EndCase{"NotStarted", State::Opening, std::nullopt, std::nullopt, false, false, false},
        EndCase{"OpeningNothingKnown", State::Opening, 0, std::nullopt, false, false, false},
        EndCase{"PlayingMidway", State::Playing, 2000, 5000, false, false, false},
        EndCase{"PlayingLastMillisecond", State::Playing, 4999, 5000, true, false, true},
        EndCase{"PlayingLastSecond", State::Playing, 4500, 5000, false, false, false},
        EndCase{"Ended", State::Ended, 5000, 5000, true, true, true},
        EndCase{"EndedLiveStream", State::Ended, 3000, std::nullopt, true, true, false},
        EndCase{"LiveStreamPlaying", State::Playing, 3000, std::nullopt, false, false, false},
        EndCase{"StoppedAtStart", State::Stopped, 0, 5000, true, false, false},
        EndCase{"FailedToOpen", State::Failed, std::nullopt, std::nullopt, false, false, false}),
    [](const auto& info) { return info.param.Name; });

TEST_F(MusicTest, UnpackagedLocalFileEndSeenByThePollStartsTheNextItem)
{
    Unit.SetMusicList({File("a.wav"), File("b.wav")}, false, false);
    Unit.PlayMusicItem();
    ASSERT_TRUE(Poll().Enabled());
    // The pipeline is still playing and has no known position, so this poll must not take the item
    // for finished.
    Poll().Fire();
    EXPECT_EQ(Played().size(), 1u);

    Pipelines.Last().Now = State::Ended;
    Pipelines.Last().End(); // the notification does nothing in an unpackaged saver
    EXPECT_EQ(Played().size(), 1u);
    Poll().Fire();
    EXPECT_EQ(Played(), (std::vector<std::string>{Folder.Path() + "a.wav", Folder.Path() + "b.wav"}));
    EXPECT_TRUE(Poll().Enabled()); // the next item enabled it again

    // Opening the second item moved the state on from Ended, so the end has to be set again.
    Pipelines.Last().Now = State::Ended;
    Poll().Fire();
    EXPECT_FALSE(Poll().Enabled()); // the list has run out
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(MusicTest, AStoppedLocalFilePlayerDoesNotAdvanceWhileAStreamPlaysTheCurrentItem)
{
    Unit.SetMusicList({File("a.wav"), "http://host/b.mp3", File("c.wav")}, false, true);
    Unit.PlayMusicItem();
    // The reference stays valid when later pipelines are added, because the factory's list holds
    // pointers to the records and not the records themselves.
    FakeAudioPlayer::Record& local = Pipelines.Last();
    local.Now = State::Ended;
    Poll().Fire(); // the stream item starts
    FakeAudioPlayer::Record& stream = Pipelines.Last();
    ASSERT_EQ(stream.Opened, std::vector<std::string>{"http://host/b.mp3"});
    // The stream is now 1000 ms into 60000 while the local pipeline still says Ended. If the poll
    // counted that old end, each of the next two polls would skip an item.
    stream.Position = 1000;
    stream.Duration = 60000;
    Poll().Fire();
    Poll().Fire();
    EXPECT_EQ(Played().size(), 2u);

    stream.Position = 60000;
    stream.Now = State::Ended;
    Poll().Fire();
    // The stream player is dropped at its end, whereas the local-file player was kept and opens
    // the third item on the same pipeline.
    EXPECT_TRUE(stream.Destroyed);
    EXPECT_EQ(local.Opened.back(), Folder.Path() + "c.wav");
}

TEST_F(MusicTest, StopMusicStopsAPlayingMp3AndReleasesTheOtherPlayers)
{
    Unit.PlayMusicItem(File("a.mp3"));
    Fake.SetStream(3, 0, 1000);
    Unit.PlayMusicItem("http://host/live.ram");
    // The log is emptied here so that the comparison below sees the calls of StopMusic alone.
    Fake.ClearCalls();
    Unit.StopMusic(true);
    // The RealMedia item was the current one, yet the MPEG player is stopped too: StopMusic deals
    // with the players that exist, not just the one in use. The exact text also fixes the order,
    // with Stop before Close.
    EXPECT_STREQ(Fake.Calls(), "GetPlayerMode;Stop;Close;");
    EXPECT_NE(Unit.MpegPlayer(), nullptr); // kept, with its library, for the next MP3 item
    EXPECT_EQ(Unit.RealPlayer(), nullptr);
    EXPECT_EQ(Process.Music.MusicSet.Current, "");
}

TEST_F(MusicTest, WithoutADecoderLibraryMp3ItemsAreSilentAndTheOtherPlayersStillStop)
{
    // The loader now returns null. The player object is made all the same and plays nothing.
    Libraries.Available = false;
    Unit.PlayMusicItem(File("a.mp3"));
    ASSERT_NE(Unit.MpegPlayer(), nullptr);
    EXPECT_FALSE(Unit.MpegPlayer()->LibraryLoaded());
    Unit.PlayMusicItem("http://host/b.mp3");
    Unit.StopMusic(true);
    EXPECT_EQ(Unit.WmpPlayer(), nullptr);
    // The single entry shows that the library was asked for once, by its bare name, and that
    // stopping the music did not try again.
    EXPECT_EQ(Libraries.Paths, std::vector<std::string>{"libmpegdll.so"});
}

TEST_F(MusicTest, MusicSwitchedOffOrAnEmptyListCreatesNoPlayer)
{
    // The first step runs with an empty list, the second with an entry but with music switched
    // off; neither may make a player or ask for the decoder library.
    Music.WebMusicStep();
    Process.Setting.Music = {File("a.mp3")};
    Process.Setting.PlayMusic = false;
    Music.WebMusicStep();
    EXPECT_TRUE(Pipelines.Made.empty());
    EXPECT_EQ(Unit.MpegPlayer(), nullptr);
    EXPECT_TRUE(Libraries.Paths.empty());
}

TEST_F(MusicTest, UnpackagedSaverDropsEntriesThatDoNotExistAndPlaysItsOwnList)
{
    // Missing entries stand both before and between existing ones, so the step must remove them
    // from the setting itself and keep the order of the rest.
    Process.Setting.Music = {"/nowhere/gone.mp3", File("a.mp3"), "/nowhere/gone.wav", File("b.wav")};
    Music.WebMusicStep();
    EXPECT_EQ(Process.Setting.Music, (std::vector<std::string>{Folder.Path() + "a.mp3", Folder.Path() + "b.wav"}));
    EXPECT_EQ(Played(), std::vector<std::string>{Folder.Path() + "a.mp3"});

    // The MPEG player's end moves the own playlist on.
    Fake.EndPlay();
    MpegTick().Fire();
    EXPECT_EQ(Played().back(), Folder.Path() + "b.wav");
}

TEST_F(MusicTest, UnpackagedSaverWithNothingThatExistsPlaysNothing)
{
    Process.Setting.Music = {"/nowhere/gone.mp3"};
    Music.WebMusicStep();
    EXPECT_TRUE(Process.Setting.Music.empty());
    EXPECT_TRUE(Played().empty());
}

TEST_F(MusicTest, PackagedSaverStepsThroughItsListOnEachEndAndLoops)
{
    // The index goes 0, 1, 2 and back to 0 over the three ends below, as the loop setting is left
    // at its default.
    Packaged({"a.mp3", "b.wav", "c.mp3"});
    Music.WebMusicStep();
    Fake.EndPlay();
    MpegTick().Fire();                // a.mp3 ended: b.wav on a fresh local-file player
    Pipelines.Last().Now = State::Ended;
    // In a packaged saver the notification itself starts the next entry, with no poll needed,
    // unlike in the unpackaged case.
    Pipelines.Last().End();           // its notification: c.mp3
    Fake.EndPlay();
    MpegTick().Fire();                // back to the start
    // Played lists the MPEG player's three files first, so b.wav comes last although it was played
    // second.
    EXPECT_EQ(Played(), (std::vector<std::string>{Work("a.mp3"), Work("c.mp3"), Work("a.mp3"), Work("b.wav")}));
    EXPECT_EQ(Process.Music.WebMusicIndex, 0);
    // Every step lets the local-file player go, so each of its items gets a new one.
    EXPECT_EQ(Unit.MciPlayer(), nullptr);
    EXPECT_FALSE(Pipelines.Made.front()->Destroyed); // not while its own notification ran
    // The decoder library comes with the runtime; the package's copy is never taken out.
    for (const FakePayload::Request& request : Payload.Requests)
        EXPECT_EQ(request.Name.find("MPEGDLL"), std::string::npos);
}

TEST_F(MusicTest, PackagedSaverWithoutLoopStopsAfterTheLastEntry)
{
    Packaged({"a.mp3"});
    Process.Setting.LoopMusic = false;
    Music.WebMusicStep();
    Fake.EndPlay();
    MpegTick().Fire();
    // The index returns to -1 after the last entry, and no second open follows.
    EXPECT_EQ(Process.Music.WebMusicIndex, -1);
    EXPECT_EQ(Played(), std::vector<std::string>{Work("a.mp3")});
}

TEST_F(MusicTest, PackagedSaverInRandomOrderNeverRunsOut)
{
    Packaged({"a.wav", "b.wav"});
    Process.Setting.RandomMusic = true;
    // Random order takes precedence over the missing loop: ten steps through two entries still
    // open ten items.
    Process.Setting.LoopMusic = false;
    for (int i = 0; i < 10; ++i)
        Music.WebMusicStep();
    EXPECT_EQ(Played().size(), 10u);
}

TEST_F(MusicTest, PackagedStreamItemEndGoesOnWithTheNextEntry)
{
    Packaged({"b.wav"});
    // The address has no payload item behind it. It is opened as it stands, while b.wav is opened
    // from the work folder.
    Process.Setting.Music.insert(Process.Setting.Music.begin(), "http://host/a.mp3");
    Music.WebMusicStep();
    FakeAudioPlayer::Record& stream = Pipelines.Last();
    stream.Now = State::Ended;
    stream.Position = stream.Duration = 3000;
    Poll().Fire();
    EXPECT_EQ(Played(), (std::vector<std::string>{"http://host/a.mp3", Work("b.wav")}));
}

TEST_F(MusicTest, AStreamEndHandlerThatReplacesItselfRunsToItsEnd)
{
    std::vector<std::string> seen;
    // Enough captured to live outside the handler object, where a use
    // after the replacement is a use of freed memory.
    Unit.OnStreamEnd = [this, &seen, name = std::string(64, 'a')] {
        // The assignment destroys the stored handler while its body is still running. The next
        // line then reads a captured value, which works only if the unit keeps the running handler
        // alive until it returns.
        Unit.OnStreamEnd = [&seen] { seen.push_back("replacement"); };
        seen.push_back(name);
    };
    // The first round runs the original handler and the second its replacement, so each leaves one
    // entry.
    for (int end = 0; end < 2; ++end) {
        Unit.PlayMusicItem("http://host/a.mp3");
        FakeAudioPlayer::Record& stream = Pipelines.Last();
        stream.Now = State::Ended;
        stream.Position = stream.Duration = 3000;
        Poll().Fire();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(64, 'a'), "replacement"}));
}

TEST_F(MusicTest, PackagedEntryMissingFromThePackageStopsTheMusic)
{
    Packaged({"a.mp3"});
    // The setting still names the entry but the payload no longer has it, so the step finds
    // nothing to open.
    Payload.Items.clear();
    Music.WebMusicStep();
    EXPECT_TRUE(Played().empty());
}

TEST_F(MusicTest, APlatformWithoutAMediaFrameworkPlaysOtherFilesSilently)
{
    // The factory now returns null, and the unit must carry on without keeping a player for either
    // item.
    Pipelines.Available = false;
    Unit.PlayMusicItem(File("a.wav"));
    Unit.PlayMusicItem("http://host/a.mp3");
    EXPECT_EQ(Unit.MciPlayer(), nullptr);
    EXPECT_EQ(Unit.WmpPlayer(), nullptr);
}

TEST_F(MusicTest, ClosingTheWindowWhileAnMp3PlaysStopsItAndEmptiesThePlaylist)
{
    Process.Setting.Music = {File("a.mp3"), File("b.mp3")};
    Music.WebMusicStep();
    Fake.SetStream(3, 0, 1000);
    Fake.ClearCalls();
    // The playlist is emptied before the players are stopped, so no end during the stop can start
    // another item. The second entry would otherwise be the next pick.
    Music.ClearMusicList();
    Music.StopMusic(true);
    EXPECT_STREQ(Fake.Calls(), "GetPlayerMode;Stop;Close;");
    Unit.NextMusicItem();
    EXPECT_EQ(Process.Music.MusicSet.Current, "");
}

} // namespace
} // namespace websaver::test
