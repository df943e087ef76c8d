/*
 * Turns what a WebKit view shows into two things: a summary of the HTTP answer for its main
 * document, and an MHTML file on disk. The save is a chain of asynchronous steps:
 * SaveMhtmlSnapshot allocates a job, MhtmlReady receives the page as a stream, FileOpened gets the
 * output file, and Spliced learns how the copy went. The job pointer travels through the chain as
 * user data, and each way out passes through Finish, which frees it. Jobs of one view share a
 * cancellable, which is what silences their reports after the view is destroyed.
 */
#include "platform/webkit/PageSnapshotWebKit.h"

#include "system/CallbackGuard.h"

#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

namespace websaver::platform {

namespace {

// The headers that describe the content; cookies and anything else a
// server sends stay out of the cache index.
constexpr const char* KeptHeaders[] = {"Content-Type", "Content-Language", "Last-Modified",
                                       "Expires",      "Cache-Control",    "ETag"};
constexpr const char* SnapshotsKey = "websaver-snapshots";

// Gives the named header as Unix seconds, or 0 when it is absent or does not parse, so 0 stands
// for "no date". One minute past midnight on 1 January 1970 GMT gives 60.
int64_t HttpDate(SoupMessageHeaders* headers, const char* name)
{
    const char* value = soup_message_headers_get_one(headers, name);
    GDateTime* date = value ? soup_date_time_new_from_http_string(value) : nullptr;
    if (!date)
        return 0;
    const int64_t seconds = g_date_time_to_unix(date);
    g_date_time_unref(date);
    return seconds;
}

// One snapshot on its way to disk. It is written next to its place and
// renamed over it once complete.
struct SnapshotJob {
    std::string Path;
    std::string PartPath;
    SnapshotDone Done;
    // The job holds its own reference, so the cancellable outlasts the view that created it.
    GCancellable* Cancellable;
    GInputStream* Mhtml = nullptr;
};

// Ends a job by deleting it, so it must run exactly once per job and nothing may touch the job
// afterwards. `size` counts only when `written` is true.
void Finish(SnapshotJob* job, bool written, goffset size)
{
    // A failed rename turns the result into a failure, and the partial file is then removed like
    // that of any other failed write.
    if (written)
        written = g_rename(job->PartPath.c_str(), job->Path.c_str()) == 0;
    if (!written)
        g_unlink(job->PartPath.c_str());
    if (!g_cancellable_is_cancelled(job->Cancellable))
        job->Done(written ? std::optional<uint64_t>(static_cast<uint64_t>(size)) : std::nullopt);
    if (job->Mhtml)
        g_object_unref(job->Mhtml);
    g_object_unref(job->Cancellable);
    delete job;
}

void Spliced(GObject* stream, GAsyncResult* result, gpointer data)
{
    GuardCallback("writing a page snapshot", [&] {
        // A failed or cancelled splice gives -1, while an empty but successful one gives 0 and
        // still counts as written.
        const gssize size = g_output_stream_splice_finish(G_OUTPUT_STREAM(stream), result, nullptr);
        Finish(static_cast<SnapshotJob*>(data), size >= 0, size);
    });
}

void FileOpened(GObject* file, GAsyncResult* result, gpointer data)
{
    GuardCallback("writing a page snapshot", [&] {
        auto* job = static_cast<SnapshotJob*>(data);
        GFileOutputStream* out = g_file_replace_finish(G_FILE(file), result, nullptr);
        if (!out) {
            Finish(job, false, 0);
            return;
        }
        // Closing the target belongs to the splice, so the file is closed before Finish renames
        // it.
        g_output_stream_splice_async(G_OUTPUT_STREAM(out), job->Mhtml,
                                     static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                                           G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                                     G_PRIORITY_LOW, job->Cancellable, Spliced, job);
        // The running operation keeps its own reference to the stream.
        g_object_unref(out);
    });
}

void MhtmlReady(GObject* view, GAsyncResult* result, gpointer data)
{
    GuardCallback("taking a page snapshot", [&] {
        auto* job = static_cast<SnapshotJob*>(data);
        job->Mhtml = webkit_web_view_save_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (!job->Mhtml) {
            Finish(job, false, 0);
            return;
        }
        GFile* part = g_file_new_for_path(job->PartPath.c_str());
        // The private flag gives the file mode 0600, and replacing the destination keeps a
        // leftover partial file from passing on its own permissions.
        g_file_replace_async(part, nullptr, FALSE,
                             static_cast<GFileCreateFlags>(G_FILE_CREATE_PRIVATE | G_FILE_CREATE_REPLACE_DESTINATION),
                             G_PRIORITY_LOW, job->Cancellable, FileOpened, job);
        g_object_unref(part);
    });
}

// One cancellable per view, cancelled when the view is destroyed: a
// snapshot still being written then reports to no one.
GCancellable* SnapshotsOf(WebKitWebView* view)
{
    auto* cancellable = static_cast<GCancellable*>(g_object_get_data(G_OBJECT(view), SnapshotsKey));
    if (!cancellable) {
        cancellable = g_cancellable_new();
        g_object_set_data_full(G_OBJECT(view), SnapshotsKey, cancellable, g_object_unref);
        // Swapped, so that the cancellable rather than the view is the argument to
        // g_cancellable_cancel.
        g_signal_connect_swapped(view, "destroy", G_CALLBACK(g_cancellable_cancel), cancellable);
    }
    return cancellable;
}

} // namespace

DocumentResponse MainDocumentResponse(WebKitWebView* view)
{
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    // Before a main resource has an answer, the caller gets a default DocumentResponse.
    if (!response)
        return {};
    DocumentResponse answer;
    answer.Status = static_cast<int32_t>(webkit_uri_response_get_status_code(response));
    const char* phrase = soup_status_get_phrase(static_cast<guint>(answer.Status));
    // The status comes first in the header style of the lines below it, such as "Status: 404 Not
    // Found".
    answer.HeaderInfo = "Status: " + std::to_string(answer.Status) + (phrase ? std::string(" ") + phrase : "") + "\r\n";
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
        for (const char* name : KeptHeaders)
            if (const char* value = soup_message_headers_get_one(headers, name))
                answer.HeaderInfo += std::string(name) + ": " + value + "\r\n";
        answer.LastModified = HttpDate(headers, "Last-Modified");
        answer.Expires = HttpDate(headers, "Expires");
    }
    return answer;
}

void SaveMhtmlSnapshot(WebKitWebView* view, const std::string& path, SnapshotDone done)
{
    // For "page.mht" the partial file is "page.mht.part", in the same directory, so the rename
    // never has to cross file systems.
    auto* job = new SnapshotJob{path, path + ".part", std::move(done), G_CANCELLABLE(g_object_ref(SnapshotsOf(view)))};
    webkit_web_view_save(view, WEBKIT_SAVE_MODE_MHTML, job->Cancellable, MhtmlReady, job);
}

} // namespace websaver::platform
