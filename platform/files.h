// What the commands need from the file system beyond standard C++: a file
// created only if no file of that name exists, and its removal from inside a
// signal handler.
#pragma once

#include <cstdio>
#include <string>

// Opens path for writing in binary, creating it; nothing, with errno set,
// when a file of that name already exists or it cannot be created.
std::FILE *create_new_file(const std::string &path);

// Removes the file named path using only what a signal handler may call.
void remove_file_in_signal_handler(const char *path);
