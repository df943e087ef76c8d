/*
 * Shows one of two previews in the parent window given at start; `picture` picks the window's
 * design and the form together, and the two must match.
 */
#include "app/PreviewMode.h"

#include "display_properties/CommercePreviewForm.h"
#include "display_properties/OtherPreviewForm.h"
#include "platform/win32/PreviewWindowWin32.h"
#include "platform/win32/ShellWin32.h"
#include "startup/Startup.h"

namespace websaver::app {

int RunPreview(bool picture, SaverProcess& process)
{
    platform::PreviewWindowWin32 window(
        picture ? platform::PreviewWindowWin32::Design::StaticPicture : platform::PreviewWindowWin32::Design::Name,
        process.Start.ParentWindowHandle);
    platform::ShellWin32 shell;
    const PreviewServices services{process, window, shell};
    // Each form is local to its branch, so it is destroyed before the window and the shell it
    // works with.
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
