// SPDX-License-Identifier: BSD-2-Clause
//
// Starting a program as the suite's cases need it: its argument vector,
// environment, standard streams and signal dispositions set exactly, and a
// deadline after which it is taken to hang.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class Input {
	closed,
	dev_null,
	pipe_at_end, // data, then end of file
	pipe_held_open, // nothing, and the writer stays
	pipe_held_open_data // a little, and the writer stays
};

enum class Output { file, dev_full, read_only, closed, pipe_reader_gone };

// SIGPIPE as the child finds it; every other signal is at its default and
// none is blocked, whatever the driver itself was started with.
enum class Sigpipe { default_action, ignored, blocked };

struct Launch {
	std::string program;
	// What the program is told its name is; by default its path.
	std::optional<std::string> argv0;
	std::vector<std::string> args;
	std::vector<std::string> env;
	Input in = Input::dev_null;
	Output out = Output::file;
	Sigpipe sigpipe = Sigpipe::default_action;
	// Where set, the program runs under it (qemu-user's -0 passes argv0).
	std::string emulator;
};

struct Outcome {
	std::string out;
	std::string err;
	int wait_status = 0;
};

// A child still running after this long is killed, and run() throws.
constexpr int child_deadline_seconds = 20;

Outcome run(const Launch &launch);
