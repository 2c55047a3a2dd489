// SPDX-License-Identifier: BSD-2-Clause
//
// Black-box tests: every case runs a built program as a child process with its
// argument vector, environment and standard streams set exactly, then checks
// the bytes on stdout and stderr and the exit status.
//
// One driver serves every build flavour; tests/CMakeLists.txt registers its
// cases once per flavour and tells it, after gtest's own options:
//   --program=PATH    the program as that flavour builds it
//   --standin=PATH    the same object code linked against clock_standin.cpp
//   --emulator=PATH   what runs the flavour's binaries here, or empty
//   --long-bits=N     width of long in its data model ("host": this driver's)
//   --elf-class=N     32 or 64 ("host": this driver's)
//   --elf-machine=EM  the machine its binaries are built for ("host": ours)
//   --libc=NAME       glibc or musl
//   --static=0|1      1 when its binaries must need no shared library
//   --skip=REASON     why the flavour cannot be tested here, or empty
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace {

// A child still running after this long is taken to hang.  Generous, so that
// only a real hang reaches it, even on a loaded machine under an emulator.
constexpr int child_deadline_seconds = 20;

// What the kernel hands a child; see EmptyArgumentVector below.
constexpr const char *argv_probe_variable = "UPTIME_MS_TEST_ARGV_PROBE";

struct FlavourFacts {
	std::string program;
	std::string standin;
	std::string emulator;
	int long_bits = 0;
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
enum class Output { file, dev_full, closed, pipe_reader_gone };

struct Launch {
	std::string program; // empty: the flavour's program
	std::optional<std::vector<std::string>> args =
	    std::vector<std::string> {};
	std::vector<std::string> env;
	Input in = Input::dev_null;
	Output out = Output::file;
	bool native = false; // run as it is, even where there is an emulator
};

struct Outcome {
	std::string out;
	std::string err;
	int wait_status = 0;

	[[nodiscard]] bool exited_with(int code) const
	{
		return WIFEXITED(wait_status) &&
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

// Waits for the child, killing it once the deadline has passed.
int
wait_with_deadline(pid_t pid)
{
	const Descriptor exited(
	    static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
	if (exited.get() < 0)
		fail_system("pidfd_open");
	struct pollfd watch {
		exited.get(), POLLIN, 0
	};
	int ready = 0;
	while ((ready = poll(&watch, 1, child_deadline_seconds * 1000)) < 0)
		if (errno != EINTR)
			fail_system("poll");
	if (ready == 0)
		kill(pid, SIGKILL);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			fail_system("waitpid");
	if (ready == 0)
		throw std::runtime_error("the child was still running after " +
		    std::to_string(child_deadline_seconds) +
		    " s and was killed");
	return status;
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
	if (spawned != 0) {
		errno = spawned;
		fail_system(("posix_spawn " + path).c_str());
	}
	stdin_pipe.reset();
	stdout_writer.reset();

	Outcome outcome;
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

class Flavour : public testing::Test
{
protected:
	void SetUp() override
	{
		if (!flavour.skip.empty())
			GTEST_SKIP() << flavour.skip;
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

void
PrintTo(const GivenCase &c, std::ostream *os)
{
	*os << c.name;
}

class Given : public Flavour, public testing::WithParamInterface<GivenCase>
{
protected:
	void SetUp() override
	{
		Flavour::SetUp();
		if (IsSkipped() || GetParam().launch.args)
			return;
		if (!flavour.emulator.empty())
			GTEST_SKIP() << "a user-mode emulator cannot start a "
			                "program with an empty argument vector";
		// Linux (since 5.18) gives a program started with an empty
		// argument vector one empty argument instead; this case
		// covers that, and must notice if the kernel changes it.
		Launch probe;
		probe.program = "/proc/self/exe";
		probe.args.reset();
		probe.env = {std::string(argv_probe_variable) + "=1"};
		probe.native = true;
		ASSERT_EQ(run(probe).out, "argc=1 argv[0]=\"\"")
		    << "the kernel no longer turns an empty argument vector "
		       "into one empty argument: rename this case for what "
		       "it now covers";
	}
};

// The real clock, as a user's call meets it.
TEST_P(Given, RealClockFigureAndStatusDoNotChange)
{
	expect_live_figure(GetParam().launch);
}

// A fixed reading, so that anything the caller hands over that steered the
// clock call, or a second one, would show; the stand-in aborts on either.
TEST_P(Given, StandinFigureAndStatusDoNotChange)
{
	Launch launch = GetParam().launch;
	launch.program = flavour.standin;
	launch.env.insert(launch.env.begin(), standin_clock(0, 987'654, 1));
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
        GivenCase {"EmptyArgumentVectorArrivesAsEmptyArgv0", without_argv()},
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
    [](const testing::TestParamInfo<GivenCase> &info) {
	    return std::string(info.param.name);
    });

// A figure that cannot reach the reader is a failure, and still silent.
struct UndeliverableCase {
	const char *name;
	Output out;
	bool standin_failed_read;
};

void
PrintTo(const UndeliverableCase &c, std::ostream *os)
{
	*os << c.name;
}

class Undeliverable : public Flavour,
                      public testing::WithParamInterface<UndeliverableCase>
{
};

TEST_P(Undeliverable, ExitsOneAndWritesNoDiagnostic)
{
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
        UndeliverableCase {"Closed", Output::closed, false},
        UndeliverableCase {"DevFullAfterFailedRead", Output::dev_full, true},
        UndeliverableCase {"ClosedAfterFailedRead", Output::closed, true}),
    [](const testing::TestParamInfo<UndeliverableCase> &info) {
	    return std::string(info.param.name);
    });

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
enum class Extreme { none, largest_long, smallest_long };

struct ReadingCase {
	const char *name;
	int result;
	std::int64_t seconds;
	std::int64_t nanoseconds;
	const char *figure;
	Extreme extreme = Extreme::none;
};

void
PrintTo(const ReadingCase &c, std::ostream *os)
{
	*os << c.name;
}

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
	if (c.extreme != Extreme::none) {
		const bool largest = c.extreme == Extreme::largest_long;
		seconds = largest ? long_max() : long_min();
		if (flavour.long_bits == 32)
			figure = largest ? "2147483647000" : "-2147483648000";
		else
			figure = largest ? "9223372036854775807000"
			                 : "-9223372036854775808000";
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
        ReadingCase {"LastSecondWhoseMillisecondsFitInt32", 0, 2'147'483, 0,
            "2147483000"},
        ReadingCase {"FirstSecondWhoseMillisecondsOverflowInt32", 0, 2'147'484,
            0, "2147484000"},
        ReadingCase {
            "LargestLong", 0, 0, 999'999'999, "", Extreme::largest_long},
        ReadingCase {"SmallestLong", 0, 0, 0, "", Extreme::smallest_long}),
    [](const testing::TestParamInfo<ReadingCase> &info) {
	    return std::string(info.param.name);
    });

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

// What the binaries are, read from their ELF headers in their own byte order.
struct ElfFacts {
	int elf_class = 0;
	unsigned machine = EM_NONE;
	std::string interpreter;
	int needed = 0;
	bool glibc_abi_tag = false;
};

class ElfImage
{
public:
	explicit ElfImage(std::string_view path)
	{
		std::ifstream file {std::string(path), std::ios::binary};
		bytes_.assign(std::istreambuf_iterator<char>(file), {});
		if (bytes_.size() < EI_NIDENT ||
		    bytes_.compare(0, SELFMAG, ELFMAG, SELFMAG) != 0)
			throw std::runtime_error(
			    "not an ELF file: " + std::string(path));
		wide_ = bytes_[EI_CLASS] == ELFCLASS64;
		big_endian_ = bytes_[EI_DATA] == ELFDATA2MSB;
	}

	[[nodiscard]] bool wide() const { return wide_; }

	[[nodiscard]] std::uint64_t number(
	    std::size_t at, std::size_t size) const
	{
		if (at > bytes_.size() || bytes_.size() - at < size)
			throw std::runtime_error("truncated ELF file");
		std::uint64_t value = 0;
		for (std::size_t i = 0; i < size; ++i) {
			const std::size_t byte = big_endian_ ? i : size - 1 - i;
			value = value << 8U |
			    static_cast<unsigned char>(bytes_[at + byte]);
		}
		return value;
	}

	// A field that is 4 bytes wide in ELF32 and 8 in ELF64.
	[[nodiscard]] std::uint64_t word(
	    std::size_t at32, std::size_t at64) const
	{
		return wide_ ? number(at64, 8) : number(at32, 4);
	}

	[[nodiscard]] std::string text(std::size_t at, std::size_t size) const
	{
		if (at > bytes_.size() || bytes_.size() - at < size)
			throw std::runtime_error("truncated ELF file");
		return bytes_.substr(at, size);
	}

private:
	std::string bytes_;
	bool wide_ = false;
	bool big_endian_ = false;
};

struct Segment {
	std::uint64_t offset;
	std::uint64_t size;
	std::uint64_t align;
};

void
read_notes(const ElfImage &image, const Segment &notes, ElfFacts &facts)
{
	constexpr char gnu[] = "GNU"; // the name is stored with its NUL
	const std::uint64_t pad = notes.align >= 8 ? 8 : 4;
	const auto padded = [pad](std::uint64_t n) {
		return (n + pad - 1) / pad * pad;
	};
	for (std::uint64_t at = notes.offset;
	     at + 12 <= notes.offset + notes.size;) {
		const std::uint64_t name_size = image.number(at, 4);
		const std::uint64_t desc_size = image.number(at + 4, 4);
		const std::uint64_t type = image.number(at + 8, 4);
		const std::string name = image.text(at + 12, name_size);
		if (type == NT_GNU_ABI_TAG &&
		    name == std::string(gnu, sizeof gnu))
			facts.glibc_abi_tag = true;
		at += 12 + padded(name_size) + padded(desc_size);
	}
}

ElfFacts
elf_facts(std::string_view path)
{
	const ElfImage image(path);
	ElfFacts facts;
	facts.elf_class = image.wide() ? 64 : 32;
	facts.machine = static_cast<unsigned>(image.number(18, 2));
	const std::uint64_t phoff = image.word(28, 32);
	const std::uint64_t phentsize = image.number(image.wide() ? 54 : 42, 2);
	const std::uint64_t phnum = image.number(image.wide() ? 56 : 44, 2);
	for (std::uint64_t i = 0; i < phnum; ++i) {
		const std::uint64_t at = phoff + i * phentsize;
		const std::uint64_t type = image.number(at, 4);
		const std::uint64_t offset = image.word(at + 4, at + 8);
		const std::uint64_t filesz = image.word(at + 16, at + 32);
		const std::uint64_t align = image.word(at + 28, at + 48);
		if (type == PT_INTERP)
			facts.interpreter = image.text(offset, filesz);
		if (type == PT_NOTE)
			read_notes(image, {offset, filesz, align}, facts);
		if (type != PT_DYNAMIC)
			continue;
		const std::uint64_t entry_size = image.wide() ? 16 : 8;
		for (std::uint64_t e = 0; e < filesz / entry_size; ++e) {
			const std::uint64_t tag = image.word(
			    offset + e * entry_size, offset + e * entry_size);
			if (tag == DT_NULL)
				break;
			if (tag == DT_NEEDED)
				++facts.needed;
		}
	}
	return facts;
}

class Binary : public Flavour, public testing::WithParamInterface<int>
{
protected:
	[[nodiscard]] static const std::string &path()
	{
		return GetParam() == 0 ? flavour.program : flavour.standin;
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
	EXPECT_EQ(facts.needed, 0);
}

// glibc's start files mark every binary with an ABI tag note; musl's don't,
// and a dynamic musl binary names musl's loader.
TEST_P(Binary, IsLinkedAgainstTheCLibraryItsFlavourNames)
{
	const ElfFacts facts = elf_facts(path());
	if (flavour.libc == "glibc") {
		EXPECT_TRUE(facts.glibc_abi_tag);
	} else {
		ASSERT_EQ(flavour.libc, "musl");
		EXPECT_FALSE(facts.glibc_abi_tag);
		if (!facts.interpreter.empty()) {
			EXPECT_NE(facts.interpreter.find("ld-musl"),
			    std::string::npos)
			    << facts.interpreter;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Built, Binary, testing::Values(0, 1),
    [](const testing::TestParamInfo<int> &info) {
	    return std::string(info.param == 0 ? "Program" : "Standin");
    });

unsigned
machine_named(const std::string &name)
{
	static const std::map<std::string, unsigned> machines = {
	    {"EM_386", EM_386}, {"EM_X86_64", EM_X86_64},
	    {"EM_AARCH64", EM_AARCH64}, {"EM_ARM", EM_ARM},
	    {"EM_S390", EM_S390}, {"EM_PPC64", EM_PPC64},
	    {"EM_RISCV", EM_RISCV}};
	const auto found = machines.find(name);
	if (found == machines.end())
		throw std::invalid_argument("unknown ELF machine " + name);
	return found->second;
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
	flavour.program = option("program");
	flavour.standin = option("standin");
	flavour.emulator = option("emulator");
	flavour.libc = option("libc");
	flavour.is_static = option("static") == "1";
	flavour.skip = option("skip");
	const ElfFacts self = elf_facts("/proc/self/exe");
	const std::string bits = option("long-bits");
	flavour.long_bits = bits == "host"
	    ? static_cast<int>(sizeof(long) * CHAR_BIT)
	    : std::stoi(bits);
	const std::string elf_class = option("elf-class");
	flavour.elf_class =
	    elf_class == "host" ? self.elf_class : std::stoi(elf_class);
	const std::string machine = option("elf-machine");
	flavour.elf_machine =
	    machine == "host" ? self.machine : machine_named(machine);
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
		read_flavour(options);
	} catch (const std::exception &e) {
		std::cerr << "uptime-ms-test: " << e.what() << '\n';
		return 2;
	}
	return RUN_ALL_TESTS();
}
