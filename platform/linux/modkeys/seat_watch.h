#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

struct sd_login_monitor;

namespace keyturn::platform::modkeys {

// The seat whose active session (the one in front, receiving its keyboards' keys) belongs to
// the user, as logind tells in its files under /run/systemd; none when no seat's does.
std::optional<std::string> seatInFrontFor(uid_t user);

// Whether the active session of the seat belongs to the user.
bool inFrontFor(const std::string& seat, uid_t user);

// Becomes readable when logind changes what it tells of the seats (another session came to
// the front, say); flush() before asking again.
class SeatWatch {
public:
    SeatWatch();
    ~SeatWatch();
    SeatWatch(const SeatWatch&) = delete;
    SeatWatch& operator=(const SeatWatch&) = delete;

    // -1 when logind's files cannot be watched.
    int descriptor() const;
    void flush();

private:
    sd_login_monitor* monitor_ = nullptr;
};

}  // namespace keyturn::platform::modkeys
