// network.dat in the user's folder: loading and saving the connection profiles, with each
// password protected for the current Windows user (CryptProtectData) and written as hex text.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

#include "data_file.h"
#include "profile_file.h"

constexpr const char kProfilesFileName[] = "network.dat";
// A profile file larger than this is no profile file.
constexpr ULONGLONG kProfilesFileMaxBytes = 1024 * 1024;

// Reads the profiles of @p folder's network.dat into @p profiles (passwords in the clear). A file
// that cannot be a profile file (binary, too large) is reported damaged and left as it is;
// @p profiles is then empty.
DataFileResult LoadProfilesFile(CDataFileKeeper& file, const CString& folder, std::vector<ConnectionProfile>& profiles);
// Writes @p profiles to the network.dat that @p file loaded, by way of a temporary file. A
// password the platform refuses to protect fails the save: the file keeps what it held.
DataFileResult SaveProfilesFile(CDataFileKeeper& file, const std::vector<ConnectionProfile>& profiles);

// The password as the file keeps it: hex text of its protected form (empty stays empty; empty
// also when the platform refuses to protect it). A field this account could not unprotect
// (IsProtectedPasswordField) stays as it is.
std::string ProtectProfilePassword(const std::string& password);
// True when @p field is the hex text of a protected blob (whoever can unprotect it).
bool IsProtectedPasswordField(const std::string& field);
// A field that is hex of a protected password gives that password; a protected field this
// account cannot unprotect stays as it is (and is written back so); anything else is a password
// written in the clear and is taken as it stands.
std::string UnprotectProfilePassword(const std::string& field);

// The operator's built-in profile. Its number, user name and password are operator settings
// (section "Operator" of the program's settings), by default "#777" and "vorbelix".
ConnectionProfile OperatorDefaultProfile();
// Puts the operator's profile first when no profile is the default one; true when it did.
bool EnsureDefaultProfile(std::vector<ConnectionProfile>& profiles);
