// The modifier-key helper's test build, run for real: FIFOs in its device directory stand for
// keyboards and get struct input_event records, logind's seat file says whose session is in
// front, and what the helper writes on its socket is read back.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "modkeys/helper_sandbox.h"
#include "platform/linux/modkeys/modifier_record.h"
#include "platform/linux/posix/socket_child.h"

namespace keyturn::platform::modkeys {

bool operator==(const ModifierRecord& a, const ModifierRecord& b) {
    return a.kind == b.kind && a.value == b.value;
}

void PrintTo(const ModifierRecord& record, std::ostream* out) {
    *out << "{" << static_cast<int>(record.kind) << ", " << static_cast<int>(record.value) << "}";
}

namespace {

using namespace keyturn::testing;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The places of the keys in the records.
enum Key : std::uint8_t { LS, RS, LC, RC, LA, RA, LM, RM, CAPS };

ModifierRecord P(Key key) {
    return {RecordKind::pressed, key};
}
ModifierRecord R(Key key) {
    return {RecordKind::released, key};
}
ModifierRecord light(bool on) {
    return {RecordKind::capsLockLight, on};
}
const ModifierRecord kOther{RecordKind::otherKeyDown, 0};
const ModifierRecord kReady{RecordKind::ready, 0};
const ModifierRecord kPaused{RecordKind::paused, 0};
const ModifierRecord kResumed{RecordKind::resumed, 0};

// The helper with its socket; ended when the object goes.
class RunningHelper {
public:
    explicit RunningHelper(std::vector<std::string> arguments = {KEYTURN_MODKEYS_TEST_HELPER}) {
        if (const auto child = posix::startWithSocket(arguments, kHelperSocket)) {
            child_ = *child;
        }
    }
    ~RunningHelper() {
        closeSocket();
        if (child_.pid > 0) {
            posix::endChild(child_.pid, kLimitMilliseconds);
        }
    }
    RunningHelper(const RunningHelper&) = delete;
    RunningHelper& operator=(const RunningHelper&) = delete;

    // The next `count` records, or fewer when the socket ended or the limit passed first.
    std::vector<ModifierRecord> records(std::size_t count) {
        std::vector<ModifierRecord> records(count);
        auto* bytes = reinterpret_cast<char*>(records.data());
        const std::size_t wanted = count * sizeof(ModifierRecord);
        std::size_t got = 0;
        for (const auto deadline = Clock::now() + kLimit;
             got < wanted && Clock::now() < deadline;) {
            pollfd ready{child_.socket, POLLIN, 0};
            if (::poll(&ready, 1, 100) != 1) {
                continue;
            }
            const ssize_t size = ::read(child_.socket, bytes + got, wanted - got);
            if (size <= 0) {
                break;
            }
            got += static_cast<std::size_t>(size);
        }
        records.resize(got / sizeof(ModifierRecord));
        return records;
    }

    // Whether the socket ends with no record on it (the helper is gone without a word).
    bool endsSilently() { return records(1).empty(); }

    std::optional<int> exitStatus() {
        const auto status = posix::endChild(child_.pid, kLimitMilliseconds);
        child_.pid = -1;
        return status;
    }

    void closeSocket() {
        if (child_.socket >= 0) {
            ::close(child_.socket);
            child_.socket = -1;
        }
    }

private:
    posix::SocketChild child_;
};

// One step of a case: what the test does, and the records the helper then writes.
enum class Action { type, dropEvents, plug, unplug, leaveFront, comeBack };
struct Step {
    Action action;
    int keyboard;
    // Typed, or what the keyboard holds (plug, after the dropped events, on coming back).
    std::vector<input_event> events;
    std::vector<ModifierRecord> records;
};

struct Case {
    const char* name;
    int keyboardsAtStart;
    std::vector<Step> steps;
};

void perform(const Step& step, std::vector<std::unique_ptr<FakeKeyboard>>& keyboards) {
    auto& keyboard = keyboards[static_cast<std::size_t>(step.keyboard)];
    switch (step.action) {
        case Action::type:
            keyboard->type(step.events);
            break;
        case Action::dropEvents:
            // The kernel's buffer ran over: a release and a press got lost, and what came
            // after the report up to the next one is incomplete.
            keyboard->setHeld(step.events);
            keyboard->type({kDropped, key(KEY_RIGHTSHIFT, 1), key(KEY_A, 1), kReport});
            break;
        case Action::plug:
            keyboard = std::make_unique<FakeKeyboard>(step.keyboard, step.events);
            break;
        case Action::unplug:
            keyboard->unplug();
            break;
        case Action::leaveFront:
            setSeatOwner(::getuid() + 1);
            break;
        case Action::comeBack:
            keyboard->setHeld(step.events);
            setSeatOwner(::getuid());
            break;
    }
}

// Each case ends with a keyboard plugged in holding right Super, whose press must be the next
// record: nothing else came before it.
const Step kLastStep{Action::plug, 9, {key(KEY_RIGHTMETA, 1)}, {P(RM)}};

TEST_F(HelperSandboxTest, RecordsFollowTheModifiersOfEveryKeyboard) {
    const Case cases[] = {
        {"a chord with a letter between: the modifiers once each, the letter's press unnamed",
         1,
         {{Action::type,
           0,
           {scan(0x700e1), key(KEY_LEFTSHIFT, 1), kReport, scan(0x70004), key(KEY_A, 1), kReport,
            key(KEY_A, 2), kReport, key(KEY_A, 0), kReport, key(KEY_LEFTCTRL, 1), kReport,
            key(KEY_LEFTCTRL, 2), kReport, key(KEY_LEFTCTRL, 0), kReport, key(KEY_LEFTSHIFT, 0),
            kReport},
           {P(LS), kOther, P(LC), R(LC), R(LS)}},
          {Action::type,
           0,
           {key(KEY_CAPSLOCK, 1), kReport, capsLight(true), kReport, key(KEY_CAPSLOCK, 0),
            key(KEY_RIGHTALT, 1), key(KEY_RIGHTALT, 0), kReport},
           {P(CAPS), R(CAPS), P(RA), R(RA)}}}},
        {"another key goes unnamed only while a modifier is held, on any keyboard",
         2,
         {{Action::type,
           0,
           {key(KEY_A, 1), key(KEY_A, 0), key(KEY_CAPSLOCK, 1), kReport, key(KEY_B, 1), kReport},
           {P(CAPS)}},
          {Action::type, 1, {key(KEY_RIGHTALT, 1), kReport}, {P(RA)}},
          {Action::type,
           0,
           {key(KEY_B, 2), key(KEY_B, 0), key(BTN_LEFT, 1), key(KEY_F5, 1), kReport},
           {kOther}},
          {Action::type, 1, {key(KEY_RIGHTALT, 0), kReport}, {R(RA)}},
          {Action::type, 0, {key(KEY_F5, 0), key(KEY_ENTER, 1), kReport}, {}}}},
        {"two keyboards as one: a key is down while either holds it",
         2,
         // Each step gives a record, so the two keyboards' events are taken in this order.
         {{Action::type, 0, {key(KEY_LEFTSHIFT, 1), kReport}, {P(LS)}},
          {Action::type, 1, {key(KEY_LEFTSHIFT, 1), key(KEY_LEFTCTRL, 1), kReport}, {P(LC)}},
          {Action::type, 0, {key(KEY_LEFTSHIFT, 0), key(KEY_LEFTALT, 1), kReport}, {P(LA)}},
          {Action::type, 1, {key(KEY_LEFTSHIFT, 0), kReport}, {R(LS)}}}},
        {"dropped events: the keys are read again and only the difference is told",
         1,
         {{Action::type, 0, {key(KEY_LEFTSHIFT, 1), key(KEY_LEFTMETA, 1), kReport}, {P(LS), P(LM)}},
          {Action::dropEvents, 0, {key(KEY_LEFTMETA, 1), key(KEY_LEFTCTRL, 1)}, {R(LS), P(LC)}},
          {Action::type, 0, {key(KEY_LEFTCTRL, 0), kReport}, {R(LC)}}}},
        {"unplugged holding keys: they are released, Shift first",
         2,
         {{Action::type,
           0,
           {key(KEY_LEFTCTRL, 1), key(KEY_RIGHTSHIFT, 1), kReport},
           {P(LC), P(RS)}},
          {Action::type, 1, {key(KEY_LEFTALT, 1), kReport}, {P(LA)}},
          {Action::unplug, 0, {}, {R(RS), R(LC)}},
          {Action::type, 1, {key(KEY_LEFTALT, 0), kReport}, {R(LA)}}}},
        {"plugged in later: its light and the keys it holds",
         0,
         {{Action::plug, 1, {key(KEY_LEFTALT, 1), capsLight(true)}, {light(true), P(LA)}},
          {Action::type, 1, {key(KEY_LEFTALT, 0), kReport}, {R(LA)}}}},
        {"out of the front: released and closed; back: the keys held then",
         1,
         {{Action::type, 0, {key(KEY_LEFTMETA, 1), kReport}, {P(LM)}},
          {Action::leaveFront, 0, {}, {R(LM), kPaused}},
          {Action::comeBack, 0, {key(KEY_RIGHTCTRL, 1)}, {kResumed, P(RC)}},
          {Action::type, 0, {key(KEY_RIGHTCTRL, 0), kReport}, {R(RC)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<FakeKeyboard>> keyboards(10);
        for (int number = 0; number < c.keyboardsAtStart; ++number) {
            keyboards[static_cast<std::size_t>(number)] =
                std::make_unique<FakeKeyboard>(number, std::vector<input_event>{});
        }
        RunningHelper helper;
        ASSERT_EQ(helper.records(1), std::vector<ModifierRecord>{kReady});
        std::vector<Step> steps = c.steps;
        steps.push_back(kLastStep);
        for (std::size_t index = 0; index < steps.size(); ++index) {
            perform(steps[index], keyboards);
            EXPECT_EQ(helper.records(steps[index].records.size()), steps[index].records)
                << "step " << index;
        }
    }
}

// The keys of a sentence on a US layout; capitals with left Shift held.
std::vector<input_event> typed(const std::string& sentence) {
    const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const unsigned firsts[] = {KEY_Q, KEY_A, KEY_Z};
    std::vector<input_event> events;
    for (const char c : sentence) {
        unsigned code = c == ' ' ? KEY_SPACE : c == ',' ? KEY_COMMA : KEY_DOT;
        for (std::size_t row = 0; row < 3; ++row) {
            if (const auto at = rows[row].find(static_cast<char>(std::tolower(c)));
                at != std::string::npos) {
                code = firsts[row] + static_cast<unsigned>(at);
            }
        }
        const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
        if (capital) {
            events.insert(events.end(), {key(KEY_LEFTSHIFT, 1), kReport});
        }
        events.insert(events.end(), {scan(static_cast<int>(code)), key(code, 1), kReport,
                                     key(code, 2), kReport, key(code, 0), kReport});
        if (capital) {
            events.insert(events.end(), {key(KEY_LEFTSHIFT, 0), kReport});
        }
    }
    return events;
}

// Two sentences with their capitals in the same places give the very same bytes: nothing of
// what was typed but Shift, and that a key went down under it, reaches the socket.
TEST_F(HelperSandboxTest, ATypedSentenceLeavesNothingButItsShiftPresses) {
    const std::vector<ModifierRecord> threeCapitals = {P(LS), kOther, R(LS),  P(LS), kOther,
                                                       R(LS), P(LS),  kOther, R(LS), P(RM)};
    for (const char* sentence :
         {"My password is Hunter, said Ann.", "Xq zzzzzzzz mm Vkkkkk, bbbb Ppp."}) {
        SCOPED_TRACE(sentence);
        FakeKeyboard keyboard(0, {});
        RunningHelper helper;
        ASSERT_EQ(helper.records(1), std::vector<ModifierRecord>{kReady});
        // Right Super after the sentence: its press must be the next record after Shift's.
        auto events = typed(sentence);
        events.insert(events.end(), {key(KEY_RIGHTMETA, 1), kReport});
        keyboard.type(events);
        EXPECT_EQ(helper.records(threeCapitals.size()), threeCapitals);
    }
}

TEST_F(HelperSandboxTest, RefusesUnlessItsUserOwnsTheSessionInFrontOfASeat) {
    struct Refusal {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> arguments;
        int status;
    };
    const Refusal refusals[] = {
        {"another user's session is in front",
         [] { setSeatOwner(::getuid() + 1); },
         {KEYTURN_MODKEYS_TEST_HELPER},
         1},
        {"no seat at all", [] { fs::remove(kSeats + "/seat0"); }, {KEYTURN_MODKEYS_TEST_HELPER}, 1},
        {"an argument", [] {}, {KEYTURN_MODKEYS_TEST_HELPER, "--input=/tmp"}, 2},
    };
    FakeKeyboard keyboard(0, {key(KEY_LEFTSHIFT, 1)});
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        setSeatOwner(::getuid());
        refusal.prepare();
        RunningHelper helper(refusal.arguments);
        EXPECT_TRUE(helper.endsSilently());
        EXPECT_EQ(helper.exitStatus(), refusal.status);
    }
}

TEST_F(HelperSandboxTest, EndsWhenTheProgramClosesItsSocket) {
    FakeKeyboard keyboard(0, {});
    RunningHelper helper;
    ASSERT_EQ(helper.records(1), std::vector<ModifierRecord>{kReady});
    helper.closeSocket();
    EXPECT_EQ(helper.exitStatus(), 0);
}

// As installed: a copy setgid to a group opens a keyboard only that group may read, run by
// nobody; the same copy without the bit is refused.
TEST_F(HelperSandboxTest, OnlyItsGroupLetsItReadTheKeyboards) {
    const group* input = ::getgrnam("input");
    input = input ? input : ::getgrnam("adm");
    ASSERT_NE(input, nullptr);
    setSeatOwner(kNobody);
    FakeKeyboard keyboard(0, {});
    ASSERT_EQ(::chown(keyboard.path().c_str(), 0, input->gr_gid), 0);
    ASSERT_EQ(::chmod(keyboard.path().c_str(), 0660), 0);

    for (const bool setgid : {true, false}) {
        SCOPED_TRACE(setgid ? "setgid" : "plain");
        const std::string copy = "/run/systemd/orvane-keyturn-modkeys";
        fs::copy_file(KEYTURN_MODKEYS_TEST_HELPER, copy, fs::copy_options::overwrite_existing);
        ASSERT_EQ(::chown(copy.c_str(), 0, setgid ? input->gr_gid : 0), 0);
        ASSERT_EQ(::chmod(copy.c_str(), setgid ? 02755 : 0755), 0);
        RunningHelper helper({"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                              "--regid=" + std::to_string(kNobody), "--clear-groups", copy});
        if (setgid) {
            ASSERT_EQ(helper.records(1), std::vector<ModifierRecord>{kReady});
            keyboard.type({key(KEY_LEFTSHIFT, 1), kReport});
            EXPECT_EQ(helper.records(1), std::vector<ModifierRecord>{P(LS)});
        } else {
            EXPECT_TRUE(helper.endsSilently());
            EXPECT_EQ(helper.exitStatus(), 1);
        }
    }
}

}  // namespace
}  // namespace keyturn::platform::modkeys
