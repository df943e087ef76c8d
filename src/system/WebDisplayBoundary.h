#pragma once

// What passes between a runtime and the web display module it loads. A
// packaged saver carries a copy of the runtime and loads whatever module is
// installed, possibly of another version, so each side tells the other what
// it is before anything crosses.
//
// The two C entries below are exported by every module of every version and
// never change, so that a runtime copy of any age can tell whether a module
// fits it and, when it does not, which runtime the module belongs to.
//
// The boundary version (WEBSAVER_BOUNDARY_VERSION, generated at build time)
// is a hash over this header and the project headers whose types cross the
// run entry: SaverProcess with everything it holds, PayloadSource and the
// close deadline. The runtime calls the run entry only when the module's
// version equals its own.

namespace websaver {
class PayloadSource;
struct SaverProcess;
} // namespace websaver

namespace websaver::platform {

// Made by the runtime and started and finished by the module: its header and
// its source (which lays out what it points to) are both part of the version.
class CloseDeadline;

// The module's file name, found through the runtime's run path.
constexpr const char* WebDisplayModuleName = "libwebsaver-web.so";

// const char* websaver_web_display_boundary(void): the module's boundary version.
constexpr const char* WebDisplayBoundaryEntry = "websaver_web_display_boundary";
// const char* websaver_web_display_runtime(void): the absolute path of the
// runtime executable built and installed with the module.
constexpr const char* WebDisplayRuntimeEntry = "websaver_web_display_runtime";

// int websaver_run_web_display(SaverProcess*, PayloadSource*, CloseDeadline*):
// runs the web display (app::RunWebDisplay) and returns the run's exit code.
constexpr const char* WebDisplayRunEntry = "websaver_run_web_display";
using WebDisplayRun = int (*)(SaverProcess*, PayloadSource*, CloseDeadline*);

// int websaver_run_sign_in(const char* address): runs the sign-in window
// (app::RunSignIn) at the address ("" for none) and returns the run's exit
// code. Only a C string crosses it, so a runtime may call it in a module of
// any boundary version that has it.
constexpr const char* SignInRunEntry = "websaver_run_sign_in";
using SignInRun = int (*)(const char*);

} // namespace websaver::platform
