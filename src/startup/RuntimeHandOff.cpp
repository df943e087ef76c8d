/*
 * Decides, without opening a window or starting a process, which module a start needs and what to
 * do when that module does not fit. The plan it returns either names another runtime with its
 * arguments or carries a message for the user.
 */
#include "startup/RuntimeHandOff.h"

#include "startup/Startup.h"

namespace websaver {

namespace {

constexpr const char* WhatToDo = "Install the websaver runtime, or rebuild the saver with websaver-build.";

ModuleRunPlan CannotRun(const std::string& why)
{
    ModuleRunPlan plan;
    plan.Next = ModuleRunPlan::Step::CannotRun;
    plan.Message = why + ". " + WhatToDo;
    return plan;
}

} // namespace

StartModule ModuleOfStart(const HostWindowRequest& host, const std::vector<std::string>& arguments, bool runAsExe)
{
    StartupState state;
    if (host.Requested)
        UseHostWindow(state, host.Window);
    else
        ParseCommandLine(arguments, state, nullptr);
    // Set before the mode is chosen, since ChooseModeAction reads the state.
    state.RunAsExe = runAsExe;
    switch (ChooseModeAction(state, [] { return false; })) {
    case ModeAction::WebWindow:
        return StartModule::WebDisplay;
    case ModeAction::SettingsDialog:
    case ModeAction::StaticPreview:
    case ModeAction::NamePreview:
        return StartModule::Desktop;
    case ModeAction::PasswordChange:
    case ModeAction::Nothing:
        return StartModule::None;
    }
    return StartModule::None;
}

ModuleRunPlan PlanModuleRun(const ModuleCheck& module, const SaverFileRequest& request,
                                    const std::string& ownPath, const std::string& installedRuntime,
                                    const std::function<std::string(const std::string&)>& whyNotUsable)
{
    if (module.Fit == ModuleFit::Fits)
        return {};
    // A request that already names a saver file gets the message at once, and no other runtime is
    // tried.
    if (request.File)
        return CannotRun(module.Detail);

    // The module's own runtime first: it is the one that surely fits it.
    std::vector<std::string> candidates;
    if (!module.Runtime.empty())
        candidates.push_back(module.Runtime);
    // The same path is not added twice, or its refusal would be checked and reported twice.
    if (!installedRuntime.empty() && installedRuntime != module.Runtime)
        candidates.push_back(installedRuntime);

    std::string refusals;
    for (const std::string& runtime : candidates) {
        const std::string why = whyNotUsable(runtime);
        // An empty reason means usable, and the first usable candidate ends the search.
        if (why.empty()) {
            ModuleRunPlan plan;
            plan.Next = ModuleRunPlan::Step::HandOff;
            plan.Runtime = runtime;
            plan.Arguments = {"--saver", ownPath};
            plan.Arguments.insert(plan.Arguments.end(), request.Arguments.begin(), request.Arguments.end());
            return plan;
        }
        refusals += (refusals.empty() ? "" : "; ") + runtime + ": " + why;
    }
    // Each refused candidate adds text, so this is empty only when there was no candidate.
    if (refusals.empty())
        return CannotRun(module.Detail + ", and no installed websaver runtime is known to take the run over");
    return CannotRun(module.Detail + ", and no installed websaver runtime can take the run over (" + refusals + ")");
}

} // namespace websaver
