// Benchmark helper, not part of the saver: looks a page up in a page cache
// the way the offline copy does, so that bench/bench.py can time the lookup
// against an index of many entries.
//
//   websaver-bench-cache-lookup --fill FOLDER/ COUNT   makes a cache of COUNT pages
//   websaver-bench-cache-lookup FOLDER/ LOOKUPS         looks a missing page up LOOKUPS times

#include "platform/posix/PageCacheFolder.h"
#include "web/IECache.h"
#include "web/PageCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

using namespace websaver;

namespace {

int Fill(const std::string& folderPath, int count)
{
    platform::PageCacheFolder folder(folderPath);
    if (!folder.Prepare())
        return 1;
    std::vector<PageCacheEntry> entries;
    for (int i = 0; i < count; ++i) {
        PageCacheEntry entry;
        entry.SourceUrlName = "http://www.site" + std::to_string(i) + ".example.com/pages/index.html";
        entry.FileName = SnapshotFileName(entry.SourceUrlName);
        entry.Size = 20000;
        entry.LastModified = entry.LastAccess = entry.LastSync = 1700000000 + i;
        entry.HeaderInfo = "Status: 200 OK\r\nContent-Type: text/html\r\n";
        entry.FileExtension = "mht";
        std::ofstream(folder.PathOf(entry.FileName)) << "mhtml";
        entries.push_back(entry);
    }
    return folder.Write("index", FormatPageCacheIndex(entries)) ? 0 : 1;
}

// The offline copy's lookup: every page's address is listed, then the one
// asked for is looked for without regard to letter case.
std::string FindInCache(TIECache& lister, const std::string& address)
{
    std::vector<std::string> urls;
    lister.SearchPattern = TSearchPattern::spUrl;
    lister.OnEntry = [&urls](TIECache& sender, bool&) { urls.push_back(sender.EntryInfo().SourceUrlName); };
    lister.RetrieveEntries(0);
    for (const std::string& url : urls)
        if (strcasecmp(url.c_str(), address.c_str()) == 0)
            return url;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--fill") == 0)
        return Fill(argv[2], std::atoi(argv[3]));
    if (argc != 3) {
        std::fputs("usage: websaver-bench-cache-lookup [--fill FOLDER/ COUNT | FOLDER/ LOOKUPS]\n", stderr);
        return 2;
    }
    platform::PageCacheFolder folder(argv[1]);
    PageCache cache(folder);
    TIECache lister(&cache);
    int found = 0;
    for (int i = std::atoi(argv[2]); i > 0; --i)
        found += FindInCache(lister, "http://www.not-cached.example.com/").empty() ? 0 : 1;
    return found == 0 ? 0 : 1;
}
