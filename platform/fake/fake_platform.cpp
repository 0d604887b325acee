#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <utility>

namespace keyturn::platform::fake {

void FakeMainQueue::drain() {
    while (!pending.empty()) {
        auto block = std::move(pending.front());
        pending.pop_front();
        block();
    }
}

bool FakeFileSystem::fileExists(const std::string& path) {
    ++looks;
    if (files.count(path) != 0 ||
        std::find(directories.begin(), directories.end(), path) != directories.end()) {
        return true;
    }
    auto below = files.lower_bound(path + "/");
    return below != files.end() && below->first.rfind(path + "/", 0) == 0;
}

std::optional<FileIdentity> FakeFileSystem::identity(const std::string& path) {
    ++looks;
    auto found = identities.find(path);
    if (found == identities.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> FakeFileSystem::readFile(const std::string& path) {
    ++reads;
    auto found = files.find(path);
    if (found == files.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeFileSystem::write(const std::string& path, std::string content) {
    FileIdentity identity;
    identity.inode = nextInode_++;
    identity.size = static_cast<std::int64_t>(content.size());
    identities[path] = identity;
    files[path] = std::move(content);
    ++changes;
}

// Any directory can be watched, existing or not: a change anywhere counts.
bool FakeFileSystem::watchDirectory(const std::string& path) {
    if (watching) {
        watched.push_back(path);
    }
    return watching;
}

std::optional<std::uint64_t> FakeFileSystem::changeCount() {
    return watching ? std::optional(changes) : std::nullopt;
}

std::optional<std::string> FakeBundle::pathForResource(const std::string& name,
                                                       const std::string& extension,
                                                       const std::string& subdirectory) {
    if (!resources) {
        return std::nullopt;
    }
    std::string relative = name + "." + extension;
    if (!subdirectory.empty()) {
        relative = subdirectory + "/" + relative;
    }
    if (std::find(files.begin(), files.end(), relative) == files.end()) {
        return std::nullopt;
    }
    return *resources + "/" + relative;
}

std::optional<std::string> FakeBundle::infoDictionaryString(const std::string& key) {
    auto found = info.find(key);
    if (found == info.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::unique_ptr<Bundle> FakeBundles::bundleAtPath(const std::string& path) {
    ++bundleAtPathCalls;
    auto found = others.find(path);
    if (found == others.end()) {
        return nullptr;
    }
    return std::make_unique<FakeBundle>(found->second);
}

std::optional<DefaultsValue> FakeUserDefaults::objectForKey(const std::string& key) {
    auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeUserDefaults::setObject(const std::string& value, const std::string& key) {
    values[key] = value;
    ++writes;
}

void FakeUserDefaults::setBool(bool value, const std::string& key) {
    values[key] = value;
    ++writes;
}

bool FakeUserDefaults::synchronize() {
    ++synchronizations;
    return true;
}

LoginItemStatus FakeLoginItemService::status() {
    calls.push_back("status");
    return currentStatus;
}

std::optional<LoginItemError> FakeLoginItemService::registerItem() {
    calls.push_back("register");
    if (failure) {
        return LoginItemError{*std::exchange(failure, std::nullopt)};
    }
    currentStatus = LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<LoginItemError> FakeLoginItemService::unregisterItem() {
    calls.push_back("unregister");
    if (failure) {
        return LoginItemError{*std::exchange(failure, std::nullopt)};
    }
    currentStatus = LoginItemStatus::notRegistered;
    return std::nullopt;
}

std::optional<std::vector<InputSource>> FakeInputSourceService::enabledKeyboardInputSources() {
    return sources;
}

std::optional<InputSource> FakeInputSourceService::currentKeyboardInputSource() {
    if (!currentHandle || !sources) {
        return std::nullopt;
    }
    for (const InputSource& source : *sources) {
        if (source.handle == *currentHandle) {
            return source;
        }
    }
    return std::nullopt;
}

int FakeInputSourceService::selectInputSource(const InputSource& source) {
    selected.push_back(source.handle);
    if (selectStatus == 0) {
        currentHandle = source.handle;
    }
    return selectStatus;
}

void FakeInputSourceService::switchInputSource(InputSourceChooser choose,
                                               std::function<void(const SwitchOutcome&)> done) {
    if (!deferSwitches) {
        InputSourceService::switchInputSource(std::move(choose), std::move(done));
        return;
    }
    deferredSwitches.push_back([this, choose = std::move(choose), done = std::move(done)] {
        done(switchThrough(*this, choose));
    });
}

bool FakeInputSourceService::finishDeferredSwitch() {
    if (deferredSwitches.empty()) {
        return false;
    }
    const std::function<void()> run = std::move(deferredSwitches.front());
    deferredSwitches.pop_front();
    run();
    return true;
}

InputSource& FakeInputSourceService::addLayout(std::optional<std::string> identifier) {
    if (!sources) {
        sources.emplace();
    }
    InputSource source;
    source.handle = sources->size() + 1;
    source.identifier = std::move(identifier);
    source.category = kTISCategoryKeyboardInputSource;
    source.type = kTISTypeKeyboardLayout;
    sources->push_back(source);
    return sources->back();
}

void FakeInputSourceService::changeCurrentElsewhere(std::uint64_t handle) {
    currentHandle = handle;
    if (watcher) {
        watcher(currentKeyboardInputSource());
    }
}

class FakeEventTapPort : public EventTapPort {
public:
    explicit FakeEventTapPort(FakeEventTapService& service) : service_(service) {}
    std::unique_ptr<RunLoopSource> createRunLoopSource() override {
        if (service_.failRunLoopSource) {
            return nullptr;
        }
        return std::make_unique<RunLoopSource>();
    }
    void addToMainRunLoop(RunLoopSource&) override { ++service_.sourcesAdded; }
    void enable(bool enabled) override { service_.enableCalls.push_back(enabled); }

private:
    FakeEventTapService& service_;
};

std::unique_ptr<EventTapPort> FakeEventTapService::createTap(std::uint64_t eventMask,
                                                             TapCallback tapCallback) {
    requestedMask = eventMask;
    if (failCreation) {
        return nullptr;
    }
    callback = std::move(tapCallback);
    return std::make_unique<FakeEventTapPort>(*this);
}

const TapEvent* FakeEventTapService::deliver(std::uint32_t type, const TapEvent* event) {
    return callback ? callback(type, event) : event;
}

std::unique_ptr<MonitorHandle> FakeGlobalMonitorService::addGlobalMonitor(
    std::uint64_t eventMask, MonitorHandler monitorHandler) {
    ++installs;
    requestedMask = eventMask;
    if (failInstall) {
        return nullptr;
    }
    handler = std::move(monitorHandler);
    return std::make_unique<MonitorHandle>();
}

void FakeGlobalMonitorService::deliver(const MonitorEvent& event) {
    if (handler) {
        handler(event);
    }
}

FakePlatform::FakePlatform() {
    install();
}

FakePlatform::~FakePlatform() {
    installBackend(Backend{});
}

void FakePlatform::install() {
    Backend backend;
    backend.clock = &clock;
    backend.mainQueue = &mainQueue;
    backend.process = &process;
    backend.fileSystem = fileSystem;
    backend.bundles = &bundles;
    backend.propertyLists = propertyLists;
    backend.locale = &locale;
    backend.userDefaults = &userDefaults;
    backend.loginItems = &loginItems;
    backend.inputSources = &inputSources;
    backend.eventTaps = &eventTaps;
    backend.globalMonitors = &globalMonitors;
    backend.toolkit = toolkit;
    backend.activeWindow = activeWindow;
    installBackend(backend);
}

}  // namespace keyturn::platform::fake
