// modemsim's COM numbers: real simulator processes on one Wine prefix folder. A number is never
// linked for two simulators at once, an unplugged modem comes back on its own number, and a
// number left behind by a killed simulator is taken again.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A prefix with only what the simulator uses: the dosdevices folder.
class Prefix {
public:
    Prefix()
    {
        std::string pattern = testing::TempDir() + "modemsim_ports_XXXXXX";
        const char* made = mkdtemp(&pattern[0]);
        EXPECT_NE(nullptr, made);
        m_dir = pattern;
        fs::create_directories(m_dir + "/dosdevices");
    }
    ~Prefix() { fs::remove_all(m_dir); }
    const std::string& Dir() const { return m_dir; }
    std::string Link(int com) const { return m_dir + "/dosdevices/com" + std::to_string(com); }
    // Where COMn leads ("" with no link).
    std::string Target(int com) const
    {
        std::error_code ec;
        const fs::path target = fs::read_symlink(Link(com), ec);
        return ec ? std::string() : target.string();
    }

private:
    std::string m_dir;
};

// One modemsim process with a control channel.
class Sim {
public:
    Sim(const Prefix& prefix, const std::string& com, int index)
    {
        const std::string base = prefix.Dir() + "/sim" + std::to_string(index);
        m_control = base + ".control";
        m_ready = base + ".ready";
        const std::vector<std::string> args = {MODEMSIM_PATH, "--prefix", prefix.Dir(), "--com", com,
                                               "--control", m_control, "--ready-file", m_ready};
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (base + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sim() { Kill(SIGTERM); }

    // The COM number once the simulator is ready; 0 when it ended first or never got ready.
    int WaitReady()
    {
        for (int waited = 0; waited < 10000 && m_pid > 0; waited += 10) {
            std::ifstream in(m_ready);
            std::string line;
            if (std::getline(in, line) && line.rfind("COM", 0) == 0)
                return m_com = std::atoi(line.c_str() + 3);
            int status;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    int Com() const { return m_com; }
    int ExitCode() const { return m_exit; }

    // Runs a control command; its reply lines without the final "ok" (empty on error).
    std::vector<std::string> Command(const std::string& command)
    {
        std::vector<std::string> lines;
        const int reply = open((m_control + ".reply").c_str(), O_RDONLY | O_NONBLOCK);
        const int out = open(m_control.c_str(), O_WRONLY);
        if (reply < 0 || out < 0) {
            ADD_FAILURE() << "no control channel at " << m_control;
        } else {
            const std::string text = command + "\n";
            EXPECT_EQ(ssize_t(text.size()), write(out, text.data(), text.size()));
            std::string pending;
            for (int waited = 0; waited < 10000; waited += 5) {
                char buf[512];
                const ssize_t n = read(reply, buf, sizeof buf);
                if (n > 0) {
                    pending.append(buf, size_t(n));
                    size_t eol;
                    bool done = false;
                    while (!done && (eol = pending.find('\n')) != std::string::npos) {
                        const std::string line = pending.substr(0, eol);
                        pending.erase(0, eol + 1);
                        if (line == "ok" || line.rfind("error", 0) == 0) {
                            EXPECT_EQ("ok", line) << command;
                            done = true;
                        } else {
                            lines.push_back(line);
                        }
                    }
                    if (done)
                        break;
                    continue;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (reply >= 0)
            close(reply);
        if (out >= 0)
            close(out);
        return lines;
    }

    // The pseudo-terminal the simulator plays on now ("" while unplugged).
    std::string Pty()
    {
        std::string pty;
        bool plugged = false;
        for (const std::string& line : Command("dump")) {
            if (line.rfind("pty ", 0) == 0)
                pty = line.substr(4);
            if (line == "plugged 1")
                plugged = true;
        }
        return plugged ? pty : std::string();
    }

    void Kill(int signal)
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, signal);
        int status;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    std::string m_control, m_ready;
    pid_t m_pid = -1;
    int m_com = 0;
    int m_exit = 0;
};

}  // namespace

TEST(ModemsimPorts, SimulatorsStartedTogetherTakeNumbersOfTheirOwn)
{
    Prefix prefix;
    std::vector<std::unique_ptr<Sim>> sims;
    for (int i = 0; i < 8; ++i)
        sims.push_back(std::make_unique<Sim>(prefix, "auto", i));
    std::set<int> numbers;
    std::set<std::string> ptys;
    for (auto& sim : sims) {
        const int com = sim->WaitReady();
        ASSERT_GE(com, 20);
        numbers.insert(com);
        const std::string pty = sim->Pty();
        ASSERT_FALSE(pty.empty());
        ptys.insert(pty);
        EXPECT_EQ(pty, prefix.Target(com)) << "COM" << com << " leads to another simulator's line";
    }
    EXPECT_EQ(sims.size(), numbers.size());
    EXPECT_EQ(sims.size(), ptys.size());
}

TEST(ModemsimPorts, AnUnpluggedModemComesBackOnItsOwnNumber)
{
    Prefix prefix;
    Sim a(prefix, "auto", 0);
    const int comA = a.WaitReady();
    ASSERT_GE(comA, 20);
    a.Command("unplug");
    EXPECT_EQ("", prefix.Target(comA));

    // While A is unplugged its number is free to see but not to take.
    Sim b(prefix, "auto", 1);
    const int comB = b.WaitReady();
    ASSERT_GE(comB, 20);
    EXPECT_NE(comA, comB);

    a.Command("plug");
    const std::string ptyA = a.Pty(), ptyB = b.Pty();
    ASSERT_FALSE(ptyA.empty());
    EXPECT_NE(ptyA, ptyB);
    EXPECT_EQ(ptyA, prefix.Target(comA));
    EXPECT_EQ(ptyB, prefix.Target(comB));
}

TEST(ModemsimPorts, ANumberIsTakenAgainOnlyOnceItsSimulatorHasEnded)
{
    Prefix prefix;
    Sim a(prefix, "auto", 0);
    const int com = a.WaitReady();
    ASSERT_GE(com, 20);
    const std::string ptyA = a.Pty();

    // A number held by a running simulator is refused, and its link is left alone.
    Sim fixed(prefix, std::to_string(com), 1);
    EXPECT_EQ(0, fixed.WaitReady());
    EXPECT_EQ(1, fixed.ExitCode());
    EXPECT_EQ(ptyA, prefix.Target(com));

    // Killed outright, A leaves its link behind; the next simulator takes the number over.
    a.Kill(SIGKILL);
    EXPECT_EQ(ptyA, prefix.Target(com));
    Sim b(prefix, "auto", 2);
    EXPECT_EQ(com, b.WaitReady());
    const std::string ptyB = b.Pty();
    ASSERT_FALSE(ptyB.empty());
    EXPECT_EQ(ptyB, prefix.Target(com));
}
