#pragma once

#include <string>

namespace websaver {

// The settings dialog's components, by their names in the form definition.
enum class ConfigControl {
    Shape1,
    BannerImage,
    title_label,
    AuthorLabel,
    WebsiteLabel,
    PageControl1,
    TabSheet1, // "Options"
    FlatGroupBox17,
    WebNormalizeRadio,
    WebShuffleRadio,
    IntelliRadio,
    FlatGroupBox16,
    WebOfflineCheck,
    WebStopPopupCheck,
    WebHideScrollBarCheck,
    WebFlatBorderCheck,
    WebStatusCheck,
    WebLastPageCheck,
    Label21,
    WebIntervalSpin,
    PlayMusicCheck,
    TabSheet4, // "Exit Conditions"
    FlatGroupBox6,
    MouseMoveCheck,
    MousePressCheck,
    KeyboardCheck,
    ShowCursorCheck,
    EscKeyCheck,
    TabSheet5, // "Screens and sites"
    ScreensGroupBox,
    WebMonitorPagesCheck,
    WebSeamlessCheck,
    WebAutoScrollCheck,
    DesignWidthLabel,
    WebDesignWidthSpin,
    DesignWidthNote,
    SitesGroupBox,
    SitesLabel,
    SignInButton,
    ForgetSitesButton,
    SitesStatusLabel,
    TabSheet2, // "Readme"
    memo1,
    _Text2vexel,
    _TextWebsite,
    _BtnOK,
    Button1,
};

// The page-interval field's range, in seconds.
constexpr int MinPageInterval = 1;
constexpr int MaxPageInterval = 10000;
// The design-width field's range, in CSS pixels; 0 leaves pages as they are.
constexpr int MaxDesignWidth = 7680;

struct ControlBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0; // a label's width follows its text
};

// What the dialog's handlers call. The toolkit side raises them.
class ConfigDialogEvents {
public:
    virtual ~ConfigDialogEvents() = default;
    virtual void FormShow() = 0;
    // Any of the five exit-condition boxes was clicked.
    virtual void ShowCursorCheckClick() = 0;
    virtual void _BtnOKClick() = 0;
    virtual void Button1Click() = 0;
    // A link label was clicked: `_TextWebsite`, `WebsiteLabel`, or
    // `AuthorLabel` once it has become a link.
    virtual void _TextWebsiteClick(ConfigControl sender) = 0;
    virtual void BannerImageClick() = 0;
    virtual void SignInButtonClick() = 0;
    virtual void ForgetSitesButtonClick() = 0;
};

// The settings dialog's window as its handlers see it: components in their
// design state (texts, ticks, positions of the form definition) that the
// handlers read and change.
class ConfigDialogView {
public:
    virtual ~ConfigDialogView() = default;

    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;

    // A label's or the memo's text, or what the number field holds as typed.
    virtual std::string Text(ConfigControl control) const = 0;
    virtual void SetText(ConfigControl control, const std::string& text) = 0;
    virtual void SetNumber(ConfigControl control, int value) = 0;

    virtual bool Checked(ConfigControl control) const = 0;
    // Unticking the ticked radio button leaves none of its group ticked.
    virtual void SetChecked(ConfigControl control, bool checked) = 0;
    virtual void SetEnabled(ConfigControl control, bool enabled) = 0;
    virtual void SetVisible(ConfigControl control, bool visible) = 0;

    virtual std::string Hint(ConfigControl control) const = 0;
    virtual void SetHint(ConfigControl control, const std::string& hint) = 0;

    virtual ControlBounds Bounds(ConfigControl control) const = 0;
    virtual void MoveTo(ConfigControl control, int left, int top) = 0;
    // Draws the control over the components that share its area.
    virtual void BringToFront(ConfigControl control) = 0;
    virtual void SetHandCursor(ConfigControl control) = 0;
    // The label takes the link look, the hand cursor and the click action of
    // WebsiteLabel.
    virtual void MakeLink(ConfigControl label) = 0;

    // The page shown in PageControl1, and whether a page's tab is shown.
    virtual void ShowPage(ConfigControl page) = 0;
    virtual void SetTabVisible(ConfigControl page, bool visible) = 0;

    // Loads the picture file into the image component, stretched to its box;
    // false when the file is not a picture this dialog reads.
    virtual bool LoadPicture(ConfigControl image, const std::string& path) = 0;

    // A modal error message over the dialog.
    virtual void ShowErrorMessage(const std::string& text, const std::string& caption) = 0;
    // A modal question over the dialog: true when the user goes on with
    // `action` (a button's caption), false when they cancel, the default.
    virtual bool Confirm(const std::string& text, const std::string& action, const std::string& caption) = 0;
    // Closes the dialog, which ends the run.
    virtual void Close() = 0;
};

} // namespace websaver
