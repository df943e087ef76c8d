/*
 * Implements the dialog view and shell interfaces purely in memory, so dialog logic can run
 * without a window or a browser. Calls through the view interface write into a map of per-control
 * state or append to public logs, and the getters read that same map back. Answers that would come
 * from a user or the file system are public flags, to be set before the call that consults them.
 * The shell half opens nothing and only appends a prefixed line per request.
 */
#pragma once

#include "system/ConfigDialogView.h"
#include "system/Shell.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace websaver::test {

// The dialog's components as plain state, starting from their design state.
// A label is 6 pixels wide per character of its text.
class FakeConfigView final : public ConfigDialogView {
public:
    struct State {
        std::string Text;
        std::string Hint;
        bool Checked = false;
        bool Enabled = true;
        bool Visible = true;
        bool Link = false;
        bool HandCursor = false;
        int Left = 0;
        int Top = 0;
    };
    using C = ConfigControl;

    FakeConfigView()
    {
        // Three of these share no radio group rule here: the ticks are written straight to the
        // map, and IntelliRadio is the only radio among them, so the group starts with one choice.
        for (const C ticked : {C::IntelliRadio, C::WebStopPopupCheck, C::WebHideScrollBarCheck, C::WebFlatBorderCheck,
                               C::WebStatusCheck, C::WebLastPageCheck, C::PlayMusicCheck, C::WebSeamlessCheck})
            Controls[ticked].Checked = true;
        Controls[C::BannerImage].Visible = false;
        Controls[C::WebIntervalSpin].Text = "10";
        Controls[C::WebDesignWidthSpin].Text = "0";
        MoveTo(C::AuthorLabel, 476, 36);
        MoveTo(C::WebsiteLabel, 476, 51);
        Controls[C::WebsiteLabel].Link = true;
        Controls[C::_TextWebsite].Text = "websaver";
        Controls[C::_TextWebsite].Hint = "https://websaver.example.org/";
        Controls[C::_TextWebsite].Link = true;
    }

    // Must list the same controls as IsRadio. A radio missing here would stay ticked when another
    // one is chosen.
    static constexpr C Radios[] = {C::WebNormalizeRadio, C::WebShuffleRadio, C::IntelliRadio};

    std::string Caption() const override { return WindowCaption; }
    void SetCaption(const std::string& caption) override { WindowCaption = caption; }
    std::string Text(C control) const override { return Of(control).Text; }
    void SetText(C control, const std::string& text) override { Controls[control].Text = text; }
    // Stored as decimal text, so SetNumber with 7 reads back through Text as "7".
    void SetNumber(C control, int value) override { Controls[control].Text = std::to_string(value); }
    bool Checked(C control) const override { return Of(control).Checked; }
    void SetChecked(C control, bool checked) override
    {
        // Ticking a radio first clears the whole group, itself included, so the assignment below
        // has to come last. Unticking one leaves the others alone, which can leave the group with
        // no choice.
        if (checked && IsRadio(control))
            for (const C radio : Radios)
                Controls[radio].Checked = false;
        Controls[control].Checked = checked;
    }
    void SetEnabled(C control, bool enabled) override { Controls[control].Enabled = enabled; }
    void SetVisible(C control, bool visible) override { Controls[control].Visible = visible; }
    std::string Hint(C control) const override { return Of(control).Hint; }
    void SetHint(C control, const std::string& hint) override { Controls[control].Hint = hint; }
    ControlBounds Bounds(C control) const override
    {
        const State& state = Of(control);
        // The width follows the current text: "websaver" has 8 characters, giving 48. The count is
        // in bytes, so a multi-byte UTF-8 character adds more than 6.
        return ControlBounds{state.Left, state.Top, 6 * static_cast<int>(state.Text.size())};
    }
    void MoveTo(C control, int left, int top) override
    {
        Controls[control].Left = left;
        Controls[control].Top = top;
    }
    void BringToFront(C control) override { InFront.push_back(control); }
    void SetHandCursor(C control) override { Controls[control].HandCursor = true; }
    void MakeLink(C label) override { Controls[label].Link = true; }
    void ShowPage(C page) override { CurrentPage = page; }
    void SetTabVisible(C page, bool visible) override
    {
        // Hiding a tab twice keeps one entry, and showing one that isn't hidden does nothing.
        // CurrentPage is untouched either way.
        if (visible)
            HiddenTabs.erase(page);
        else
            HiddenTabs.insert(page);
    }
    bool LoadPicture(C image, const std::string& path) override
    {
        // The path is logged before the outcome is decided, so failed attempts appear too.
        LoadedPictures.push_back(path);
        if (!PicturesLoad)
            return false;
        // A loaded image keeps its path as its text; a failed load leaves the earlier text in
        // place.
        Controls[image].Text = path;
        return true;
    }
    void ShowErrorMessage(const std::string& text, const std::string& caption) override
    {
        Messages.push_back(caption + ": " + text);
    }
    bool Confirm(const std::string& text, const std::string& action, const std::string& caption) override
    {
        Questions.push_back(caption + ": " + text + " [" + action + "]");
        return ConfirmAnswer;
    }
    void Close() override { ++Closes; }

    // Looks up without inserting, which keeps the getters const. The reference points into the map
    // or at Blank, so later writes to that control show through it.
    const State& Of(C control) const
    {
        const auto found = Controls.find(control);
        return found == Controls.end() ? Blank : found->second;
    }
    static bool IsRadio(C control)
    {
        return control == C::WebNormalizeRadio || control == C::WebShuffleRadio || control == C::IntelliRadio;
    }

    std::map<C, State> Controls;
    std::string WindowCaption = "Web Saver Setting";
    C CurrentPage = C::TabSheet1;
    std::set<C> HiddenTabs;
    // In call order with repeats kept, so the last entry is the control raised most recently.
    std::vector<C> InFront;
    std::vector<std::string> LoadedPictures;
    bool PicturesLoad = true;
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    bool ConfirmAnswer = true;
    int Closes = 0;

private:
    // Returned for controls never written to: empty text, unticked, enabled, visible, at 0,0.
    State Blank;
};

// Records "web <address>" and "page <path>" for each link handed over.
class FakeShell final : public Shell {
public:
    void OpenWebAddress(const std::string& address) override { Opened.push_back("web " + address); }
    void OpenLocalPageInBrowser(const std::string& path) override { Opened.push_back("page " + path); }
    // Requests of both kinds share one list, which preserves their relative order.
    std::vector<std::string> Opened;
};

} // namespace websaver::test
