/*
 * Builds ZIP archives in memory with libzip and helps tests damage them. MakeZip returns the
 * archive's bytes; the offset functions find a record in them by its signature, and Poke32 then
 * overwrites a field at a distance from that offset.
 */
#include "ZipFixtures.h"

#include <ctime>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace websaver::test {

namespace {

constexpr time_t FixedMemberTime = 1577880000; // 2020-01-01 12:00 UTC
// A symbolic link, as the ZIP format stores a Unix member's type whatever
// system makes the archive.
constexpr unsigned UnixLink = 0120000;

// Counts from 0 and searches plain bytes, so the same four bytes inside a member's content would
// be counted as a record too.
size_t NthSignature(const std::string& zip, const std::string& signature, size_t nth)
{
    size_t at = 0;
    for (size_t seen = 0;; ++at, ++seen) {
        at = zip.find(signature, at);
        if (at == std::string::npos)
            throw std::runtime_error("fixture archive has no such record");
        if (seen == nth)
            return at;
    }
}

} // namespace

std::string MakeZip(const std::vector<FixtureMember>& members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("libzip cannot make an archive");
    // Closing the archive gives up its reference to the target; this extra one keeps the buffer
    // alive to be read afterwards and is released by zip_source_free at the end.
    zip_source_keep(target);
    for (const FixtureMember& m : members) {
        // The last argument, 0, leaves the content owned by the caller. libzip reads it only in
        // zip_close, so the members must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, m.Content.data(), m.Content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, m.Name.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0)
            throw std::runtime_error("libzip refused member " + m.Name);
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip, i, m.Deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // A fixed time keeps the bytes equal between calls: tests compare
        // archives made a moment apart, and the clock may tick in between.
        zip_file_set_mtime(zip, i, FixedMemberTime, 0);
        // The Unix mode sits in the upper 16 bits of the attributes: 0120000 | 0777 is 0xA1FF,
        // stored as 0xA1FF0000. Symlink wins when UnixType is set as well.
        if (m.Symlink)
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, (UnixLink | 0777u) << 16);
        else if (m.UnixType)
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, (m.UnixType | 0644u) << 16);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("libzip cannot write the archive");
    zip_stat_t info;
    zip_stat_init(&info);
    zip_source_stat(target, &info);
    zip_source_open(target);
    std::string bytes(info.size, '\0');
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

size_t LocalHeaderOffset(const std::string& zip, size_t nth)
{
    return NthSignature(zip, std::string("PK\x03\x04", 4), nth);
}

size_t CentralHeaderOffset(const std::string& zip, size_t nth)
{
    return NthSignature(zip, std::string("PK\x01\x02", 4), nth);
}

void Poke32(std::string& bytes, size_t offset, uint32_t value)
{
    // The lowest byte goes first, so 0x01020304 is written as 04 03 02 01. at() throws when the
    // offset runs past the end, instead of writing outside the string.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace websaver::test
