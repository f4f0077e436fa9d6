// The pickers' entry files: a table of files as found (missing, empty, no final line end, LF
// only, blank lines) with what they give and what saving them writes back, and the built-ins.
#include "picker_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../phonebook/tests/temp_folder.h"

namespace {

using Entries = std::vector<std::string>;

TEST(PickerFiles, FilesAsFoundAndTheirRoundTrip)
{
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
        Entries entries;
        std::string saved;   // what a save of the loaded entries writes
    };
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
        TempFolder folder;
        const std::string path = folder.File("template.dat");
        if (c.present)
            WriteBytes(path, c.bytes);
        Entries entries;
        if (!picker::LoadEntries(path, &entries))
            entries = picker::BuiltIns(picker::Kind::Templates);
        EXPECT_EQ(c.entries, entries);
        ASSERT_TRUE(picker::SaveEntries(path, entries));
        EXPECT_EQ(c.saved, ReadBytes(path));
        // Loading and saving again changes nothing.
        Entries again;
        ASSERT_TRUE(picker::LoadEntries(path, &again));
        EXPECT_EQ(entries, again);
        ASSERT_TRUE(picker::SaveEntries(path, again));
        EXPECT_EQ(c.saved, ReadBytes(path));
    }
}

TEST(PickerFiles, UnwritableFileIsNotWritten)
{
    TempFolder folder;
    EXPECT_FALSE(picker::SaveEntries(folder.File("no-such-folder/template.dat"), {"a"}));
}

TEST(PickerFiles, BuiltIns)
{
    const Entries templates = picker::BuiltIns(picker::Kind::Templates);
    ASSERT_EQ(10u, templates.size());
    EXPECT_EQ("Please call", templates.front());
    EXPECT_EQ("Wish you a very Happy Birthday", templates.back());
    const Entries emoticons = picker::BuiltIns(picker::Kind::Emoticons);
    ASSERT_EQ(15u, emoticons.size());
    EXPECT_EQ(" ~:-(", emoticons[8]);
    EXPECT_EQ(") :-)", emoticons[6]);
    const Entries special = picker::BuiltIns(picker::Kind::SpecialChars);
    ASSERT_EQ(32u, special.size());
    std::string all;
    for (const std::string& s : special) {
        ASSERT_EQ(1u, s.size());
        all += s;
    }
    EXPECT_EQ("!?,.:'\";*@#+-=_/&%$^()<>[]\\`{}|~", all);
    EXPECT_STREQ("special.dat", picker::FileName(picker::Kind::SpecialChars));
    EXPECT_STREQ("emoticon.dat", picker::FileName(picker::Kind::Emoticons));
}

} // namespace
