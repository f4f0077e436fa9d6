// Secrets kept in text values (see secret_text.h).
#include "secret_text.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

// Converts a secret between clear text and a marked hex string encrypted for the current Windows
// user. ProtectSecret writes the marker first, and UnprotectSecret uses it to tell encrypted
// values from plain ones, so changing the marker would make stored values read as plain text.
const char kSecretMarker[] = "DPAPI:";

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two digits make one byte: "AF" gives 10 * 16 + 15 = 175. Empty or odd-length text fails, so a
// bare marker is not a readable secret. After a failure bytes may hold a partial result.
bool DecodeHex(const char* text, size_t length, std::vector<BYTE>& bytes)
{
    if (length == 0 || length % 2 != 0) return false;
    bytes.clear();
    bytes.reserve(length / 2);
    for (size_t i = 0; i < length; i += 2) {
        int hi = HexValue(text[i]);
        int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(BYTE(hi * 16 + lo));
    }
    return true;
}

}  // namespace

bool IsProtectedSecret(const std::string& stored)
{
    return stored.compare(0, strlen(kSecretMarker), kSecretMarker) == 0;
}

std::string ProtectSecret(const std::string& clearText)
{
    DATA_BLOB in;
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(clearText.data()));
    in.cbData = DWORD(clearText.size());
    DATA_BLOB out = {};
    // UI_FORBIDDEN makes the call fail rather than show a prompt. A failure gives an empty string,
    // never the clear text, and callers must test for it.
    if (!CryptProtectData(&in, L"lumo", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::string();
    std::string text = kSecretMarker;
    text.reserve(text.size() + out.cbData * 2);
    for (DWORD i = 0; i < out.cbData; ++i) {
        text += kHexDigits[out.pbData[i] >> 4];
        text += kHexDigits[out.pbData[i] & 0x0F];
    }
    LocalFree(out.pbData);
    return text;
}

bool UnprotectSecret(const std::string& stored, std::string& clearText)
{
    // Cleared first so that the failing returns below leave no old secret behind.
    clearText.clear();
    if (!IsProtectedSecret(stored)) {
        clearText = stored;
        return true;
    }
    const size_t skip = strlen(kSecretMarker);
    std::vector<BYTE> blob;
    if (!DecodeHex(stored.data() + skip, stored.size() - skip, blob)) return false;
    DATA_BLOB in;
    in.pbData = blob.data();
    in.cbData = DWORD(blob.size());
    DATA_BLOB out = {};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    clearText.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The system allocated this buffer; its clear text is wiped before LocalFree gives the memory
    // back.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}
