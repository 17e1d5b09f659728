/*
 * Starts ip as a child process, collects what it prints and turns its exit status into a bool and
 * a one-line error text. The call blocks until ip has closed its output and has been reaped, so ip
 * has finished when true comes back.
 */
#include "IpTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace netd {

namespace {

// Tries fixed absolute paths in order and takes the first executable one, so PATH plays no part;
// null if there is none.
const char *ipBinary()
{
    for (const char *path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (access(path, X_OK) == 0)
            return path;
    }
    return nullptr;
}

} // namespace

bool runIp(const std::vector<std::string> &arguments, std::string &error)
{
    const char *binary = ipBinary();
    if (!binary) {
        error = "iproute2's ip is not installed";
        return false;
    }
    // argv only borrows the strings of `arguments`; posix_spawn wants mutable pointers and a
    // closing null.
    std::vector<char *> argv{const_cast<char *>("ip")};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    char *environment[] = {nullptr};

    int output[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; only the duplicates on stdout and
    // stderr stay open.
    if (pipe2(output, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for ip";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary, &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the loop below, or read would never see end of file
    // and would hang.
    close(output[1]);
    std::string said;
    std::array<char, 512> buffer;
    ssize_t n = 0;
    // ip says at most a few lines; keep the first part for the error text.
    while ((n = read(output[0], buffer.data(), buffer.size())) > 0) {
        // Reading goes on past the limit so that ip cannot block on a full pipe. At most 1023 +
        // 512 = 1535 bytes are kept.
        if (said.size() < 1024)
            said.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(output[0]);
    if (spawned != 0) {
        error = std::string("cannot start ") + binary;
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    for (char &c : said) {
        if (c == '\n')
            c = ' ';
    }
    // front() requires at least one argument, so callers must not pass an empty list.
    error = "ip " + arguments.front() + " failed: " + (said.empty() ? std::string("no reason given") : said);
    return false;
}

} // namespace netd
