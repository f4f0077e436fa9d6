// network.dat: the connection profiles of a user.
#include "profile_store.h"

#include <wincrypt.h>

#include <cstring>

namespace {

const char kHex[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool FromHex(const std::string& text, std::vector<BYTE>& bytes)
{
    if (text.empty() || text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(BYTE(hi * 16 + lo));
    }
    return true;
}

// A protected blob begins with its version (1, a little-endian 32-bit value), the 16 bytes of
// its provider's id and the version of its key (1 again); here as hex text.
const char kBlobVersion[] = "01000000";
const size_t kKeyVersionAt = 2 * (4 + 16);
// Far more than a header: the smallest blob carries salts, a cipher text and a signature.
const size_t kMinBlobChars = 2 * 64;

}  // namespace

bool IsProtectedPasswordField(const std::string& field)
{
    if (field.size() < kMinBlobChars || field.size() % 2 != 0) return false;
    for (char c : field)
        if (HexValue(c) < 0) return false;
    return field.compare(0, 8, kBlobVersion) == 0 && field.compare(kKeyVersionAt, 8, kBlobVersion) == 0;
}

std::string ProtectProfilePassword(const std::string& password)
{
    if (password.empty()) return std::string();
    // A protected password this account cannot read (another user's or machine's) was kept as
    // the file held it: it is written back as it is, never protected a second time.
    if (IsProtectedPasswordField(password)) return password;
    DATA_BLOB in{DWORD(password.size()), reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"lumo", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::string();   // never written in the clear
    std::string hex;
    hex.reserve(out.cbData * 2);
    for (DWORD i = 0; i < out.cbData; ++i) {
        hex += kHex[out.pbData[i] >> 4];
        hex += kHex[out.pbData[i] & 15];
    }
    LocalFree(out.pbData);
    return hex;
}

std::string UnprotectProfilePassword(const std::string& field)
{
    std::vector<BYTE> bytes;
    if (!FromHex(field, bytes)) return field;
    DATA_BLOB in{DWORD(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return field;
    std::string password(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return password;
}

DataFileResult LoadProfilesFile(CDataFileKeeper& file, const CString& folder, std::vector<ConnectionProfile>& profiles)
{
    return file.Load(folder, kProfilesFileName, [&profiles] { profiles.clear(); }, [&profiles](const CString& path) {
        std::string text;
        DataFileResult r = ReadWholeFile(path, &text, kProfilesFileMaxBytes);
        if (r.status != DataFileResult::ok) return r;
        if (text.find('\0') != std::string::npos) {
            r.status = DataFileResult::damaged;
            r.message = "it is not a connection profile file (it holds binary data)";
            return r;
        }
        profiles = ParseProfiles(text);
        for (ConnectionProfile& p : profiles) p[kProfilePassword] = UnprotectProfilePassword(p[kProfilePassword]);
        return r;
    });
}

DataFileResult SaveProfilesFile(CDataFileKeeper& file, const std::vector<ConnectionProfile>& profiles)
{
    std::vector<ConnectionProfile> stored = profiles;
    CString unprotected;
    for (ConnectionProfile& p : stored) {
        const std::string field = ProtectProfilePassword(p[kProfilePassword]);
        // A password is never written in the clear, nor dropped: the file keeps what it held.
        if (field.empty() && !p[kProfilePassword].empty() && unprotected.IsEmpty())
            unprotected.Format("the password of \"%s\" could not be protected (error %lu)", p[kProfileName].c_str(),
                               GetLastError());
        p[kProfilePassword] = field;
    }
    const std::string text = FormatProfiles(stored);
    return file.Save("connection profiles", [&text, &unprotected](const CString& path) {
        if (!unprotected.IsEmpty()) {
            DataFileResult refused;
            refused.status = DataFileResult::failed;
            refused.path = path;
            refused.message = unprotected;
            return refused;
        }
        return WriteWholeFile(path, text);
    });
}

ConnectionProfile OperatorDefaultProfile()
{
    CWinApp* app = AfxGetApp();
    auto setting = [app](const char* name, const char* fallback) {
        return app != nullptr ? std::string(app->GetProfileString("Operator", name, fallback).GetString())
                              : std::string(fallback);
    };
    ConnectionProfile p;
    p[kProfileName] = kDefaultProfileName;
    p[kProfileNumber] = setting("ProfileNumber", "#777");
    p[kProfilePassword] = setting("ProfilePassword", "vorbelix");
    p[kProfileUser] = setting("ProfileUser", p[kProfilePassword].c_str());
    p[kProfileStaticIp] = p[kProfileEncryptedPw] = p[kProfileNameServers] = "0";
    return p;
}

bool EnsureDefaultProfile(std::vector<ConnectionProfile>& profiles)
{
    if (HasDefaultProfile(profiles)) return false;
    profiles.insert(profiles.begin(), OperatorDefaultProfile());
    return true;
}
