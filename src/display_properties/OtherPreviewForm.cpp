/*
 * Fills the name label and shows or hides the credit label by the settings when the form appears,
 * and opens that label's address on the desktop when it is clicked.
 */
#include "display_properties/OtherPreviewForm.h"

#include "startup/Startup.h"
#include "system/Shell.h"

namespace websaver {

void TOtherPreviewForm::FormShow()
{
    PreviewView& view = Services.View;
    view.SetText(PreviewControl::Label1, Services.Process.Folder.SaverName);
    view.SetVisible(PreviewControl::Label2, !Services.Process.Setting.Hide2VexelText);
    view.HideTaskbarEntry();
}

void TOtherPreviewForm::Label2Click()
{
    Services.Desktop.OpenWebAddress(Services.View.LinkAddress(PreviewControl::Label2));
}

} // namespace websaver
