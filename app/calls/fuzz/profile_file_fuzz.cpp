// libFuzzer target: any bytes as network.dat text. Parsing never fails; what is parsed, written
// and parsed again is the same list (no field can split a line or run into the next).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<ConnectionProfile> profiles = ParseProfiles(text);
    const std::string written = FormatProfiles(profiles);
    if (ParseProfiles(written) != profiles) std::abort();
    for (const ConnectionProfile& p : profiles)
        for (const std::string& field : p)
            if (UnescapeProfileField(EscapeProfileField(field)) != field) std::abort();
    return 0;
}
