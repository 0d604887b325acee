#include "platform/linux/input_sources/gnome/shell_extension.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/gnome/gsettings_values.h"
#include "platform/linux/posix/config_home.h"
#include "platform/linux/posix/file_helpers.h"

namespace keyturn::platform::input_sources::gnome {

namespace {

constexpr const char* kShellSchema = "org.gnome.shell";
constexpr const char* kEnabledExtensions = "enabled-extensions";
constexpr const char* kFiles[] = {"metadata.json", "extension.js"};
constexpr int kFirstModuleShell = 45;
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

bool holdsExtension(const std::string& extensions) {
    std::error_code error;
    return std::filesystem::exists(extensions + "/" + kExtensionUuid + "/metadata.json", error);
}

// The major version of the running shell, as it says on the session bus. Asked once, when the
// extension is missing, and never while switching; a shell that has just started can keep its
// main loop busy for a second or more, so this one call may wait that long.
std::optional<int> shellMajorVersion() {
    constexpr int kShellStartingMilliseconds = 3000;
    QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                       "org.freedesktop.DBus.Properties", "Get");
    call.setArguments({QString("org.gnome.Shell"), QString("ShellVersion")});
    call.setAutoStartService(false);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kShellStartingMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // The bus hands the property over either as it is or still wrapped in its variant.
    QVariant version = reply.arguments().first();
    if (version.canConvert<QDBusVariant>()) {
        version = version.value<QDBusVariant>().variant();
    }
    bool parsed = false;
    const int major = version.toString().section('.', 0, 0).toInt(&parsed);
    return parsed ? std::optional<int>(major) : std::nullopt;
}

// Copies the extension's files; none on success, else what failed.
std::optional<std::string> copyExtensionFiles(const std::string& from, const std::string& to) {
    for (const char* file : kFiles) {
        const posix::FileRead content = posix::readRegularFile(from + "/" + file);
        if (!content.bytes) {
            return posix::describeError(content.error, from + "/" + file);
        }
        if (auto failed =
                posix::replaceFileAtomically(to + "/" + file, *content.bytes, kFileMode)) {
            return failed;
        }
    }
    return std::nullopt;
}

// Renames the finished folder to its place. A folder already there holds no working extension
// (the caller looked), so it is removed and the rename tried once more.
std::optional<std::string> moveIntoPlace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return std::nullopt;
    }
    if (errno == ENOTEMPTY || errno == EEXIST) {
        std::error_code ignored;
        std::filesystem::remove_all(to, ignored);
        if (::rename(from.c_str(), to.c_str()) == 0) {
            return std::nullopt;
        }
    }
    return posix::describeError(errno, to);
}

bool enableExtension() {
    auto enabled = readStrings(kShellSchema, kEnabledExtensions);
    if (!enabled) {
        return false;
    }
    if (std::find(enabled->begin(), enabled->end(), kExtensionUuid) != enabled->end()) {
        return true;
    }
    enabled->push_back(kExtensionUuid);
    return writeStrings(kShellSchema, kEnabledExtensions, *enabled);
}

void reportFailure(const std::string& reason) {
    postNotice({"log.gnomeExtensionInstallFailed", {reason}});
}

// Gives the new folder (made private) the mode of an extension's folder, fills it and moves it
// into place; none on success, else what failed.
std::optional<std::string> finishFolder(const std::string& building, const std::string& shipped,
                                        const std::string& target) {
    if (::chmod(building.c_str(), kFolderMode) != 0) {
        return posix::describeError(errno, building);
    }
    if (auto failed = copyExtensionFiles(shipped, building)) {
        return failed;
    }
    return moveIntoPlace(building, target);
}

}  // namespace

std::optional<std::string> installExtensionFolder(const std::string& shipped,
                                                  const std::string& extensions) {
    if (auto failed = posix::makeDirectories(extensions, kFolderMode)) {
        return failed;
    }
    std::string building = extensions + "/." + kExtensionUuid + ".XXXXXX";
    if (::mkdtemp(building.data()) == nullptr) {
        return posix::describeError(errno, extensions);
    }
    const auto failed = finishFolder(building, shipped, extensions + "/" + kExtensionUuid);
    if (failed) {
        std::error_code ignored;
        std::filesystem::remove_all(building, ignored);
    }
    return failed;
}

ExtensionPlaces extensionPlacesFor(const std::string& resourcesPath) {
    const std::string dataHome = posix::dataHomeFromEnvironment();
    return {resourcesPath + "/gnome-shell",
            dataHome.empty() ? std::string() : dataHome + "/gnome-shell/extensions",
            "/usr/share/gnome-shell/extensions"};
}

void installExtensionIfMissing(const ExtensionPlaces& places) {
    if ((!places.user.empty() && holdsExtension(places.user)) || holdsExtension(places.system)) {
        return;
    }
    if (places.user.empty()) {
        reportFailure("there is no home directory to install it in");
        return;
    }
    const auto major = shellMajorVersion();
    if (!major) {
        reportFailure("GNOME Shell does not answer on the session bus");
        return;
    }
    const std::string format = *major >= kFirstModuleShell ? "45" : "43";
    if (auto failed = installExtensionFolder(places.bundled + "/" + format + "/" + kExtensionUuid,
                                             places.user)) {
        reportFailure(*failed);
        return;
    }
    if (!enableExtension()) {
        reportFailure("the setting " + std::string(kShellSchema) + " " + kEnabledExtensions +
                      " cannot be written");
        return;
    }
    postNotice({"log.gnomeExtensionInstalled", {places.user + "/" + kExtensionUuid}});
}

}  // namespace keyturn::platform::input_sources::gnome
