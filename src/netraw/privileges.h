#pragma once

// What the helper does to itself before it touches a request: whoever starts it chooses its
// environment, its open descriptors and, through no_new_privs, whether it gets its
// capability at all. None of that may reach the raw sockets.

namespace zelvarin::netraw {

// Empties the environment and blanks what it held.
void ClearEnvironment();

// Keeps standard input and output (the program's channel), puts /dev/null on standard error
// and closes every other descriptor. False when standard input or output is not open.
bool KeepOnlyChannel();

// Drops every capability, the bounding set where it may, sets no_new_privs and makes the
// process undumpable: the sockets opened so far stay usable, nothing new can be opened or
// regained, and nobody can attach to the process to take them. 0, or an errno value.
int DropCapabilities();

// Whether this process runs with no_new_privs (file capabilities were then not granted).
bool NoNewPrivs();

}  // namespace zelvarin::netraw
