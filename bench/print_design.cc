// Times the tool from its start to the end of the design it prints after
// reading and isolating an application:
//
//     ryvo_print_design TOOL SETTINGS
//
// The tool runs in step mode on the settings file; the first prompt (after
// reading the design and isolating the scenarios) is answered with "s", so
// the design is printed. The flow would then go on through the allocation
// states, so the driver reads standard output up to the closing "</ryvo>"
// of the print, stops the tool there and prints the elapsed time, the
// tool's CPU time and its peak resident memory (from wait4). The driver is
// a small program of its own so that its start-up does not count against
// the tool when whole commands are timed side by side.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ryvo_print_design TOOL SETTINGS\n");
        return 2;
    }
    int toTool[2], fromTool[2];
    if (pipe(toTool) != 0 || pipe(fromTool) != 0)
    {
        std::perror("pipe");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
    {
        std::perror("fork");
        return 1;
    }
    if (pid == 0)
    {
        dup2(toTool[0], STDIN_FILENO);
        dup2(fromTool[1], STDOUT_FILENO);
        if (FILE *null = std::fopen("/dev/null", "w"))
            dup2(fileno(null), STDERR_FILENO);
        close(toTool[1]);
        close(fromTool[0]);
        char settingsOption[] = "--settings", stepOption[] = "--step";
        char *args[] = {argv[1], settingsOption, argv[2], stepOption, nullptr};
        execv(argv[1], args);
        _exit(127);
    }
    close(toTool[0]);
    close(fromTool[1]);
    if (write(toTool[1], "s\n", 2) != 2)
        std::perror("write");

    const std::string end = "</ryvo>\n";
    std::vector<char> chunk(1 << 20);
    std::string tail; // the last bytes read, for an end split over two reads
    unsigned long long printed = 0;
    bool seen = false;
    while (!seen)
    {
        const ssize_t n = read(fromTool[0], chunk.data(), chunk.size());
        if (n <= 0)
            break;
        printed += static_cast<unsigned long long>(n);
        // The next prompt may follow the design in the same read.
        std::string window = tail;
        window.append(chunk.data(), static_cast<size_t>(n));
        seen = window.find(end) != std::string::npos;
        tail = window.substr(window.size() - std::min(window.size(), end.size() - 1));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof(usage));
    wait4(pid, &status, 0, &usage);
    if (!seen)
    {
        std::fprintf(stderr, "the tool ended before it printed a design\n");
        return 1;
    }
    std::printf("%.3f s elapsed, %.3f s user, %.3f s system, %ld MB peak, %llu bytes printed\n", elapsed,
                usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6,
                usage.ru_maxrss / 1024, printed);
    return 0;
}
