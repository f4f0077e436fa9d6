// The pickers' entry files: a table of files as found (missing, empty, no final line end, LF
// only, blank lines) with what they give and what saving them writes back, and the built-ins.
#include "picker_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../phonebook/tests/temp_folder.h"

namespace {

using Entries = std::vector<std::string>;

// Each row is written, loaded and saved, then loaded and saved once more through a second keeper.
// The second pass must give the same entries and bytes, so what the first save wrote has to be a
// stable form.
TEST(PickerFiles, FilesAsFoundAndTheirRoundTrip)
{
    struct Case {
        const char* name;
        bool present;
        // Left empty when present is false, and then never written to disk.
        std::string bytes;
        Entries entries;
        std::string saved;   // what a save of the loaded entries writes
    };
    // Saving writes CR LF after each entry whatever the file had, so "a\nb\n" comes back as
    // "a\r\nb\r\n". The number of line ends matters: an empty file gives no entries, while a lone
    // "\r\n" gives one empty entry and must be saved as "\r\n" again.
    const Case cases[] = {
        {"missing: the built-ins", false, "", picker::BuiltIns(picker::Kind::Templates),
         picker::FormatEntries(picker::BuiltIns(picker::Kind::Templates))},
        {"empty: no entries", true, "", {}, ""},
        {"CR LF", true, "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"no final line end", true, "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"LF only", true, "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
        {"blank line in the middle", true, "a\r\n\r\nb\r\n", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"one blank line", true, "\r\n", {""}, "\r\n"},
        {"leading blank kept", true, " ~:-(\r\n", {" ~:-("}, " ~:-(\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the file saved by one row from being found by the next,
        // which the row without a file depends on.
        TempFolder folder;
        const std::string path = folder.File("template.dat");
        if (c.present)
            WriteBytes(path, c.bytes);
        // SaveEntries is given no folder, so the keeper has to go through LoadEntries first and
        // carry the place to the save.
        CDataFileKeeper file;
        Entries entries;
        const DataFileResult loaded = picker::LoadEntries(file, folder.Path().c_str(), picker::Kind::Templates, &entries);
        // A missing file has its own status, yet the entries are still filled, here with the
        // built-ins.
        EXPECT_EQ(c.present ? DataFileResult::ok : DataFileResult::missing, loaded.status);
        EXPECT_EQ(c.entries, entries);
        ASSERT_TRUE(picker::SaveEntries(file, picker::Kind::Templates, entries).Succeeded());
        EXPECT_EQ(c.saved, ReadBytes(path));
        // Loading and saving again changes nothing.
        CDataFileKeeper again;
        Entries second;
        // Ok is expected in every row, because the save above has created the file even where
        // there was none.
        ASSERT_EQ(DataFileResult::ok,
                  picker::LoadEntries(again, folder.Path().c_str(), picker::Kind::Templates, &second).status);
        EXPECT_EQ(entries, second);
        ASSERT_TRUE(picker::SaveEntries(again, picker::Kind::Templates, second).Succeeded());
        EXPECT_EQ(c.saved, ReadBytes(path));
    }
}

// A file that is not a picker file is reported and kept aside, the picker starts from its
// built-ins, and its next save leaves the kept file alone.
TEST(PickerFiles, AFileThatCannotBeReadIsKeptAside)
{
    // The zero is appended as a character because a string built from a plain literal would stop
    // at it and lose the rest.
    const std::string zero = std::string("Hi\r\n") + '\0' + "x\r\n";
    // One byte over the limit and without a zero byte, so the size is what this content is refused
    // for.
    const std::string huge(static_cast<size_t>(picker::kMaxFileBytes) + 1, 'x');
    for (const std::string& bytes : {zero, huge}) {
        TempFolder folder;
        const std::string path = folder.File("emoticon.dat");
        WriteBytes(path, bytes);
        CDataFileKeeper file;
        Entries entries;
        const DataFileResult r = picker::LoadEntries(file, folder.Path().c_str(), picker::Kind::Emoticons, &entries);
        EXPECT_EQ(DataFileResult::damaged, r.status);
        EXPECT_TRUE(r.IsProblem());
        EXPECT_NE(std::string::npos, std::string(r.UserText(picker::EntriesName(picker::Kind::Emoticons)).GetString())
                                         .find("emoticon.dat"));
        EXPECT_EQ(picker::BuiltIns(picker::Kind::Emoticons), entries);
        // Stops here when no path was given, since the checks below read the kept file through it.
        ASSERT_FALSE(r.keptAs.IsEmpty());
        EXPECT_EQ(bytes, ReadBytes(r.keptAs.GetString())) << "kept as it was";
        // The damaged load must leave the keeper able to save: the built-ins go to the original
        // path, and the kept file is then read again to show that the save did not touch it.
        ASSERT_TRUE(picker::SaveEntries(file, picker::Kind::Emoticons, entries).Succeeded());
        EXPECT_EQ(picker::FormatEntries(entries), ReadBytes(path));
        EXPECT_EQ(bytes, ReadBytes(r.keptAs.GetString()));
    }
}

// A save that cannot be written is reported, and the file keeps what it held.
TEST(PickerFiles, AFailedSaveIsReportedAndTheOldFileStays)
{
    TempFolder folder;
    const std::string path = folder.File("special.dat");
    WriteBytes(path, "a\r\nb\r\n");
    CDataFileKeeper file;
    Entries entries;
    ASSERT_EQ(DataFileResult::ok,
              picker::LoadEntries(file, folder.Path().c_str(), picker::Kind::SpecialChars, &entries).status);
    namespace fs = std::filesystem;
    // Taking away write permission is what makes the save fail. The load has to come before it, so
    // that the keeper already knows the file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The new entry differs from the two in the file, so a partial or complete overwrite would
    // show in the last check.
    const DataFileResult r = picker::SaveEntries(file, picker::Kind::SpecialChars, {"c"});
    // Write permission is given back before the checks, so a failed check does not leave the file
    // read-only.
    fs::permissions(path, fs::perms::owner_all);
    EXPECT_EQ(DataFileResult::failed, r.status);
    EXPECT_FALSE(r.UserText(picker::EntriesName(picker::Kind::SpecialChars)).IsEmpty());
    EXPECT_EQ("a\r\nb\r\n", ReadBytes(path));
}

TEST(PickerFiles, BuiltIns)
{
    const Entries templates = picker::BuiltIns(picker::Kind::Templates);
    // The size is asserted first because front, back and the fixed indexes below need a list that
    // is long enough.
    ASSERT_EQ(10u, templates.size());
    EXPECT_EQ("Please call", templates.front());
    EXPECT_EQ("Wish you a very Happy Birthday", templates.back());
    const Entries emoticons = picker::BuiltIns(picker::Kind::Emoticons);
    ASSERT_EQ(15u, emoticons.size());
    // The leading space belongs to the entry, the same text the round trip above must keep.
    EXPECT_EQ(" ~:-(", emoticons[8]);
    EXPECT_EQ(") :-)", emoticons[6]);
    const Entries special = picker::BuiltIns(picker::Kind::SpecialChars);
    ASSERT_EQ(32u, special.size());
    std::string all;
    for (const std::string& s : special) {
        // With one byte in each entry, position in the joined string equals index in the list, so
        // the one comparison below checks content and order of all 32.
        ASSERT_EQ(1u, s.size());
        all += s;
    }
    EXPECT_EQ("!?,.:'\";*@#+-=_/&%$^()<>[]\\`{}|~", all);
    EXPECT_STREQ("special.dat", picker::FileName(picker::Kind::SpecialChars));
    EXPECT_STREQ("emoticon.dat", picker::FileName(picker::Kind::Emoticons));
}

} // namespace
