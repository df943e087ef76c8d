// libwebsaver-page.so, the saver's part of every page process: the engine
// loads it from the folder the web display names. It does what the saver
// asks of a page (PageMessages.h) where the page and its script engine live,
// so that the saver's own process never needs a script engine of its own.
// Its scripts run in a world of the saver's own: the page's scripts neither
// see them nor can change what they use.

#include "platform/webkit_extension/PageMessages.h"
#include "system/Log.h"

#include <webkit2/webkit-web-extension.h>

namespace websaver::platform {

namespace {

constexpr const char* OwnWorldName = "websaver";

// Calls `drawn` once the frame the document is in now has been drawn: the
// page's frame clock calls the first callback before it draws that frame and
// the second before the frame after it.
constexpr const char* WhenDrawnScript =
    "drawn => requestAnimationFrame(() => requestAnimationFrame(() => drawn()))";

// From the top, after a pause, to the bottom in the given time, one step at
// each frame the page draws; the page's own smooth scrolling is overruled so
// that each step lands where it is put. A page that grows meanwhile is
// followed to its new bottom.
constexpr const char* ScrollThroughScript = R"((pause, duration) => {
  const page = document.scrollingElement || document.documentElement;
  if (!page) return;
  page.scrollTo({top: 0, behavior: 'instant'});
  setTimeout(() => {
    let start = null;
    const step = now => {
      const distance = page.scrollHeight - page.clientHeight;
      if (distance <= 0) return;
      if (start === null) start = now;
      const done = Math.min(1, (now - start) / duration);
      page.scrollTo({top: Math.round(done * distance), behavior: 'instant'});
      if (done < 1) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }, pause);
})";

WebKitScriptWorld* OwnWorld = nullptr;

// Where each page keeps its main frame.
constexpr const char* MainFrameKey = "websaver-main-frame";

// The engine makes a window object in the saver's world for every document
// of every frame, and says so: the first of the main frame's tells the page
// which frame that is. The main frame stays the same while its documents
// come and go.
void WindowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    if (webkit_frame_is_main_frame(frame) && !g_object_get_data(G_OBJECT(page), MainFrameKey))
        g_object_set_data_full(G_OBJECT(page), MainFrameKey, g_object_ref(frame), g_object_unref);
}

// The function `source` evaluates to in the saver's world of the document
// the page shows now, or null (and why, logged) when there is none.
JSCValue* FunctionInOwnWorld(WebKitWebPage* page, const char* source, const char* what)
{
    auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), MainFrameKey));
    if (!frame) {
        log::Debug("%s: the page has no document yet", what);
        return nullptr;
    }
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, OwnWorld);
    JSCValue* function = jsc_context_evaluate(context, source, -1);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        log::Warning("%s: the saver's script failed: %s", what, jsc_exception_get_message(exception));
        jsc_context_clear_exception(context);
        g_clear_object(&function);
    }
    g_object_unref(context);
    return function;
}

// Calls `function` with the arguments given, as jsc_value_function_call
// takes them; false (and why, logged) when it threw.
template <typename... Arguments>
bool Call(JSCValue* function, const char* what, Arguments... arguments)
{
    JSCValue* result = jsc_value_function_call(function, arguments..., G_TYPE_NONE);
    g_clear_object(&result);
    JSCContext* context = jsc_value_get_context(function);
    JSCException* exception = jsc_context_get_exception(context);
    if (exception) {
        log::Warning("%s: the saver's script failed: %s", what, jsc_exception_get_message(exception));
        jsc_context_clear_exception(context);
    }
    return !exception;
}

void Drawn(gpointer message)
{
    webkit_user_message_send_reply(WEBKIT_USER_MESSAGE(message),
                                   webkit_user_message_new(page_messages::WhenDrawn, nullptr));
}

// The answer goes once the frames have come. The callback holds the message:
// a document that goes before them never calls it, and once the script
// engine has let it go with that document, the message, unanswered, reports
// an error to the sender.
bool WhenDrawn(WebKitWebPage* page, WebKitUserMessage* message)
{
    JSCValue* wait = FunctionInOwnWorld(page, WhenDrawnScript, page_messages::WhenDrawn);
    if (!wait)
        return false;
    JSCValue* drawn = jsc_value_new_function(jsc_value_get_context(wait), nullptr, G_CALLBACK(Drawn),
                                             g_object_ref(message), g_object_unref, G_TYPE_NONE, 0);
    const bool waiting = Call(wait, page_messages::WhenDrawn, JSC_TYPE_VALUE, drawn);
    g_object_unref(drawn);
    g_object_unref(wait);
    return waiting;
}

bool ScrollThrough(WebKitWebPage* page, WebKitUserMessage* message)
{
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(page_messages::ScrollThroughParameters)))
        return false;
    gint32 pauseMs = 0, scrollMs = 0;
    g_variant_get(parameters, page_messages::ScrollThroughParameters, &pauseMs, &scrollMs);
    JSCValue* scroll = FunctionInOwnWorld(page, ScrollThroughScript, page_messages::ScrollThrough);
    if (!scroll)
        return false;
    Call(scroll, page_messages::ScrollThrough, G_TYPE_INT, pauseMs, G_TYPE_INT, scrollMs);
    g_object_unref(scroll);
    return true;
}

// Only the saver's own messages are taken; any other goes back unhandled.
gboolean MessageReceived(WebKitWebPage* page, WebKitUserMessage* message, gpointer)
{
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, page_messages::WhenDrawn) == 0)
        return WhenDrawn(page, message);
    if (g_strcmp0(name, page_messages::ScrollThrough) == 0)
        return ScrollThrough(page, message);
    return FALSE;
}

void PageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_signal_connect(page, "user-message-received", G_CALLBACK(MessageReceived), nullptr);
}

} // namespace

} // namespace websaver::platform

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    using namespace websaver::platform;
    OwnWorld = webkit_script_world_new_with_name(OwnWorldName);
    g_signal_connect(OwnWorld, "window-object-cleared", G_CALLBACK(WindowObjectCleared), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(PageCreated), nullptr);
}
