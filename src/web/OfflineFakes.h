#pragma once

#include "system/CacheFolder.h"
#include "system/HttpProbe.h"
#include "web/WebFakes.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace websaver::test {

// A probe whose server gives `Answer` (nullopt: no answer at all). What
// `WhileWaiting` does happens inside the wait, as handlers would run in the
// nested main loop.
class FakeHttpProbe final : public HttpProbe {
public:
    explicit FakeHttpProbe(CallLog& log) : Log(log) {}
    void Head(const ProbeRequest& request, HttpProbeEvents& events) override
    {
        Log.push_back("probe " + request.Url);
        Requests.push_back(request);
        Waiting = true;
        if (WhileWaiting)
            WhileWaiting();
        Waiting = false;
        const bool answered = Answer && !AbortedInWait;
        AbortedInWait = false;
        if (answered)
            events.HttpCli1RequestHeaderEnd(*Answer);
        events.HttpCli1RequestDone(!answered);
    }
    void Abort() override
    {
        Log.push_back("probe abort");
        AbortedInWait = AbortedInWait || Waiting;
    }

    CallLog& Log;
    std::optional<int32_t> Answer = 200;
    std::function<void()> WhileWaiting;
    std::vector<ProbeRequest> Requests;
    bool Waiting = false;
    bool AbortedInWait = false;
};

// The cache folder in memory.
class FakeCacheFolder final : public CacheFolder {
public:
    bool Prepare() override
    {
        ++Prepares;
        return Usable;
    }
    std::string PathOf(const std::string& name) const override { return "/cache/" + name; }
    std::optional<std::string> Read(const std::string& name) const override
    {
        const auto file = Files.find(name);
        return file == Files.end() ? std::nullopt : std::optional<std::string>(file->second);
    }
    bool Write(const std::string& name, std::string_view bytes) override
    {
        ++Writes;
        Files[name] = std::string(bytes);
        return true;
    }
    void Remove(const std::string& name) override { Files.erase(name); }
    std::vector<std::string> Names() const override
    {
        std::vector<std::string> names;
        for (const auto& [name, content] : Files)
            names.push_back(name);
        return names;
    }

    bool Usable = true;
    int Prepares = 0;
    std::map<std::string, std::string> Files;
    int Writes = 0;
};

// Completes the snapshots a browser was asked for, as the engine would,
// writing `size` bytes for each.
inline void FinishSnapshots(FakeBrowser& browser, FakeCacheFolder& folder, uint64_t size = 1000)
{
    auto pending = std::move(browser.Snapshots);
    browser.Snapshots.clear();
    for (auto& [path, done] : pending) {
        folder.Files[path.substr(std::string("/cache/").size())] = std::string(size, 'm');
        done(size);
    }
}

} // namespace websaver::test
