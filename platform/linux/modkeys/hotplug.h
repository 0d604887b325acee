#pragma once

#include <memory>
#include <string>
#include <vector>

namespace keyturn::platform::modkeys {

// An event device node that came or went.
struct DeviceChange {
    std::string node;
    std::string seat;
    bool added = false;
};

// Tells of event devices plugged in or out after the start, through a descriptor that becomes
// readable when there is news.
class Hotplug {
public:
    // None when the news cannot be had (no udev in a container, say): the keyboards present
    // at the start are then all there will be.
    static std::unique_ptr<Hotplug> watch(const std::string& directory);
    virtual ~Hotplug() = default;
    virtual int descriptor() const = 0;
    // The changes that came, nodes of the directory named "event*" only.
    virtual std::vector<DeviceChange> read() = 0;
};

// Whether a path is an event device node of the directory.
bool isEventNode(const std::string& directory, const std::string& path);

}  // namespace keyturn::platform::modkeys
