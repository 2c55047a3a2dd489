// SPDX-License-Identifier: BSD-2-Clause
//
// Black-box tests: every case runs a built program as a child process with its
// argument vector, environment and standard streams set exactly, then checks
// the bytes on stdout and stderr and the exit status.
//
// tests/CMakeLists.txt builds this file once per build flavour and tells it:
//   UPTIME_MS_PROGRAM     the program as shipped
//   UPTIME_MS_STANDIN     the same object code linked against clock_standin.cpp
//   UPTIME_MS_LONG_BITS   width of long in that flavour's data model
//   UPTIME_MS_ELF_MACHINE the ELF machine its binaries must be built for
//   UPTIME_MS_STATIC      1 when its binaries must need no shared library
//   UPTIME_MS_SKIP        why the flavour cannot be tested here, or ""
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view program_path = UPTIME_MS_PROGRAM;
constexpr std::string_view standin_path = UPTIME_MS_STANDIN;
constexpr const char *skip_reason = UPTIME_MS_SKIP;
constexpr bool long_is_32_bits = UPTIME_MS_LONG_BITS == 32;
constexpr std::int64_t long_max = long_is_32_bits
    ? std::numeric_limits<std::int32_t>::max()
    : std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t long_min = long_is_32_bits
    ? std::numeric_limits<std::int32_t>::min()
    : std::numeric_limits<std::int64_t>::min();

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

// An unlinked scratch file that catches one of the child's streams.
Descriptor
capture_file()
{
	char name[] = "/tmp/uptime-ms-test.XXXXXX";
	Descriptor file(mkostemp(name, O_CLOEXEC));
	if (file.get() < 0)
		fail_system("mkostemp");
	unlink(name);
	return file;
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

enum class Input { closed, dev_null, pipe_with_data };
enum class Output { file, dev_full, closed };

struct Launch {
	std::string program {program_path};
	std::optional<std::vector<std::string>> args =
	    std::vector<std::string> {};
	std::vector<std::string> env;
	Input in = Input::dev_null;
	Output out = Output::file;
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

// Runs one child; args, when present, follow argv[0], which is the program
// path; without args the child gets an empty argument vector.
Outcome
run(Launch launch)
{
	std::vector<std::string> argv_strings;
	if (launch.args) {
		argv_strings.push_back(launch.program);
		argv_strings.insert(argv_strings.end(), launch.args->begin(),
		    launch.args->end());
	}
	std::vector<char *> argv = null_terminated(argv_strings);
	std::vector<char *> envp = null_terminated(launch.env);

	const Descriptor out = capture_file();
	const Descriptor err = capture_file();
	Descriptor stdin_pipe;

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
	case Input::pipe_with_data: {
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0)
			fail_system("pipe2");
		stdin_pipe = Descriptor(ends[0]);
		const Descriptor writer(ends[1]);
		const std::string_view data = "1\n2\n--help\n";
		if (write(writer.get(), data.data(), data.size()) < 0)
			fail_system("write");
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
	}
	posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);

	pid_t pid = 0;
	const int spawned = posix_spawn(&pid, launch.program.c_str(), &actions,
	    nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0) {
		errno = spawned;
		fail_system("posix_spawn");
	}
	stdin_pipe.reset();

	Outcome outcome;
	while (waitpid(pid, &outcome.wait_status, 0) < 0)
		if (errno != EINTR)
			fail_system("waitpid");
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

class Flavour : public testing::Test
{
protected:
	void SetUp() override
	{
		if (*skip_reason != '\0')
			GTEST_SKIP() << skip_reason;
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
};

TEST_P(Given, OutputAndStatusDoNotChange)
{
	expect_live_figure(GetParam().launch);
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
	    "POSIXLY_CORRECT=1", "TERM=dumb", "HOME=/nonexistent",
	    "UPTIME_MS_STANDIN_CLOCK=0 123 0"};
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
        GivenCase {"StdinPipeWithData", with_input(Input::pipe_with_data)}),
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
		launch.program = standin_path;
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

// Readings the real clock cannot show on demand, through the stand-in.
struct ReadingCase {
	const char *name;
	int result;
	std::int64_t seconds;
	std::int64_t nanoseconds;
	const char *figure;
};

void
PrintTo(const ReadingCase &c, std::ostream *os)
{
	*os << standin_clock(c.result, c.seconds, c.nanoseconds);
}

class Reading : public Flavour, public testing::WithParamInterface<ReadingCase>
{
};

Outcome
run_standin(int result, std::int64_t seconds, std::int64_t nanoseconds)
{
	Launch launch;
	launch.program = standin_path;
	launch.env = {standin_clock(result, seconds, nanoseconds)};
	return run(launch);
}

TEST_P(Reading, PrintsExactFigure)
{
	const ReadingCase &c = GetParam();
	const Outcome outcome = run_standin(c.result, c.seconds, c.nanoseconds);
	EXPECT_EQ(outcome.out, c.figure);
	EXPECT_EQ(outcome.err, "");
	EXPECT_TRUE(outcome.exited_with(0)) << outcome.wait_status;
}

constexpr const char *long_max_figure =
    long_is_32_bits ? "2147483647000" : "9223372036854775807000";
constexpr const char *long_min_figure =
    long_is_32_bits ? "-2147483648000" : "-9223372036854775808000";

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
        ReadingCase {"LargestLong", 0, long_max, 999'999'999, long_max_figure},
        ReadingCase {"SmallestLong", 0, long_min, 0, long_min_figure}),
    [](const testing::TestParamInfo<ReadingCase> &info) {
	    return std::string(info.param.name);
    });

// Readings across the whole range of long, against an independent formatting.
TEST_F(Flavour, SeededSweepOfReadingsMatchesIndependentFormatting)
{
	// A fixed seed, so that a failure is reproducible.
	std::mt19937_64 random(20261218); // NOLINT(cert-msc32-c,cert-msc51-cpp)
	std::uniform_int_distribution<int> bits(0, UPTIME_MS_LONG_BITS - 1);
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
	launch.program = standin_path;
	const Outcome outcome = run(launch);
	EXPECT_FALSE(outcome.exited_with(0)) << outcome.wait_status;
	EXPECT_NE(outcome.err.find("clock stand-in"), std::string::npos);
}

// What the binaries are, read from their ELF headers.
struct ElfFacts {
	unsigned char elf_class = ELFCLASSNONE;
	unsigned machine = EM_NONE;
	bool interpreter = false;
	int needed = 0;
};

template <typename Header, typename ProgramHeader, typename Dynamic>
ElfFacts
read_elf(const std::string &image, ElfFacts facts)
{
	const auto at = [&image](std::size_t offset, auto &into) {
		if (offset > image.size() ||
		    image.size() - offset < sizeof into)
			throw std::runtime_error("truncated ELF file");
		std::memcpy(&into, image.data() + offset, sizeof into);
	};
	Header header {};
	at(0, header);
	facts.machine = header.e_machine;
	for (unsigned i = 0; i < header.e_phnum; ++i) {
		ProgramHeader segment {};
		at(header.e_phoff + i * sizeof segment, segment);
		if (segment.p_type == PT_INTERP)
			facts.interpreter = true;
		if (segment.p_type != PT_DYNAMIC)
			continue;
		for (std::size_t entry = 0;
		     entry < segment.p_filesz / sizeof(Dynamic); ++entry) {
			Dynamic dynamic {};
			at(segment.p_offset + entry * sizeof dynamic, dynamic);
			if (dynamic.d_tag == DT_NULL)
				break;
			if (dynamic.d_tag == DT_NEEDED)
				++facts.needed;
		}
	}
	return facts;
}

ElfFacts
elf_facts(std::string_view path)
{
	std::ifstream file {std::string(path), std::ios::binary};
	const std::string image {std::istreambuf_iterator<char>(file), {}};
	if (image.size() < EI_NIDENT ||
	    image.compare(0, SELFMAG, ELFMAG, SELFMAG) != 0)
		throw std::runtime_error(
		    "not an ELF file: " + std::string(path));
	ElfFacts facts;
	facts.elf_class = static_cast<unsigned char>(image[EI_CLASS]);
	if (facts.elf_class == ELFCLASS32)
		return read_elf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(
		    image, facts);
	return read_elf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(image, facts);
}

class Binary : public Flavour, public testing::WithParamInterface<const char *>
{
};

TEST_P(Binary, MatchesTheDataModel)
{
	const ElfFacts facts = elf_facts(GetParam());
	EXPECT_EQ(facts.elf_class, long_is_32_bits ? ELFCLASS32 : ELFCLASS64);
	// Zero: built for the machine this driver was built for.
	const unsigned machine = UPTIME_MS_ELF_MACHINE != 0
	    ? unsigned {UPTIME_MS_ELF_MACHINE}
	    : elf_facts("/proc/self/exe").machine;
	EXPECT_EQ(facts.machine, machine);
}

TEST_P(Binary, NeedsNoSharedLibraryWhenStatic)
{
	if (!UPTIME_MS_STATIC)
		GTEST_SKIP() << "configured for a dynamically linked build";
	const ElfFacts facts = elf_facts(GetParam());
	EXPECT_FALSE(facts.interpreter);
	EXPECT_EQ(facts.needed, 0);
}

INSTANTIATE_TEST_SUITE_P(Built, Binary,
    testing::Values(UPTIME_MS_PROGRAM, UPTIME_MS_STANDIN),
    [](const testing::TestParamInfo<const char *> &info) {
	    return info.index == 0 ? std::string("Program")
	                           : std::string("Standin");
    });

} // namespace
