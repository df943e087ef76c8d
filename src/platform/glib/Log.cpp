#include "system/Log.h"

#include <glib.h>

#include <cstdarg>

namespace websaver::log {

namespace {

constexpr const char* Domain = "websaver";

void Write(GLogLevelFlags level, const char* format, va_list arguments)
{
    // Debug messages are dropped before formatting unless asked for, so the
    // page sequence can say what it does at no cost on a normal run.
    if (level == G_LOG_LEVEL_DEBUG && g_log_writer_default_would_drop(level, Domain))
        return;
    gchar* message = g_strdup_vprintf(format, arguments);
    g_log_structured(Domain, level, "MESSAGE", "%s", message);
    g_free(message);
}

} // namespace

void Warning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(G_LOG_LEVEL_WARNING, format, arguments);
    va_end(arguments);
}

void Debug(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(G_LOG_LEVEL_DEBUG, format, arguments);
    va_end(arguments);
}

} // namespace websaver::log
