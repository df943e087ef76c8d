#pragma once

#include "startup/IniFile.h"
#include "startup/RandomGenerator.h"
#include "startup/SaverSetting.h"

#include <string>

namespace websaver {

class PayloadSource;

// What list loading needs to know about the run.
struct ListContext {
    bool PackageFound = false;
    std::string WorkFolder;
    PayloadSource* Payload = nullptr;
};

// Empties `list` and fills it with the keys of `section` that are switched on
// (any value but 0), in file order and as stored. "(Resource) " and
// "(External) " entries are not listed: their files are unpacked into the work
// folder instead.
void LoadContentList(const IniFile& file, const std::string& section, ContentList& list,
                     const ListContext& context);

// Unpacks the payload of a "(Resource) " or "(External) " entry into the work
// folder; without a package it does nothing.
void ExtractListResource(const std::string& entry, const ListContext& context);

// Seeds the generator from the clock, then draws the entries one by one into
// a new order.
void ShuffleList(ContentList& list, RandomGenerator& random);

// The shuffle without the seeding: picks a remaining entry uniformly at random
// until none is left.
void DrawInRandomOrder(ContentList& list, RandomGenerator& random);

// Other monitors may show page lists of their own, each in a section named
// after the monitor's number: "Web.2" for the first monitor after the
// primary one, up to "Web.16"; monitors without one show the Web list.
constexpr int FirstOtherMonitor = 2;
constexpr int LastMonitorWithOwnPages = 16;
std::string MonitorWebSection(int monitorNumber);

// The five lists in their fixed order, then a shuffle of each list whose play
// order is "intelligent random". Music is never shuffled here. With
// WebMonitorPages the other monitors' page lists follow the Web list, each
// loaded and shuffled like it; a section that switches no page on counts as
// none.
void LoadContentLists(const IniFile& file, TSaverSetting& setting, RandomGenerator& random,
                      const ListContext& context);

} // namespace websaver
