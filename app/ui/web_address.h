// Web addresses that the program hands to the shell: only a plain http or https address is opened,
// never a file, a folder or a command line, whatever a setting or a label holds.
#pragma once

#include <cstddef>

/** @brief Longest address that is opened. */
const size_t kMaxWebAddressLength = 2048;

/**
 * @brief Whether text is an address to open in the browser: "http://" or "https://" (any case),
 * a host, and then only printable ASCII without spaces, quotes or the characters an address
 * must escape (< > \ ^ ` { | }).
 */
bool IsWebAddress(const char *text);
