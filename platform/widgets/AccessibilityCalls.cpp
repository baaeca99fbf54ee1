#include "platform/widgets/AccessibilityCalls.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace platform {
namespace {

// Where Qt's bridge serves every accessible object (each on a path below), on its own connection.
constexpr QLatin1StringView kAccessiblePath("/org/a11y/atspi/accessible");
constexpr QLatin1StringView kBridgeConnection("a11y");
constexpr QLatin1StringView kProperties("org.freedesktop.DBus.Properties");

// Get and Set with the arguments the interface declares; the bridge serves no other property call.
bool PropertyCallServed(const QDBusMessage& Message)
{
    const QString member = Message.member();
    const QString signature = Message.signature();
    return (member == u"Get" && signature == u"ss") || (member == u"Set" && signature == u"ssv");
}

// Stands where the bridge was registered and hands it every call it can read.
class TCheckedBridge : public QDBusVirtualObject {
public:
    // A child of the bridge: it never outlives what it hands the calls to.
    explicit TCheckedBridge(QDBusVirtualObject& Bridge) : QDBusVirtualObject(&Bridge), bridge_(Bridge) {}

    QString introspect(const QString& Path) const override { return bridge_.introspect(Path); }

    // Refused here, QtDBus answers the call with an error.
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        if (Message.interface() == kProperties && !PropertyCallServed(Message)) return false;
        return bridge_.handleMessage(Message, Connection);
    }

private:
    QDBusVirtualObject& bridge_;
};

void PutCheckInFront()
{
    QDBusConnection bus{kBridgeConnection};
    if (!bus.isConnected()) return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kAccessiblePath));
    if (bridge == nullptr || dynamic_cast<TCheckedBridge*>(bridge) != nullptr) return;
    auto* checked = new TCheckedBridge(*bridge);
    bus.unregisterObject(kAccessiblePath);
    if (bus.registerVirtualObject(kAccessiblePath, checked, QDBusConnection::SubPath)) return;
    // Accessibility as Qt gives it rather than none.
    delete checked;
    bus.registerVirtualObject(kAccessiblePath, bridge, QDBusConnection::SubPath);
}

class TActivationWatch : public QAccessible::ActivationObserver {
public:
    // The bridge reports itself active and registers its objects right after: the check goes
    // in front once that is done.
    void accessibilityActiveChanged(bool Active) override
    {
        if (Active) QMetaObject::invokeMethod(QCoreApplication::instance(), &PutCheckInFront, Qt::QueuedConnection);
    }
};

} // namespace

void CheckAccessibilityCalls()
{
    static TActivationWatch watch;
    QAccessible::installActivationObserver(&watch);
    if (QAccessible::isActive()) watch.accessibilityActiveChanged(true);
}

} // namespace platform
