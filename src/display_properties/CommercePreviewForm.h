#pragma once

#include "display_properties/PreviewForm.h"

namespace websaver {

// The preview that shows the author's static picture, stretched into the
// monitor picture, or the saver's name when the picture cannot be read.
class TCommercePreviewForm final : public TPreviewForm {
public:
    explicit TCommercePreviewForm(PreviewServices services) : TPreviewForm(services) {}
    void FormShow() override;
};

} // namespace websaver
