/*
 * libmpegdll: decodes MPEG audio (MP1/MP2/MP3) and plays it on a thread of its
 * own, to the desktop's default audio output or into a WAV file.
 *
 * The library plays one stream at a time; every function works on that one
 * stream and may be called from one thread at a time. After each call,
 * LastError() tells whether it failed:
 *
 *   0  no error
 *   1  internal decoder error
 *   2  incorrect mode (e.g. Play without an open stream, Pause when nothing plays)
 *   3  input stream error (missing or unreadable file, not MPEG audio)
 *   4  input stream is non-seekable
 *   5  output device failure (e.g. the WAV file cannot be written)
 *
 * Positions and lengths are in milliseconds. Booleans are single bytes,
 * 0 false and anything else true.
 *
 * Every number crosses this boundary as 32 bits:
 *  - Times are signed 32-bit milliseconds, about 24.8 days at most. A position
 *    or length beyond that reads as 2147483647 (INT32_MAX), never as a wrapped
 *    or negative number.
 *  - Byte offsets and sizes of the stream callbacks are signed 32-bit, so a
 *    stream read through them can be used only up to 2 GiB - 1: a seek the
 *    library would need beyond that is not asked of the callback but fails
 *    like a refused one, and a stream whose size does not fit reports -1
 *    (unknown). A file opened by name has no such limit.
 */
#ifndef MPEGDLL_H
#define MPEGDLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MPEGDLL_BUILDING)
#define MPEGDLL_EXPORT __attribute__((visibility("default")))
#else
#define MPEGDLL_EXPORT
#endif

/* Input modes of Open. */
#define MPEGDLL_INPUT_FILE 0
#define MPEGDLL_INPUT_STREAM 1

/* Output devices of SetOutputDevice. */
#define MPEGDLL_DEVICE_DEFAULT 0 /* the desktop's default audio output */
#define MPEGDLL_DEVICE_WAVFILE 2 /* a WAV file with the decoded samples */

/* Player modes of GetPlayerMode. */
#define MPEGDLL_MODE_CLOSED 0  /* no stream open */
#define MPEGDLL_MODE_STOPPED 1 /* a stream is open, nothing plays (never started, stopped or ended) */
#define MPEGDLL_MODE_PAUSED 2
#define MPEGDLL_MODE_PLAYING 3

/* Move methods of the seek callback: from the start, from the current
 * position, from the end. */
#define MPEGDLL_SEEK_BEGIN 0
#define MPEGDLL_SEEK_CURRENT 1
#define MPEGDLL_SEEK_END 2

/*
 * Stream mode: the library reads its input through these callbacks. Each gets
 * the user value given to Open first. The open callback runs inside Open and
 * sets the context that the others receive; read, seek and size may also run
 * on the playing thread. A callback reports success through its result.
 */
typedef void (*mpegdll_open_stream)(void* user, uint8_t* nonseekable, void** context);
typedef void (*mpegdll_close_stream)(void* user, void* context);
/* Rewinds the stream to its start; *result true when it did. */
typedef void (*mpegdll_restart_stream)(void* user, void* context, uint8_t* result);
/* Reads up to `count` bytes; *read the number read (0 at the end); *result false on error. */
typedef void (*mpegdll_read_stream)(void* user, void* context, void* buffer, int32_t count, int32_t* read,
                                    uint8_t* result);
/* Moves by `offset` bytes; *result the new position, or -1 on error. */
typedef void (*mpegdll_seek_stream)(void* user, void* context, int32_t offset, int32_t method, int32_t* result);
/* *result the stream size in bytes, or -1 when unknown. */
typedef void (*mpegdll_stream_size)(void* user, void* context, int32_t* result);

/* Prepares the library; the lowest byte of the result is non-zero when it is ready. */
MPEGDLL_EXPORT int32_t init(void);
/* Stops and closes everything. */
MPEGDLL_EXPORT int32_t deinit(void);

/* Opens a stream, closing one that is open: the file `name` in file mode (the
 * callbacks are then unused), the callbacks in stream mode. */
MPEGDLL_EXPORT int32_t Open(const char* name, int32_t mode, mpegdll_open_stream open_stream,
                            mpegdll_close_stream close_stream, mpegdll_restart_stream restart_stream,
                            mpegdll_read_stream read_stream, mpegdll_seek_stream seek_stream,
                            mpegdll_stream_size stream_size, void* user);
/* 0 pauses the running play, 1 resumes it. */
MPEGDLL_EXPORT int32_t Pause(int32_t resume);
/* Plays the open stream again from its start, reporting its end through the
 * flag of the last Play of this stream. Open and Close forget that flag: a
 * Restart after them reports no end, so the caller may free the flag once it
 * has closed the stream. */
MPEGDLL_EXPORT int32_t Restart(void);
/* Stops the running play; no end is reported. The stream stays open. */
MPEGDLL_EXPORT int32_t Stop(void);
/* Priority of the playing thread: -15 idle, -2 lowest, -1 below normal,
 * 0 normal, 1 above normal, 2 highest, 15 time critical. A priority that the
 * process may not take is not an error: the thread keeps the one it has. */
MPEGDLL_EXPORT int32_t SetPriority(int32_t priority);
/* Where the next Play sends its sound; `filename` names the WAV file of
 * MPEGDLL_DEVICE_WAVFILE. */
MPEGDLL_EXPORT int32_t SetOutputDevice(int32_t device, const char* filename);
/* Starts playing the open stream from `start_ms` to `end_ms` (0: to the end)
 * and returns at once, 0 when the play started. When the play reaches its end
 * the playing thread writes a non-zero byte into *end_flag; the flag must
 * stay valid until that play is stopped or has ended, and Play clears it. */
MPEGDLL_EXPORT int32_t Play(int32_t start_ms, int32_t end_ms, uint8_t* end_flag);
/* Stops a running play and closes the stream. */
MPEGDLL_EXPORT int32_t Close(void);
/* Facts of the open stream: sampling rate in Hz, bit rate in kbit/s, MPEG layer 1-3. */
MPEGDLL_EXPORT int32_t GetFrequency(void);
MPEGDLL_EXPORT int32_t GetBitrate(void);
MPEGDLL_EXPORT int32_t GetLayer(void);
/* One of the MPEGDLL_MODE_ values. */
MPEGDLL_EXPORT int32_t GetPlayerMode(void);
MPEGDLL_EXPORT int32_t GetCurrentPos(void);
/* Exact when the stream's header gives it (an encoder's info tag) and once a
 * play has reached the end of the stream; until then, for a stream without
 * such a header, an estimate from its first frame. Open never reads the whole
 * stream to count it. */
MPEGDLL_EXPORT int32_t GetLength(void);
/* Stops a running or paused play without an error when none runs. */
MPEGDLL_EXPORT int32_t ResetPlayerMode(void);
/* Moves the open stream to `position_ms`, also while it plays. */
MPEGDLL_EXPORT int32_t Seek(int32_t position_ms);
/* The error of the last call, 0 when it succeeded. */
MPEGDLL_EXPORT int32_t LastError(void);

#ifdef __cplusplus
}
#endif

#endif
