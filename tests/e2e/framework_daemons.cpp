#include "framework_daemons.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/linux/input_sources/ibus/ibus_provider.h"

extern char** environ;

// A pair of strings as fcitx5's D-Bus interface takes them (a(ss)).
struct StringPair {
    QString first;
    QString second;
};
Q_DECLARE_METATYPE(StringPair)

QDBusArgument& operator<<(QDBusArgument& argument, const StringPair& pair) {
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StringPair& pair) {
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

namespace keyturn::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 10000ms;
constexpr const char* kFcitx5 = "org.fcitx.Fcitx5";
// fcitx5's input contexts are served under a name of their own.
constexpr const char* kFcitx5Frontend = "org.freedesktop.portal.Fcitx";

std::string configHome() {
    return std::getenv("XDG_CONFIG_HOME");
}

QList<StringPair> pairs(const std::vector<std::string>& names) {
    QList<StringPair> list;
    for (const std::string& name : names) {
        list.append({QString::fromStdString(name), QString()});
    }
    return list;
}

QDBusMessage callFcitx5(QDBusConnection& bus, const QString& path, const QString& interface,
                        const QString& method, const QList<QVariant>& arguments = {}) {
    const QString service = path == "/controller" ? kFcitx5 : kFcitx5Frontend;
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 2000);
}

QDBusMessage callController(QDBusConnection& bus, const QString& method,
                            const QList<QVariant>& arguments = {}) {
    return callFcitx5(bus, "/controller", "org.fcitx.Fcitx.Controller1", method, arguments);
}

void writeFcitx5Profile(const std::vector<std::string>& inputMethods) {
    const std::filesystem::path folder = configHome() + "/fcitx5";
    std::filesystem::create_directories(folder);
    std::ofstream profile(folder / "profile");
    profile << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=" << inputMethods.front()
            << "\n\n";
    for (std::size_t i = 0; i < inputMethods.size(); ++i) {
        profile << "[Groups/0/Items/" << i << "]\nName=" << inputMethods[i] << "\nLayout=\n\n";
    }
    profile << "[GroupOrder]\n0=Default\n";
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string text = "[";
    for (const std::string& name : names) {
        text += (text.size() > 1 ? ", '" : "'") + name + "'";
    }
    return text + "]";
}

}  // namespace

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

BackgroundProgram::BackgroundProgram(std::vector<std::string> arguments, std::string logPath)
    : arguments_(std::move(arguments)), logPath_(std::move(logPath)) {}

BackgroundProgram::~BackgroundProgram() {
    stop();
}

bool BackgroundProgram::start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments_) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
    }
    return pid_ > 0;
}

void BackgroundProgram::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

void BackgroundProgram::pause() {
    kill(pid_, SIGSTOP);
}

void BackgroundProgram::resume() {
    kill(pid_, SIGCONT);
}

Fcitx5Daemon::Fcitx5Daemon(const std::vector<std::string>& inputMethods)
    : program_({"fcitx5", "--disable=all", "--enable=dbus,dbusfrontend,keyboard,hangul,xcb"},
               configHome() + "/fcitx5.log"),
      bus_(QDBusConnection::sessionBus()) {
    qDBusRegisterMetaType<StringPair>();
    qDBusRegisterMetaType<QList<StringPair>>();
    writeFcitx5Profile(inputMethods);
}

bool Fcitx5Daemon::start() {
    inputContext_.clear();
    return program_.start() &&
           eventually(
               [this] {
                   return bus_.interface()->isServiceRegistered(kFcitx5).value() &&
                          bus_.interface()->isServiceRegistered(kFcitx5Frontend).value();
               },
               kStartLimit);
}

bool Fcitx5Daemon::focusNewInputContext() {
    const QList<StringPair> client{{"program", "keyturn-test"}, {"display", "x11:"}};
    const auto reply = callFcitx5(bus_, "/inputmethod", "org.fcitx.Fcitx.InputMethod1",
                                  "CreateInputContext", {QVariant::fromValue(client)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "CreateInputContext: %s\n", qPrintable(reply.errorMessage()));
        return false;
    }
    inputContext_ = reply.arguments().first().value<QDBusObjectPath>().path().toStdString();
    return callFcitx5(bus_, QString::fromStdString(inputContext_), "org.fcitx.Fcitx.InputContext1",
                      "FocusIn")
               .type() == QDBusMessage::ReplyMessage;
}

void Fcitx5Daemon::destroyInputContext() {
    callFcitx5(bus_, QString::fromStdString(inputContext_), "org.fcitx.Fcitx.InputContext1",
               "DestroyIC");
}

std::string Fcitx5Daemon::currentInputMethod() {
    const auto reply = callController(bus_, "CurrentInputMethod");
    return reply.arguments().isEmpty() ? "" : reply.arguments().first().toString().toStdString();
}

void Fcitx5Daemon::setCurrentInputMethod(const std::string& name) {
    callController(bus_, "SetCurrentIM", {QString::fromStdString(name)});
}

bool Fcitx5Daemon::setGroup(const std::vector<std::string>& inputMethods) {
    return callController(
               bus_, "SetInputMethodGroupInfo",
               {QString("Default"), QString("us"), QVariant::fromValue(pairs(inputMethods))})
               .type() == QDBusMessage::ReplyMessage;
}

IbusDaemon::IbusDaemon(const std::vector<std::string>& preloadEngines)
    : program_({"ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--config=disable"},
               configHome() + "/ibus-daemon.log") {
    setPreloadEngines(preloadEngines);
}

// Ready when the program's own test for a present daemon says so.
bool IbusDaemon::start() {
    const auto candidate = platform::input_sources::ibus::ibusCandidate();
    return program_.start() && eventually(candidate.present, kStartLimit);
}

bool IbusDaemon::setPreloadEngines(const std::vector<std::string>& engines) {
    const std::string command = "gsettings set org.freedesktop.ibus.general preload-engines \"" +
                                quotedList(engines) + "\"";
    return std::system(command.c_str()) == 0;
}

std::optional<std::string> IbusDaemon::globalEngine() {
    FILE* output = popen("ibus engine 2>/dev/null", "r");
    if (output == nullptr) {
        return std::nullopt;
    }
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, output) != nullptr;
    pclose(output);
    if (!read) {
        return std::nullopt;
    }
    std::string engine = line;
    engine.erase(engine.find_last_not_of("\n") + 1);
    return engine;
}

}  // namespace keyturn::testing
