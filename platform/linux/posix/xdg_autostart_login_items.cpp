#include "platform/linux/posix/xdg_autostart_login_items.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

#include "platform/linux/posix/desktop_entry.h"
#include "platform/linux/posix/file_helpers.h"

namespace keyturn::platform::posix {

namespace {

// TryExec names the same program, so that a desktop ignores the entry once the program is
// gone (a build tree removed, the package uninstalled).
std::string entryText(const std::string& execValue, const std::string& tryExecValue) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvane Keyturn\n"
           "TryExec=" +
           tryExecValue +
           "\n"
           "Exec=" +
           execValue +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Exec starts exactly the program, and TryExec, which entries of earlier versions lack, names
// that program when it is there.
bool startsProgram(const std::map<std::string, std::string>& group, const std::string& program) {
    auto exec = group.find("Exec");
    auto tryExec = group.find("TryExec");
    return exec != group.end() &&
           parseExecValue(exec->second) == std::vector<std::string>{program} &&
           (tryExec == group.end() || parseStringValue(tryExec->second) == program);
}

bool isSwitchedOff(const std::map<std::string, std::string>& group) {
    auto valueOf = [&group](const std::string& key) {
        auto found = group.find(key);
        return found != group.end() ? found->second : std::string();
    };
    return valueOf("Hidden") == "true" || valueOf("X-GNOME-Autostart-enabled") == "false";
}

// Where the install rules put the executable and the command, below the prefix.
constexpr std::string_view kInstalledExecutable =
    "/lib/orvane-keyturn/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn";
constexpr std::string_view kInstalledCommand = "/bin/orvane-keyturn";

}  // namespace

std::string autostartProgramFor(const std::string& executablePath) {
    if (!executablePath.ends_with(kInstalledExecutable)) {
        return executablePath;
    }
    std::string prefix =
        executablePath.substr(0, executablePath.size() - kInstalledExecutable.size());
    std::string command = prefix + std::string(kInstalledCommand);
    std::optional<FileIdentity> executable = currentIdentity(executablePath);
    bool leadsHere = executable && currentIdentity(command) == executable;
    return leadsHere ? command : executablePath;
}

XdgAutostartLoginItems::XdgAutostartLoginItems(const std::string& configHome,
                                               const std::string& executablePath)
    : directory_(configHome.empty() ? "" : configHome + "/autostart"),
      entryPath_(directory_.empty() ? "" : directory_ + "/orvane-keyturn.desktop"),
      programPath_(autostartProgramFor(executablePath)) {}

std::optional<std::map<std::string, std::string>> XdgAutostartLoginItems::entryGroup() const {
    std::optional<std::string> entry = readRegularFile(entryPath_).bytes;
    if (!entry) {
        return std::nullopt;
    }
    return desktopEntryGroup(*entry);
}

LoginItemStatus XdgAutostartLoginItems::status() {
    if (directory_.empty() || !currentIdentity(programPath_)) {
        return LoginItemStatus::notFound;
    }
    std::optional<std::map<std::string, std::string>> group = entryGroup();
    if (!group) {
        return LoginItemStatus::notRegistered;
    }
    if (isSwitchedOff(*group)) {
        return LoginItemStatus::requiresApproval;
    }
    return startsProgram(*group, programPath_) ? LoginItemStatus::enabled
                                               : LoginItemStatus::notRegistered;
}

std::optional<LoginItemError> XdgAutostartLoginItems::registerItem() {
    std::optional<std::string> execValue = execValueFor(programPath_);
    std::optional<std::string> tryExecValue = tryExecValueFor(programPath_);
    if (!execValue || !tryExecValue) {
        // The path itself is left out: printing it would break the log line apart.
        return LoginItemError{
            "The program's path contains a line break or another control character, which an "
            "autostart entry cannot hold"};
    }
    if (directory_.empty()) {
        return LoginItemError{
            "No autostart folder: neither HOME nor the password database gives an absolute home "
            "directory"};
    }
    if (!currentIdentity(programPath_)) {
        return LoginItemError{describeError(ENOENT, programPath_)};
    }
    if (std::optional<std::map<std::string, std::string>> group = entryGroup();
        group && isSwitchedOff(*group)) {
        // The user switched the entry off in the desktop's own settings: only they switch it on.
        return LoginItemError{entryPath_ +
                              " is switched off in the desktop's startup applications "
                              "settings; switch Orvane Keyturn on there"};
    }
    std::optional<std::string> failure = makeDirectories(directory_, 0700);
    if (!failure) {
        failure = replaceFileAtomically(entryPath_, entryText(*execValue, *tryExecValue), 0644);
    }
    return failure ? std::optional(LoginItemError{*failure}) : std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLoginItems::unregisterItem() {
    if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT) {
        return LoginItemError{describeError(errno, entryPath_)};
    }
    return std::nullopt;
}

}  // namespace keyturn::platform::posix
