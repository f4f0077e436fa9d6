// modemsim: plays the modem's side of the device protocol on a pseudo-terminal that Wine sees as
// a COM port. See README.md.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "device_settings.h"
#include "modem.h"
#include "proto_config.h"

extern char** environ;

namespace {

// Device-map value names of the modem's three ports (instance 0001).
const char kSerialCommKey[] = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
const char kDiagnosticPortName[] = "\\Device\\BREVIK_TarnQDR1_DM_0001";
const char kModemPortName[] = "\\Device\\BREVIK_TarnQDR1_DS_0001";
const char kSecondDiagnosticPortName[] = "\\Device\\BREVIK_TarnQDR2_DM_0001";

// COM numbers tried by --com auto.
constexpr int kAutoComFirst = 20;
constexpr int kAutoComLast = 255;

volatile sig_atomic_t g_signalled = 0;

void OnSignal(int) { g_signalled = 1; }

uint64_t NowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct Options {
    std::string prefix;
    int com = 0;            // 0 with autoCom
    bool autoCom = false;
    std::string control;
    std::string winerun;    // set: write the device-map values through it
    std::string accessText = kDefaultDeviceAccessText;  // the program's default
    std::string readyFile;
    std::string stateFile;  // set: the modem's state to start from (see device_settings.h)
    std::string countersFile;  // set: the data session's byte counters are written there
    bool verbose = false;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: modemsim --prefix WINEPREFIX --com N|auto [--control PATH] [--serialcomm WINERUN]\n"
                 "                [--access-text TEXT] [--ready-file FILE] [--state FILE] [--counters FILE]\n"
                 "                [--verbose]\n");
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--prefix") {
            if (!value(o.prefix))
                return false;
        } else if (arg == "--com") {
            if (!value(v))
                return false;
            if (v == "auto") {
                o.autoCom = true;
            } else {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 10);
                if (end == nullptr || *end != '\0' || n < 1 || n > 256)
                    return false;
                o.com = int(n);
            }
        } else if (arg == "--control") {
            if (!value(o.control))
                return false;
        } else if (arg == "--serialcomm") {
            if (!value(o.winerun))
                return false;
        } else if (arg == "--access-text") {
            if (!value(o.accessText) || o.accessText.size() > 6)
                return false;
        } else if (arg == "--state") {
            if (!value(o.stateFile))
                return false;
        } else if (arg == "--counters") {
            if (!value(o.countersFile))
                return false;
        } else if (arg == "--ready-file") {
            if (!value(o.readyFile))
                return false;
        } else if (arg == "--verbose" || arg == "-v") {
            o.verbose = true;
        } else {
            return false;
        }
    }
    return !o.prefix.empty() && (o.autoCom || o.com > 0);
}

// Runs the Wine runner with arguments and waits for it; output goes to /dev/null. No shell is
// involved, so no argument is ever interpreted.
bool RunWine(const std::string& winerun, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(winerun.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, winerun.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pseudo-terminal that Wine opens as COMn.
class PtyLine : public SimLine {
public:
    explicit PtyLine(const Options& options) : m_options(options), m_com(options.com) {}
    ~PtyLine() override
    {
        Close();
        if (m_reservation >= 0)
            close(m_reservation);
    }

    bool Open(std::string& error)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            error = std::string("pty: ") + std::strerror(errno);
            Close();
            return false;
        }
        const char* name = ptsname(m_master);
        if (name == nullptr) {
            error = "pty: no slave name";
            Close();
            return false;
        }
        m_slaveName = name;
        // Hold the slave open ourselves: the master then never sees a hang-up while Wine closes
        // and reopens the port. Opened as our controlling terminal when we lead a session of our
        // own (see main): otherwise the Wine server, which opens the port for the program, would
        // take it as its own and get a hang-up signal when the line is closed.
        m_slave = open(name, O_RDWR);
        if (m_slave < 0) {
            error = std::string("pty slave: ") + std::strerror(errno);
            Close();
            return false;
        }
        termios raw{};
        tcgetattr(m_slave, &raw);
        cfmakeraw(&raw);
        cfsetispeed(&raw, B115200);
        cfsetospeed(&raw, B115200);
        tcsetattr(m_slave, TCSANOW, &raw);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

        if (!Link(error)) {
            Close();
            return false;
        }
        if (!m_options.winerun.empty() && !WriteDeviceMap(error)) {
            Close();
            return false;
        }
        m_plugged = true;
        return true;
    }

    bool Unplug(std::string& error) override
    {
        if (!m_plugged) {
            error = "not plugged";
            return false;
        }
        Close();
        return true;
    }

    bool Plug(std::string& error) override
    {
        if (m_plugged) {
            error = "already plugged";
            return false;
        }
        return Open(error);
    }

    void Quit() override { m_quit = true; }

    std::vector<std::string> Describe() const override
    {
        return {"com " + std::to_string(m_com), "plugged " + std::to_string(m_plugged ? 1 : 0),
                "pty " + m_slaveName};
    }

    int MasterFd() const { return m_plugged ? m_master : -1; }
    int Com() const { return m_com; }
    const std::string& SlaveName() const { return m_slaveName; }
    bool QuitAsked() const { return m_quit; }

    // Bytes waiting to be written to the line.
    std::vector<uint8_t> pendingWrite;

private:
    std::string LinkPath(int com) const { return m_options.prefix + "/dosdevices/com" + std::to_string(com); }

    std::string LockPath(int com) const
    {
        return m_options.prefix + "/lumo-ports/com" + std::to_string(com) + ".lock";
    }

    // Takes COMn for this simulator's whole life, unplugged spells included: an exclusive lock on
    // <prefix>/lumo-ports/comN.lock, which the system drops however the simulator ends. False
    // (no error) when another simulator holds it.
    bool TryReserve(int com, std::string& error)
    {
        const int fd = open(LockPath(com).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = LockPath(com) + ": " + std::strerror(errno);
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                error = LockPath(com) + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        m_reservation = fd;
        m_com = com;
        return true;
    }

    bool Reserve(std::string& error)
    {
        const std::string dir = m_options.prefix + "/lumo-ports";
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            error = dir + ": " + std::strerror(errno);
            return false;
        }
        if (!m_options.autoCom) {
            if (TryReserve(m_options.com, error))
                return true;
            if (error.empty())
                error = "COM" + std::to_string(m_options.com) + " is taken by another simulator";
            return false;
        }
        for (int n = kAutoComFirst; n <= kAutoComLast; ++n) {
            if (TryReserve(n, error))
                return true;
            if (!error.empty())
                return false;
        }
        error = "no free COM number";
        return false;
    }

    bool Link(std::string& error)
    {
        const std::string dir = m_options.prefix + "/dosdevices";
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = dir + " is not a folder (no Wine prefix?)";
            return false;
        }
        // The number is ours until we end, so that an unplugged modem comes back on it and no
        // other simulator's program is ever led to our line, nor ours to another's.
        if (m_reservation < 0 && !Reserve(error))
            return false;
        const std::string path = LinkPath(m_com);
        struct stat lst {};
        if (lstat(path.c_str(), &lst) == 0) {
            if (!S_ISLNK(lst.st_mode)) {
                error = path + " exists and is not a link";
                return false;
            }
            unlink(path.c_str());  // one left by a simulator that was killed, or the prefix's own
        }
        if (symlink(m_slaveName.c_str(), path.c_str()) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        m_linked = true;
        return true;
    }

    bool WriteDeviceMap(std::string& error)
    {
        const struct {
            const char* name;
            int com;
        } values[] = {{kDiagnosticPortName, m_com}, {kModemPortName, m_com + 1}, {kSecondDiagnosticPortName, m_com + 2}};
        for (const auto& v : values) {
            if (!RunWine(m_options.winerun,
                         {"reg", "add", kSerialCommKey, "/v", v.name, "/d", "COM" + std::to_string(v.com), "/f"})) {
                error = std::string("could not write the device-map value ") + v.name;
                return false;
            }
        }
        m_mapWritten = true;
        return true;
    }

    void Close()
    {
        if (m_mapWritten) {
            // The ports' drivers remove their values when the modem goes away.
            for (const char* name : {kDiagnosticPortName, kModemPortName, kSecondDiagnosticPortName})
                RunWine(m_options.winerun, {"reg", "delete", kSerialCommKey, "/v", name, "/f"});
            m_mapWritten = false;
        }
        if (m_linked) {
            unlink(LinkPath(m_com).c_str());
            m_linked = false;
        }
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
        m_slave = m_master = -1;
        m_plugged = false;
        pendingWrite.clear();
    }

    const Options& m_options;
    int m_com;
    int m_reservation = -1;  // the lock that keeps m_com ours
    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
    bool m_linked = false;
    bool m_mapWritten = false;
    bool m_plugged = false;
    bool m_quit = false;
};

// The control FIFOs: commands come in on PATH, replies go out on PATH.reply.
class ControlChannel {
public:
    ~ControlChannel() { Close(); }

    bool Open(const std::string& path, std::string& error)
    {
        m_path = path;
        m_replyPath = path + ".reply";
        for (const std::string& p : {m_path, m_replyPath}) {
            struct stat st {};
            if (lstat(p.c_str(), &st) == 0) {
                if (!S_ISFIFO(st.st_mode)) {
                    error = p + " exists and is not a FIFO";
                    return false;
                }
                unlink(p.c_str());
            }
            // Only this user may drive the simulator.
            if (mkfifo(p.c_str(), 0600) != 0) {
                error = p + ": " + std::strerror(errno);
                return false;
            }
        }
        // Held open for reading and writing: no end-of-file when a client goes, and replies wait
        // in the pipe until the client reads them.
        m_in = open(m_path.c_str(), O_RDWR | O_NONBLOCK);
        m_out = open(m_replyPath.c_str(), O_RDWR | O_NONBLOCK);
        if (m_in < 0 || m_out < 0) {
            error = std::string("control: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    int Fd() const { return m_in; }

    // Reads what arrived and returns the complete lines.
    std::vector<std::string> ReadLines()
    {
        std::vector<std::string> lines;
        char buf[1024];
        for (;;) {
            const ssize_t n = read(m_in, buf, sizeof buf);
            if (n <= 0)
                break;
            m_partial.append(buf, size_t(n));
        }
        size_t start = 0;
        for (size_t nl; (nl = m_partial.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = m_partial.substr(start, nl - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        m_partial.erase(0, start);
        if (m_partial.size() > 4096)
            m_partial.clear();  // no sane command is this long
        return lines;
    }

    void Reply(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t n = write(m_out, p, left);
            if (n <= 0) {
                std::fprintf(stderr, "modemsim: control reply dropped (nobody reads %s)\n", m_replyPath.c_str());
                return;
            }
            p += n;
            left -= size_t(n);
        }
    }

private:
    void Close()
    {
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        m_in = m_out = -1;
        if (!m_path.empty()) {
            unlink(m_path.c_str());
            unlink(m_replyPath.c_str());
        }
    }

    std::string m_path;
    std::string m_replyPath;
    int m_in = -1;
    int m_out = -1;
    std::string m_partial;
};

void FlushLine(PtyLine& line)
{
    const int fd = line.MasterFd();
    if (fd < 0) {
        line.pendingWrite.clear();
        return;
    }
    while (!line.pendingWrite.empty()) {
        const ssize_t n = write(fd, line.pendingWrite.data(), line.pendingWrite.size());
        if (n <= 0)
            return;  // full: the rest goes when the line takes it
        line.pendingWrite.erase(line.pendingWrite.begin(), line.pendingWrite.begin() + n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A session of our own, whose controlling terminal each line becomes (see PtyLine::Open);
    // closing a line then hangs up only this session, which takes no notice.
    signal(SIGHUP, SIG_IGN);
    setsid();
    // Ends with whoever started it (a test's runner killed on a time-out, say), so that no
    // simulator is left holding a COM port.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    ModemState state;
    state.accessText = options.accessText;
    state.countersFile = options.countersFile;
    Modem modem(state);
    PtyLine line(options);
    ControlChannel control;

    std::string error;
    if (!options.stateFile.empty() && !LoadStateFile(state, options.stateFile, error)) {
        std::fprintf(stderr, "modemsim: %s\n", error.c_str());
        return 1;
    }
    if (!line.Open(error)) {
        std::fprintf(stderr, "modemsim: %s\n", error.c_str());
        return 1;
    }
    if (!options.control.empty() && !control.Open(options.control, error)) {
        std::fprintf(stderr, "modemsim: %s\n", error.c_str());
        return 1;
    }

    std::printf("modemsim: COM%d ready (%s)%s%s\n", line.Com(), line.SlaveName().c_str(),
                options.control.empty() ? "" : ", control ", options.control.c_str());
    std::fflush(stdout);
    if (!options.readyFile.empty()) {
        const std::string tmp = options.readyFile + ".tmp";
        if (FILE* f = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(f, "COM%d\n", line.Com());
            std::fclose(f);
            std::rename(tmp.c_str(), options.readyFile.c_str());
        }
    }

    std::vector<uint8_t> readBuf(4096);
    while (!g_signalled && !line.QuitAsked()) {
        pollfd fds[2];
        nfds_t count = 0;
        const int master = line.MasterFd();
        int masterIndex = -1, controlIndex = -1;
        if (master >= 0) {
            masterIndex = int(count);
            fds[count++] = pollfd{master, short(POLLIN | (line.pendingWrite.empty() ? 0 : POLLOUT)), 0};
        }
        if (control.Fd() >= 0) {
            controlIndex = int(count);
            fds[count++] = pollfd{control.Fd(), POLLIN, 0};
        }
        int timeout = 1000;
        if (const uint64_t due = modem.NextDue()) {
            const uint64_t now = NowMs();
            timeout = due <= now ? 0 : int(std::min<uint64_t>(due - now, 1000));
        }
        const int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR) {
            std::perror("modemsim: poll");
            break;
        }

        if (masterIndex >= 0 && ready > 0 && (fds[masterIndex].revents & POLLIN)) {
            const ssize_t n = read(master, readBuf.data(), readBuf.size());
            if (n > 0) {
                if (options.verbose)
                    std::fprintf(stderr, "modemsim: %zd bytes in\n", n);
                modem.OnBytes(readBuf.data(), size_t(n), NowMs());
            }
        }
        if (controlIndex >= 0 && ready > 0 && (fds[controlIndex].revents & POLLIN)) {
            for (const std::string& command : control.ReadLines()) {
                SimContext ctx{state, modem, line, NowMs()};
                const std::vector<std::string> reply = ExecuteCommandLine(ctx, command);
                if (options.verbose)
                    std::fprintf(stderr, "modemsim: control '%s' -> %s\n", command.c_str(),
                                 reply.empty() ? "" : reply.back().c_str());
                if (!reply.empty())
                    control.Reply(reply);
            }
        }

        for (Bytes& bytes : modem.TakeDue(NowMs()))
            line.pendingWrite.insert(line.pendingWrite.end(), bytes.begin(), bytes.end());
        FlushLine(line);
    }
    return 0;
}
