/*
 * Splits a relative site path at its slashes, stopping at the first rule it breaks, and judges a
 * site's folder name by the same rules plus a few of its own. CheckSitePath tests the string as a
 * whole, then one component after another, so its result holds components or a refusal, not both.
 * WhyNotASiteName starts from that result, which is why its later tests can rely on a name that is
 * not empty.
 */
#include "startup/SitePath.h"

#include <algorithm>

namespace websaver {

namespace {

bool IsControl(char c)
{
    // Where char is signed, a byte of a UTF-8 letter such as 0xC3 would be negative and count as a
    // control character without the cast.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Why one component cannot be a file or folder name ("" when it can).
std::string WhyNotAComponent(std::string_view component, size_t longestName)
{
    if (component.empty())
        return "it has an empty component";
    if (component == "." || component == "..")
        return "it has a \"" + std::string(component) + "\" component";
    if (component.size() > longestName)
        return "a component is longer than the " + std::to_string(longestName) + " bytes a name may have";
    return {};
}

} // namespace

SitePathCheck CheckSitePath(std::string_view path, size_t room, size_t longestName)
{
    SitePathCheck check;
    const auto refuse = [&](std::string why) {
        // Drops what was split off before the failure: "css/../x" returns no components, not
        // "css".
        check.Components.clear();
        check.Refusal = std::move(why);
        return check;
    };
    if (path.empty())
        return refuse("it is empty");
    if (path.starts_with('/'))
        return refuse("it is an absolute path");
    if (path.find('\\') != std::string_view::npos)
        return refuse("it holds a backslash");
    // A drive letter, or anything else a reference would read as absolute.
    if (path.find(':') != std::string_view::npos)
        return refuse("it holds a ':'");
    for (const char c : path)
        if (IsControl(c))
            return refuse("it holds a control character");
    if (path.size() > room)
        return refuse("it is longer than a path may be");
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        // Without a further slash, npos as the length takes the rest. "css/" thus ends in an empty
        // component and is refused.
        const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (std::string why = WhyNotAComponent(component, std::min(longestName, MaximumNameBytes)); !why.empty())
            return refuse(why);
        // Tested before adding, so the 32nd component still goes in and a 33rd is refused.
        if (check.Components.size() == MaximumSiteDepth)
            return refuse("it lies more than " + std::to_string(MaximumSiteDepth) + " levels deep");
        check.Components.emplace_back(component);
        if (slash == std::string_view::npos)
            return check;
        start = slash + 1;
    }
}

std::string WhyNotASiteName(std::string_view name)
{
    const SitePathCheck check = CheckSitePath(name);
    if (!check.Refusal.empty())
        return check.Refusal;
    if (check.Components.size() != 1)
        return "it holds a '/'";
    if (name == "tmp")
        return "the work folder keeps \"tmp\" for itself";
    if (name.find_first_of("=*") != std::string_view::npos)
        return "it holds a '=' or '*'";
    if (name.front() == ';' || name.front() == '[' || name.front() == '(')
        return "it begins with ';', '[' or '('";
    return {};
}

} // namespace websaver
