// SPDX-License-Identifier: BSD-2-Clause
//
// What the program does, seen from outside: each case runs one of the
// flavour's programs as a child with its argument vector, environment,
// standard streams and signals set exactly, and checks the bytes on
// standard output and standard error and how it ended.
#include "cases.hpp"
#include "flavour.hpp"
#include "launch.hpp"

#include <locale.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// GoogleTest looks for it in the namespace of the rows.
using ::PrintTo; // NOLINT(misc-unused-using-decls)

std::int64_t
monotonic_seconds()
{
	struct timespec now {
	};
	if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
		throw std::system_error(
		    errno, std::generic_category(), "clock_gettime");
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

Outcome
run_standin(const std::string &setting)
{
	Launch launch = launch_of(flavour().standin);
	launch.env = {setting};
	return run(launch);
}

// The one case on the real clock: the program as built, unchanged, reads
// it.  The figure lies between readings taken just before the spawn and
// just after the exit, whatever the machine's uptime.
TEST(Program, RealClockFigureLiesBetweenReadingsBeforeAndAfter)
{
	const std::int64_t before = monotonic_seconds();
	const Outcome outcome = run(launch_of(flavour().program));
	const std::int64_t after = monotonic_seconds();

	EXPECT_PRED1(testing::ExitedWithCode(0), outcome.wait_status);
	EXPECT_EQ(outcome.err, "");
	const std::string &figure = outcome.out;
	ASSERT_GE(figure.size(), 4U) << figure;
	ASSERT_EQ(figure.find_first_not_of("0123456789"), std::string::npos)
	    << figure;
	ASSERT_EQ(figure.substr(figure.size() - 3), "000") << figure;
	ASSERT_TRUE(figure[0] != '0' || figure == "0000") << figure;
	const std::int64_t seconds =
	    std::stoll(figure.substr(0, figure.size() - 3));
	EXPECT_GE(seconds, before) << figure;
	EXPECT_LE(seconds, after) << figure;
}

// Nothing the caller hands over may change what is printed or the status.
// The rows run the stand-in, so that the figure is known to the byte and a
// program that let what it is given pick another clock is refused.
struct GivenCase {
	const char *name;
	Launch launch;
	// A locale the row sets, which must exist for the row to mean
	// anything: a program that honoured it would group the digits.
	const char *locale = nullptr;
};

class Given : public testing::TestWithParam<GivenCase>
{
};

// Over a million seconds, which a program that grouped digits by the
// caller's locale would print as "1.000.000000", on a machine of any
// uptime; within a 32-bit time_t and long.  The nanoseconds are not
// rounded up.
constexpr std::int64_t given_seconds = 1'000'000;
constexpr std::int64_t given_nanoseconds = 999'999'999;

TEST_P(Given, FigureAndStatusDoNotChange)
{
	const GivenCase &c = GetParam();
	if (c.locale != nullptr) {
		const locale_t wanted =
		    newlocale(LC_ALL_MASK, c.locale, nullptr);
		if (wanted == nullptr && flavour().require_locales)
			FAIL() << "the locale " << c.locale
			       << " is missing (Debian: install locales and "
			          "generate it with locale-gen)";
		if (wanted == nullptr)
			GTEST_SKIP() << "the locale " << c.locale
			             << " is missing (Debian: install locales "
			                "and generate it with locale-gen)";
		freelocale(wanted);
	}
	Launch launch = c.launch;
	if (launch.argv0 && !flavour().emulator.empty()) {
		// The emulator passes argv[0] on (-0): the row means something
		// only if it arrives as given.
		Launch report = launch;
		report.program = flavour().argv_report;
		report.emulator = flavour().emulator;
		ASSERT_EQ(run(report).out, "[" + *launch.argv0 + "]\n")
		    << flavour().emulator
		    << " does not pass argv[0] on as given";
	}
	launch.program = flavour().standin;
	launch.emulator = flavour().emulator;
	launch.env.push_back(
	    standin_clock(0, given_seconds, given_nanoseconds));
	const Outcome outcome = run(launch);
	EXPECT_EQ(outcome.out, expected_figure(given_seconds));
	EXPECT_EQ(outcome.err, "");
	EXPECT_PRED1(testing::ExitedWithCode(0), outcome.wait_status);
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

// What Linux (since 5.18) hands a program started with no argument at all.
Launch
with_empty_argv0()
{
	Launch launch;
	launch.argv0 = "";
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
	std::vector<std::string> env = {"LANG=ar_EG.UTF-8", "TZ=Asia/Kathmandu",
	    "POSIXLY_CORRECT=1", "TERM=dumb", "HOME=/nonexistent",
	    "MALLOC_CHECK_=3", "LD_BIND_NOW=1"};
	constexpr int fillers = 1000;
	env.reserve(env.size() + fillers);
	for (int i = 0; i < fillers; ++i)
		env.push_back(
		    "FILLER" + std::to_string(i) + "=" + std::string(64, 'x'));
	return env;
}

// de_DE groups digits with '.', so a program that took the locale from the
// environment and printed with grouping would show it.
constexpr const char *grouping_locale = "de_DE.UTF-8";

INSTANTIATE_TEST_SUITE_P(Inputs, Given,
    testing::Values(GivenCase {"NoArguments", with_args({})},
        GivenCase {"EmptyArgv0", with_empty_argv0()},
        GivenCase {"SeveralArguments", with_args({"-h", "--help", "-V", "x"})},
        GivenCase {"EmptyArgument", with_args({""})},
        GivenCase {"NotUtf8Argument", with_args({"\xff\xfe\xc3\x28", "\x80"})},
        GivenCase {"ManyArguments", with_args(many_args())},
        GivenCase {"EmptyEnvironment", with_env({})},
        GivenCase {"LocaleThatGroupsDigits",
            with_env({"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8",
                "LC_NUMERIC=de_DE.UTF-8"}),
            grouping_locale},
        GivenCase {"ForeignTimeZone", with_env({"TZ=Pacific/Chatham"})},
        GivenCase {"CrowdedEnvironment", with_env(crowded_env())},
        GivenCase {"StdinClosed", with_input(Input::closed)},
        GivenCase {"StdinDevNull", with_input(Input::dev_null)},
        GivenCase {"StdinPipeAtEndOfFile", with_input(Input::pipe_at_end)},
        GivenCase {"StdinPipeHeldOpenEmpty", with_input(Input::pipe_held_open)},
        GivenCase {"StdinPipeHeldOpenWithData",
            with_input(Input::pipe_held_open_data)}),
    case_name);

// A figure that cannot reach the reader is a failure, and still silent.
// Besides the program itself, the rows run it after a failed read, and with
// standard output unbuffered, as where the C library could not allocate its
// buffer: printf's write is then what fails, and the flush after it has
// nothing left to report; the stream's error indicator still knows.
enum class Via { program, failed_read, unbuffered };

struct UndeliverableCase {
	const char *name;
	Output out;
	Sigpipe sigpipe = Sigpipe::default_action;
	Via via = Via::program;
};

class Undeliverable : public testing::TestWithParam<UndeliverableCase>
{
};

TEST_P(Undeliverable, ExitsOneAndWritesNoDiagnostic)
{
	const UndeliverableCase &c = GetParam();
	if (c.out == Output::dev_full && access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "this system has no /dev/full";
	Launch launch = launch_of(flavour().program);
	if (c.via == Via::failed_read) {
		launch = launch_of(flavour().standin);
		launch.env = {standin_clock(-1, 0, 0)};
	} else if (c.via == Via::unbuffered) {
		launch = launch_of(flavour().unbuffered);
	}
	launch.out = c.out;
	launch.sigpipe = c.sigpipe;
	const Outcome outcome = run(launch);
	EXPECT_PRED1(testing::ExitedWithCode(1), outcome.wait_status);
	EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Stdout, Undeliverable,
    testing::Values(UndeliverableCase {"DevFull", Output::dev_full},
        UndeliverableCase {"ReadOnly", Output::read_only},
        UndeliverableCase {"Closed", Output::closed},
        UndeliverableCase {"ReaderGoneSigpipeIgnored", Output::pipe_reader_gone,
            Sigpipe::ignored},
        UndeliverableCase {"ReaderGoneSigpipeBlocked", Output::pipe_reader_gone,
            Sigpipe::blocked},
        UndeliverableCase {"DevFullAfterFailedRead", Output::dev_full,
            Sigpipe::default_action, Via::failed_read},
        UndeliverableCase {"ClosedAfterFailedRead", Output::closed,
            Sigpipe::default_action, Via::failed_read},
        UndeliverableCase {"DevFullWithoutBuffer", Output::dev_full,
            Sigpipe::default_action, Via::unbuffered},
        UndeliverableCase {"ClosedWithoutBuffer", Output::closed,
            Sigpipe::default_action, Via::unbuffered},
        UndeliverableCase {"ReaderGoneSigpipeIgnoredWithoutBuffer",
            Output::pipe_reader_gone, Sigpipe::ignored, Via::unbuffered}),
    case_name);

// A reader that has gone ends the program by SIGPIPE, as it ends other
// utilities, and still nothing is written to standard error.
TEST(Program, ReaderGoneEndsItBySigpipe)
{
	Launch launch = launch_of(flavour().program);
	launch.out = Output::pipe_reader_gone;
	const Outcome outcome = run(launch);
	EXPECT_PRED1(testing::KilledBySignal(SIGPIPE), outcome.wait_status);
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

class Reading : public testing::TestWithParam<ReadingCase>
{
};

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
		if (flavour().time_bits <= flavour().long_bits)
			GTEST_SKIP() << "time_t is no wider than long here";
		seconds = c.extreme == Extreme::past_largest_long
		    ? long_max() + 1
		    : long_min() - 1;
		break;
	}
	const std::string setting =
	    standin_clock(c.result, seconds, c.nanoseconds);
	SCOPED_TRACE(setting);
	const Outcome outcome = run_standin(setting);
	EXPECT_EQ(outcome.out, figure);
	EXPECT_EQ(outcome.err, "");
	EXPECT_PRED1(testing::ExitedWithCode(0), outcome.wait_status);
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
TEST(Reading, SeededSweepMatchesIndependentFormatting)
{
	// A fixed seed, so that a failure is reproducible.
	std::mt19937_64 random(20261218); // NOLINT(cert-msc32-c,cert-msc51-cpp)
	std::uniform_int_distribution<int> bits(0, flavour().long_bits - 1);
	std::uniform_int_distribution<std::int64_t> nanoseconds(0, 999'999'999);
	for (int i = 0; i < 300; ++i) {
		// Uniform magnitudes of every size, not just the huge ones.
		const int width = bits(random);
		const std::uint64_t mask =
		    width == 0 ? 0 : ~0ULL >> (64 - width);
		auto seconds = static_cast<std::int64_t>(random() & mask);
		if (random() & 1)
			seconds = -seconds - 1;
		const std::string setting =
		    standin_clock(0, seconds, nanoseconds(random));
		SCOPED_TRACE(setting);
		const Outcome outcome = run_standin(setting);
		ASSERT_EQ(outcome.out, expected_figure(seconds));
		ASSERT_EQ(outcome.err, "");
		ASSERT_PRED1(testing::ExitedWithCode(0), outcome.wait_status);
	}
}

// The stand-in is only worth trusting if it refuses what the readings above
// rely on it to refuse: each misuse aborts the run and says which it was.
struct MisuseCase {
	const char *name;
	const char *how; // the fixture's argument
	const char *setting; // UPTIME_MS_STANDIN_CLOCK, or none
	const char *token; // what the refusal says, or none for no refusal
};

class StandinMisuse : public testing::TestWithParam<MisuseCase>
{
};

TEST_P(StandinMisuse, IsRefusedLoudly)
{
	const MisuseCase &c = GetParam();
	Launch launch = launch_of(flavour().clock_misuse);
	launch.args = {c.how};
	if (c.setting != nullptr)
		launch.env = {
		    std::string("UPTIME_MS_STANDIN_CLOCK=") + c.setting};
	const Outcome outcome = run(launch);
	if (c.token == nullptr) {
		EXPECT_PRED1(testing::ExitedWithCode(0), outcome.wait_status);
		EXPECT_EQ(outcome.err, "");
		return;
	}
	EXPECT_PRED1(testing::KilledBySignal(SIGABRT), outcome.wait_status);
	EXPECT_NE(outcome.err.find("clock stand-in:"), std::string::npos)
	    << outcome.err;
	EXPECT_NE(outcome.err.find(c.token), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Clock, StandinMisuse,
    testing::Values(MisuseCase {"OneReadIsAccepted", "once", "0 1 0", nullptr},
        MisuseCase {"SecondRead", "twice", "0 1 0", "more than once"},
        MisuseCase {"OtherClock", "realtime", "0 1 0", "CLOCK_MONOTONIC"},
        MisuseCase {"NoSetting", "once", nullptr, "not set"},
        MisuseCase {"MalformedSetting", "once", "0 x 0", "must be"},
        MisuseCase {"TrailingText", "once", "0 1 0 x", "trailing"},
        MisuseCase {
            "ResultWiderThanInt", "once", "4294967296 1 0", "does not fit"}),
    case_name);

} // namespace
