// Loaded into the saver with LD_PRELOAD by the integration tests to tell
// whether a preloaded library still comes before GTK's own libraries: GDK
// asks Xlib for its atoms with XInternAtoms as it opens the display, and
// this one leaves the file that WEBSAVER_TEST_CALL_SEEN names behind when
// it is reached.

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" Status XInternAtoms(Display* display, char** names, int count, Bool onlyIfExists, Atom* atoms)
{
    using Real = Status (*)(Display*, char**, int, Bool, Atom*);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "XInternAtoms"));
    if (const char* seen = std::getenv("WEBSAVER_TEST_CALL_SEEN"))
        ::close(::open(seen, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    return real(display, names, count, onlyIfExists, atoms);
}
