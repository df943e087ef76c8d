// websaver-bench-decode MP3 WAV: decodes MP3 into the WAV file WAV with the
// decoder library, the way the music plays a file, and waits for its end.

#include "mpegdll/mpegdll.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: websaver-bench-decode MP3 WAV\n", stderr);
        return 2;
    }
    init();
    Open(argv[1], MPEGDLL_INPUT_FILE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    SetOutputDevice(MPEGDLL_DEVICE_WAVFILE, argv[2]);
    uint8_t ended = 0;
    if (LastError() != 0 || Play(0, 0, &ended) != 0) {
        std::fprintf(stderr, "websaver-bench-decode: error %d\n", LastError());
        return 1;
    }
    while (std::atomic_ref<uint8_t>(ended).load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Close();
    return 0;
}
