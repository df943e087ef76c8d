#pragma once

#include "display_properties/PreviewForm.h"

namespace websaver {

// The preview that shows the saver's name on black, with the credit link.
class TOtherPreviewForm final : public TPreviewForm {
public:
    explicit TOtherPreviewForm(PreviewServices services) : TPreviewForm(services) {}
    void FormShow() override;
    void Label2Click() override;
};

} // namespace websaver
