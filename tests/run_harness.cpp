/*
 * Test helpers that start the built program with fork and execv and wire its standard streams to
 * files, pipes or devices. They poll for its end every 2 ms and gather its exit status, streams
 * and peak memory. run_command and run_command_interrupted share run_command_with; run_program
 * adds answers fed on a pipe by a thread and a chosen console target. Statuses follow the shell:
 * an exit code as it is, a signal as 128 plus its number.
 */
#include "run_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // "<missing>" tells a file never written apart from an empty one.
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void write_text(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

fs::path make_scratch_folder()
{
    std::string pattern = (fs::temp_directory_path() / "boreflex-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why the buffer must be writable, and it
    // creates the folder.
    return mkdtemp(pattern.data());
}

std::string program_run::file(const std::string &name) const { return read_text(folder / name); }

pid_t start_program(const fs::path &folder, int input, int output, int errors, program_group group,
                    const std::vector<std::string> &arguments)
{
    // argv is built in the parent, before fork. Its pointers borrow from arguments, which outlive
    // the exec.
    std::vector<char *> argv = {const_cast<char *>("boreflex")};
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    // The parent gets the child's id here, or -1 when fork fails.
    if (child != 0) return child;
    // setsid leaves the controlling terminal behind; setpgid(0, 0) only makes a new group in the
    // caller's session.
    if (group == program_group::own_session) setsid();
    else setpgid(0, 0);
    const int wanted[] = {input, output, errors};
    // Descriptors given as -1 are closed and dup2 moves the rest into place. The copy dup2 makes
    // is not close-on-exec even when its source is, so the program keeps it.
    for (int fd = 0; fd < 3; ++fd) {
        if (wanted[fd] < 0) close(fd);
        else if (wanted[fd] != fd) dup2(wanted[fd], fd);
    }
    // 126 and 127 mark a failed chdir or exec. _exit skips the atexit handlers and stream buffers
    // the child inherited from the parent.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(BOREFLEX_EXE, argv.data());
    _exit(127);
}

namespace {

command_run run_command_with(const std::vector<std::string> &arguments, const fs::path &folder, int signal_number,
                             std::chrono::milliseconds after)
{
    // Output and errors go to files in a scratch folder apart from folder, so the program's
    // working folder holds only what it writes.
    const fs::path io = make_scratch_folder();
    int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int output = open((io / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int errors = open((io / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t child = start_program(folder, nothing, output, errors, program_group::own_session, arguments);
    // The parent's copies are closed once the child holds its own.
    close(nothing);
    close(output);
    close(errors);
    int status = 0;
    rusage usage{};
    if (signal_number != 0) {
        // The signal goes at the time set, unless the run has ended before.
        const auto deadline = std::chrono::steady_clock::now() + after;
        // WNOHANG returns 0 while the child runs. wait4 also fills usage, whose ru_maxrss is in
        // kilobytes on Linux.
        while (wait4(child, &status, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(child, signal_number);
                wait4(child, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } else {
        wait4(child, &status, 0, &usage);
    }
    command_run run;
    // For example, a run stopped by SIGINT (2) reports 130.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = read_text(io / "output");
    run.errors = read_text(io / "errors");
    run.peak_memory_kb = usage.ru_maxrss;
    return run;
}

}  // namespace

command_run run_command(const std::vector<std::string> &arguments, const fs::path &folder)
{
    return run_command_with(arguments, folder, 0, {});
}

command_run run_command_interrupted(const std::vector<std::string> &arguments, const fs::path &folder,
                                    int signal_number, std::chrono::milliseconds after)
{
    return run_command_with(arguments, folder, signal_number, after);
}

program_run run_program(const std::string &answers, const std::function<void(const fs::path &)> &prepare,
                        console_target console)
{
    program_run run;
    fs::path io = make_scratch_folder();
    run.folder = io / "work";
    fs::create_directory(run.folder);
    if (prepare) prepare(run.folder);

    // The answers arrive through a pipe, fed while the program reads them; a
    // run that ends before reading them all closes the pipe early, which must
    // not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE, ignored just above, stays ignored across fork and exec, so the program starts with
    // it ignored too.
    int answer_pipe[2];
    if (pipe2(answer_pipe, O_CLOEXEC) != 0) std::abort();
    int unread_pipe[2] = {-1, -1};
    int output = -1;
    // A closed console leaves output at -1, so start_program closes descriptor 1. /dev/full makes
    // every write fail with ENOSPC, and broken_pipe hands over a pipe whose read end is already
    // closed.
    switch (console) {
    case console_target::file:
        output = open((io / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
    case console_target::full_device: output = open("/dev/full", O_WRONLY | O_CLOEXEC); break;
    case console_target::broken_pipe:
        if (pipe2(unread_pipe, O_CLOEXEC) != 0) std::abort();
        close(unread_pipe[0]);  // nobody reads
        output = unread_pipe[1];
        break;
    case console_target::closed: break;
    }
    int error_file = open((io / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t child = start_program(run.folder, answer_pipe[0], output, error_file);
    if (output >= 0) close(output);
    close(error_file);
    // The parent's read end must go. With the child as the only reader, the feeder's writes fail
    // once the program exits instead of blocking on a full pipe.
    close(answer_pipe[0]);
    std::thread feeder([&answers, fd = answer_pipe[1]] {
        for (size_t written = 0; written < answers.size();) {
            ssize_t sent = write(fd, answers.data() + written, answers.size() - written);
            if (sent <= 0) break;
            written += static_cast<size_t>(sent);
        }
        // Closing the write end gives the program end of input after the last answer.
        close(fd);
    });
    int wait_status = 0;
    rusage usage{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (wait4(child, &wait_status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {  // a hang is a failure, not a stuck suite
            // A killed run reports 128 + 9 = 137.
            kill(child, SIGKILL);
            wait4(child, &wait_status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    // The feeder is joined after the child is reaped, when any write still blocked has failed for
    // want of a reader.
    feeder.join();
    run.peak_memory_kb = usage.ru_maxrss;
    // Targets other than file leave no console file, so console reads "<missing>".
    run.console = read_text(io / "console");
    // The program never writes to standard error: anything there is a
    // sanitizer's report or a crash, and fails the test that ran it.
    std::string errors = read_text(io / "errors");
    EXPECT_EQ(errors, "") << "standard error of the run";
    return run;
}
