// The music unit with the real decoder library: closing the window stops
// the playing thread, and the end flag inside the MPEG player is never
// written once the player is gone (run under ASan and TSan as well).

#include "music/Mp3Class.h"
#include "music/MusicFakes.h"
#include "startup/Startup.h"
#include "TempFolder.h"
#include "ThreadNames.h"
#include "web/WebFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace websaver::test {
namespace {

// The library's playing threads, which it names; other threads (a
// sanitizer's, the test framework's) do not count.
int PlayingThreads()
{
    return ThreadsNamed("mpegdll-play");
}

TEST(RealDecoderTest, StopMusicEndsThePlayingThreadAndNothingIsWrittenAfterThePlayerIsGone)
{
    TempFolder folder;
    // No audio output: the play runs silently at its real pace.
    setenv("PULSE_SERVER", ("unix:" + folder.Path() + "no-server").c_str(), 1);
    setenv("ALSA_CONFIG_PATH", folder.Write("alsa.conf", "").c_str(), 1);
    const std::string mp3 = folder.Path() + "long.mp3";
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -t wav - synth 5 sine 440 | lame --quiet -b 128 - '" + mp3 + "'")
                              .c_str()),
              0);

    SaverProcess process;
    CallLog log;
    FakeTimerFactory timers(log);
    FakeDecoderLoader libraries(DECODER_DIR);
    FakeAudioPlayerFactory pipelines;
        {
        Mp3Class unit(MusicServices{process.Music, process.Random, libraries, timers, pipelines});
        unit.PlayMusicItem(mp3);
        ASSERT_TRUE(unit.MpegPlayer() && unit.MpegPlayer()->Playing());
        EXPECT_EQ(unit.MpegPlayer()->GetMode(), 3);
        EXPECT_EQ(PlayingThreads(), 1);
        unit.ClearMusicList();
        unit.StopMusic(true);
        EXPECT_EQ(PlayingThreads(), 0);
        EXPECT_EQ(unit.MpegPlayer()->GetMode(), 0);
        // Playing again, and then the unit goes while the play runs.
        unit.PlayMusicItem(mp3);
        EXPECT_EQ(PlayingThreads(), 1);
    }
    EXPECT_EQ(PlayingThreads(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

} // namespace
} // namespace websaver::test
