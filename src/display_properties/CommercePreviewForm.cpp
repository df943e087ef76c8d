#include "display_properties/CommercePreviewForm.h"

#include "startup/Startup.h"

namespace websaver {

void TCommercePreviewForm::FormShow()
{
    PreviewView& view = Services.View;
    view.HideTaskbarEntry();
    // Start-up has resolved the reference to a file path already.
    if (!view.LoadPicture(PreviewControl::Image1, Services.Process.Setting.Build_StaticImage)) {
        view.SetText(PreviewControl::Label1, Services.Process.Folder.SaverName);
        view.SetVisible(PreviewControl::Label1, true);
    }
}

} // namespace websaver
