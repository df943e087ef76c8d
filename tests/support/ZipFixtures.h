#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace websaver::test {

// One member of a fixture archive.
struct FixtureMember {
    std::string Name;
    std::string Content;
    bool Deflated = true;
    // A symlink member (made on Unix); Content is its target.
    bool Symlink = false;
    // Another type of Unix member (S_IFCHR, S_IFDIR ...), when not 0.
    unsigned UnixType = 0;
};

// A ZIP archive holding `members` in order, made with libzip.
std::string MakeZip(const std::vector<FixtureMember>& members);

// Byte offsets of the records of an archive, for damaging it on purpose.
size_t LocalHeaderOffset(const std::string& zip, size_t nth);
size_t CentralHeaderOffset(const std::string& zip, size_t nth);

// Overwrites the little-endian 32-bit value at `offset`.
void Poke32(std::string& bytes, size_t offset, uint32_t value);

} // namespace websaver::test
