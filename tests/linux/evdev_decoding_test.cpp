#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "monitor_event_printing.h"
#include "platform/api/keyboard_events.h"
#include "platform/linux/evdev/evdev_decoder.h"

namespace keyturn::platform {

namespace evdev {
namespace {

// The recordings below are what a keyboard gave on a 64-bit machine (read from its event
// device, one record a line: seconds, microseconds, type, code, value, little-endian).
static_assert(sizeof(input_event) == 24);

std::vector<input_event> parseRecording(std::string_view hex) {
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    std::vector<input_event> events(bytes.size() / sizeof(input_event));
    EXPECT_EQ(bytes.size(), events.size() * sizeof(input_event));
    std::memcpy(events.data(), bytes.data(), events.size() * sizeof(input_event));
    return events;
}

std::vector<MonitorEvent> decodeRecording(std::string_view hex) {
    EvdevDecoder decoder;
    std::vector<MonitorEvent> decoded;
    for (const input_event& event : parseRecording(hex)) {
        if (auto monitorEvent = decoder.decode(1, event)) {
            decoded.push_back(*monitorEvent);
        }
    }
    return decoded;
}

constexpr std::uint64_t CAPS = kFlagCapsLock;
constexpr std::uint64_t SH = kFlagShift;
constexpr std::uint64_t CT = kFlagControl;
constexpr std::uint64_t OP = kFlagOption;
constexpr std::uint64_t CM = kFlagCommand;

// Only key records count, and the modifier flags carry the families and Caps Lock, never the
// side of the key.
TEST(EvdevDecodingTest, RecordedKeyboardBytesGiveMonitorEvents) {
    struct Case {
        const char* name;
        const char* recording;
        std::vector<MonitorEvent> events;
    };
    const Case cases[] = {
        {"a letter typed under left Shift",
         "00d8606700000000 0000000000000000 0400 0400 e1000700"   // MSC_SCAN 0x700e1
         "00d8606700000000 0000000000000000 0100 2a00 01000000"   // KEY_LEFTSHIFT 1
         "00d8606700000000 0000000000000000 0000 0000 00000000"   // SYN_REPORT
         "00d8606700000000 c0d4010000000000 0400 0400 04000700"   // MSC_SCAN 0x70004
         "00d8606700000000 c0d4010000000000 0100 1e00 01000000"   // KEY_A 1
         "00d8606700000000 c0d4010000000000 0000 0000 00000000"   // SYN_REPORT
         "00d8606700000000 400d030000000000 0400 0400 04000700"   // MSC_SCAN 0x70004
         "00d8606700000000 400d030000000000 0100 1e00 00000000"   // KEY_A 0
         "00d8606700000000 400d030000000000 0000 0000 00000000"   // SYN_REPORT
         "00d8606700000000 a0f7030000000000 0400 0400 e1000700"   // MSC_SCAN 0x700e1
         "00d8606700000000 a0f7030000000000 0100 2a00 00000000"   // KEY_LEFTSHIFT 0
         "00d8606700000000 a0f7030000000000 0000 0000 00000000",  // SYN_REPORT
         {{12, 56, SH}, {10, 0, SH}, {11, 0, SH}, {12, 56, 0}}},
        {"autorepeat: the held Control stays one change, the letter goes down again",
         "01d8606700000000 0000000000000000 0400 0400 e0000700"   // MSC_SCAN 0x700e0
         "01d8606700000000 0000000000000000 0100 1d00 01000000"   // KEY_LEFTCTRL 1
         "01d8606700000000 0000000000000000 0000 0000 00000000"   // SYN_REPORT
         "01d8606700000000 20a1070000000000 0100 1d00 02000000"   // KEY_LEFTCTRL 2
         "01d8606700000000 20a1070000000000 0000 0000 00000000"   // SYN_REPORT
         "01d8606700000000 0822080000000000 0100 1d00 02000000"   // KEY_LEFTCTRL 2
         "01d8606700000000 0822080000000000 0000 0000 00000000"   // SYN_REPORT
         "01d8606700000000 c027090000000000 0400 0400 0d000700"   // MSC_SCAN 0x7000d
         "01d8606700000000 c027090000000000 0100 2400 01000000"   // KEY_J 1
         "01d8606700000000 c027090000000000 0000 0000 00000000"   // SYN_REPORT
         "02d8606700000000 a086010000000000 0100 2400 02000000"   // KEY_J 2
         "02d8606700000000 a086010000000000 0000 0000 00000000"   // SYN_REPORT
         "02d8606700000000 400d030000000000 0400 0400 0d000700"   // MSC_SCAN 0x7000d
         "02d8606700000000 400d030000000000 0100 2400 00000000"   // KEY_J 0
         "02d8606700000000 400d030000000000 0000 0000 00000000"   // SYN_REPORT
         "02d8606700000000 e093040000000000 0400 0400 e0000700"   // MSC_SCAN 0x700e0
         "02d8606700000000 e093040000000000 0100 1d00 00000000"   // KEY_LEFTCTRL 0
         "02d8606700000000 e093040000000000 0000 0000 00000000",  // SYN_REPORT
         {{12, 59, CT}, {10, 38, CT}, {10, 38, CT}, {11, 38, CT}, {12, 59, 0}}},
        {"Caps Lock locks when pressed; its LED and its release give nothing",
         "03d8606700000000 0000000000000000 0400 0400 39000700"   // MSC_SCAN 0x70039
         "03d8606700000000 0000000000000000 0100 3a00 01000000"   // KEY_CAPSLOCK 1
         "03d8606700000000 0000000000000000 0000 0000 00000000"   // SYN_REPORT
         "03d8606700000000 e803000000000000 1100 0000 01000000"   // LED_CAPSL 1
         "03d8606700000000 e803000000000000 0000 0000 00000000"   // SYN_REPORT
         "03d8606700000000 a086010000000000 0400 0400 39000700"   // MSC_SCAN 0x70039
         "03d8606700000000 a086010000000000 0100 3a00 00000000"   // KEY_CAPSLOCK 0
         "03d8606700000000 a086010000000000 0000 0000 00000000"   // SYN_REPORT
         "03d8606700000000 801a060000000000 0400 0400 e1000700"   // MSC_SCAN 0x700e1
         "03d8606700000000 801a060000000000 0100 2a00 01000000"   // KEY_LEFTSHIFT 1
         "03d8606700000000 801a060000000000 0000 0000 00000000",  // SYN_REPORT
         {{12, 57, CAPS}, {12, 56, CAPS | SH}}},
        {"right Alt and right Super",
         "04d8606700000000 0000000000000000 0400 0400 e6000700"   // MSC_SCAN 0x700e6
         "04d8606700000000 0000000000000000 0100 6400 01000000"   // KEY_RIGHTALT 1
         "04d8606700000000 0000000000000000 0000 0000 00000000"   // SYN_REPORT
         "04d8606700000000 a086010000000000 0400 0400 e7000700"   // MSC_SCAN 0x700e7
         "04d8606700000000 a086010000000000 0100 7e00 01000000"   // KEY_RIGHTMETA 1
         "04d8606700000000 a086010000000000 0000 0000 00000000"   // SYN_REPORT
         "04d8606700000000 400d030000000000 0400 0400 e6000700"   // MSC_SCAN 0x700e6
         "04d8606700000000 400d030000000000 0100 6400 00000000"   // KEY_RIGHTALT 0
         "04d8606700000000 400d030000000000 0000 0000 00000000"   // SYN_REPORT
         "04d8606700000000 e093040000000000 0400 0400 e7000700"   // MSC_SCAN 0x700e7
         "04d8606700000000 e093040000000000 0100 7e00 00000000"   // KEY_RIGHTMETA 0
         "04d8606700000000 e093040000000000 0000 0000 00000000",  // SYN_REPORT
         {{12, 61, OP}, {12, 54, OP | CM}, {12, 61, CM}, {12, 54, 0}}},
        {"mouse buttons, and releases of keys held before the monitor started",
         "05d8606700000000 0000000000000000 0100 1001 01000000"   // BTN_LEFT 1
         "05d8606700000000 0000000000000000 0200 0000 03000000"   // REL_X 3
         "05d8606700000000 0000000000000000 0000 0000 00000000"   // SYN_REPORT
         "05d8606700000000 a086010000000000 0100 1001 00000000"   // BTN_LEFT 0
         "05d8606700000000 a086010000000000 0000 0000 00000000"   // SYN_REPORT
         "05d8606700000000 400d030000000000 0400 0400 e1000700"   // MSC_SCAN 0x700e1
         "05d8606700000000 400d030000000000 0100 2a00 00000000"   // KEY_LEFTSHIFT 0
         "05d8606700000000 400d030000000000 0000 0000 00000000"   // SYN_REPORT
         "05d8606700000000 e093040000000000 0400 0400 04000700"   // MSC_SCAN 0x70004
         "05d8606700000000 e093040000000000 0100 1e00 00000000"   // KEY_A 0
         "05d8606700000000 e093040000000000 0000 0000 00000000",  // SYN_REPORT
         {}},
        {"a key without a virtual key code",
         "06d8606700000000 0000000000000000 0400 0400 46000700"   // MSC_SCAN 0x70046
         "06d8606700000000 0000000000000000 0100 6300 01000000"   // KEY_SYSRQ 1
         "06d8606700000000 0000000000000000 0000 0000 00000000"   // SYN_REPORT
         "06d8606700000000 a086010000000000 0400 0400 46000700"   // MSC_SCAN 0x70046
         "06d8606700000000 a086010000000000 0100 6300 00000000"   // KEY_SYSRQ 0
         "06d8606700000000 a086010000000000 0000 0000 00000000",  // SYN_REPORT
         {{10, 0x100 + KEY_SYSRQ, 0}, {11, 0x100 + KEY_SYSRQ, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeRecording(c.recording), c.events);
    }
}

// Two keyboards as one: a key is down while either holds it. Unplugging a keyboard (or the
// session leaving the front) lets go of what it held, Shift first, so a combination held at
// that moment ends without reading as a tap of its second key.
TEST(EvdevDecodingTest, KeysOfAKeyboardThatIsGoneAreLetGo) {
    enum Step { press, release, unplug, leaveFront };
    struct Event {
        Step step;
        KeyboardId keyboard;
        unsigned code;
        std::vector<MonitorEvent> events;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"Shift and Control held when the keyboard goes: Shift first, then Control",
         {{press, 1, KEY_LEFTCTRL, {{12, 59, CT}}},
          {press, 1, KEY_RIGHTSHIFT, {{12, 60, CT | SH}}},
          {press, 1, KEY_A, {{10, 0, CT | SH}}},
          {unplug, 1, 0, {{12, 60, CT}, {12, 59, 0}, {11, 0, 0}}},
          {release, 1, KEY_LEFTCTRL, {}}}},
        {"a key the other keyboard holds too stays down until that one lets go",
         {{press, 1, KEY_LEFTSHIFT, {{12, 56, SH}}},
          {press, 2, KEY_LEFTSHIFT, {}},
          {release, 1, KEY_LEFTSHIFT, {}},
          {press, 1, KEY_LEFTMETA, {{12, 55, SH | CM}}},
          {unplug, 1, 0, {{12, 55, SH}}},
          {release, 2, KEY_LEFTSHIFT, {{12, 56, 0}}}}},
        {"leaving the front lets go of every keyboard's keys",
         {{press, 1, KEY_LEFTALT, {{12, 58, OP}}},
          {press, 2, KEY_LEFTSHIFT, {{12, 56, OP | SH}}},
          {leaveFront, 0, 0, {{12, 56, OP}, {12, 58, 0}}},
          {release, 2, KEY_LEFTSHIFT, {}},
          {press, 2, KEY_LEFTSHIFT, {{12, 56, SH}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvdevDecoder decoder;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            std::vector<MonitorEvent> events;
            if (e.step == unplug) {
                events = decoder.releaseKeyboard(e.keyboard);
            } else if (e.step == leaveFront) {
                events = decoder.releaseAll();
            } else if (const auto event = decoder.decode(
                           e.keyboard,
                           input_event{
                               {}, EV_KEY, static_cast<__u16>(e.code), e.step == press ? 1 : 0})) {
                events.push_back(*event);
            }
            EXPECT_EQ(events, e.events) << "step " << i;
        }
    }
}

}  // namespace
}  // namespace evdev
}  // namespace keyturn::platform
