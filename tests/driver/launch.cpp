// SPDX-License-Identifier: BSD-2-Clause
#include "launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace {

// The default argument is evaluated at each call, so a plain call picks up errno from the system
// call that has just failed. A function that returns its error instead passes it as the second
// argument.
[[noreturn]] void
fail_system(const char *what, int error = errno)
{
	throw std::system_error(error, std::generic_category(), what);
}

// An owned descriptor, so that a failed assertion leaks nothing.
class Descriptor
{
public:
	explicit Descriptor(int fd = -1) : fd_(fd) { }
	Descriptor(const Descriptor &) = delete;
	Descriptor &operator=(const Descriptor &) = delete;
	Descriptor(Descriptor &&other) noexcept :
	    fd_(std::exchange(other.fd_, -1))
	{
	}
	Descriptor &operator=(Descriptor &&other) noexcept
	{
		reset();
		fd_ = std::exchange(other.fd_, -1);
		return *this;
	}
	~Descriptor() { reset(); }
	[[nodiscard]] int get() const { return fd_; }
	// A negative number means nothing is held, so a moved-from, empty or already reset object
	// closes nothing, while descriptor 0 still counts as owned.
	void reset()
	{
		if (fd_ >= 0)
			close(fd_);
		fd_ = -1;
	}

private:
	int fd_;
};

// An anonymous in-memory file that catches one of the child's streams.
Descriptor
capture_file()
{
	// Close-on-exec keeps this descriptor out of the child. The child gets only the copy that dup2
	// makes on a standard stream, which does not carry the flag.
	Descriptor file(memfd_create("uptime-ms-test", MFD_CLOEXEC));
	if (file.get() < 0)
		fail_system("memfd_create");
	return file;
}

// The read end, then the write end.
std::pair<Descriptor, Descriptor>
make_pipe()
{
	int ends[2];
	// Without O_CLOEXEC the child would inherit the write end of its own standard input, and would
	// itself keep the pipe from reaching end of file.
	if (pipe2(ends, O_CLOEXEC) != 0)
		fail_system("pipe2");
	return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// Reads by explicit offset, since the child wrote through a duplicate that shares this file's
// position, now past the output. For 5000 bytes the reads give 4096, 904 and then 0, which ends
// the loop.
std::string
contents(const Descriptor &file)
{
	std::string text;
	char buffer[4096];
	off_t offset = 0;
	for (;;) {
		const ssize_t got =
		    pread(file.get(), buffer, sizeof buffer, offset);
		if (got < 0)
			fail_system("pread");
		if (got == 0)
			return text;
		text.append(buffer, static_cast<std::size_t>(got));
		offset += got;
	}
}

// The pointers lead into the given strings, which must stay alive and unchanged while the result
// is in use. Two strings give three entries, the last one null.
std::vector<char *>
null_terminated(std::vector<std::string> &strings)
{
	std::vector<char *> pointers;
	pointers.reserve(strings.size() + 1);
	std::transform(strings.begin(), strings.end(),
	    std::back_inserter(pointers),
	    [](std::string &s) { return s.data(); });
	pointers.push_back(nullptr);
	return pointers;
}

// Waits for the child, killing it once the deadline has passed.  Polling
// with waitpid needs nothing beyond POSIX; the pauses grow from far below a
// typical run's length, so a quick child is collected promptly.
int
wait_with_deadline(pid_t pid)
{
	using std::chrono::steady_clock;
	const auto deadline =
	    steady_clock::now() + std::chrono::seconds(child_deadline_seconds);
	auto pause = std::chrono::microseconds(50);
	int status = 0;
	for (;;) {
		const pid_t done = waitpid(pid, &status, WNOHANG);
		if (done == pid)
			return status;
		// A result of 0 means the child is still running, and an interrupted call is treated the
		// same way: both go on to the deadline check.
		if (done < 0 && errno != EINTR)
			fail_system("waitpid");
		if (steady_clock::now() >= deadline)
			break;
		std::this_thread::sleep_for(pause);
		// The pauses run 50, 100, 200 and so on to 3200 microseconds, then stay at 5000.
		pause = std::min(pause * 2, std::chrono::microseconds(5000));
	}
	kill(pid, SIGKILL);
	// The killed child must still be collected, or it would remain as a zombie.
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			fail_system("waitpid");
	throw std::runtime_error("the child was still running after " +
	    std::to_string(child_deadline_seconds) + " s and was killed");
}

// The child's signals: every disposition the driver may have inherited
// (a service manager's ignored SIGPIPE, say) back to its default, and an
// empty mask, but for what the case asks of SIGPIPE.  An ignored signal can
// only be inherited, so for that case the driver ignores SIGPIPE itself
// while it spawns.
class SignalAttributes
{
public:
	explicit SignalAttributes(Sigpipe sigpipe)
	{
		posix_spawnattr_init(&attributes_);
		sigset_t to_default;
		sigfillset(&to_default);
		// The system lets no process change the disposition of SIGKILL or SIGSTOP, so neither is
		// asked for.
		sigdelset(&to_default, SIGKILL);
		sigdelset(&to_default, SIGSTOP);
		sigset_t mask;
		sigemptyset(&mask);
		// A signal in this set is reset in the child before exec, which would undo the ignoring
		// set up below.
		if (sigpipe == Sigpipe::ignored)
			sigdelset(&to_default, SIGPIPE);
		if (sigpipe == Sigpipe::blocked)
			sigaddset(&mask, SIGPIPE);
		posix_spawnattr_setsigdefault(&attributes_, &to_default);
		posix_spawnattr_setsigmask(&attributes_, &mask);
		posix_spawnattr_setflags(&attributes_,
		    POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
		if (sigpipe == Sigpipe::ignored) {
			struct sigaction ignore {
			};
			ignore.sa_handler = SIG_IGN; // NOLINT: a union member
			sigemptyset(&ignore.sa_mask);
			if (sigaction(SIGPIPE, &ignore, &saved_) != 0)
				fail_system("sigaction");
			// Set only once saved_ holds the driver's former action, so the destructor never
			// installs an empty one.
			restore_ = true;
		}
	}
	SignalAttributes(const SignalAttributes &) = delete;
	SignalAttributes &operator=(const SignalAttributes &) = delete;
	SignalAttributes(SignalAttributes &&) = delete;
	SignalAttributes &operator=(SignalAttributes &&) = delete;
	~SignalAttributes()
	{
		if (restore_)
			sigaction(SIGPIPE, &saved_, nullptr);
		posix_spawnattr_destroy(&attributes_);
	}
	[[nodiscard]] const posix_spawnattr_t *get() const
	{
		return &attributes_;
	}

private:
	posix_spawnattr_t attributes_ {};
	struct sigaction saved_ {
	};
	bool restore_ = false;
};

} // namespace

Outcome
run(const Launch &launch)
{
	std::vector<std::string> argv_strings;
	// With emulator E, program P, argv0 N and one argument a, the vector is E -0 N P a; without an
	// emulator it is N a.
	if (!launch.emulator.empty())
		argv_strings = {launch.emulator, "-0",
		    launch.argv0.value_or(launch.program), launch.program};
	else
		argv_strings = {launch.argv0.value_or(launch.program)};
	argv_strings.insert(
	    argv_strings.end(), launch.args.begin(), launch.args.end());
	const std::string &path =
	    launch.emulator.empty() ? launch.program : launch.emulator;
	std::vector<std::string> env_strings = launch.env;
	std::vector<char *> argv = null_terminated(argv_strings);
	std::vector<char *> envp = null_terminated(env_strings);

	const Descriptor out = capture_file();
	const Descriptor err = capture_file();
	Descriptor stdin_pipe;
	Descriptor stdin_writer; // held until the child has exited
	Descriptor stdout_writer;

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	switch (launch.in) {
	case Input::closed:
		posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
		break;
	case Input::dev_null:
		posix_spawn_file_actions_addopen(
		    &actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		break;
	case Input::pipe_at_end:
	case Input::pipe_held_open:
	case Input::pipe_held_open_data: {
		std::tie(stdin_pipe, stdin_writer) = make_pipe();
		// These 11 bytes fit in an empty pipe, so the write finishes although no child is there
		// yet to read.
		const std::string_view data = "1\n2\n--help\n";
		if (launch.in != Input::pipe_held_open &&
		    write(stdin_writer.get(), data.data(), data.size()) < 0)
			fail_system("write");
		if (launch.in == Input::pipe_at_end)
			stdin_writer.reset();
		posix_spawn_file_actions_adddup2(
		    &actions, stdin_pipe.get(), STDIN_FILENO);
		break;
	}
	}
	switch (launch.out) {
	case Output::file:
		posix_spawn_file_actions_adddup2(
		    &actions, out.get(), STDOUT_FILENO);
		break;
	case Output::dev_full:
		posix_spawn_file_actions_addopen(
		    &actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
		break;
	case Output::read_only:
		posix_spawn_file_actions_addopen(
		    &actions, STDOUT_FILENO, "/dev/null", O_RDONLY, 0);
		break;
	case Output::closed:
		posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
		break;
	case Output::pipe_reader_gone: {
		// The read end stays in the temporary pair and closes with it at the end of this
		// statement, so the child's writes find no reader.
		std::tie(std::ignore, stdout_writer) = make_pipe();
		posix_spawn_file_actions_adddup2(
		    &actions, stdout_writer.get(), STDOUT_FILENO);
		break;
	}
	}
	posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);

	pid_t pid = 0;
	int spawned = 0;
	{
		// The block ends the object's life right after the spawn, giving the driver back its own
		// SIGPIPE action before it waits.
		const SignalAttributes signals(launch.sigpipe);
		spawned = posix_spawn(&pid, path.c_str(), &actions,
		    signals.get(), argv.data(), envp.data());
	}
	posix_spawn_file_actions_destroy(&actions);
	// posix_spawn returns its error number rather than setting errno.
	if (spawned != 0)
		fail_system(("posix_spawn " + path).c_str(), spawned);
	stdin_pipe.reset();
	stdout_writer.reset();

	Outcome outcome;
	// The captures are read only after the child has been collected, when its own output is
	// complete. They stay empty for a stream that was sent elsewhere.
	outcome.wait_status = wait_with_deadline(pid);
	outcome.out = contents(out);
	outcome.err = contents(err);
	return outcome;
}
