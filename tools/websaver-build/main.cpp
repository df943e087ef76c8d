// websaver-build: makes a packaged saver from a settings file and its content.

#include "PackageBuilder.h"
#include "startup/FileHelpers.h"
#include "system/Files.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace websaver;

namespace {

// Printed as it stands by --help. The sections, default file names, compressed extensions and exit
// statuses it lists are set elsewhere in the code, so a change there needs one here too.
const char* const Usage = R"(Usage: websaver-build [OPTION]... SETTINGS OUTPUT

Makes the packaged saver OUTPUT: a copy of the websaver runtime with the
settings file SETTINGS and the content it names appended, made executable.
The author's settings file is not changed.

Options:
  --runtime EXE   the runtime to copy (default: the websaver beside this program)
  --content DIR   where content files are looked up by their bare file names
                  (default: the settings file's folder)
  --plain NAME    store the item NAME (its payload name or file name) unzipped;
                  may be given more than once
  --add FILE      also pack FILE, under its bare file name; may be given more
                  than once
  --site DIR[=NAME]
                  pack the folder DIR whole, with its subfolders, as the site
                  NAME (default: DIR's own name); at run time it is unpacked
                  into the folder NAME of the saver's work folder, so entries
                  name its pages as NAME/path/page.html. Every file beneath DIR
                  is packed; links and special files are refused. May be given
                  more than once
  --start PAGE    add the page PAGE of the site given just before (a path
                  inside DIR, such as index.html) to the Web list, as the
                  entry NAME/PAGE; may be given more than once
  --help          show this text

What is packed:
  - every entry that is switched on in the sections Pictures, Music, Flash,
    Video and Web, and Web.2 to Web.16 (the pages of other monitors), and
    names a file: not a web address (containing "://"), not
    a folder (ending in \ or /), not a "(URL) " name. Each is packed under the
    name the saver asks for: the text after the last \, / or : of the entry as
    stored ("**" kept, and a "(File) " prefix kept when the entry has no \, /
    or :); "(Resource) " and "(External) " entries under the whole entry
    without that prefix. The file is looked up in the content folder by its
    bare name, with "**" read as "=" and prefixes removed;
  - blackpage.html, readme.txt, the banner picture (Build_BannerImage, default
    2vexelbanner.jpg) and the static preview picture (Build_StaticImage), when
    they are in the content folder;
  - every --add FILE;
  - every --site DIR, as one item of its own; an entry whose folder part
    begins with a site's NAME names a file of that site, which must exist.
Items are ZIP archives of one member, except mp3, jpg, jpeg, gif, png, zip
and ogg files and every --plain NAME, which are stored as they are and marked
in the section "notzip". The packed copy of the settings file lists every
item's byte range in the section "zippos", and every site's in the section
"Sites" (NAME_1, NAME_2).

Exit status: 0 when OUTPUT was written; 1 when something is missing (each
missing file is named) or cannot be read or written; 2 for a wrong command line.
)";

// Returns the exit status so that main can report and leave in one statement; 2 keeps a wrong
// command line apart from a failed build, which gives 1.
int WrongUsage(const std::string& message)
{
    std::fprintf(stderr, "websaver-build: %s\nTry 'websaver-build --help'.\n", message.c_str());
    return 2;
}

} // namespace

// Options and the two file names may come in any order, except that --start belongs to the last
// --site before it. Nothing is written until the whole command line has been read, since
// BuildPackage runs last.
int main(int argc, char** argv)
{
    build::BuildRequest request;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes effect as soon as it is reached: later arguments are not looked at, but an earlier
        // mistake has already ended the run with status 2.
        if (argument == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // An option listed here needs its own branch below, because the last branch takes whatever
        // remains as --add.
        const bool takesValue = argument == "--runtime" || argument == "--content" || argument == "--plain" ||
                                argument == "--add" || argument == "--site" || argument == "--start";
        if (takesValue) {
            if (i + 1 >= argc)
                return WrongUsage(argument + " needs a value");
            // The next argument is taken whatever it looks like: "--plain --add" stores "--add" as
            // the name. A repeated --runtime or --content replaces the earlier value, while the
            // other options accumulate.
            const std::string value = argv[++i];
            if (argument == "--runtime")
                request.Runtime = value;
            else if (argument == "--content")
                request.ContentFolder = value;
            else if (argument == "--plain")
                request.Plain.push_back(value);
            else if (argument == "--site")
                request.Sites.push_back(build::ParseSiteArgument(value));
            else if (argument == "--start" && request.Sites.empty())
                return WrongUsage("--start names a page of the --site given before it");
            else if (argument == "--start")
                request.Sites.back().StartPages.push_back(value);
            else
                request.Added.push_back(value);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is not an option and counts as a file name. There is no "--" to end the
            // options, so a file called "-my.ini" has to be given as "./-my.ini".
            return WrongUsage("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2)
        return WrongUsage("give the settings file and the output file");
    // The order decides the roles: settings first, then output.
    request.Settings = positional[0];
    request.Output = positional[1];
    if (request.Runtime.empty())
        request.Runtime = FolderOfPath(platform::ExecutablePath()) + "websaver";
    // BuildPackage puts the bare file name straight after this text, so it must end in '/':
    // "media" becomes "media/", and "a.jpg" is then looked up as "media/a.jpg". An empty value
    // counts as not given and falls back to the settings file's folder.
    if (request.ContentFolder.empty())
        request.ContentFolder = FolderOfPath(request.Settings);
    else if (request.ContentFolder.back() != '/')
        request.ContentFolder += '/';

    // An empty list is the only sign of success, so the exit status follows from it alone. Each
    // problem goes to stderr on a line of its own.
    const std::vector<std::string> problems = build::BuildPackage(request);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "websaver-build: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}
