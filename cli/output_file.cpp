/*
 * Replaces a user's file whole or not at all. The constructor picks one of three targets: standard
 * output, the named file itself when it exists and is no regular file, or a new temporary file
 * beside it, which is registered so that a fatal signal removes it. write appends through the C
 * stream. commit flushes and closes, then renames the temporary over the target and unregisters
 * it. An output destroyed before commit is closed and its temporary deleted, so any old file stays
 * as it was.
 */
#include "cli/output_file.h"

#include "formats/barrel_file.h"
#include "cli/interrupt.h"
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace cli {

using namespace formats;

namespace {

bool is_standard_output(const std::string &path) { return path.empty() || path == "-"; }

// A name for the temporary file in the same folder as path, so that the
// rename that completes it stays within one file system; attempt counts the
// names already taken.
std::string temporary_name(const std::string &path, int attempt)
{
    // Only the last component changes: a leading dot and a fixed suffix carrying the attempt
    // number are added, and the folder stays the same.
    const fs::path target(path);
    std::string name(1, '.');
    name += target.filename().string();
    name += ".boreflex-" + std::to_string(attempt) + ".tmp";
    return (target.parent_path() / name).string();
}

// Two names of one file: the same file on disk, or, for names not yet
// created, the same absolute path once folders and links are resolved.
bool same_file(const std::string &a, const std::string &b)
{
    std::error_code error;
    // When both names exist, equivalent compares the files themselves, so a hard link or a
    // differently spelt path counts as the same. Otherwise weakly_canonical resolves the part that
    // exists and normalises the rest.
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    const fs::path resolved_a = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path resolved_b = fs::weakly_canonical(fs::absolute(b, error), error);
    return resolved_a == resolved_b;
}

}  // namespace

output_file::output_file(const std::string &path) : path_(path), shown_(is_standard_output(path) ? "standard output" : path)
{
    if (is_standard_output(path)) {
        file_ = stdout;
        return;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) throw file_error(path + ": is a folder, not a file");
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) fail(errno);
        return;
    }
    // A name already taken (EEXIST) moves on to the next attempt number. Any other error, or a
    // taken name at attempt 101, throws.
    for (int attempt = 0; !file_; ++attempt) {
        temporary_ = temporary_name(path, attempt);
        file_ = create_new_file(temporary_);
        if (!file_ && (errno != EEXIST || attempt > 100)) fail(errno);
    }
    register_temporary(temporary_.c_str());
}

output_file::~output_file()
{
    if (committed_ || file_ == stdout) return;
    if (file_) std::fclose(file_);
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        unregister_temporary(temporary_.c_str());
    }
}

void output_file::fail(int error) const
{
    throw file_error(shown_ + ": could not be written: " + std::strerror(error));
}

void output_file::write(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
}

void output_file::commit()
{
    if (std::fflush(file_) != 0) fail(errno);
    if (file_ == stdout) {
        committed_ = true;
        return;
    }
    std::FILE *file = file_;
    // file_ is cleared before fclose. If closing throws, the destructor then neither closes the
    // stream again nor skips removing the temporary.
    file_ = nullptr;
    if (std::fclose(file) != 0) fail(errno);
    // Empty when the file was opened directly (a device or a pipe), so there is nothing to rename.
    if (temporary_.empty()) {
        committed_ = true;
        return;
    }
    std::error_code error;
    fs::rename(temporary_, path_, error);
    if (error) throw file_error(shown_ + ": could not be written: " + error.message());
    unregister_temporary(temporary_.c_str());
    committed_ = true;
}

void check_outputs(const std::vector<named_file> &inputs, const std::vector<named_file> &outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const named_file &out = outputs[i];
        if (is_standard_output(out.path)) continue;
        for (const named_file &in : inputs)
            if (same_file(out.path, in.path))
                throw file_error(out.role + " " + out.path + " is the same file as " + in.role + " " + in.path +
                                 "; nothing was written: give the results a file of their own");
        // Each output is compared only with the outputs before it, so every pair of outputs is
        // checked once.
        for (std::size_t j = 0; j < i; ++j)
            if (!is_standard_output(outputs[j].path) && same_file(out.path, outputs[j].path))
                throw file_error(out.role + " " + out.path + " is the same file as " + outputs[j].role + " " +
                                 outputs[j].path + "; nothing was written: each needs a file of its own");
    }
}

}  // namespace cli
