#pragma once

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/linux/modkeys/hotplug.h"
#include "platform/linux/modkeys/input_device.h"
#include "platform/linux/modkeys/modifier_merge.h"
#include "platform/linux/modkeys/seat_watch.h"

namespace keyturn::platform::modkeys {

// The helper's work: the keyboards of one seat, read while the user's session is in front of
// it, and the records of their modifier keys written to the socket.
class ModifierKeyHelper {
public:
    ModifierKeyHelper(int socket, std::string directory, std::string seat, uid_t user);

    // Opens the seat's keyboards and starts watching for more and for the seat's front. False
    // (with a line on standard error) when nothing could ever be read: keyboards are there but
    // none opens, or there is none and no way to learn of new ones.
    bool start();
    // Says set-up is done, then serves until the socket closes; the exit status.
    int run();

private:
    struct Keyboard {
        int id;
        std::unique_ptr<InputDevice> device;
    };

    // Whether some event device of the seat was refused for lack of permission.
    bool openPresentKeyboards();
    InputDevice::Refusal openKeyboard(const std::string& path, const std::string& seat);
    void closeKeyboard(const std::string& path);
    void readKeyboard(const std::string& path);
    void readHotplug();
    void seatChanged();
    // Writes the records whole; a failed socket ends run().
    void send(const std::vector<ModifierRecord>& records);
    // False when the socket is closed (or fails): time to go.
    bool socketOpen();

    int socket_;
    std::string directory_;
    std::string seat_;
    uid_t user_;
    bool inFront_ = true;
    bool socketFailed_ = false;
    int nextKeyboardId_ = 1;
    ModifierMerge merge_;
    std::map<std::string, Keyboard> keyboards_;
    SeatWatch seatWatch_;
    std::unique_ptr<Hotplug> hotplug_;
};

}  // namespace keyturn::platform::modkeys
