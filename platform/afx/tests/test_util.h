// Helpers for the framework's tests: a temporary file and its bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Gives a test its own folder on disk and raw access to the bytes of one file in it, without the
// classes under test. TempFile creates the folder when constructed and removes it when destroyed;
// the file appears only once something writes it.
typedef std::vector<unsigned char> Bytes;

/** @brief A file path in a fresh temporary folder; the folder goes with the object. */
class TempFile {
public:
    TempFile()
    {
        // Two objects in one test get different folders, such as afx_OpenModes_1 and
        // afx_OpenModes_2.
        static int serial = 0;
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("afx_") + (t != nullptr ? t->name() : "x") + "_" +
                           std::to_string(++serial);
        for (char &c : name) {
            // A slash, as in the names of parameterised tests, would split the name into nested
            // folders.
            if (c == '/')
                c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() / name;
        // Numbering restarts with the process, so an earlier run may have left a folder of this
        // name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "data.bin").string();
    }
    ~TempFile()
    {
        // The error code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const char *path() const { return path_.c_str(); }
    std::filesystem::path dir() const { return dir_; }

    Bytes Read() const
    {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const Bytes &b) const
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};
