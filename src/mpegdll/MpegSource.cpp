/*
 * Opens an MPEG audio stream through libmpg123 and hands out signed 16-bit samples, either from a
 * path or through the caller's callbacks. Both open paths run Prepare for a new decoder, attach
 * the input, then let ReadFormat pin the output format and fill Facts and Length. Decode, SeekTo,
 * Rewind and PositionSamples then work on that decoder's current position. Failures while opening
 * go through Close, which returns the object to its unopened state.
 */
#include "mpegdll/MpegSource.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace mpegdll {

// A count above the int32_t range is cut to its maximum, which only makes for a shorter read. Zero
// bytes with ok set passes through as end of input, while -1 reports a read error.
ssize_t MpegSource::ReadCallback(void* handle, void* buffer, size_t count)
{
    const auto& source = *static_cast<const MpegSource*>(handle);
    const auto asked = static_cast<int32_t>(std::min<size_t>(count, std::numeric_limits<int32_t>::max()));
    int32_t read = 0;
    uint8_t ok = 0;
    source.Callbacks.ReadStream(source.Callbacks.User, source.Context, buffer, asked, &read, &ok);
    if (!ok || read < 0 || read > asked)
        return -1;
    return read;
}

off_t MpegSource::SeekCallback(void* handle, off_t offset, int whence)
{
    const auto& source = *static_cast<const MpegSource*>(handle);
    // The callback takes a 32-bit offset, so one such as 3,000,000,000 is refused here; the cast
    // below would otherwise change its value.
    if (source.NonSeekable || offset < std::numeric_limits<int32_t>::min() ||
        offset > std::numeric_limits<int32_t>::max())
        return -1;
    const int32_t method = whence == SEEK_CUR   ? MPEGDLL_SEEK_CURRENT
                           : whence == SEEK_END ? MPEGDLL_SEEK_END
                                                : MPEGDLL_SEEK_BEGIN;
    // Stays -1, a failed seek, if the callback writes no result.
    int32_t result = -1;
    source.Callbacks.SeekStream(source.Callbacks.User, source.Context, static_cast<int32_t>(offset), method, &result);
    return result;
}

MpegSource::~MpegSource()
{
    Close();
}

ErrorCode MpegSource::Prepare()
{
    Close();
    int error = MPG123_OK;
    Handle = mpg123_new(nullptr, &error);
    if (!Handle)
        return InternalError;
    // A library prints nothing; errors reach the caller as numbers.
    mpg123_param(Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every stream decodes to signed 16 bits at its own rate and channel count.
    mpg123_format_none(Handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return NoError;
}

ErrorCode MpegSource::OpenFile(const char* path)
{
    if (const ErrorCode error = Prepare(); error != NoError)
        return error;
    if (mpg123_open(Handle, path) != MPG123_OK) {
        Close();
        return InputError;
    }
    return ReadFormat();
}

ErrorCode MpegSource::OpenStream(const StreamCallbacks& callbacks)
{
    if (const ErrorCode error = Prepare(); error != NoError)
        return error;
    // FromCallbacks is still false here, so this Close does not call a CloseStream that may be
    // null.
    if (!callbacks.OpenStream || !callbacks.CloseStream || !callbacks.RestartStream || !callbacks.ReadStream ||
        !callbacks.SeekStream || !callbacks.StreamSize) {
        Close();
        return InputError;
    }
    Callbacks = callbacks;
    // Set before the stream is opened, so that every later failure reaches CloseStream through
    // Close.
    FromCallbacks = true;
    uint8_t nonSeekable = 0;
    Context = nullptr;
    Callbacks.OpenStream(Callbacks.User, &nonSeekable, &Context);
    NonSeekable = nonSeekable != 0;
    // The decoder keeps this object's address as its handle, so the object must stay in place
    // while open. No cleanup function is given because Close calls CloseStream itself.
    if (mpg123_replace_reader_handle(Handle, &MpegSource::ReadCallback, &MpegSource::SeekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(Handle, this) != MPG123_OK) {
        Close();
        return InputError;
    }
    // A negative size means unknown. The size must be set before ReadFormat, which asks for the
    // length estimate.
    int32_t size = -1;
    Callbacks.StreamSize(Callbacks.User, Context, &size);
    if (size >= 0)
        mpg123_set_filesize(Handle, size);
    return ReadFormat();
}

ErrorCode MpegSource::ReadFormat()
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(Handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
        Close();
        return InputError;
    }
    // The format is fixed from here on: a stream that changes it midway
    // goes on in this one, resampled by the decoder.
    mpg123_format_none(Handle);
    mpg123_format(Handle, rate, channels, encoding);

    Facts = StreamFormat{};
    Facts.Rate = rate;
    Facts.Channels = channels;
    // Two bytes per 16-bit sample: 2 for mono, 4 for stereo.
    Facts.BytesPerFrame = channels * 2;
    const off_t length = mpg123_length(Handle);
    // A negative length is an error code and is stored as 0, for unknown.
    Length.store(length > 0 ? length : 0);
    mpg123_frameinfo2 info{};
    if (mpg123_info2(Handle, &info) == MPG123_OK) {
        Facts.Layer = info.layer;
        Facts.Bitrate = info.vbr == MPG123_ABR ? info.abr_rate : info.bitrate;
    }
    return NoError;
}

// Can be called repeatedly. The decoder goes first, while the Context its callbacks use is still
// valid; clearing FromCallbacks then keeps CloseStream to one call per open.
void MpegSource::Close()
{
    if (Handle) {
        mpg123_close(Handle);
        mpg123_delete(Handle);
        Handle = nullptr;
    }
    if (FromCallbacks)
        Callbacks.CloseStream(Callbacks.User, Context);
    FromCallbacks = false;
    NonSeekable = false;
    Context = nullptr;
    Facts = StreamFormat{};
    Length.store(0);
}

void MpegSource::ReachedEnd(int64_t samples)
{
    Length.store(samples);
}

int64_t MpegSource::PositionSamples() const
{
    if (!Handle)
        return 0;
    const off_t position = mpg123_tell(Handle);
    return position > 0 ? position : 0;
}

ErrorCode MpegSource::Rewind()
{
    if (!Handle)
        return ModeError;
    // Only a non-seekable stream needs the restart callback, and NonSeekable is set only by
    // OpenStream, so Callbacks is filled in by then.
    if (!NonSeekable)
        return SeekTo(0);
    uint8_t restarted = 0;
    Callbacks.RestartStream(Callbacks.User, Context, &restarted);
    if (!restarted)
        return NotSeekable;
    // The decoder starts over on the rewound stream.
    if (mpg123_open_handle(Handle, this) != MPG123_OK)
        return InputError;
    return NoError;
}

ErrorCode MpegSource::SeekTo(int64_t sample)
{
    if (!Handle)
        return ModeError;
    if (NonSeekable)
        return NotSeekable;
    // mpg123_seek returns the new position, or a negative error code.
    return mpg123_seek(Handle, static_cast<off_t>(sample), SEEK_SET) >= 0 ? NoError : InputError;
}

size_t MpegSource::BlockSize() const
{
    return Handle ? mpg123_outblock(Handle) : 0;
}

size_t MpegSource::Decode(unsigned char* buffer, size_t size)
{
    if (!Handle)
        return 0;
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(Handle, buffer, size, &done);
        // Tested before the result, because the last samples can arrive together with an end or
        // error code; the next call then returns 0.
        if (done > 0)
            return done;
        // A new format message carries no samples; anything else without
        // samples is the end of what can be played.
        if (result != MPG123_NEW_FORMAT)
            return 0;
    }
}

} // namespace mpegdll
