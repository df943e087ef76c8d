/*
 * Checks with two tables how a start is routed: which module its arguments call for, and whether
 * the run stays here, goes to another runtime or ends with a message. The plan tests build a
 * request and a module check from a table row, pass PlanModuleRun a fake usability test in place
 * of the file system, and compare the step, runtime, arguments and message. The start tests feed
 * arguments through ReadHostWindowRequest into ModuleOfStart. A new rule is covered by adding a
 * row, not another test body.
 */
#include "startup/RuntimeHandOff.h"

#include <gtest/gtest.h>

#include <set>

using namespace websaver;

namespace {

// Passed as the path of the running executable, so a hand-off must name it after "--saver".
constexpr const char* Saver = "/home/u/old.scr";
constexpr const char* Installed = "/usr/bin/websaver";
constexpr const char* TreeRuntime = "/src/build/bin/websaver";

// One row of the plan table. ModuleRuntime is the runtime the module names, empty when it names
// none, and Usable holds the paths the fake check accepts.
struct PlanCase {
    const char* Name;
    ModuleFit Fit;
    const char* ModuleRuntime;
    std::vector<std::string> Arguments;
    bool StartedWithSaverFile;
    std::set<std::string> Usable;
    ModuleRunPlan::Step Next;
    const char* Runtime; // HandOff: the runtime chosen
};

class PlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, RunsHereHandsOffOrTellsWhatToDo)
{
    const PlanCase& c = GetParam();
    std::vector<std::string> arguments = c.Arguments;
    // Simulates a run that was itself handed a file. The pair goes in front of the row's own
    // arguments and names a saver other than ownPath.
    if (c.StartedWithSaverFile)
        arguments.insert(arguments.begin(), {"--saver", "/home/u/other.scr"});
    const SaverFileRequest request = ReadSaverFileRequest(arguments);
    const ModuleCheck module{c.Fit, "the module does not fit", c.ModuleRuntime};
    const ModuleRunPlan plan = PlanModuleRun(module, request, Saver, Installed, [&](const std::string& path) {
        // An empty string means usable, and anything else is the reason for refusal. The explicit
        // std::string() gives both branches one type.
        return c.Usable.contains(path) ? std::string() : "not there";
    });

    // Asserted rather than expected, because the checks below read fields that belong to one
    // particular step.
    ASSERT_EQ(plan.Next, c.Next) << plan.Message;
    if (c.Next == ModuleRunPlan::Step::HandOff) {
        EXPECT_EQ(plan.Runtime, c.Runtime);
        // The saver's own path comes first and the original arguments follow in order, so {"/s"}
        // becomes {"--saver", "/home/u/old.scr", "/s"}.
        std::vector<std::string> expected{"--saver", Saver};
        expected.insert(expected.end(), c.Arguments.begin(), c.Arguments.end());
        EXPECT_EQ(plan.Arguments, expected);
    }
    if (c.Next == ModuleRunPlan::Step::CannotRun) {
        // The reason given in the module check must reach the user along with the advice.
        EXPECT_NE(plan.Message.find("the module does not fit"), std::string::npos) << plan.Message;
        EXPECT_NE(plan.Message.find("Install the websaver runtime, or rebuild the saver with websaver-build"),
                  std::string::npos)
            << plan.Message;
    }
}

using Step = ModuleRunPlan::Step;

// The rows fix the order of preference: with both runtimes usable the module's own is chosen, and
// with only the installed one usable that takes over. In the last row the installed runtime is
// usable, yet the run stops because it came with a saver file.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanTest,
    testing::Values(
        PlanCase{"FittingModuleRunsHere", ModuleFit::Fits, Installed, {"/s"}, false, {Installed}, Step::RunHere, ""},
        PlanCase{"OtherBoundaryGoesToTheModulesRuntime", ModuleFit::OtherBoundary, TreeRuntime, {"/s"}, false,
                 {TreeRuntime, Installed}, Step::HandOff, TreeRuntime},
        PlanCase{"HostedArgumentsGoAlong", ModuleFit::OtherBoundary, Installed, {"-window-id", "0x400001"}, false,
                 {Installed}, Step::HandOff, Installed},
        PlanCase{"ModuleNamingNoRuntimeGoesToTheInstalledOne", ModuleFit::OtherBoundary, "", {"/s"}, false,
                 {Installed}, Step::HandOff, Installed},
        PlanCase{"UnusableModuleRuntimeFallsBackToTheInstalledOne", ModuleFit::OtherBoundary, TreeRuntime, {"/s"},
                 false, {Installed}, Step::HandOff, Installed},
        PlanCase{"MissingModuleGoesToTheInstalledRuntime", ModuleFit::Missing, "", {"/s"}, false, {Installed},
                 Step::HandOff, Installed},
        PlanCase{"NothingUsableTellsWhatToDo", ModuleFit::OtherBoundary, TreeRuntime, {"/s"}, false, {},
                 Step::CannotRun, ""},
        PlanCase{"MissingModuleAndRuntimeTellsWhatToDo", ModuleFit::Missing, "", {"/s"}, false, {}, Step::CannotRun,
                 ""},
        PlanCase{"AHandedRunIsNeverHandedOn", ModuleFit::OtherBoundary, Installed, {"/s"}, true, {Installed},
                 Step::CannotRun, ""}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.Name; });

struct StartModuleCase {
    const char* Name;
    std::vector<std::string> Arguments;
    bool RunAsExe;
    StartModule Module;
};

class StartModuleTest : public testing::TestWithParam<StartModuleCase> {};

TEST_P(StartModuleTest, EachModeLoadsTheModuleItRunsIn)
{
    const StartModuleCase& c = GetParam();
    const HostWindowRequest host = ReadHostWindowRequest(c.Arguments, nullptr);
    EXPECT_EQ(ModuleOfStart(host, c.Arguments, c.RunAsExe), c.Module);
}

// "/a" is told apart by its argument: alone it counts as settings, while with a window value, even
// "0", it needs no module. The last row shows runAsExe overriding "/c".
INSTANTIATE_TEST_SUITE_P(
    Table, StartModuleTest,
    testing::Values(StartModuleCase{"Run", {"/s"}, false, StartModule::WebDisplay},
                    StartModuleCase{"HostedRoot", {"-root"}, false, StartModule::WebDisplay},
                    StartModuleCase{"HostedWindow", {"-window-id", "12"}, false, StartModule::WebDisplay},
                    StartModuleCase{"Settings", {"/c"}, false, StartModule::Desktop},
                    StartModuleCase{"NoArguments", {}, false, StartModule::Desktop},
                    StartModuleCase{"Preview", {"/p", "12"}, false, StartModule::Desktop},
                    StartModuleCase{"Password", {"/a", "12"}, false, StartModule::None},
                    StartModuleCase{"PasswordWithoutAWindowConfigures", {"/a"}, false, StartModule::Desktop},
                    StartModuleCase{"PasswordWithoutAUsableWindow", {"/a", "0"}, false, StartModule::None},
                    StartModuleCase{"ExeRunsWhateverTheArguments", {"/c"}, true, StartModule::WebDisplay}),
    [](const testing::TestParamInfo<StartModuleCase>& info) { return info.param.Name; });

} // namespace
