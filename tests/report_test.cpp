// The report, checked on the real program run as a child process: its
// bytes, its exit status and its standard error, with and without
// arguments, and when standard output cannot be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The four lines the program must print, byte for byte.
std::string expected_report()
{
    std::ifstream file(BISECCION_EXPECTED_REPORT, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

enum class Stdout { captured, full_device, closed };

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
// standard error going to temporary files (or standard output to /dev/full
// or closed), and waits for it.
Outcome run_program(const std::vector<std::string>& args, Stdout stdout_mode = Stdout::captured)
{
    File out(std::tmpfile(), std::fclose);
    File err(std::tmpfile(), std::fclose);
    if (!out || !err) {
        ADD_FAILURE() << "cannot create temporary files";
        return {};
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (stdout_mode) {
    case Stdout::captured:
        posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), 1);
        break;
    case Stdout::full_device:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Stdout::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, fileno(err.get()), 2);

    std::vector<std::string> words{BISECCION_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);

    Outcome outcome;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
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

class UnwritableStdout : public testing::TestWithParam<Stdout> {};

TEST_P(UnwritableStdout, IsReportedOnStderrAsAFailure)
{
    const Outcome outcome = run_program({}, GetParam());
    EXPECT_EQ(outcome.err, "biseccion: no se pudo escribir el informe\n");
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.status, -1) << "the program did not exit normally";
}

INSTANTIATE_TEST_SUITE_P(Report, UnwritableStdout,
                         testing::Values(Stdout::full_device, Stdout::closed),
                         [](const testing::TestParamInfo<Stdout>& info) {
                             return info.param == Stdout::full_device ? "full_device" : "closed";
                         });

}  // namespace
