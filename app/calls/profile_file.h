// Connection profiles as network.dat keeps them: one profile a line, its twelve fields in index
// order, each followed by a comma; lines end with CR LF. A comma, a line break or a backslash in a
// field is written with a backslash (\, \r \n \\), so no field can split a line; a backslash
// followed by anything else is taken as it stands, which reads files written before the escape.
// Portable: no windows.h. The password field's protection is the Windows side's (profile_store).
#pragma once

#include <array>
#include <string>
#include <vector>

enum ProfileField {
    kProfileName = 0,
    kProfileUser = 1,
    kProfileNumber = 2,
    kProfileStaticIp = 3,
    kProfileIp = 4,
    kProfileEncryptedPw = 5,
    kProfileWins = 6,
    kProfileWinsAlt = 7,
    kProfileNameServers = 8,
    kProfileDns = 9,
    kProfileDnsAlt = 10,
    kProfilePassword = 11,
    kProfileFieldCount = 12,
};

using ConnectionProfile = std::array<std::string, kProfileFieldCount>;

// The name of the operator's built-in profile, recognised exactly (case-sensitive) on loading,
// editing and deleting.
constexpr const char kDefaultProfileName[] = "MERO";

// Every line, an empty one too, becomes a profile; missing fields are empty, pieces behind the
// twelfth are ignored. A last line without a line break counts; the empty text after a final
// line break does not.
std::vector<ConnectionProfile> ParseProfiles(const std::string& text);
// The profiles as the file holds them.
std::string FormatProfiles(const std::vector<ConnectionProfile>& profiles);

std::string EscapeProfileField(const std::string& field);
std::string UnescapeProfileField(const std::string& field);

// Whether some profile is the default profile (name compared exactly).
bool HasDefaultProfile(const std::vector<ConnectionProfile>& profiles);

// A flag field read as C's atoi does (a text without leading digits is 0).
int ProfileFlag(const std::string& field);
