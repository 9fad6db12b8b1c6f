// The files a command writes. A user's file is replaced whole or not at
// all: the text goes to a temporary file beside it, which takes the file's
// name only once complete; a failure, or a signal that ends the program,
// leaves the old file as it was and no temporary file behind.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class output_file {
public:
    // "" or "-": standard output. A name that exists and is no regular file
    // (a device, a pipe) is written directly. Throws file_error when the
    // file cannot be created.
    explicit output_file(const std::string &path);
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    // Throw file_error, with the system's reason, when a write fails.
    void write(std::string_view text);
    void commit();

    // What messages call the output: its name, or "standard output".
    const std::string &name() const { return shown_; }

private:
    std::string path_, temporary_, shown_;
    std::FILE *file_ = nullptr;
    bool committed_ = false;
    [[noreturn]] void fail(int error) const;
};

// A file a command reads or writes, with what messages call it ("the barrel
// file", "--plot").
struct named_file {
    std::string role, path;
};

// Throws file_error, naming both, when an output is the same file as an
// input or as another output, however the names are spelt. Standard output
// ("" or "-") is no file.
void check_outputs(const std::vector<named_file> &inputs, const std::vector<named_file> &outputs);

}  // namespace cli
