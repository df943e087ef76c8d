/*
 * Builds the settings window from a table of components and lets a ConfigDialogEvents object read
 * and change it by ConfigControl value. The constructor walks the table once and keeps the widgets
 * in Components; Run then hands control to FormShow, shows the window and runs the main loop.
 * Clicks arrive at the static functions of Signals, which pass them on to Events, whose handlers
 * come back through the public methods. Filling mutes the clicks that setting a tick from code
 * causes, while Closed and Message let Close work before the loop starts or while a message box is
 * waiting. OpenDisplay has to succeed before a dialog is constructed.
 */
#include "platform/gtk/ConfigDialogGtk.h"

#include "platform/gtk/GtkStyle.h"
#include "platform/gtk/Maker.h"
#include "platform/gtk/Picture.h"
#include "system/CallbackGuard.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string_view>

namespace websaver::platform {

namespace {

using C = ConfigControl;

// The window cannot be resized, so this size, requested for the client layout in Build, is the
// size the dialog has. Top-level positions in the table are measured inside it: the banner runs
// from 18 to 18 + 468 = 486, which leaves 17 pixels at the right.
constexpr int ClientWidth = 503;
constexpr int ClientHeight = 351;
constexpr const char* DesignCaption = "Web Saver Setting";
// Key under which Build stores each widget's ConfigControl number, so that one callback can serve
// several widgets and ask ControlOf which one it was called for.
constexpr const char* ControlKey = "websaver-control";

// A note is a label that wraps its text within its width.
enum class Kind { Shape, Image, Label, LinkLabel, Note, Notebook, Page, GroupBox, Radio, Check, Spin, Memo, Button };

// One component of the form definition, in the order the form stacks them:
// a later one is drawn over an earlier one. Positions are relative to the
// parent (the client area, a page's panel or a group box).
struct Design {
    ConfigControl Id;
    Kind Type;
    // The parent has to stand earlier in the table, because Build looks up its widget while making
    // the child. Empty means the client area.
    std::optional<ConfigControl> Parent;
    // An ampersand marks an access key in radio, check and button texts only; group box, page and
    // label texts are shown as written. For a spin button this is its starting number.
    const char* Text;
    int Left = 0;
    int Top = 0;
    // A negative width leaves the widget at its natural size; otherwise width and height are
    // requested together.
    int Width = -1;
    int Height = -1;
    // Read for check and radio buttons only.
    bool Ticked = false;
    const char* Hint = nullptr;
    const char* Style = nullptr; // style classes, separated by blanks
};

// Build makes the components in one pass from top to bottom, so moving a row changes both the
// stacking and, for pages, the notebook's page numbers. Positions add up through the parents:
// WebNormalizeRadio at 12, 22 in a group box at 20, 15 sits at 32, 37 on its page.
const Design FormDefinition[] = {
    {C::Shape1, Kind::Shape, {}, "", 18, 14, 468, 60},
    {C::BannerImage, Kind::Image, {}, "", 18, 14, 468, 60},
    {C::title_label, Kind::Label, {}, "", 28, 24, -1, -1, false, nullptr, "title"},
    {C::AuthorLabel, Kind::Label, {}, "", 476, 36},
    {C::WebsiteLabel, Kind::LinkLabel, {}, "", 476, 51, -1, -1, false, nullptr, "link"},
    {C::PageControl1, Kind::Notebook, {}, "", 17, 85, 468, 220},
    {C::TabSheet1, Kind::Page, C::PageControl1, "Options"},
    {C::FlatGroupBox17, Kind::GroupBox, C::TabSheet1, "Display Sequence", 20, 15, 169, 92},
    {C::WebNormalizeRadio, Kind::Radio, C::FlatGroupBox17, "Normalize", 12, 22},
    {C::WebShuffleRadio, Kind::Radio, C::FlatGroupBox17, "Shuffle", 12, 43},
    {C::IntelliRadio, Kind::Radio, C::FlatGroupBox17, "Intelligent Random", 12, 64, -1, -1, true,
     "Display all in random order"},
    {C::FlatGroupBox16, Kind::GroupBox, C::TabSheet1, "Page Actions", 205, 15, 235, 92},
    {C::WebOfflineCheck, Kind::Check, C::FlatGroupBox16, "Force Offline", 14, 27},
    {C::WebStopPopupCheck, Kind::Check, C::FlatGroupBox16, "Stop Popup Window", 106, 27, -1, -1, true},
    {C::WebHideScrollBarCheck, Kind::Check, C::FlatGroupBox16, "Hide Scrollbar", 14, 57, -1, -1, true},
    {C::WebFlatBorderCheck, Kind::Check, C::FlatGroupBox16, "Flat Border", 106, 57, -1, -1, true},
    {C::WebStatusCheck, Kind::Check, C::TabSheet1, "Show explorer status bar", 26, 120, -1, -1, true},
    {C::WebLastPageCheck, Kind::Check, C::TabSheet1, "Open last page in Browser when screensaver exits", 173, 120,
     -1, -1, true},
    {C::Label21, Kind::Label, C::TabSheet1, "Page display interval (secs):", 27, 147},
    {C::WebIntervalSpin, Kind::Spin, C::TabSheet1, "10", 168, 145, 59, 20},
    {C::PlayMusicCheck, Kind::Check, C::TabSheet1, "Play background music", 240, 145, -1, -1, true},
    {C::TabSheet4, Kind::Page, C::PageControl1, "Exit Conditions"},
    {C::FlatGroupBox6, Kind::GroupBox, C::TabSheet4, "Saver Exit Conditions", 20, 15, 255, 96},
    {C::MouseMoveCheck, Kind::Check, C::FlatGroupBox6, "Mouse Move Event", 20, 21},
    {C::MousePressCheck, Kind::Check, C::FlatGroupBox6, "Mouse Button Press", 20, 45},
    {C::KeyboardCheck, Kind::Check, C::FlatGroupBox6, "Keyboard Button Press", 20, 69},
    {C::ShowCursorCheck, Kind::Check, C::TabSheet4, "Show mouse cursor && Ignore mouse events", 32, 122},
    {C::EscKeyCheck, Kind::Check, C::TabSheet4, "Exit only when press ESC key ", 32, 146},
    // Room is left below the monitor choice for more of how pages show.
    {C::TabSheet5, Kind::Page, C::PageControl1, "Screens and sites"},
    {C::ScreensGroupBox, Kind::GroupBox, C::TabSheet5, "Screens", 20, 15, 205, 150},
    {C::WebMonitorPagesCheck, Kind::Check, C::ScreensGroupBox, "A page of its own on every monitor", 12, 22},
    {C::WebSeamlessCheck, Kind::Check, C::ScreensGroupBox, "Seamless page changes", 12, 44, -1, -1,
     true, "The next page loads out of sight and replaces the shown one once complete"},
    {C::WebAutoScrollCheck, Kind::Check, C::ScreensGroupBox, "Scroll long pages to their end", 12, 66, -1, -1, false,
     "A page taller than the screen scrolls down during its display interval"},
    {C::DesignWidthLabel, Kind::Label, C::ScreensGroupBox, "Fit pages made for a width of:", 12, 92},
    {C::WebDesignWidthSpin, Kind::Spin, C::ScreensGroupBox, "0", 12, 108, 66, 20, false,
     "Pages are laid out at this width and zoomed to fill each monitor's width"},
    {C::DesignWidthNote, Kind::Note, C::ScreensGroupBox, "pixels (0: as they are)", 84, 111, 115, 16},
    {C::SitesGroupBox, Kind::GroupBox, C::TabSheet5, "Signed-in sites", 240, 15, 200, 150},
    {C::SitesLabel, Kind::Note, C::SitesGroupBox, "Pages stay signed in to the sites you sign in to here.", 12, 20,
     176, 30},
    {C::SignInButton, Kind::Button, C::SitesGroupBox, "&Sign in to a site\u2026", 12, 54, 176, 25},
    {C::ForgetSitesButton, Kind::Button, C::SitesGroupBox, "&Forget signed-in sites", 12, 86, 176, 25},
    {C::SitesStatusLabel, Kind::Note, C::SitesGroupBox, "", 12, 118, 176, 26},
    {C::TabSheet2, Kind::Page, C::PageControl1, "Readme"},
    {C::memo1, Kind::Memo, C::TabSheet2, ""},
    {C::_Text2vexel, Kind::Label, {}, "- Powered by", 34, 322, -1, -1, false, nullptr, "credit"},
    {C::_TextWebsite, Kind::LinkLabel, {}, MakerName, 99, 322, -1, -1, false, MakerAddress, "credit maker"},
    {C::_BtnOK, Kind::Button, {}, "&OK", 319, 315, 73, 25},
    {C::Button1, Kind::Button, {}, "&Cancel", 401, 315, 73, 25},
};

// Has to list the pages in the order the table appends them to the notebook, because the index
// found here serves both as the notebook's page number and as the index into TabShown. TabSheet5,
// for example, is 2 in all three.
constexpr ConfigControl Pages[] = {C::TabSheet1, C::TabSheet4, C::TabSheet5, C::TabSheet2};
// The check boxes whose clicks are reported to Events, all through ShowCursorCheckClick. Clicks on
// the other check boxes are not passed on; their state is read with Checked.
constexpr ConfigControl ExitBoxes[] = {C::MouseMoveCheck, C::MousePressCheck, C::KeyboardCheck, C::ShowCursorCheck,
                                       C::EscKeyCheck};

// Flat controls with grey borders, the classic dialog fonts where the
// machine has them, blue underlined links and a grey credit line.
constexpr const char* DialogCss = R"(
#websaver-config, #websaver-config * {
  font-family: "MS Sans Serif", "Liberation Sans", Arial, "Nimbus Sans", sans-serif; font-size: 11px; }
#websaver-config .title { font-family: "Comic Sans MS", "Comic Neue", sans-serif; font-size: 19px; }
#websaver-config .link { font-size: 12px; }
#websaver-config .link link, #websaver-config .link link:visited, #websaver-config .link link:hover {
  color: rgb(55, 55, 255); }
#websaver-config .credit, #websaver-config .credit link, #websaver-config .credit link:visited,
#websaver-config .credit link:hover { color: rgb(143, 143, 143); }
#websaver-config .maker { padding-left: 3px; }
#websaver-config check, #websaver-config radio {
  border: 1px solid rgb(143, 143, 143); background-image: none; background-color: white; box-shadow: none;
  color: black; min-width: 11px; min-height: 11px; margin: 0 4px 0 0; -gtk-icon-shadow: none; }
#websaver-config check:disabled, #websaver-config radio:disabled { background-color: rgb(240, 240, 240); }
#websaver-config checkbutton, #websaver-config radiobutton { padding: 0; min-height: 0; }
#websaver-config frame.group > border { border: 1px solid rgb(143, 143, 143); border-radius: 0; }
#websaver-config frame.group > label { margin: 0 4px; }
#websaver-config frame.panel > border {
  border-style: solid; border-width: 2px; border-radius: 0;
  border-color: rgb(160, 160, 160) rgb(255, 255, 255) rgb(255, 255, 255) rgb(160, 160, 160); }
#websaver-config spinbutton { border: 1px solid rgb(143, 143, 143); border-radius: 0; min-height: 0;
  background-color: white; box-shadow: none; }
#websaver-config spinbutton entry { min-width: 0; min-height: 0; padding: 0 2px; }
#websaver-config spinbutton button { min-width: 0; min-height: 0; padding: 0 2px; border-radius: 0;
  border-width: 0 0 0 1px; border-color: rgb(143, 143, 143); box-shadow: none; }
#websaver-config notebook tab { min-height: 0; padding: 2px 8px; }
#websaver-config button.text-button { min-height: 0; padding: 0 4px; border-radius: 0; }
#websaver-config textview, #websaver-config textview text { background-color: white; }
)";

// Texts come from settings files written on Windows and on Linux: valid
// UTF-8 is shown as it is, anything else is read as the Windows code page.
std::string DisplayText(const std::string& text)
{
    // Plain ASCII and empty text pass this test and come back unchanged. A lone byte E9 fails it
    // and goes on to be converted to é.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gsize written = 0;
    gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "WINDOWS-1252", nullptr,
                                 &written, nullptr);
    // The conversion gives null when it cannot handle the input. The fallback then puts
    // replacement characters in place of the invalid bytes, so GTK, which accepts only UTF-8,
    // still gets text it can show.
    if (!converted)
        converted = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result = converted;
    g_free(converted);
    return result;
}

// A caption's access key: "&" marks it, "&&" is one ampersand.
std::string MnemonicOf(std::string_view caption)
{
    // GTK marks the access key with an underscore instead. "&Cancel" becomes "_Cancel", and
    // "cursor && Ignore" becomes "cursor & Ignore".
    std::string mnemonic;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                mnemonic += '&';
                // Steps over the second ampersand, which would otherwise be taken for an access
                // key mark of its own.
                ++i;
            } else {
                mnemonic += '_';
            }
        } else if (caption[i] == '_') {
            // GTK reads a doubled underscore as one literal underscore; a single one would turn
            // the next letter into the access key.
            mnemonic += "__";
        } else {
            mnemonic += caption[i];
        }
    }
    return mnemonic;
}

// Works on a component's Widget, where Build stores the number, and not on a box or layout placed
// around it. A widget without the number would read as 0.
ConfigControl ControlOf(gpointer widget)
{
    return static_cast<ConfigControl>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), ControlKey)));
}

// The argument has to be one of Pages. Any other control gives 4, which is past the end of
// TabShown.
size_t PageIndex(ConfigControl page)
{
    return static_cast<size_t>(std::find(std::begin(Pages), std::end(Pages), page) - std::begin(Pages));
}

} // namespace

// The callbacks GTK and GLib call. The dialog travels as the user data pointer, and being a nested
// friend lets these functions reach its private members. The work of each callback runs inside
// GuardCallback under a short name for the event.
struct ConfigDialogGtk::Signals {
    static gboolean DrawShape(GtkWidget* widget, cairo_t* cairo, gpointer)
    {
        GuardCallback("banner frame drawing", [&] {
            const double width = gtk_widget_get_allocated_width(widget);
            const double height = gtk_widget_get_allocated_height(widget);
            cairo_set_source_rgb(cairo, 64 / 255.0, 128 / 255.0, 128 / 255.0);
            cairo_set_line_width(cairo, 1);
            // The half-pixel inset puts the one-pixel line on pixel centres, so it stays sharp. At
            // a width of 468 it runs from 0.5 to 467.5 and fills the first and last pixel columns
            // exactly.
            cairo_rectangle(cairo, 0.5, 0.5, width - 1, height - 1);
            cairo_stroke(cairo);
        });
        return FALSE;
    }

    static void CheckClicked(GtkWidget* widget, ConfigDialogGtk* self)
    {
        // Setting a toggle button from code emits "clicked" just as the user does. Filling holds
        // back the clicks SetChecked causes, and the null Events those caused by the initial ticks
        // in Build.
        if (self->Filling || !self->Events)
            return;
        const ConfigControl box = ControlOf(widget);
        // GTK has already changed the tick when this handler runs, so the event handler sees the
        // new state through Checked.
        if (std::find(std::begin(ExitBoxes), std::end(ExitBoxes), box) != std::end(ExitBoxes))
            GuardCallback("exit condition click", [&] { self->Events->ShowCursorCheckClick(); });
    }

    static void ButtonClicked(GtkWidget* widget, ConfigDialogGtk* self)
    {
        if (!self->Events)
            return;
        switch (ControlOf(widget)) {
        case C::_BtnOK:
            GuardCallback("OK", [&] { self->Events->_BtnOKClick(); });
            break;
        case C::SignInButton:
            GuardCallback("signing in to a site", [&] { self->Events->SignInButtonClick(); });
            break;
        case C::ForgetSitesButton:
            GuardCallback("forgetting the signed-in sites", [&] { self->Events->ForgetSitesButtonClick(); });
            break;
        // Of the four buttons in the table only Button1, the Cancel button, gets here. A new
        // button needs a case of its own or it will act as Cancel.
        default:
            GuardCallback("Cancel", [&] { self->Events->Button1Click(); });
            break;
        }
    }

    // The link's own address is not used: the click opens the label's hint.
    static gboolean LinkActivated(GtkLabel* label, gchar*, ConfigDialogGtk* self)
    {
        if (self->Events)
            GuardCallback("link click", [&] { self->Events->_TextWebsiteClick(ControlOf(label)); });
        // TRUE tells GTK the link has been dealt with; otherwise it would go on to open the
        // placeholder address that ShowLabelText puts in.
        return TRUE;
    }

    static gboolean BannerReleased(GtkWidget*, GdkEventButton* event, ConfigDialogGtk* self)
    {
        // Other mouse buttons are swallowed without an effect.
        if (event->button == GDK_BUTTON_PRIMARY && self->Events)
            GuardCallback("banner click", [&] { self->Events->BannerImageClick(); });
        return TRUE;
    }

    // The banner's event window is an input-only one of its own; the pointer
    // entering it is where its cursor can be set.
    static gboolean BannerEntered(GtkWidget* widget, GdkEventCrossing* event, ConfigDialogGtk* self)
    {
        GuardCallback("banner cursor", [&] {
            // Looked up at each entry, so a SetHandCursor call made after Build still takes
            // effect.
            if (!self->Of(C::BannerImage).HandCursor)
                return;
            GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
            // A null cursor, when the theme has no such name, makes the window use its parent's
            // cursor. The window keeps a reference of its own, so the one from creation is dropped
            // below.
            gdk_window_set_cursor(event->window, hand);
            if (hand)
                g_object_unref(hand);
        });
        return FALSE;
    }

    // The close box stores nothing, as Cancel does.
    static gboolean DeleteRequested(GtkWidget*, GdkEvent*, ConfigDialogGtk* self)
    {
        GuardCallback("close box", [&] { self->Close(); });
        // TRUE stops GTK from destroying the window here. Its widgets stay valid after the loop
        // ends, and the destructor destroys them.
        return TRUE;
    }

    // GLib calls this from the main loop and not from within the signal handler itself, so it may
    // use GTK freely.
    static gboolean Terminate(gpointer data)
    {
        GuardCallback("termination signal", [&] { static_cast<ConfigDialogGtk*>(data)->Close(); });
        // Keeps the source installed, so that the id the destructor passes to g_source_remove is
        // still valid after a signal has come.
        return G_SOURCE_CONTINUE;
    }
};

bool ConfigDialogGtk::OpenDisplay()
{
    // Without a display this returns false instead of ending the process, as gtk_init would. No
    // command line is passed, so GTK parses no options.
    return gtk_init_check(nullptr, nullptr);
}

ConfigDialogGtk::ConfigDialogGtk() : Loop(g_main_loop_new(nullptr, FALSE))
{
    // The rules apply only below the widget name "websaver-config", which Build gives to the
    // window; message boxes do not carry that name.
    AddScreenStyle(DialogCss);
    Build();
    // The sources belong to the default main context, which the nested loop of a message box
    // serves too, so a signal is also handled while a message is open.
    SignalSources[0] = g_unix_signal_add(SIGTERM, Signals::Terminate, this);
    SignalSources[1] = g_unix_signal_add(SIGINT, Signals::Terminate, this);
}

ConfigDialogGtk::~ConfigDialogGtk()
{
    // The sources hold a plain pointer to this dialog, so they go before anything they use.
    for (guint source : SignalSources)
        g_source_remove(source);
    gtk_widget_destroy(Window);
    // This radio button is in no container, so destroying the window does not reach it. The
    // reference taken in Build is released right after.
    gtk_widget_destroy(NoSequenceRadio);
    g_object_unref(NoSequenceRadio);
    g_main_loop_unref(Loop);
}

// Creates each widget, wires its signals, places it in its parent and shows it, while the window
// itself stays hidden until Run. Events is still null here, so no handler of the events object is
// called.
void ConfigDialogGtk::Build()
{
    Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(Window, "websaver-config");
    gtk_window_set_title(GTK_WINDOW(Window), DesignCaption);
    gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
    gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(Window), GDK_WINDOW_TYPE_HINT_DIALOG);
    g_signal_connect(Window, "delete-event", G_CALLBACK(Signals::DeleteRequested), this);

    // A layout, not a fixed container: a label with a very long text is cut
    // off at the edge instead of widening the dialog.
    GtkWidget* client = gtk_layout_new(nullptr, nullptr);
    // A layout does not ask for room for its children, so the dialog's size has to be requested
    // explicitly.
    gtk_widget_set_size_request(client, ClientWidth, ClientHeight);
    gtk_container_add(GTK_CONTAINER(Window), client);
    gtk_widget_show(client);

    // Ticked when the sequence matches none of the three visible buttons.
    NoSequenceRadio = gtk_radio_button_new(nullptr);
    // Takes over the floating reference, which a container would otherwise have claimed. It keeps
    // the button alive until the destructor.
    g_object_ref_sink(NoSequenceRadio);

    for (const Design& design : FormDefinition) {
        Component& component = Of(design.Id);
        component.Left = design.Left;
        component.Top = design.Top;
        component.Text = design.Text;
        GtkWidget* widget = nullptr;
        GtkWidget* placed = nullptr;
        switch (design.Type) {
        case Kind::Shape:
            widget = gtk_drawing_area_new();
            g_signal_connect(widget, "draw", G_CALLBACK(Signals::DrawShape), nullptr);
            break;
        case Kind::Image:
            widget = gtk_image_new();
            // An image has no window of its own to receive mouse events, so an event box around it
            // does. Its invisible window catches the events without painting a background over the
            // banner.
            placed = gtk_event_box_new();
            gtk_event_box_set_visible_window(GTK_EVENT_BOX(placed), FALSE);
            gtk_widget_add_events(placed, GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK);
            g_signal_connect(placed, "button-release-event", G_CALLBACK(Signals::BannerReleased), this);
            g_signal_connect(placed, "enter-notify-event", G_CALLBACK(Signals::BannerEntered), this);
            gtk_container_add(GTK_CONTAINER(placed), widget);
            break;
        case Kind::Label:
        case Kind::LinkLabel:
            widget = gtk_label_new(nullptr);
            component.IsLink = design.Type == Kind::LinkLabel;
            // Plain labels are connected as well, because MakeLink can turn one into a link later.
            g_signal_connect(widget, "activate-link", G_CALLBACK(Signals::LinkActivated), this);
            break;
        case Kind::Note:
            widget = gtk_label_new(nullptr);
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
            gtk_label_set_xalign(GTK_LABEL(widget), 0);
            gtk_label_set_yalign(GTK_LABEL(widget), 0);
            break;
        case Kind::Notebook:
            widget = gtk_notebook_new();
            break;
        case Kind::Page:
            widget = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(widget), GTK_SHADOW_IN);
            gtk_style_context_add_class(gtk_widget_get_style_context(widget), "panel");
            // Appending fixes the page's number, which has to agree with its index in Pages.
            gtk_notebook_append_page(GTK_NOTEBOOK(Of(*design.Parent).Widget), widget, gtk_label_new(design.Text));
            break;
        case Kind::GroupBox:
            widget = gtk_frame_new(design.Text);
            gtk_style_context_add_class(gtk_widget_get_style_context(widget), "group");
            // The frame is sized itself, since a layout does not stretch its children. The
            // children go into the same layout, on top of the frame, so their positions count from
            // the outer corner of the box, title included, and not from inside its border.
            gtk_widget_set_size_request(widget, design.Width, design.Height);
            placed = gtk_layout_new(nullptr, nullptr);
            gtk_layout_put(GTK_LAYOUT(placed), widget, 0, 0);
            component.Inner = placed;
            break;
        case Kind::Radio:
            // Joins every radio button to the group of the hidden one, so that at most one of the
            // visible buttons is ticked.
            widget = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(NoSequenceRadio),
                                                                    MnemonicOf(design.Text).c_str());
            break;
        case Kind::Check:
            widget = gtk_check_button_new_with_mnemonic(MnemonicOf(design.Text).c_str());
            g_signal_connect(widget, "clicked", G_CALLBACK(Signals::CheckClicked), this);
            break;
        case Kind::Spin:
            widget = design.Id == C::WebDesignWidthSpin
                         ? gtk_spin_button_new_with_range(0, MaxDesignWidth, 1)
                         : gtk_spin_button_new_with_range(MinPageInterval, MaxPageInterval, 1);
            // Only digits can be typed; an emptied field reads as the minimum.
            gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(widget), TRUE);
            // std::stoi throws on text that is not a number, so a spin button's row always needs
            // digits. The spin button keeps the value within its range.
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget), std::stoi(design.Text));
            // A size request is only a lower bound. Asking for few characters keeps the entry's
            // own minimum from pushing the control beyond the width in the table.
            gtk_entry_set_width_chars(GTK_ENTRY(widget), 2);
            break;
        case Kind::Memo:
            widget = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(widget), GTK_WRAP_NONE);
            placed = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(placed), GTK_POLICY_ALWAYS, GTK_POLICY_ALWAYS);
            gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(placed), FALSE);
            gtk_container_add(GTK_CONTAINER(placed), widget);
            break;
        case Kind::Button:
            widget = gtk_button_new_with_mnemonic(MnemonicOf(design.Text).c_str());
            g_signal_connect(widget, "clicked", G_CALLBACK(Signals::ButtonClicked), this);
            break;
        }
        // For most kinds the widget is placed directly; the image, group box and memo have set a
        // wrapper above.
        if (!placed)
            placed = widget;
        component.Widget = widget;
        component.Placed = placed;
        // Stored on the widget that emits the signals, since that is the one callbacks hand to
        // ControlOf.
        g_object_set_data(G_OBJECT(widget), ControlKey, GINT_TO_POINTER(static_cast<int>(design.Id)));
        if (design.Style) {
            gchar** classes = g_strsplit(design.Style, " ", -1);
            for (gchar** name = classes; *name; ++name)
                gtk_style_context_add_class(gtk_widget_get_style_context(widget), *name);
            g_strfreev(classes);
        }
        if (design.Width >= 0)
            gtk_widget_set_size_request(placed, design.Width, design.Height);
        // Ticking IntelliRadio here takes the tick away from the hidden radio button, which held
        // it as the first of the group.
        if (design.Type == Kind::Check || design.Type == Kind::Radio)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), design.Ticked);

        // A page's panel fills its page; the memo fills its panel; the rest
        // sit at their positions in their parent.
        if (design.Type == Kind::Memo) {
            // A frame holds a single child, so the memo takes the place of the layout that other
            // pages get below.
            gtk_container_add(GTK_CONTAINER(Of(*design.Parent).Widget), placed);
        } else if (design.Type != Kind::Page) {
            GtkWidget* holder = client;
            if (design.Parent) {
                Component& parent = Of(*design.Parent);
                // A page gets its layout with its first child. A group box already has one from
                // its own creation.
                if (!parent.Inner) {
                    parent.Inner = gtk_layout_new(nullptr, nullptr);
                    gtk_container_add(GTK_CONTAINER(parent.Widget), parent.Inner);
                    gtk_widget_show(parent.Inner);
                }
                holder = parent.Inner;
            }
            // MoveTo and BringToFront need this layout. It stays null for pages and the memo, so
            // neither method may be called for them.
            component.Layout = holder;
            gtk_layout_put(GTK_LAYOUT(holder), placed, design.Left, design.Top);
        }
        ShowLabelText(component);
        if (design.Hint)
            SetHint(design.Id, design.Hint);
        gtk_widget_show(widget);
        // The banner's image is shown but its event box is not, so the banner stays out of sight,
        // and out of the mouse's way, until SetVisible shows the box.
        if (design.Id != C::BannerImage)
            gtk_widget_show(placed);
    }

    GtkWidget* ok = Of(C::_BtnOK).Widget;
    // GTK accepts a widget as the window's default only once it has this flag.
    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(Window), ok);
}

void ConfigDialogGtk::Run(ConfigDialogEvents& events)
{
    // Only the pointer is kept, so the events object has to live as long as the dialog can call
    // it.
    Events = &events;
    events.FormShow();
    // FormShow may already have called Close. Quitting a loop that is not running yet has no
    // lasting effect, so without this test the loop would start with the window gone and nothing
    // left to end it.
    if (Closed)
        return;
    gtk_widget_show(Window);
    gtk_widget_grab_focus(Of(C::Button1).Widget);
    g_main_loop_run(Loop);
}

std::string ConfigDialogGtk::Caption() const
{
    // Gives the title as shown, after conversion to UTF-8, whereas Text gives a label's text as it
    // was set.
    return gtk_window_get_title(GTK_WINDOW(Window));
}

void ConfigDialogGtk::SetCaption(const std::string& caption)
{
    gtk_window_set_title(GTK_WINDOW(Window), DisplayText(caption).c_str());
}

std::string ConfigDialogGtk::Text(ConfigControl control) const
{
    const Component& component = Of(control);
    if (control == C::memo1) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(component.Widget));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string result = text;
        g_free(text);
        return result;
    }
    // A spin button is an entry in GTK 3, so its number is returned as the text in the field, "10"
    // for WebIntervalSpin at the start.
    if (GTK_IS_ENTRY(component.Widget))
        return gtk_entry_get_text(GTK_ENTRY(component.Widget));
    return component.Text;
}

void ConfigDialogGtk::SetText(ConfigControl control, const std::string& text)
{
    Component& component = Of(control);
    if (control == C::memo1) {
        const std::string shown = DisplayText(text);
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(component.Widget)), shown.c_str(),
                                 static_cast<gint>(shown.size()));
        return;
    }
    // The text is stored unconverted, so that Text gives back the same bytes, even those that are
    // not UTF-8.
    component.Text = text;
    ShowLabelText(component);
}

void ConfigDialogGtk::ShowLabelText(Component& component)
{
    // Build calls this for every component; those that are not labels pass through untouched.
    if (!GTK_IS_LABEL(component.Widget))
        return;
    const std::string shown = DisplayText(component.Text);
    if (!component.IsLink) {
        gtk_label_set_text(GTK_LABEL(component.Widget), shown.c_str());
        return;
    }
    // The text goes into Pango markup, where a bare ampersand or angle bracket would make parsing
    // fail. It is converted first because markup also has to be valid UTF-8.
    gchar* escaped = g_markup_escape_text(shown.c_str(), -1);
    const std::string markup = std::string("<a href=\"about:blank\">") + escaped + "</a>";
    g_free(escaped);
    gtk_label_set_markup(GTK_LABEL(component.Widget), markup.c_str());
}

void ConfigDialogGtk::SetNumber(ConfigControl control, int value)
{
    // The control has to be a spin button. A number outside its range is moved to the nearest
    // limit: -5 becomes 0 in WebDesignWidthSpin.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(Of(control).Widget), value);
}

bool ConfigDialogGtk::Checked(ConfigControl control) const
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Of(control).Widget));
}

void ConfigDialogGtk::SetChecked(ConfigControl control, bool checked)
{
    GtkWidget* widget = Of(control).Widget;
    // GTK emits "clicked" before set_active returns, so the flag is needed only around these
    // calls.
    Filling = true;
    if (GTK_IS_RADIO_BUTTON(widget) && !checked) {
        // GTK does not let the ticked button of a group be unticked by itself, so the tick moves
        // to the hidden one. A button that is not ticked is left alone: clearing WebShuffleRadio
        // while IntelliRadio is ticked must not take the tick from IntelliRadio.
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(NoSequenceRadio), TRUE);
    } else {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), checked);
    }
    Filling = false;
}

void ConfigDialogGtk::SetEnabled(ConfigControl control, bool enabled)
{
    // Acts on the placed widget, so disabling a group box also disables the controls in its
    // layout.
    gtk_widget_set_sensitive(Of(control).Placed, enabled);
}

void ConfigDialogGtk::SetVisible(ConfigControl control, bool visible)
{
    // Pages are switched with SetTabVisible instead, because UpdateTabs sets their visibility
    // afresh on each call.
    gtk_widget_set_visible(Of(control).Placed, visible);
}

std::string ConfigDialogGtk::Hint(ConfigControl control) const
{
    return Of(control).Hint;
}

void ConfigDialogGtk::SetHint(ConfigControl control, const std::string& hint)
{
    Component& component = Of(control);
    component.Hint = hint;
    // A null text removes the tooltip, so an empty hint shows no empty box. Hint keeps returning
    // the text as it was given.
    gtk_widget_set_tooltip_text(component.Placed, hint.empty() ? nullptr : DisplayText(hint).c_str());
}

ControlBounds ConfigDialogGtk::Bounds(ConfigControl control) const
{
    const Component& component = Of(control);
    int width = 0;
    // Asks for the natural width and not the allocated one, which does not exist yet when FormShow
    // runs before the window is shown.
    gtk_widget_get_preferred_width(component.Placed, nullptr, &width);
    return ControlBounds{component.Left, component.Top, width};
}

void ConfigDialogGtk::MoveTo(ConfigControl control, int left, int top)
{
    Component& component = Of(control);
    // The position is recorded as well, because BringToFront puts the widget back at it and Bounds
    // reports it.
    component.Left = left;
    component.Top = top;
    gtk_layout_move(GTK_LAYOUT(component.Layout), component.Placed, left, top);
}

void ConfigDialogGtk::BringToFront(ConfigControl control)
{
    // A layout draws, and stacks the input windows of, its children in the
    // order they were added.
    Component& component = Of(control);
    // Removing the widget drops the layout's reference. Without one held here the widget would be
    // destroyed before it could be added again as the last, topmost child.
    g_object_ref(component.Placed);
    gtk_container_remove(GTK_CONTAINER(component.Layout), component.Placed);
    gtk_layout_put(GTK_LAYOUT(component.Layout), component.Placed, component.Left, component.Top);
    g_object_unref(component.Placed);
}

void ConfigDialogGtk::SetHandCursor(ConfigControl control)
{
    // Only sets a mark, which BannerEntered reads for the banner the next time the pointer enters
    // it.
    Of(control).HandCursor = true;
}

void ConfigDialogGtk::MakeLink(ConfigControl label)
{
    Component& component = Of(label);
    // Has to be set before ShowLabelText, which chooses between plain text and link markup by it.
    // The click handler was connected when the label was built.
    component.IsLink = true;
    gtk_style_context_add_class(gtk_widget_get_style_context(component.Widget), "link");
    ShowLabelText(component);
}

void ConfigDialogGtk::ShowPage(ConfigControl page)
{
    WantedPage = static_cast<int>(PageIndex(page));
    UpdateTabs();
}

void ConfigDialogGtk::SetTabVisible(ConfigControl page, bool visible)
{
    TabShown[PageIndex(page)] = visible;
    UpdateTabs();
}

void ConfigDialogGtk::UpdateTabs()
{
    // A notebook shows no tab for a hidden page. With every tab hidden the
    // wanted page stays in view without one.
    const bool anyTab = std::find(TabShown.begin(), TabShown.end(), true) != TabShown.end();
    for (size_t i = 0; i < TabShown.size(); ++i)
        gtk_widget_set_visible(Of(Pages[i]).Widget, TabShown[i] || (!anyTab && static_cast<int>(i) == WantedPage));
    GtkNotebook* notebook = GTK_NOTEBOOK(Of(C::PageControl1).Widget);
    gtk_notebook_set_show_tabs(notebook, anyTab);
    // Comes after the visibility changes, because a notebook refuses to switch to a hidden page
    // and moves away from the current one when it is hidden. Each call returns to WantedPage, even
    // if the user has picked another tab since.
    gtk_notebook_set_current_page(notebook, WantedPage);
}

bool ConfigDialogGtk::LoadPicture(ConfigControl image, const std::string& path)
{
    const std::unique_ptr<Picture> picture = Picture::Load(path);
    if (!picture)
        return false;
    int width = 0, height = 0;
    // Reads back the size requested in Build, 468 by 60 for the banner, so the picture is
    // stretched to the design size whatever its own proportions. On either failure the image shown
    // before stays.
    gtk_widget_get_size_request(Of(image).Placed, &width, &height);
    const std::unique_ptr<Picture> stretched = picture->Stretched(width, height);
    if (!stretched)
        return false;
    // The image widget takes its own reference to the pixbuf, so the stretched picture may go out
    // of scope.
    gtk_image_set_from_pixbuf(GTK_IMAGE(Of(image).Widget), stretched->Pixbuf());
    return true;
}

void ConfigDialogGtk::ShowErrorMessage(const std::string& text, const std::string& caption)
{
    // The text is passed as an argument to "%s", so percent signs in it are shown and not read as
    // format codes.
    GtkWidget* message = gtk_message_dialog_new(GTK_WINDOW(Window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                                GTK_BUTTONS_OK, "%s", DisplayText(text).c_str());
    gtk_window_set_title(GTK_WINDOW(message), DisplayText(caption).c_str());
    // Lets Close find the box while gtk_dialog_run blocks in its own nested loop. It is cleared
    // before the box is destroyed, so Close does not meet a dead widget.
    Message = message;
    gtk_dialog_run(GTK_DIALOG(message));
    Message = nullptr;
    gtk_widget_destroy(message);
}

bool ConfigDialogGtk::Confirm(const std::string& text, const std::string& action, const std::string& caption)
{
    GtkWidget* message = gtk_message_dialog_new(GTK_WINDOW(Window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                                GTK_BUTTONS_NONE, "%s", DisplayText(text).c_str());
    gtk_dialog_add_button(GTK_DIALOG(message), "_Cancel", GTK_RESPONSE_CANCEL);
    // The underscore makes the first letter of the action its access key.
    gtk_dialog_add_button(GTK_DIALOG(message), ("_" + DisplayText(action)).c_str(), GTK_RESPONSE_ACCEPT);
    // Enter therefore declines unless the user moves to the other button.
    gtk_dialog_set_default_response(GTK_DIALOG(message), GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(message), DisplayText(caption).c_str());
    Message = message;
    // Every other response counts as no, including the box being closed and the one Close sends.
    const bool accepted = gtk_dialog_run(GTK_DIALOG(message)) == GTK_RESPONSE_ACCEPT;
    Message = nullptr;
    gtk_widget_destroy(message);
    return accepted;
}

void ConfigDialogGtk::Close()
{
    // A termination signal while the message waits ends its loop as well.
    if (Message)
        gtk_dialog_response(GTK_DIALOG(Message), GTK_RESPONSE_DELETE_EVENT);
    // Tells Run not to start the loop when this happens during FormShow.
    Closed = true;
    gtk_widget_hide(Window);
    // Only marks the outer loop as finished. A message box's nested loop has to return first,
    // which is why it is answered above.
    g_main_loop_quit(Loop);
}

} // namespace websaver::platform
