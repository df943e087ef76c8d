#pragma once

#include "mpegdll/ErrorCode.h"
#include "mpegdll/mpegdll.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct mpg123_handle_struct;

namespace mpegdll {

// The six stream callbacks of Open and the user value they get.
struct StreamCallbacks {
    mpegdll_open_stream OpenStream = nullptr;
    mpegdll_close_stream CloseStream = nullptr;
    mpegdll_restart_stream RestartStream = nullptr;
    mpegdll_read_stream ReadStream = nullptr;
    mpegdll_seek_stream SeekStream = nullptr;
    mpegdll_stream_size StreamSize = nullptr;
    void* User = nullptr;
};

// Facts of an open stream, fixed when it is opened.
struct StreamFormat {
    long Rate = 0;
    int Channels = 0;
    int BytesPerFrame = 0; // one sample of every channel
    int Layer = 0;
    int Bitrate = 0;
};

// One MPEG audio stream decoded by libmpg123 to signed 16-bit samples at the
// stream's own rate and channel count, from a file or through the stream
// callbacks. Not thread-safe: one thread at a time uses it.
class MpegSource {
public:
    MpegSource() = default;
    ~MpegSource();
    MpegSource(const MpegSource&) = delete;
    MpegSource& operator=(const MpegSource&) = delete;

    ErrorCode OpenFile(const char* path);
    ErrorCode OpenStream(const StreamCallbacks& callbacks);
    void Close();

    bool IsOpen() const { return Handle != nullptr; }
    bool Seekable() const { return IsOpen() && !NonSeekable; }
    const StreamFormat& Format() const { return Facts; }
    // The length in samples: what the stream's header tells (exact with an
    // encoder's info tag, else an estimate from the first frame), and once a
    // play has reached the end, where it ended. The stream is never read
    // through only to count it: for a large file that would hold up whoever
    // opens it. May be read from another thread than the one that uses the
    // source.
    int64_t LengthSamples() const { return Length.load(); }
    // The decoder has reached the end of the stream at `samples`.
    void ReachedEnd(int64_t samples);
    // The next sample to be decoded.
    int64_t PositionSamples() const;

    // Back to the first sample; a non-seekable stream is asked to restart.
    ErrorCode Rewind();
    ErrorCode SeekTo(int64_t sample);

    // Decodes the next block into `buffer`, at most `size` bytes, and returns
    // the bytes written; 0 once the stream has ended or cannot be decoded any
    // further (a damaged stream plays as far as it can).
    size_t Decode(unsigned char* buffer, size_t size);
    // A good block size for Decode.
    size_t BlockSize() const;

private:
    // libmpg123 reads a callback stream through these, with the source as handle.
    static ssize_t ReadCallback(void* handle, void* buffer, size_t count);
    static off_t SeekCallback(void* handle, off_t offset, int whence);

    ErrorCode Prepare();
    ErrorCode ReadFormat();

    mpg123_handle_struct* Handle = nullptr;
    bool FromCallbacks = false;
    bool NonSeekable = false;
    StreamCallbacks Callbacks;
    void* Context = nullptr;
    StreamFormat Facts;
    std::atomic<int64_t> Length = 0;
};

} // namespace mpegdll
