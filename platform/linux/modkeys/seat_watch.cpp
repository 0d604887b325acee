#include "platform/linux/modkeys/seat_watch.h"

#include <cstdlib>
#include <systemd/sd-login.h>

namespace keyturn::platform::modkeys {

bool inFrontFor(const std::string& seat, uid_t user) {
    uid_t owner = 0;
    return sd_seat_get_active(seat.c_str(), nullptr, &owner) >= 0 && owner == user;
}

std::optional<std::string> seatInFrontFor(uid_t user) {
    char** seats = nullptr;
    const int count = sd_get_seats(&seats);
    std::optional<std::string> found;
    for (int index = 0; index < count; ++index) {
        if (!found && inFrontFor(seats[index], user)) {
            found = seats[index];
        }
        std::free(seats[index]);
    }
    std::free(seats);
    return found;
}

SeatWatch::SeatWatch() {
    if (sd_login_monitor_new("seat", &monitor_) < 0) {
        monitor_ = nullptr;
    }
}

SeatWatch::~SeatWatch() {
    if (monitor_) {
        sd_login_monitor_unref(monitor_);
    }
}

int SeatWatch::descriptor() const {
    return monitor_ ? sd_login_monitor_get_fd(monitor_) : -1;
}

void SeatWatch::flush() {
    if (monitor_) {
        sd_login_monitor_flush(monitor_);
    }
}

}  // namespace keyturn::platform::modkeys
