// The application's load and save of the user's lists: a list is saved only when it was loaded
// for the current user, so an empty or half-read list never replaces a file on disk.
#include "user_lists.h"

#include "groups.h"
#include "person.h"
#include "sms_list.h"

#include <gtest/gtest.h>

#include "../../phonebook/tests/temp_folder.h"

namespace {

void ForgetEveryone()
{
    g_phoneBook.Unload();
    g_phoneBookGroups.Unload();
    g_smsList.Unload();
}

CPerson Pc(const char* name)
{
    CPerson p;
    p.m_name = name;
    return p;
}

} // namespace

TEST(UserLists, NothingIsSavedBeforeTheUserWasLoaded)
{
    ForgetEveryone();
    UserListsReport r = SaveUserLists();
    EXPECT_EQ(r.phoneBook.status, DataFileResult::notLoaded);
    EXPECT_EQ(r.groups.status, DataFileResult::notLoaded);
    EXPECT_EQ(r.messages.status, DataFileResult::notLoaded);
    EXPECT_TRUE(r.AllOk()); // empty lists: nothing is lost
    EXPECT_FALSE(UserListsHoldUnloadedEntries());

    // Entries made all the same are not dropped without a word.
    g_phoneBook.AddTail(Pc("typed before any user"));
    EXPECT_TRUE(UserListsHoldUnloadedEntries());
    r = SaveUserLists();
    EXPECT_FALSE(r.AllOk());
    EXPECT_EQ(r.phoneBook.status, DataFileResult::failed);
    EXPECT_NE(r.ErrorText().Find("1 contacts were not saved"), -1) << r.ErrorText().GetString();

    // Loaded later, they join the stored book and are saved with it.
    TempFolder dir;
    WriteBytes(dir.File("pbook.dat"), std::string("\x01\x00", 2) + std::string("\0\0\0\0\x06Stored", 11) +
                                          std::string(1 + 4 + 7, '\0'));
    ASSERT_TRUE(LoadUserLists(dir.Path().c_str(), "Default").AllOk());
    ASSERT_EQ(g_phoneBook.GetCount(), 2);
    EXPECT_EQ(g_phoneBook.GetHead().m_name, "Stored");
    EXPECT_EQ(g_phoneBook.GetTail().m_name, "typed before any user");
    ASSERT_TRUE(SaveUserLists().AllOk());
    ForgetEveryone();
    ASSERT_TRUE(LoadUserLists(dir.Path().c_str(), "Default").AllOk());
    EXPECT_EQ(g_phoneBook.GetCount(), 2);
    ForgetEveryone();
}

TEST(UserLists, ChangeOfUserSavesTheOldUserFirst)
{
    ForgetEveryone();
    TempFolder a, b;
    ASSERT_TRUE(LoadUserLists(a.Path().c_str(), "Default").AllOk());
    g_phoneBook.AddTail(Pc("Ann"));
    g_phoneBookGroups.m_groupNames[1] = "Family";
    CSMSMsg m;
    m.storage = 2;
    m.body = "hello";
    g_smsList.AddTail(m);

    ASSERT_TRUE(SaveUserLists().AllOk());
    ASSERT_TRUE(LoadUserLists(b.Path().c_str(), "Default").AllOk());
    EXPECT_EQ(g_phoneBook.GetCount(), 0);
    EXPECT_EQ(g_smsList.GetCount(), 0);

    ASSERT_TRUE(LoadUserLists(a.Path().c_str(), "Default").AllOk());
    ASSERT_EQ(g_phoneBook.GetCount(), 1);
    EXPECT_EQ(g_phoneBook.GetHead().m_name, "Ann");
    EXPECT_EQ(g_phoneBookGroups.m_groupNames[1], "Family");
    ASSERT_EQ(g_smsList.GetCount(), 1);
    EXPECT_EQ(g_smsList.GetHead().body, "hello");
    ForgetEveryone();
}

// A damaged file is reported (message 103's text leads the phone book's part), kept aside, and
// what the user adds afterwards is saved: a refused save would lose it.
TEST(UserLists, DamagedFileIsReportedKeptAsideAndTheNewBookSaved)
{
    ForgetEveryone();
    TempFolder dir;
    const std::string damaged("\x03\x00\x00\x00", 4);
    WriteBytes(dir.File("pbook.dat"), damaged);
    const UserListsReport loaded = LoadUserLists(dir.Path().c_str(), "Default");
    EXPECT_FALSE(loaded.AllOk());
    EXPECT_EQ(loaded.phoneBook.status, DataFileResult::damaged);
    const CString told = loaded.ErrorText("Lead text.");
    EXPECT_EQ(told.Find("Lead text.\r\n"), 0) << told.GetString();
    EXPECT_NE(told.Find(dir.File("pbook.dat").c_str()), -1) << told.GetString();
    EXPECT_NE(told.Find("kept as"), -1) << told.GetString();

    g_phoneBook.AddTail(Pc("typed after the failed load"));
    CSMSMsg m;
    m.storage = 2;
    g_smsList.AddTail(m);
    const UserListsReport saved = SaveUserLists();
    EXPECT_TRUE(saved.AllOk()) << saved.ErrorText().GetString();
    EXPECT_EQ(saved.phoneBook.status, DataFileResult::ok);
    EXPECT_EQ(saved.messages.status, DataFileResult::ok);
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat.damaged")), damaged);
    EXPECT_TRUE(Exists(dir.File("sms.dat")));
    ForgetEveryone();
    ASSERT_TRUE(LoadUserLists(dir.Path().c_str(), "Default").AllOk());
    ASSERT_EQ(g_phoneBook.GetCount(), 1);
    EXPECT_EQ(g_phoneBook.GetHead().m_name, "typed after the failed load");
    ForgetEveryone();
}

TEST(UserLists, NoUserFolderReadsAndWritesNothing)
{
    ForgetEveryone();
    const UserListsReport loaded = LoadUserLists("", "Default");
    EXPECT_EQ(loaded.phoneBook.status, DataFileResult::failed);
    EXPECT_EQ(loaded.groups.status, DataFileResult::failed);
    EXPECT_EQ(loaded.messages.status, DataFileResult::failed);
    EXPECT_EQ(g_phoneBookGroups.m_groupNames[0], "Default");
    const UserListsReport saved = SaveUserLists();
    EXPECT_EQ(saved.phoneBook.status, DataFileResult::notLoaded);
    EXPECT_EQ(saved.groups.status, DataFileResult::notLoaded);
    EXPECT_EQ(saved.messages.status, DataFileResult::notLoaded);
}
