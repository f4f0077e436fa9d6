// Secrets kept in text values: protected with the user's data protection and written as hex.
//
// A protected value is the marker kSecretMarker followed by the protected blob in upper-case
// hex. A value without the marker is an older value stored in the clear: it is taken as it
// stands and written back protected at the next save. A value with the marker that cannot be
// read back (another account or machine, damaged text) is no value at all, never its own text.
#pragma once

#include <string>

extern const char kSecretMarker[];

/** @brief Protects text for the current user; empty when the platform refuses. */
std::string ProtectSecret(const std::string& clearText);

/**
 * @brief Reads a stored value back.
 * @param stored the text found in the registry
 * @param clearText receives the secret (a value in the clear is taken as it stands)
 * @return false when the value carries the marker but cannot be unprotected (clearText is
 *         then empty)
 */
bool UnprotectSecret(const std::string& stored, std::string& clearText);

/** @brief Whether a stored value is in the protected form. */
bool IsProtectedSecret(const std::string& stored);
