#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace keyturn::platform::input_sources {

// Calls a function on the main thread each time a service emits one signal on the session
// bus, whatever the signal's arguments, for as long as the relay lives. The subscription is
// by name, so it holds across restarts of the service.
class BusSignalRelay : public QObject {
    Q_OBJECT

public:
    BusSignalRelay(QString service, QString path, QString interface, QString name,
                   std::function<void()> received);
    ~BusSignalRelay() override;

private slots:
    void relay();

private:
    QString service_;
    QString path_;
    QString interface_;
    QString name_;
    std::function<void()> received_;
};

}  // namespace keyturn::platform::input_sources
