/*
 * Builds, once per process, an access list for the current user and the system, and checks
 * existing paths against the same idea of who may enter. Both sides draw on one static
 * ProcessSecurity, filled from the process token on first use and only read afterwards. If the
 * token cannot be read, its members stay empty and the public methods answer with null, CannotRead
 * or 0.
 */
#include "platform/win32/PrivateSecurity.h"

#include <aclapi.h>
#include <memory>
#include <sddl.h>
#include <vector>

namespace websaver::platform {

namespace {

// The SIDs lie inside the byte buffers, so the accessors look them up on each call and the
// pointers they return are good only while the buffers stay unchanged.
struct ProcessSecurity {
    std::vector<unsigned char> User;  // TOKEN_USER
    std::vector<unsigned char> Owner; // TOKEN_OWNER: the owner of what this process makes
    // Allocated by Windows and kept until the process ends, since Attributes points to it.
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    SECURITY_ATTRIBUTES Attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};

    PSID UserSid() const { return User.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(User.data())->User.Sid; }
    PSID OwnerSid() const
    {
        return Owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*>(Owner.data())->Owner;
    }
};

std::vector<unsigned char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    // The first call has no buffer and fails on purpose, only to learn the size; the second fills
    // the data. An empty result means failure.
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> data(size);
    if (size == 0 || !GetTokenInformation(token, kind, data.data(), size, &size))
        data.clear();
    return data;
}

const ProcessSecurity& Security()
{
    static const ProcessSecurity security = [] {
        ProcessSecurity made;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return made;
        made.User = TokenInformation(token, TokenUser);
        made.Owner = TokenInformation(token, TokenOwner);
        CloseHandle(token);
        wchar_t* user = nullptr;
        if (!made.UserSid() || !ConvertSidToStringSidW(made.UserSid(), &user))
            return made;
        // Protected (P): nothing is inherited from the folder above; the
        // user and the system get full access, and so does what is made
        // inside (OICI).
        const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + user + L")(A;OICI;FA;;;SY)";
        // The text was copied into the SDDL string above, so Windows' buffer can go.
        LocalFree(user);
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made.Descriptor,
                                                                 nullptr))
            made.Attributes.lpSecurityDescriptor = made.Descriptor;
        return made;
    }();
    return security;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return IsWellKnownSid(sid, type) != FALSE;
}

} // namespace

// Null when the descriptor could not be built. The cast is there because Windows' functions take a
// non-const pointer; callers must not change the shared structure.
SECURITY_ATTRIBUTES* PrivateSecurity::Attributes()
{
    const ProcessSecurity& security = Security();
    return security.Descriptor ? const_cast<SECURITY_ATTRIBUTES*>(&security.Attributes) : nullptr;
}

// Settles the owner first, then goes through the access list and stops at the first entry that
// lets in someone else. What an entry permits is not weighed: even read access for Everyone gives
// OpenToOthers. A list with no entries lets nobody in by itself and counts as Private.
PrivateSecurity::Check PrivateSecurity::Inspect(const std::wstring& path)
{
    const ProcessSecurity& security = Security();
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!security.UserSid() ||
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS)
        return Check::CannotRead;
    // `owner` and `access` point into this block, so it is freed only on return.
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, LocalFree);
    // An elevated administrator's files belong to the administrators by
    // default: that owner is this process's too.
    const bool ours = owner && (EqualSid(owner, security.UserSid()) ||
                                (security.OwnerSid() && EqualSid(owner, security.OwnerSid())));
    if (!ours)
        return Check::NotOurs;
    // No access list at all lets everyone in.
    if (!access)
        return Check::OpenToOthers;
    for (DWORD i = 0; i < access->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(access, i, reinterpret_cast<void**>(&header)))
            return Check::OpenToOthers;
        // These entries take access away or record it; they grant none.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == SYSTEM_AUDIT_ACE_TYPE)
            continue;
        // Any other kind of entry that grants access is weighed as one
        // that lets someone else in.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return Check::OpenToOthers;
        // The SID is stored inside the entry, beginning at this field.
        const PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
        const bool trusted = EqualSid(sid, security.UserSid()) ||
                             (security.OwnerSid() && EqualSid(sid, security.OwnerSid())) ||
                             IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
                             IsWellKnown(sid, WinCreatorOwnerSid);
        if (!trusted)
            return Check::OpenToOthers;
    }
    return Check::Private;
}

// For a SID such as S-1-5-21-1-2-3-1001, with five sub-authorities, index 4 gives 1001. A count of
// zero is refused first, because subtracting one would wrap around. 0 means that no user could be
// read.
unsigned PrivateSecurity::UserRid()
{
    const PSID user = Security().UserSid();
    if (!user || !IsValidSid(user) || *GetSidSubAuthorityCount(user) == 0)
        return 0;
    return static_cast<unsigned>(*GetSidSubAuthority(user, *GetSidSubAuthorityCount(user) - 1U));
}

} // namespace websaver::platform
