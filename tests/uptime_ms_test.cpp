// SPDX-License-Identifier: BSD-2-Clause
//
// Black-box tests: every case runs a built program as a child process with its
// argument vector, environment and standard streams set exactly, then checks
// the bytes on stdout and stderr and the exit status.  Other cases read the
// built files' ELF structures.
//
// One driver serves every build flavour; tests/CMakeLists.txt registers its
// cases once per flavour and tells it, after gtest's own options:
//   --self=PATH       this driver
//   --program=PATH    the program as that flavour builds it
//   --standin=PATH    the same object code with its clock call sent to
//                     clock_standin.cpp
//   --object=PATH     the program's object file
//   --runs=HOW        native, the emulator that runs its binaries here, or
//                     linked or compiled where they cannot run here
//   --long-bits=N     width of long in its data model ("host": this driver's)
//   --time-bits=N     width of time_t ("host": this driver's)
//   --elf-machine=EM  the machine its binaries are built for, which also
//                     gives their ELF class ("host": this driver's)
//   --libc=NAME       glibc, musl or freebsd
//   --static=0|1      1 when its binaries must need no shared library
//   --skip=REASON     why the flavour cannot be tested here, or empty
//
// uptime-ms-test --describe=FILE prints what the ELF file is, for the
// packaging tests, which read no tool's text.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A child still running after this long is taken to hang.  Generous, so that
// only a real hang reaches it, even on a loaded machine under an emulator.
constexpr int child_deadline_seconds = 20;

// What the kernel hands a child; see EmptyArgumentVector below.
constexpr const char *argv_probe_variable = "UPTIME_MS_TEST_ARGV_PROBE";

// What the kernel makes of an empty argument vector differs: Linux (since
// 5.18) hands the program one empty argument instead, FreeBSD (since 13.1)
// refuses to start it, execve failing with EINVAL.
#if defined(__FreeBSD__)
constexpr bool kernel_refuses_empty_argv = true;
#else
constexpr bool kernel_refuses_empty_argv = false;
#endif

struct FlavourFacts {
	std::string self;
	std::string program;
	std::string standin;
	std::string object;
	std::string emulator;
	bool runs_here = true;
	std::string not_run_why;
	int long_bits = 0;
	int time_bits = 0;
	int elf_class = 0;
	unsigned elf_machine = EM_NONE;
	std::string libc;
	bool is_static = false;
	std::string skip;
};

FlavourFacts flavour; // NOLINT(cert-err58-cpp): set once, in main

[[noreturn]] void
fail_system(const char *what)
{
	throw std::system_error(errno, std::generic_category(), what);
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
	if (pipe2(ends, O_CLOEXEC) != 0)
		fail_system("pipe2");
	return {Descriptor(ends[0]), Descriptor(ends[1])};
}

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

enum class Input {
	closed,
	dev_null,
	pipe_at_end, // data, then end of file
	pipe_held_open, // nothing, and the writer stays
	pipe_held_open_data // a little, and the writer stays
};
enum class Output { file, dev_full, read_only, closed, pipe_reader_gone };

struct Launch {
	std::string program; // empty: the flavour's program
	std::optional<std::vector<std::string>> args =
	    std::vector<std::string> {};
	std::vector<std::string> env;
	Input in = Input::dev_null;
	Output out = Output::file;
	bool native = false; // run as it is, even where there is an emulator
	bool may_be_refused =
	    false; // a failed spawn is an outcome, not an error
};

struct Outcome {
	std::string out;
	std::string err;
	int wait_status = 0;
	int refused = 0; // the spawn's error, where may_be_refused

	[[nodiscard]] bool exited_with(int code) const
	{
		return refused == 0 && WIFEXITED(wait_status) &&
		    WEXITSTATUS(wait_status) == code;
	}
};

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
		if (done < 0 && errno != EINTR)
			fail_system("waitpid");
		if (steady_clock::now() >= deadline)
			break;
		std::this_thread::sleep_for(pause);
		pause = std::min(pause * 2, std::chrono::microseconds(5000));
	}
	kill(pid, SIGKILL);
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			fail_system("waitpid");
	throw std::runtime_error("the child was still running after " +
	    std::to_string(child_deadline_seconds) + " s and was killed");
}

// Runs one child; args, when present, follow argv[0], which is the program
// path; without args the child is given an empty argument vector.
Outcome
run(Launch launch)
{
	if (launch.program.empty())
		launch.program = flavour.program;
	std::vector<std::string> argv_strings;
	const bool emulated = !flavour.emulator.empty() && !launch.native;
	if (emulated) {
		if (!launch.args)
			throw std::logic_error(
			    "an emulator cannot pass on an empty argument "
			    "vector");
		argv_strings = {
		    flavour.emulator, "-0", launch.program, launch.program};
	} else if (launch.args) {
		argv_strings.push_back(launch.program);
	}
	if (launch.args)
		argv_strings.insert(argv_strings.end(), launch.args->begin(),
		    launch.args->end());
	const std::string path = emulated ? flavour.emulator : launch.program;
	std::vector<char *> argv = null_terminated(argv_strings);
	std::vector<char *> envp = null_terminated(launch.env);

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
		std::tie(std::ignore, stdout_writer) = make_pipe();
		posix_spawn_file_actions_adddup2(
		    &actions, stdout_writer.get(), STDOUT_FILENO);
		break;
	}
	}
	posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);

	pid_t pid = 0;
	const int spawned = posix_spawn(
	    &pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	Outcome outcome;
	if (spawned != 0 && launch.may_be_refused) {
		outcome.refused = spawned;
		return outcome;
	}
	if (spawned != 0) {
		errno = spawned;
		fail_system(("posix_spawn " + path).c_str());
	}
	stdin_pipe.reset();
	stdout_writer.reset();

	outcome.wait_status = wait_with_deadline(pid);
	outcome.out = contents(out);
	outcome.err = contents(err);
	return outcome;
}

std::int64_t
monotonic_seconds()
{
	struct timespec now {
	};
	if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
		fail_system("clock_gettime");
	return now.tv_sec;
}

// Formats a reading the way the program is meant to, without printf.
std::string
expected_figure(std::int64_t seconds)
{
	return std::to_string(seconds) + "000";
}

std::string
standin_clock(int result, std::int64_t seconds, std::int64_t nanoseconds)
{
	return "UPTIME_MS_STANDIN_CLOCK=" + std::to_string(result) + " " +
	    std::to_string(seconds) + " " + std::to_string(nanoseconds);
}

std::int64_t
long_max()
{
	return flavour.long_bits == 32
	    ? std::numeric_limits<std::int32_t>::max()
	    : std::numeric_limits<std::int64_t>::max();
}

std::int64_t
long_min()
{
	return flavour.long_bits == 32
	    ? std::numeric_limits<std::int32_t>::min()
	    : std::numeric_limits<std::int64_t>::min();
}

// Every case table names its cases; one function turns that into gtest's
// case names and another into its printed values.
constexpr auto case_name = [](const auto &info) {
	return std::string(info.param.name);
};

template <class Case>
requires std::is_same_v<decltype(Case::name), const char *>
void
PrintTo(const Case &c, std::ostream *os)
{
	*os << c.name;
}

class Flavour : public testing::Test
{
protected:
	void SetUp() override
	{
		if (!flavour.skip.empty())
			GTEST_SKIP() << flavour.skip;
		if (!flavour.runs_here)
			GTEST_SKIP() << flavour.not_run_why;
	}

	// The real clock must bracket the figure: read just before the spawn
	// and just after the exit.
	static void expect_live_figure(Launch launch)
	{
		const std::int64_t before = monotonic_seconds();
		const Outcome outcome = run(std::move(launch));
		const std::int64_t after = monotonic_seconds();

		EXPECT_TRUE(outcome.exited_with(0)) << outcome.wait_status;
		EXPECT_EQ(outcome.err, "");
		const std::string &figure = outcome.out;
		ASSERT_GE(figure.size(), 4U) << figure;
		ASSERT_EQ(
		    figure.find_first_not_of("0123456789"), std::string::npos)
		    << figure;
		ASSERT_EQ(figure.substr(figure.size() - 3), "000") << figure;
		ASSERT_TRUE(figure[0] != '0' || figure == "0000") << figure;
		const std::int64_t seconds =
		    std::stoll(figure.substr(0, figure.size() - 3));
		EXPECT_GE(seconds, before) << figure;
		EXPECT_LE(seconds, after) << figure;
	}
};

TEST_F(Flavour, RealClockFigureLiesBetweenReadingsBeforeAndAfter)
{
	expect_live_figure({});
}

// Nothing the caller hands over may change what is printed or the status.
struct GivenCase {
	const char *name;
	Launch launch;
};

class Given : public Flavour, public testing::WithParamInterface<GivenCase>
{
protected:
	void SetUp() override
	{
		Flavour::SetUp();
		if (IsSkipped() || GetParam().launch.args ||
		    kernel_refuses_empty_argv)
			return;
		if (!flavour.emulator.empty())
			GTEST_SKIP() << "a user-mode emulator cannot start a "
			                "program with an empty argument vector";
		// The case must notice if the kernel stops turning an empty
		// argument vector into one empty argument.
		Launch probe;
		probe.program = flavour.self;
		probe.args.reset();
		probe.env = {std::string(argv_probe_variable) + "=1"};
		probe.native = true;
		ASSERT_EQ(run(probe).out, "argc=1 argv[0]=\"\"")
		    << "the kernel no longer turns an empty argument vector "
		       "into one empty argument: see kernel_refuses_empty_argv";
	}

	// Where the kernel refuses an empty argument vector, that refusal is
	// what the case can check.
	[[nodiscard]] static bool refused_here()
	{
		return kernel_refuses_empty_argv && !GetParam().launch.args;
	}

	static void expect_refusal(Launch launch)
	{
		launch.may_be_refused = true;
		EXPECT_EQ(run(std::move(launch)).refused, EINVAL);
	}
};

// The real clock, as a user's call meets it.
TEST_P(Given, RealClockFigureAndStatusDoNotChange)
{
	if (refused_here())
		return expect_refusal(GetParam().launch);
	expect_live_figure(GetParam().launch);
}

// A fixed reading, so that anything the caller hands over that steered the
// clock call, or a second one, would show; the stand-in aborts on either.
TEST_P(Given, StandinFigureAndStatusDoNotChange)
{
	Launch launch = GetParam().launch;
	launch.program = flavour.standin;
	launch.env.insert(launch.env.begin(), standin_clock(0, 987'654, 1));
	if (refused_here())
		return expect_refusal(launch);
	const Outcome outcome = run(launch);
	EXPECT_EQ(outcome.out, "987654000");
	EXPECT_EQ(outcome.err, "");
	EXPECT_TRUE(outcome.exited_with(0)) << outcome.wait_status;
}

Launch
with_args(std::vector<std::string> args)
{
	Launch launch;
	launch.args = std::move(args);
	return launch;
}

Launch
with_env(std::vector<std::string> env)
{
	Launch launch;
	launch.env = std::move(env);
	return launch;
}

Launch
with_input(Input in)
{
	Launch launch;
	launch.in = in;
	return launch;
}

Launch
without_argv()
{
	Launch launch;
	launch.args.reset();
	return launch;
}

std::vector<std::string>
many_args()
{
	constexpr int count = 5000;
	std::vector<std::string> args;
	args.reserve(count);
	for (int i = 0; i < count; ++i)
		args.push_back("--arg" + std::to_string(i));
	return args;
}

std::vector<std::string>
crowded_env()
{
	std::vector<std::string> env = {"LC_ALL=de_DE.UTF-8",
	    "LANG=ar_EG.UTF-8", "LC_NUMERIC=de_DE.UTF-8", "TZ=Asia/Kathmandu",
	    "POSIXLY_CORRECT=1", "TERM=dumb", "HOME=/nonexistent"};
	constexpr int fillers = 1000;
	env.reserve(env.size() + fillers);
	for (int i = 0; i < fillers; ++i)
		env.push_back(
		    "FILLER" + std::to_string(i) + "=" + std::string(64, 'x'));
	return env;
}

INSTANTIATE_TEST_SUITE_P(Inputs, Given,
    testing::Values(GivenCase {"NoArguments", with_args({})},
        GivenCase {"EmptyArgumentVector", without_argv()},
        GivenCase {"SeveralArguments", with_args({"-h", "--help", "-V", "x"})},
        GivenCase {"EmptyArgument", with_args({""})},
        GivenCase {"NotUtf8Argument", with_args({"\xff\xfe\xc3\x28", "\x80"})},
        GivenCase {"ManyArguments", with_args(many_args())},
        GivenCase {"EmptyEnvironment", with_env({})},
        GivenCase {"ForeignLocaleAndTimeZone",
            with_env({"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8",
                "TZ=Pacific/Chatham"})},
        GivenCase {"CrowdedEnvironment", with_env(crowded_env())},
        GivenCase {"StdinClosed", with_input(Input::closed)},
        GivenCase {"StdinDevNull", with_input(Input::dev_null)},
        GivenCase {"StdinPipeAtEndOfFile", with_input(Input::pipe_at_end)},
        GivenCase {"StdinPipeHeldOpenEmpty", with_input(Input::pipe_held_open)},
        GivenCase {"StdinPipeHeldOpenWithData",
            with_input(Input::pipe_held_open_data)}),
    case_name);

// A figure that cannot reach the reader is a failure, and still silent.
struct UndeliverableCase {
	const char *name;
	Output out;
	bool standin_failed_read;
};

class Undeliverable : public Flavour,
                      public testing::WithParamInterface<UndeliverableCase>
{
};

TEST_P(Undeliverable, ExitsOneAndWritesNoDiagnostic)
{
	if (GetParam().out == Output::dev_full &&
	    access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "this system has no /dev/full";
	Launch launch;
	launch.out = GetParam().out;
	if (GetParam().standin_failed_read) {
		launch.program = flavour.standin;
		launch.env = {standin_clock(-1, 0, 0)};
	}
	const Outcome outcome = run(launch);
	EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
	EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Stdout, Undeliverable,
    testing::Values(UndeliverableCase {"DevFull", Output::dev_full, false},
        UndeliverableCase {"ReadOnly", Output::read_only, false},
        UndeliverableCase {"Closed", Output::closed, false},
        UndeliverableCase {"DevFullAfterFailedRead", Output::dev_full, true},
        UndeliverableCase {"ClosedAfterFailedRead", Output::closed, true}),
    case_name);

// A reader that has gone ends the program by SIGPIPE, as it ends other
// utilities, and still nothing is written to stderr.
TEST_F(Flavour, ReaderGoneEndsItBySigpipe)
{
	Launch launch;
	launch.out = Output::pipe_reader_gone;
	const Outcome outcome = run(launch);
	EXPECT_TRUE(WIFSIGNALED(outcome.wait_status) &&
	    WTERMSIG(outcome.wait_status) == SIGPIPE)
	    << outcome.wait_status;
	EXPECT_EQ(outcome.err, "");
}

// Readings the real clock cannot show on demand, through the stand-in.
// The extremes of long come from the flavour's own data model.
enum class Extreme {
	none,
	largest_long,
	smallest_long,
	past_largest_long, // only where time_t is wider than long
	past_smallest_long
};

struct ReadingCase {
	const char *name;
	int result;
	std::int64_t seconds;
	std::int64_t nanoseconds;
	const char *figure;
	Extreme extreme = Extreme::none;
};

class Reading : public Flavour, public testing::WithParamInterface<ReadingCase>
{
};

Outcome
run_standin(int result, std::int64_t seconds, std::int64_t nanoseconds)
{
	Launch launch;
	launch.program = flavour.standin;
	launch.env = {standin_clock(result, seconds, nanoseconds)};
	return run(launch);
}

TEST_P(Reading, PrintsExactFigure)
{
	const ReadingCase &c = GetParam();
	std::int64_t seconds = c.seconds;
	std::string figure = c.figure;
	switch (c.extreme) {
	case Extreme::none:
		break;
	case Extreme::largest_long:
		seconds = long_max();
		figure = expected_figure(seconds);
		break;
	case Extreme::smallest_long:
		seconds = long_min();
		figure = expected_figure(seconds);
		break;
	case Extreme::past_largest_long:
	case Extreme::past_smallest_long:
		if (flavour.time_bits <= flavour.long_bits)
			GTEST_SKIP() << "time_t is no wider than long here";
		seconds = c.extreme == Extreme::past_largest_long
		    ? long_max() + 1
		    : long_min() - 1;
		break;
	}
	SCOPED_TRACE(standin_clock(c.result, seconds, c.nanoseconds));
	const Outcome outcome = run_standin(c.result, seconds, c.nanoseconds);
	EXPECT_EQ(outcome.out, figure);
	EXPECT_EQ(outcome.err, "");
	EXPECT_TRUE(outcome.exited_with(0)) << outcome.wait_status;
}

INSTANTIATE_TEST_SUITE_P(Edges, Reading,
    testing::Values(ReadingCase {"ZeroSeconds", 0, 0, 0, "0000"},
        ReadingCase {"ZeroSecondsWithNanoseconds", 0, 0, 999'999'999, "0000"},
        ReadingCase {"OneSecond", 0, 1, 0, "1000"},
        ReadingCase {"NanosecondShortOfNextSecondIsNotRounded", 0, 59,
            999'999'999, "59000"},
        ReadingCase {"HalfSecondIsNotRounded", 0, 59, 500'000'000, "59000"},
        ReadingCase {"FailedRead", -1, 0, 0, "0000"},
        ReadingCase {"FailedReadIgnoresWhatTheClockLeft", -1, 86'400,
            400'000'000, "0000"},
        ReadingCase {
            "ResultOtherThanMinusOneCountsAsSuccess", 1, 42, 0, "42000"},
        ReadingCase {"NegativeResultOtherThanMinusOneCountsAsSuccess", -2, 42,
            0, "42000"},
        ReadingCase {"LastSecondWhoseMillisecondsFitInt32", 0, 2'147'483, 0,
            "2147483000"},
        ReadingCase {"FirstSecondWhoseMillisecondsOverflowInt32", 0, 2'147'484,
            0, "2147484000"},
        ReadingCase {
            "LargestLong", 0, 0, 999'999'999, "", Extreme::largest_long},
        ReadingCase {"SmallestLong", 0, 0, 0, "", Extreme::smallest_long},
        ReadingCase {"PastLargestLongIsNoReading", 0, 0, 0, "0000",
            Extreme::past_largest_long},
        ReadingCase {"PastSmallestLongIsNoReading", 0, 0, 0, "0000",
            Extreme::past_smallest_long}),
    case_name);

// Readings across the whole range of long, against an independent formatting.
TEST_F(Flavour, SeededSweepOfReadingsMatchesIndependentFormatting)
{
	// A fixed seed, so that a failure is reproducible.
	std::mt19937_64 random(20261218); // NOLINT(cert-msc32-c,cert-msc51-cpp)
	std::uniform_int_distribution<int> bits(0, flavour.long_bits - 1);
	std::uniform_int_distribution<std::int64_t> nanoseconds(0, 999'999'999);
	for (int i = 0; i < 300; ++i) {
		// Uniform magnitudes of every size, not just the huge ones.
		const int width = bits(random);
		const std::uint64_t mask =
		    width == 0 ? 0 : ~0ULL >> (64 - width);
		auto seconds = static_cast<std::int64_t>(random() & mask);
		if (random() & 1)
			seconds = -seconds - 1;
		const std::int64_t nanos = nanoseconds(random);

		SCOPED_TRACE(standin_clock(0, seconds, nanos));
		const Outcome outcome = run_standin(0, seconds, nanos);
		ASSERT_EQ(outcome.out, expected_figure(seconds));
		ASSERT_EQ(outcome.err, "");
		ASSERT_TRUE(outcome.exited_with(0)) << outcome.wait_status;
	}
}

// The stand-in is only worth trusting if it really catches misuse.
TEST_F(Flavour, StandinWithoutItsSettingFailsLoudly)
{
	Launch launch;
	launch.program = flavour.standin;
	const Outcome outcome = run(launch);
	EXPECT_FALSE(outcome.exited_with(0)) << outcome.wait_status;
	EXPECT_NE(outcome.err.find("clock stand-in"), std::string::npos);
}

// What the built files are, read through <elf.h>'s structures in the file's
// own byte order.  The one reader for every check that asks.
struct ElfFacts {
	int elf_class = 0;
	unsigned machine = EM_NONE;
	unsigned os_abi = ELFOSABI_NONE;
	std::string interpreter;
	std::vector<std::string> needed;
	std::set<std::string> sections;
	std::set<std::string> abi_notes; // owners of ABI tag notes
	std::set<std::string> undefined; // symbols taken from elsewhere
	// The version each import from a shared library asks for ("" for
	// none).
	std::map<std::string, std::string> import_versions;
};

// The ABI tag note has this type under both owners, "GNU" and "FreeBSD".
constexpr std::uint32_t abi_tag_note = 1;

template <int Bits> struct ElfTypes;
template <> struct ElfTypes<32> {
	using Ehdr = Elf32_Ehdr;
	using Phdr = Elf32_Phdr;
	using Shdr = Elf32_Shdr;
	using Sym = Elf32_Sym;
	using Dyn = Elf32_Dyn;
	using Nhdr = Elf32_Nhdr;
	using Verneed = Elf32_Verneed;
	using Vernaux = Elf32_Vernaux;
	using Versym = Elf32_Half;
	static unsigned char bind(unsigned char info)
	{
		return ELF32_ST_BIND(info);
	}
};
template <> struct ElfTypes<64> {
	using Ehdr = Elf64_Ehdr;
	using Phdr = Elf64_Phdr;
	using Shdr = Elf64_Shdr;
	using Sym = Elf64_Sym;
	using Dyn = Elf64_Dyn;
	using Nhdr = Elf64_Nhdr;
	using Verneed = Elf64_Verneed;
	using Vernaux = Elf64_Vernaux;
	using Versym = Elf64_Half;
	static unsigned char bind(unsigned char info)
	{
		return ELF64_ST_BIND(info);
	}
};

class ElfFile
{
public:
	explicit ElfFile(const std::string &path) : path_(path)
	{
		std::ifstream file {path, std::ios::binary};
		if (!file)
			throw std::runtime_error("cannot read " + path);
		bytes_.assign(std::istreambuf_iterator<char>(file), {});
		if (bytes_.size() < EI_NIDENT ||
		    bytes_.compare(0, SELFMAG, ELFMAG, SELFMAG) != 0)
			throw std::runtime_error("not an ELF file: " + path);
		const unsigned char one[2] = {1, 0};
		std::uint16_t probe = 0;
		std::memcpy(&probe, one, sizeof probe);
		const bool host_big_endian = probe != 1;
		swap_ = (bytes_[EI_DATA] == ELFDATA2MSB) != host_big_endian;
	}

	[[nodiscard]] unsigned char ident(int index) const
	{
		return static_cast<unsigned char>(
		    bytes_[static_cast<std::size_t>(index)]);
	}

	// A structure at an offset, its fields still in the file's order.
	template <class T> [[nodiscard]] T at(std::uint64_t offset) const
	{
		static_assert(std::is_trivially_copyable_v<T>);
		T value;
		std::memcpy(&value, span(offset, sizeof value), sizeof value);
		return value;
	}

	// One field in the host's byte order.
	template <class T> [[nodiscard]] T host(T value) const
	{
		static_assert(std::is_integral_v<T>);
		auto bits = static_cast<std::uint64_t>(
		    static_cast<std::make_unsigned_t<T>>(value));
		if (!swap_)
			return value;
		std::uint64_t swapped = 0;
		for (std::size_t i = 0; i < sizeof value; ++i) {
			swapped = swapped << 8U | (bits & 0xffU);
			bits >>= 8U;
		}
		return static_cast<T>(
		    static_cast<std::make_unsigned_t<T>>(swapped));
	}

	// A NUL-terminated string in the given range of the file.
	[[nodiscard]] std::string string_at(std::uint64_t table,
	    std::uint64_t table_size, std::uint64_t index) const
	{
		if (index >= table_size)
			throw std::runtime_error(path_ + ": bad string index");
		const char *start = span(table + index, table_size - index);
		const std::size_t room = size(table_size - index);
		return {start, strnlen(start, room)};
	}

	[[nodiscard]] std::string text(
	    std::uint64_t offset, std::uint64_t length) const
	{
		const char *start = span(offset, length);
		return {start, strnlen(start, size(length))};
	}

private:
	[[nodiscard]] std::size_t size(std::uint64_t n) const
	{
		if (n > bytes_.size())
			throw std::runtime_error(
			    path_ + ": truncated ELF file");
		return static_cast<std::size_t>(n);
	}

	[[nodiscard]] const char *span(
	    std::uint64_t offset, std::uint64_t length) const
	{
		const std::size_t start = size(offset);
		if (bytes_.size() - start < size(length))
			throw std::runtime_error(
			    path_ + ": truncated ELF file");
		return bytes_.data() + start;
	}

	std::string path_;
	std::string bytes_;
	bool swap_ = false;
};

template <int Bits>
ElfFacts
read_elf(const ElfFile &file)
{
	using T = ElfTypes<Bits>;
	const auto h = [&file](auto value) { return file.host(value); };
	ElfFacts facts;
	facts.elf_class = Bits;
	facts.os_abi = file.ident(EI_OSABI);
	const auto header = file.at<typename T::Ehdr>(0);
	facts.machine = h(header.e_machine);

	for (unsigned i = 0; i < h(header.e_phnum); ++i) {
		const auto segment =
		    file.at<typename T::Phdr>(h(header.e_phoff) +
		        std::uint64_t {i} * h(header.e_phentsize));
		if (h(segment.p_type) == PT_INTERP)
			facts.interpreter =
			    file.text(h(segment.p_offset), h(segment.p_filesz));
	}

	std::vector<typename T::Shdr> sections;
	for (unsigned i = 0; i < h(header.e_shnum); ++i)
		sections.push_back(file.at<typename T::Shdr>(h(header.e_shoff) +
		    std::uint64_t {i} * h(header.e_shentsize)));
	if (!sections.empty()) {
		const auto &names = sections.at(h(header.e_shstrndx));
		// The first section is the null one, with no name.
		for (std::size_t i = 1; i < sections.size(); ++i)
			facts.sections.insert(file.string_at(h(names.sh_offset),
			    h(names.sh_size), h(sections[i].sh_name)));
	}
	const auto linked = [&](const typename T::Shdr &section) {
		const auto &strings = sections.at(h(section.sh_link));
		return std::pair {h(strings.sh_offset), h(strings.sh_size)};
	};
	const auto find = [&](std::uint32_t type) {
		return std::find_if(sections.begin(), sections.end(),
		    [&](const auto &s) { return h(s.sh_type) == type; });
	};

	// Symbols from elsewhere: the full table where there is one (an
	// object, an unstripped binary), else the dynamic one.
	auto symtab = find(SHT_SYMTAB);
	if (symtab == sections.end())
		symtab = find(SHT_DYNSYM);
	if (symtab != sections.end()) {
		const auto [strings, strings_size] = linked(*symtab);
		const std::uint64_t count =
		    h(symtab->sh_size) / sizeof(typename T::Sym);
		for (std::uint64_t s = 1; s < count; ++s) {
			const auto symbol = file.at<typename T::Sym>(
			    h(symtab->sh_offset) + s * sizeof(typename T::Sym));
			const unsigned bind = T::bind(symbol.st_info);
			if (h(symbol.st_shndx) != SHN_UNDEF ||
			    (bind != STB_GLOBAL && bind != STB_WEAK))
				continue;
			std::string name = file.string_at(
			    strings, strings_size, h(symbol.st_name));
			if (!name.empty())
				facts.undefined.insert(std::move(name));
		}
	}

	std::map<unsigned, std::string> version_names;
	if (const auto verneed = find(SHT_GNU_verneed);
	    verneed != sections.end()) {
		const auto [strings, strings_size] = linked(*verneed);
		std::uint64_t at = h(verneed->sh_offset);
		for (unsigned n = 0; n < h(verneed->sh_info); ++n) {
			const auto need = file.at<typename T::Verneed>(at);
			std::uint64_t aux_at = at + h(need.vn_aux);
			for (unsigned a = 0; a < h(need.vn_cnt); ++a) {
				const auto aux =
				    file.at<typename T::Vernaux>(aux_at);
				version_names[h(aux.vna_other)] =
				    file.string_at(
				        strings, strings_size, h(aux.vna_name));
				aux_at += h(aux.vna_next);
			}
			at += h(need.vn_next);
		}
	}
	if (const auto dynsym = find(SHT_DYNSYM); dynsym != sections.end()) {
		const auto [strings, strings_size] = linked(*dynsym);
		const auto versym = find(SHT_GNU_versym);
		const std::uint64_t count =
		    h(dynsym->sh_size) / sizeof(typename T::Sym);
		for (std::uint64_t s = 1; s < count; ++s) {
			const auto symbol = file.at<typename T::Sym>(
			    h(dynsym->sh_offset) + s * sizeof(typename T::Sym));
			// A weak import may be missing altogether (crtbegin.o's
			// _Jv_RegisterClasses is): no library is asked for it.
			if (h(symbol.st_shndx) != SHN_UNDEF ||
			    T::bind(symbol.st_info) != STB_GLOBAL)
				continue;
			std::string version;
			if (versym != sections.end()) {
				const unsigned index = 0x7fffU &
				    h(file.at<typename T::Versym>(
				        h(versym->sh_offset) +
				        s * sizeof(typename T::Versym)));
				const auto named = version_names.find(index);
				if (named != version_names.end())
					version = named->second;
			}
			facts.import_versions[file.string_at(strings,
			    strings_size, h(symbol.st_name))] = version;
		}
	}

	for (const auto &section : sections) {
		if (h(section.sh_type) == SHT_DYNAMIC) {
			const auto [strings, strings_size] = linked(section);
			const std::uint64_t count =
			    h(section.sh_size) / sizeof(typename T::Dyn);
			for (std::uint64_t e = 0; e < count; ++e) {
				const auto entry = file.at<typename T::Dyn>(
				    h(section.sh_offset) +
				    e * sizeof(typename T::Dyn));
				if (h(entry.d_tag) == DT_NULL)
					break;
				if (h(entry.d_tag) == DT_NEEDED)
					facts.needed.push_back(file.string_at(
					    strings, strings_size,
					    // <elf.h> gives the value as a
					    // union.
					    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
					    h(entry.d_un.d_val)));
			}
		}
		if (h(section.sh_type) != SHT_NOTE)
			continue;
		// Notes are padded to their section's alignment, 4 or 8.
		const std::uint64_t pad = h(section.sh_addralign) >= 8 ? 8 : 4;
		const auto padded = [pad](std::uint64_t n) {
			return (n + pad - 1) / pad * pad;
		};
		const std::uint64_t end =
		    h(section.sh_offset) + h(section.sh_size);
		for (std::uint64_t at = h(section.sh_offset);
		     at + sizeof(typename T::Nhdr) <= end;) {
			const auto note = file.at<typename T::Nhdr>(at);
			const std::uint64_t name_at = at + sizeof note;
			if (h(note.n_type) == abi_tag_note)
				facts.abi_notes.insert(
				    file.text(name_at, h(note.n_namesz)));
			at = name_at + padded(h(note.n_namesz)) +
			    padded(h(note.n_descsz));
		}
	}
	return facts;
}

ElfFacts
elf_facts(const std::string &path)
{
	const ElfFile file(path);
	return file.ident(EI_CLASS) == ELFCLASS64 ? read_elf<64>(file)
	                                          : read_elf<32>(file);
}

// The C libraries a flavour may name, and the marks each leaves in what is
// linked against it.
struct CLibrary {
	const char *name;
	const char *abi_note; // the owner of its start files' ABI tag note
	unsigned os_abi; // what its objects' headers say, or ELFOSABI_NONE
	const char *loader; // a dynamic binary's interpreter contains this
	// Where a dynamic binary of the program needs this library alone:
	// exactly what it needs, and the prefix of every import's version.
	const char *version_prefix;
	std::vector<std::string> needed;
	const char *stdout_symbol;
};

const std::vector<CLibrary> &
c_libraries()
{
	static const std::vector<CLibrary> table = {
	    {"freebsd", "FreeBSD", ELFOSABI_FREEBSD, "/libexec/ld-elf.so.1",
	        "FBSD_1.", {"libc.so.7"}, "__stdoutp"},
	    {"glibc", "GNU", ELFOSABI_NONE, "/ld-linux", nullptr, {}, "stdout"},
	    {"musl", nullptr, ELFOSABI_NONE, "/ld-musl-", nullptr, {},
	        "stdout"},
	};
	return table;
}

// The entry of a table that matches, or an error that names what was sought.
template <class Entry, class Matches>
const Entry &
entry_where(
    const std::vector<Entry> &table, Matches matches, const std::string &what)
{
	const auto found = std::find_if(table.begin(), table.end(), matches);
	if (found == table.end())
		throw std::invalid_argument("unknown " + what);
	return *found;
}

const CLibrary &
c_library_named(const std::string &name)
{
	return entry_where(
	    c_libraries(),
	    [&name](const CLibrary &library) { return name == library.name; },
	    "C library " + name);
}

// Which library a linked binary carries the marks of: its ABI note, or,
// for musl, which leaves none, the absence of any.
std::string
c_library_of(const ElfFacts &facts)
{
	const auto marked = std::find_if(c_libraries().begin(),
	    c_libraries().end(), [&facts](const CLibrary &library) {
		    return library.abi_note != nullptr &&
		        facts.abi_notes.contains(library.abi_note);
	    });
	return marked != c_libraries().end() ? marked->name : "musl";
}

// An ELF machine, its ELF class, and the architecture packages built for it
// name.
struct Machine {
	const char *name;
	unsigned number;
	int elf_class;
	const char *debian;
	const char *rpm;
};

const std::vector<Machine> &
machines()
{
	static const std::vector<Machine> table = {
	    {"EM_X86_64", EM_X86_64, 64, "amd64", "x86_64"},
	    {"EM_386", EM_386, 32, "i386", "i686"},
	    {"EM_AARCH64", EM_AARCH64, 64, "arm64", "aarch64"},
	    {"EM_ARM", EM_ARM, 32, "armhf", "armv7hl"},
	    {"EM_S390", EM_S390, 64, "s390x", "s390x"},
	    {"EM_PPC64", EM_PPC64, 64, "ppc64el", "ppc64le"},
	    {"EM_RISCV", EM_RISCV, 64, "riscv64", "riscv64"},
	};
	return table;
}

const Machine &
machine_named(const std::string &name)
{
	return entry_where(
	    machines(), [&name](const Machine &m) { return name == m.name; },
	    "ELF machine " + name);
}

const Machine &
machine_numbered(unsigned number)
{
	return entry_where(
	    machines(),
	    [number](const Machine &m) { return number == m.number; },
	    "ELF machine " + std::to_string(number));
}

struct BuiltFile {
	const char *name;
	std::string FlavourFacts::*path;
};

class Binary : public testing::TestWithParam<BuiltFile>
{
protected:
	void SetUp() override
	{
		if (!flavour.skip.empty())
			GTEST_SKIP() << flavour.skip;
		if (flavour.program.empty())
			GTEST_SKIP() << "compiled only: nothing is linked here";
	}

	[[nodiscard]] static const std::string &path()
	{
		return flavour.*GetParam().path;
	}
};

TEST_P(Binary, MatchesTheDataModel)
{
	const ElfFacts facts = elf_facts(path());
	EXPECT_EQ(facts.elf_class, flavour.elf_class);
	EXPECT_EQ(facts.machine, flavour.elf_machine);
}

TEST_P(Binary, NeedsNoSharedLibraryWhenStatic)
{
	if (!flavour.is_static)
		GTEST_SKIP() << "configured for a dynamically linked build";
	const ElfFacts facts = elf_facts(path());
	EXPECT_EQ(facts.interpreter, "");
	EXPECT_EQ(facts.needed, std::vector<std::string> {});
}

TEST_P(Binary, IsLinkedAgainstTheCLibraryItsFlavourNames)
{
	const ElfFacts facts = elf_facts(path());
	const CLibrary &library = c_library_named(flavour.libc);
	EXPECT_EQ(c_library_of(facts), library.name);
	if (library.os_abi != ELFOSABI_NONE) {
		EXPECT_EQ(facts.os_abi, library.os_abi);
	}
	if (facts.interpreter.empty())
		return;
	EXPECT_NE(facts.interpreter.find(library.loader), std::string::npos)
	    << facts.interpreter;
	if (!library.needed.empty()) {
		EXPECT_EQ(facts.needed, library.needed);
	}
	if (library.version_prefix == nullptr)
		return;
	for (const auto &[symbol, version] : facts.import_versions) {
		EXPECT_EQ(version.rfind(library.version_prefix, 0), 0U)
		    << symbol << " asks for version '" << version << "'";
	}
}

INSTANTIATE_TEST_SUITE_P(Built, Binary,
    testing::Values(BuiltFile {"Program", &FlavourFacts::program},
        BuiltFile {"Standin", &FlavourFacts::standin}),
    case_name);

// The program's own object file, which every flavour has, linked or not.
class Object : public testing::Test
{
protected:
	void SetUp() override
	{
		if (!flavour.skip.empty())
			GTEST_SKIP() << flavour.skip;
	}
};

TEST_F(Object, IsBuiltForTheFlavour)
{
	const ElfFacts facts = elf_facts(flavour.object);
	EXPECT_EQ(facts.elf_class, flavour.elf_class);
	EXPECT_EQ(facts.machine, flavour.elf_machine);
	const CLibrary &library = c_library_named(flavour.libc);
	if (library.os_abi != ELFOSABI_NONE) {
		EXPECT_EQ(facts.os_abi, library.os_abi);
	}
}

// The clock read, the one printf and the flush and its check: anything more
// would be a call the program was never meant to make.
TEST_F(Object, CallsNothingButTheClockAndStandardOutput)
{
	std::set<std::string> calls = elf_facts(flavour.object).undefined;
	if (std::any_of(calls.begin(), calls.end(), [](const std::string &s) {
		    return s.rfind("__asan", 0) == 0 ||
		        s.rfind("__ubsan", 0) == 0;
	    }))
		GTEST_SKIP() << "built with the sanitizers' instrumentation";
	// What the toolchain provides, not the C library: a 32-bit x86
	// object's GOT, and ARM's exception-table personality routine.
	calls.erase("_GLOBAL_OFFSET_TABLE_");
	calls.erase("__aeabi_unwind_cpp_pr0");
	// 32-bit glibc and musl with a 64-bit time_t read the clock under
	// another name.
	const bool clock =
	    calls.erase("clock_gettime") + calls.erase("__clock_gettime64") ==
	    1;
	EXPECT_TRUE(clock) << "no clock_gettime, or two";
	const std::set<std::string> rest = {"fflush", "ferror", "printf",
	    c_library_named(flavour.libc).stdout_symbol};
	EXPECT_EQ(calls, rest);
}

void
read_flavour(const std::map<std::string, std::string> &options)
{
	const auto option = [&options](const char *key) {
		const auto found = options.find(key);
		if (found == options.end())
			throw std::invalid_argument(
			    std::string("--") + key + "= is missing");
		return found->second;
	};
	flavour.self = option("self");
	flavour.program = option("program");
	flavour.standin = option("standin");
	flavour.object = option("object");
	const std::string runs = option("runs");
	if (runs == "linked" || runs == "compiled") {
		flavour.runs_here = false;
		flavour.not_run_why =
		    "built for another system: " + runs + ", not run here";
	} else if (runs != "native") {
		flavour.emulator = runs;
	}
	flavour.libc = option("libc");
	c_library_named(flavour.libc);
	flavour.is_static = option("static") == "1";
	flavour.skip = option("skip");
	const ElfFacts self = elf_facts(flavour.self);
	const auto bits = [&option](const char *key, int host) {
		const std::string value = option(key);
		return value == "host" ? host : std::stoi(value);
	};
	flavour.long_bits =
	    bits("long-bits", static_cast<int>(sizeof(long) * CHAR_BIT));
	flavour.time_bits =
	    bits("time-bits", static_cast<int>(sizeof(time_t) * CHAR_BIT));
	const std::string machine = option("elf-machine");
	if (machine == "host") {
		flavour.elf_machine = self.machine;
		flavour.elf_class = self.elf_class;
	} else {
		flavour.elf_machine = machine_named(machine).number;
		flavour.elf_class = machine_named(machine).elf_class;
	}
}

// Word and value a line, for scripts.
int
describe(const std::string &path)
{
	const ElfFacts facts = elf_facts(path);
	const Machine &machine = machine_numbered(facts.machine);
	std::cout << "class " << facts.elf_class << '\n'
	          << "machine " << machine.name << '\n'
	          << "debian " << machine.debian << '\n'
	          << "rpm " << machine.rpm << '\n'
	          << "libc " << c_library_of(facts) << '\n'
	          << "interpreter " << facts.interpreter << '\n'
	          << "needed " << facts.needed.size() << '\n'
	          << "sections";
	for (const std::string &section : facts.sections)
		std::cout << ' ' << section;
	std::cout << '\n';
	return 0;
}

} // namespace

int
main(int argc, char **argv)
{
	if (std::getenv(argv_probe_variable) != nullptr) {
		std::printf("argc=%d argv[0]=\"%s\"", argc,
		    argc > 0 ? argv[0] : "(none)");
		return 0;
	}
	testing::InitGoogleTest(&argc, argv);
	// Listing the cases, as CTest does to find them, needs no flavour.
	if (testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();
	try {
		std::map<std::string, std::string> options;
		for (int i = 1; i < argc; ++i) {
			const std::string_view arg = argv[i];
			const std::size_t equals = arg.find('=');
			if (arg.substr(0, 2) != "--" ||
			    equals == std::string_view::npos)
				throw std::invalid_argument(
				    "unknown argument " + std::string(arg));
			options[std::string(arg.substr(2, equals - 2))] =
			    arg.substr(equals + 1);
		}
		if (options.contains("describe"))
			return describe(options["describe"]);
		read_flavour(options);
	} catch (const std::exception &e) {
		std::cerr << "uptime-ms-test: " << e.what() << '\n';
		return 2;
	}
	return RUN_ALL_TESTS();
}
