#pragma once

// A fake of every platform interface, for behaviour tests: time and the main queue move only
// when the test says so, and every outward call is recorded.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/backend.h"

namespace keyturn::platform::fake {

class FakeClock : public Clock {
public:
    TimePoint now() override { return current; }
    void advance(Duration by) { current += by; }
    void advanceMilliseconds(long long ms) { advance(std::chrono::milliseconds(ms)); }
    TimePoint current = TimePoint{} + std::chrono::hours(1);
};

class FakeMainQueue : public MainQueue {
public:
    void async(std::function<void()> block) override { pending.push_back(std::move(block)); }
    // Runs queued blocks in order, also those they enqueue, until none is left.
    void drain();
    std::deque<std::function<void()>> pending;
};

class FakeProcess : public Process {
public:
    std::string firstArgument() override { return argument0; }
    void writeStandardOutput(std::string_view text) override { standardOutput += text; }
    void writeStandardError(std::string_view text) override { standardError += text; }
    void exit(int status) override { exitStatus = status; }
    std::string argument0 = "/opt/OrvaneKeyturn/OrvaneKeyturn";
    std::string standardOutput;
    std::string standardError;
    std::optional<int> exitStatus;
};

// Files held in memory, by path. A directory exists when a file lies below it or it is listed.
class FakeFileSystem : public FileSystem {
public:
    bool fileExists(const std::string& path) override;
    std::optional<FileIdentity> identity(const std::string& path) override;
    std::optional<std::string> readFile(const std::string& path) override;
    std::string currentDirectoryPath() override { return currentDirectory; }
    bool watchDirectory(const std::string& path) override;
    std::optional<std::uint64_t> changeCount() override;
    // Writes a file; each write gives it a new identity and, while watching, counts as a
    // change seen.
    void write(const std::string& path, std::string content);
    std::map<std::string, std::string> files;
    std::map<std::string, FileIdentity> identities;
    std::vector<std::string> directories;
    std::string currentDirectory = "/home/user";
    int reads = 0;
    // Calls of fileExists and identity.
    int looks = 0;
    // Off: nothing is watched, as on a system without change notices.
    bool watching = false;
    std::vector<std::string> watched;
    std::uint64_t changes = 0;

private:
    std::uint64_t nextInode_ = 1;
};

class FakeLocale : public Locale {
public:
    const std::vector<std::string>& preferredLanguages() override { return languages; }
    std::vector<std::string> languages{"en-US"};
};

// A bundle at a path, with an optional resources directory and information dictionary.
class FakeBundle : public Bundle {
public:
    std::string bundlePath() override { return path; }
    std::optional<std::string> resourcePath() override { return resources; }
    std::optional<std::string> pathForResource(const std::string& name,
                                               const std::string& extension,
                                               const std::string& subdirectory) override;
    std::optional<std::string> infoDictionaryString(const std::string& key) override;
    std::string path = "/opt/OrvaneKeyturn";
    std::optional<std::string> resources;
    std::map<std::string, std::string> info;
    // Paths (relative to the resources directory) that pathForResource reports as present.
    std::vector<std::string> files;
};

class FakeBundles : public Bundles {
public:
    Bundle& mainBundle() override { return main; }
    std::unique_ptr<Bundle> bundleAtPath(const std::string& path) override;
    FakeBundle main;
    // Bundles that exist, by path.
    std::map<std::string, FakeBundle> others;
    int bundleAtPathCalls = 0;
};

class FakeUserDefaults : public UserDefaults {
public:
    std::optional<DefaultsValue> objectForKey(const std::string& key) override;
    void setObject(const std::string& value, const std::string& key) override;
    void setBool(bool value, const std::string& key) override;
    bool synchronize() override;
    std::map<std::string, DefaultsValue> values;
    int writes = 0;
    int synchronizations = 0;
};

class FakeLoginItemService : public LoginItemService {
public:
    LoginItemStatus status() override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;
    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    // When set, the next register or unregister fails with this description.
    std::optional<std::string> failure;
    std::vector<std::string> calls;
};

class FakeInputSourceService : public InputSourceService {
public:
    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    int selectInputSource(const InputSource& source) override;
    // At once, unless deferSwitches: then the switch waits, whole, until finishDeferredSwitch,
    // as on a service that switches on a thread of its own.
    void switchInputSource(InputSourceChooser choose,
                           std::function<void(const SwitchOutcome&)> done) override;
    // Runs the oldest waiting switch and calls it back; false when none waits.
    bool finishDeferredSwitch();
    void combinationChosen(const std::string& shiftRawValue,
                           const std::string& key2RawValue) override {
        combinations.push_back(shiftRawValue + "+" + key2RawValue);
    }
    void watchCurrentInputSource(
        std::function<void(const std::optional<InputSource>&)> changed) override {
        watcher = std::move(changed);
        watcher(currentKeyboardInputSource());
    }
    // Adds an ordinary keyboard layout with the given identifier.
    InputSource& addLayout(std::optional<std::string> identifier);
    // Makes the source with this handle current, as another program would, and tells the
    // watcher when there is one.
    void changeCurrentElsewhere(std::uint64_t handle);
    std::optional<std::vector<InputSource>> sources = std::vector<InputSource>{};
    // The handle of the current source; none means the service reports no current source.
    std::optional<std::uint64_t> currentHandle;
    int selectStatus = 0;
    bool deferSwitches = false;
    std::deque<std::function<void()>> deferredSwitches;
    std::vector<std::uint64_t> selected;
    // Each combination told, as "<shift raw value>+<second key raw value>".
    std::vector<std::string> combinations;
    std::function<void(const std::optional<InputSource>&)> watcher;
};

class FakeActiveWindow : public ActiveWindow {
public:
    bool isFullScreen() override { return fullScreen; }
    bool fullScreen = false;
};

class FakeEventTapPort;

class FakeEventTapService : public EventTapService {
public:
    std::unique_ptr<EventTapPort> createTap(std::uint64_t eventMask, TapCallback callback) override;
    bool failCreation = false;
    bool failRunLoopSource = false;
    std::optional<std::uint64_t> requestedMask;
    TapCallback callback;
    int sourcesAdded = 0;
    std::vector<bool> enableCalls;
    // Delivers an event as the installed tap would; returns what the callback returned.
    const TapEvent* deliver(std::uint32_t type, const TapEvent* event);
};

class FakeGlobalMonitorService : public GlobalMonitorService {
public:
    std::unique_ptr<MonitorHandle> addGlobalMonitor(std::uint64_t eventMask,
                                                    MonitorHandler handler) override;
    bool failInstall = false;
    int installs = 0;
    std::optional<std::uint64_t> requestedMask;
    MonitorHandler handler;
    void deliver(const MonitorEvent& event);
};

// Every fake together, installed as the backend while it lives. The file system and the active
// window are fakes unless a test points them at real ones; property lists and the toolkit are
// given by the test (none by default).
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Installs the backend again with the current members (after one was replaced).
    void install();

    FakeClock clock;
    FakeMainQueue mainQueue;
    FakeProcess process;
    FakeLocale locale;
    FakeBundles bundles;
    FakeUserDefaults userDefaults;
    FakeLoginItemService loginItems;
    FakeInputSourceService inputSources;
    FakeEventTapService eventTaps;
    FakeGlobalMonitorService globalMonitors;
    FakeFileSystem files;
    FileSystem* fileSystem = &files;
    FakeActiveWindow focusedWindow;
    ActiveWindow* activeWindow = &focusedWindow;
    PropertyLists* propertyLists = nullptr;
    ui::Toolkit* toolkit = nullptr;
};

}  // namespace keyturn::platform::fake
