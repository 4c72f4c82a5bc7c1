// The report, checked on the real program run as a child process: its
// bytes, its exit status and its standard error, with and without
// arguments, and when standard output cannot be written.

#include <program_command.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The four lines the program must print, byte for byte.
std::string expected_report()
{
    std::ifstream file(BISECCION_EXPECTED_REPORT, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first n lines of a text.
std::string first_lines(const std::string& text, int n)
{
    std::size_t end = 0;
    for (int i = 0; i < n && end != std::string::npos; ++i) {
        end = text.find('\n', end);
        end = end == std::string::npos ? end : end + 1;
    }
    return text.substr(0, end);
}

enum class Stdout {
    captured,
    full_device,
    closed,
    // A file that takes the first three lines and refuses the fourth, so that
    // only the last write fails.
    full_after_three_lines,
};

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit
    std::string out;
    std::string err;
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string read_all(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        text.append(buffer.data(), n);
    }
    return text;
}

// Runs the program with the given arguments, its standard output and
// standard error going to temporary files (or standard output as the mode
// says), and waits for it.
Outcome run_program(const std::vector<std::string>& args, Stdout stdout_mode = Stdout::captured)
{
    File out(std::tmpfile(), std::fclose);
    File err(std::tmpfile(), std::fclose);
    if (!out || !err) {
        ADD_FAILURE() << "cannot create temporary files";
        return {};
    }

    std::vector<std::string> words{BISECCION_PROGRAM_COMMAND};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);
    const auto size_limit = static_cast<rlim_t>(first_lines(expected_report(), 3).size());

    // Only async-signal-safe calls between fork and exec.
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = fileno(out.get());
        switch (stdout_mode) {
        case Stdout::captured:
            dup2(out_fd, STDOUT_FILENO);
            break;
        case Stdout::full_device: {
            // open is variadic for its optional mode argument.
            const int full =
                open("/dev/full", O_WRONLY);  // NOLINT(cppcoreguidelines-pro-type-vararg)
            if (full < 0) {
                _exit(126);
            }
            dup2(full, STDOUT_FILENO);
            break;
        }
        case Stdout::closed:
            close(STDOUT_FILENO);
            break;
        case Stdout::full_after_three_lines: {
            dup2(out_fd, STDOUT_FILENO);
            // A write past the limit fails with EFBIG, instead of killing the
            // program, once SIGXFSZ is ignored.
            const rlimit limit{size_limit, size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
                _exit(126);
            }
            break;
        }
        }
        dup2(fileno(err.get()), STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Outcome outcome;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return outcome;
    }
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
        outcome.status = WEXITSTATUS(wait_status);
    }
    outcome.out = read_all(out.get());
    outcome.err = read_all(err.get());
    return outcome;
}

// Arguments have no effect on the report, its exit status or standard error.
TEST(Report, IsExactlyFourLinesAndExitsZeroWhateverTheArguments)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {}, {"--help"}, {"-x", "1e-3", ""}};
    const std::string report = expected_report();
    for (const std::vector<std::string>& args : argument_lists) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome outcome = run_program(args);
        EXPECT_EQ(outcome.out, report);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 0);
    }
}

struct Unwritable {
    const char* name;
    Stdout mode;
    int lines_written;  // lines of the report that reach standard output
};

void PrintTo(const Unwritable& c, std::ostream* os)
{
    *os << c.name;
}

class UnwritableStdout : public testing::TestWithParam<Unwritable> {};

// Whichever line fails, the program says so and exits with status 1.
TEST_P(UnwritableStdout, IsReportedOnStderrAsAFailure)
{
    const Unwritable& c = GetParam();
    // A minimal build chroot may have no /dev/full.
    if (c.mode == Stdout::full_device && access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/full here";
    }
    const Outcome outcome = run_program({}, c.mode);
    EXPECT_EQ(outcome.out, first_lines(expected_report(), c.lines_written));
    EXPECT_EQ(outcome.err, "biseccion: no se pudo escribir el informe\n");
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Report, UnwritableStdout,
    testing::Values(Unwritable{"full_device", Stdout::full_device, 0},
                    Unwritable{"closed", Stdout::closed, 0},
                    Unwritable{"full_after_three_lines", Stdout::full_after_three_lines, 3}),
    [](const testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

}  // namespace
