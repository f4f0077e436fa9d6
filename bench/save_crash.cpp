// A save of 10,000 contacts killed (SIGKILL) at random moments: after each kill pbook.dat must be
// either the book as it was before that save or the new one, and load whole. A child process
// builds the new book, says it is ready, and saves; the parent kills it after a random pause
// between 0 and 1.2 times the length of an undisturbed save, then loads the file. Prints how many
// runs left the old file, the new one, and anything else (which must be none).
//
//   save_crash [RUNS=100] [CONTACTS=10000]        the whole test (native build)
//   save_crash child FOLDER GENERATION CONTACTS    one save: prints "ready" before it, "saved" after
//   save_crash check FOLDER CONTACTS               prints the generation on disk (-1: none)
// The last two let tools/save_crash.sh kill the Windows build's save under Wine.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <cstring>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "person.h"

namespace {

// The book of one generation: every contact's name says which generation it belongs to.
void Fill(CPersonList& book, int generation, int contacts)
{
    CPerson p;
    for (int i = 0; i < contacts; ++i) {
        p.m_name.Format("g%d-%d", generation, i);
        p.m_mobile.Format("+1555%07d", i);
        p.m_memo = "a memo long enough to make the file a few hundred kilobytes";
        book.AddTail(p);
    }
}

// The generation the file holds when it loads whole and every contact belongs to one
// generation; -1 otherwise.
int GenerationOnDisk(const CString& folder, int contacts)
{
    CPersonList book;
    if (book.Load(folder).status != DataFileResult::ok || book.GetCount() != contacts)
        return -1;
    int generation = -1;
    int index = 0;
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr; ++index) {
        int g = -1, i = -1;
        if (std::sscanf(book.GetNext(pos).m_name.GetString(), "g%d-%d", &g, &i) != 2 || i != index)
            return -1;
        if (generation == -1)
            generation = g;
        else if (g != generation)
            return -1;
    }
    return generation;
}

// One save of generation @p generation: builds the book, says "ready", saves.
int SaveGeneration(const CString& folder, int generation, int contacts, void (*ready)())
{
    CPersonList book;
    if (!book.Load(folder).Succeeded())
        return 2;
    book.RemoveAll();
    Fill(book, generation, contacts);
    ready();
    return book.Save().status == DataFileResult::ok ? 0 : 1;
}

#ifndef _WIN32
int g_readyPipe = -1;

// Saves generation @p generation in a child; returns its pid once the book is built and the
// save is about to start.
pid_t StartSave(const CString& folder, int generation, int contacts)
{
    int ready[2];
    if (pipe(ready) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        g_readyPipe = ready[1];
        _exit(SaveGeneration(folder, generation, contacts, [] {
            const char go = 1;
            if (write(g_readyPipe, &go, 1) != 1)
                _exit(3);
        }));
    }
    close(ready[1]);
    char go = 0;
    if (read(ready[0], &go, 1) != 1)
        std::fprintf(stderr, "the saving process ended before it was ready\n");
    close(ready[0]);
    return pid;
}

#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "child") == 0) {
        const int result = SaveGeneration(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
        std::printf("saved\n");
        return result;
    }
    if (argc == 4 && std::strcmp(argv[1], "check") == 0) {
        std::printf("%d\n", GenerationOnDisk(argv[2], std::atoi(argv[3])));
        return 0;
    }
#ifdef _WIN32
    std::printf("usage: save_crash child FOLDER GENERATION CONTACTS | check FOLDER CONTACTS\n");
    return 2;
#else
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    const int contacts = argc > 2 ? std::atoi(argv[2]) : 10000;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumo-save-crash-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const CString folder(dir.string());

    // Generation 0 on disk, and how long an undisturbed save takes (the longest of three).
    int status = 0;
    double saveMs = 0;
    for (int i = 0; i < 3; ++i) {
        const pid_t first = StartSave(folder, 0, contacts);
        const auto t0 = std::chrono::steady_clock::now();
        waitpid(first, &status, 0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        saveMs = ms > saveMs ? ms : saveMs;
    }
    if (GenerationOnDisk(folder, contacts) != 0) {
        std::printf("the first save did not leave a loadable book\n");
        return 1;
    }

    std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_real_distribution<double> pause(0.0, 1.2 * saveMs);
    int onDisk = 0;
    int kept = 0, replaced = 0, finished = 0, broken = 0;
    for (int run = 1; run <= runs; ++run) {
        const pid_t pid = StartSave(folder, run, contacts);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pause(random)));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            ++finished;
        const int generation = GenerationOnDisk(folder, contacts);
        if (generation == onDisk) {
            ++kept;
        } else if (generation == run) {
            ++replaced;
            onDisk = run;
        } else {
            ++broken;
            std::printf("run %d: pbook.dat is neither generation %d nor %d\n", run, onDisk, run);
            break;
        }
    }
    std::printf("%d runs of a save of %d contacts (an undisturbed save: %.1f ms), killed at random moments:\n"
                "  old file kept %d, new file in place %d (of which the save had finished %d), "
                "neither or unloadable %d\n",
                kept + replaced + broken, contacts, saveMs, kept, replaced, finished, broken);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return broken == 0 ? 0 : 1;
#endif
}
