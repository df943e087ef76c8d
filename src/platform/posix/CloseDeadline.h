#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace websaver::platform {

// Bounds the time from the user's input to the end of the process: if the
// process is still there `limit` after Start (a close step, a destructor or
// a library's exit handler that hangs), a thread of its own ends it with
// _exit. The X server drops the input grab of a client that is gone.
//
// When it fires the rest of the process may be half torn down, hold any lock
// (the allocator's, GLib's) or be stuck writing to a standard error that
// nobody reads. So the thread only uses what Start prepared (descriptors,
// a formatted message) through calls that take no lock: it empties the
// folders (sites unpacked into them included, within a time bound), writes
// the message without waiting and ends.
//
// Made by main, which outlives every window, so that it can say when its own
// clean-up is done.
class CloseDeadline {
public:
    explicit CloseDeadline(std::chrono::milliseconds limit);
    CloseDeadline(const CloseDeadline&) = delete;
    CloseDeadline& operator=(const CloseDeadline&) = delete;

    // Starts the count; only the first call counts. The folders in
    // `toPrune` and `toEmpty` are opened now, so that the thread works on
    // these folders and no others: the subfolders of those in `toPrune` go
    // with all they hold, except those that are in `toEmpty` themselves, for
    // at most PruneLimit; then the files of those in `toEmpty` go; then
    // those in `toRemove` are removed if empty. A deadline that cannot start
    // is logged; the close goes on.
    void Start(const std::vector<std::string>& toPrune, const std::vector<std::string>& toEmpty,
               const std::vector<std::string>& toRemove);

    // The longest the thread spends on removing subfolders: a tree too large
    // to go in that time is left for the next run's clean-up, so that the
    // process still ends soon after its deadline.
    static constexpr std::chrono::milliseconds PruneLimit{1000};

    // The process's own clean-up is done and it ends with `exitCode`. A
    // deadline that still fires (an exit handler that hangs) empties nothing
    // and ends the process with this code, since the close itself was clean.
    void Finish(int exitCode);

private:
    struct Expiry;
    // Never freed: the thread may still read it after main has returned.
    Expiry* State;
};

} // namespace websaver::platform
