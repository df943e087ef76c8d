#pragma once

namespace websaver {

// Input of any saver window, as the input filter sees it before the window
// gets it.
struct InputEvent {
    enum class Kind {
        KeyDown,
        ButtonDown,
        PointerMotion,
        ScreenSaveRequest, // another screensaver asks to start
        Other,
    };
    Kind Type = Kind::Other;
    bool IsEscape = false; // KeyDown
    int Button = 0;        // ButtonDown: 1 left, 2 middle, 3 right
    double RootX = 0;      // PointerMotion: position on the screen
    double RootY = 0;
};

} // namespace websaver
