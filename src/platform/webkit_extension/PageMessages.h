#pragma once

// What the web display asks of the page extension in each page process: the
// messages' names, and the GVariant type of their parameters.
namespace websaver::platform::page_messages {

// No parameters. Answered with a message of the same name once the document
// shown now has drawn the frame it is in and the one after it, as the page's
// own frame clock tells. A page that cannot be asked, or whose document goes
// before its frames come, leaves it unanswered: the sender gets an error.
constexpr const char* WhenDrawn = "websaver-when-drawn";

// The pause at the top and the time the scroll to the bottom takes, in
// milliseconds. Not answered.
constexpr const char* ScrollThrough = "websaver-scroll-through";
constexpr const char* ScrollThroughParameters = "(ii)";

} // namespace websaver::platform::page_messages
