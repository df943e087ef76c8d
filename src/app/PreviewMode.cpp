/*
 * Runs the preview in the parent window: it opens the display, builds a window of one of two
 * designs, and lets the matching form drive it until Run returns. The exit code is 1 only when the
 * display can't be opened.
 */
#include "app/PreviewMode.h"

#include "display_properties/CommercePreviewForm.h"
#include "display_properties/OtherPreviewForm.h"
#include "platform/gtk/PreviewWindowGtk.h"
#include "platform/gtk/ShellGio.h"
#include "startup/Startup.h"

#include <cstdio>

namespace websaver::app {

int RunPreview(bool picture, SaverProcess& process)
{
    if (!platform::PreviewWindowGtk::OpenDisplay()) {
        std::fputs("websaver: cannot open the X display\n", stderr);
        return 1;
    }
    platform::PreviewWindowGtk window(
        picture ? platform::PreviewWindowGtk::Design::StaticPicture : platform::PreviewWindowGtk::Design::Name,
        process.Start.ParentWindowHandle);
    platform::ShellGio shell;
    const PreviewServices services{process, window, shell};
    // The same flag picks the design above and the form here, so the two must stay paired. Each
    // form lives in its own branch and is gone before the window and shell it was given.
    if (picture) {
        TCommercePreviewForm form(services);
        window.Run(form);
    } else {
        TOtherPreviewForm form(services);
        window.Run(form);
    }
    return 0;
}

} // namespace websaver::app
