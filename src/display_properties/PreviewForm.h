#pragma once

#include "system/PreviewView.h"

namespace websaver {

class Shell;
struct SaverProcess;

// What a preview form works with.
struct PreviewServices {
    SaverProcess& Process;
    PreviewView& View;
    Shell& Desktop;
};

// What both preview forms share: they cover their parent window, follow its
// size, and end with it. A preview process that lived on after its parent
// would hold the single-instance guard and keep every later start away.
class TPreviewForm : public PreviewEvents {
public:
    void FormCreate() override;
    void Label2Click() override {}
    void ParentResized() override;
    void ParentDestroyed() override;

protected:
    explicit TPreviewForm(PreviewServices services) : Services(services) {}
    PreviewServices Services;

private:
    void SizeToParent();
};

} // namespace websaver
