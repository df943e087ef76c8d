#pragma once

namespace websaver {
struct SaverProcess;
} // namespace websaver

namespace websaver::app {

// The preview inside the parent window, the run's main window: the run ends
// when it closes or its parent goes. With `picture`, it shows the saver's
// static preview picture; without, the saver's name.
int RunPreview(bool picture, SaverProcess& process);

} // namespace websaver::app
