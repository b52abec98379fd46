/*
 * Exercises the process-wide Registry: registering objects and makers, looking them up, tying them
 * to routes and disposing of them. Small probe types count constructions, starts and closes in
 * static fields, which outlive the objects and so can be read after disposal. The route tests go
 * through a RouterDelegate: an object made while a location is current is closed when that
 * location leaves the history. QObjects are deleted later, by deferred delete, so some tests tell
 * closing and deletion apart.
 */
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct Counters {
    static inline int made = 0, inits = 0, closes = 0;
    static void reset() { made = inits = closes = 0; }
};

class Service : public Lifecycle {
public:
    // Counts at construction, so a duplicate that put drops still raises made, though not inits.
    explicit Service(int v = 0) : value(v) { ++Counters::made; }
    void onInit() override { ++Counters::inits; }
    void onClose() override { ++Counters::closes; }
    int value;
};

class Controller : public QObject, public Lifecycle {
public:
    Controller() { ++Counters::made; }
    void onInit() override { ++Counters::inits; }
    void onClose() override { ++Counters::closes; }
    int state = 0;
};

class Chat : public QObject {
public:
    int conversations = 0;
};

class Broken {
public:
    Broken() { throw std::runtime_error("no push messaging on this platform"); }
};

// Objects that note the order in which they are closed.
struct Closed {
    static inline std::vector<std::string> order;
};
// Each N is a distinct type and so has a registration of its own.
template <int N>
class Noted : public Lifecycle {
public:
    void onClose() override { Closed::order.push_back("object " + std::to_string(N)); }
};

struct Interface {
    virtual ~Interface() = default;
    virtual int answer() const = 0;
};
// Neither a QObject nor a Lifecycle: it can be registered all the same.
struct Impl : Interface {
    int answer() const override { return 42; }
};
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Counters::reset(); }
    Registry& r = Registry::instance();
};

TEST_F(RegistryTest, PutRunsStartUpAndKeepsTheFirstObject)
{
    Service* first = r.put(new Service(1));
    EXPECT_EQ(Counters::inits, 1);
    // Use the pointer put returns: the second Service is dropped, and the first, with value 1,
    // stays registered.
    Service* again = r.put(new Service(2));
    EXPECT_EQ(again, first);
    EXPECT_EQ(r.find<Service>().value, 1);
    EXPECT_EQ(Counters::inits, 1) << "the dropped duplicate is not started";
}

TEST_F(RegistryTest, FactoryIsMadeOnFirstLookupAndAgainAfterDisposal)
{
    r.lazyPut<Controller>();
    EXPECT_TRUE(r.isRegistered<Controller>());
    EXPECT_FALSE(r.isMade<Controller>());
    EXPECT_EQ(Counters::made, 0);

    // The first lookup runs the maker; the one below returns the same address without making
    // another.
    Controller& c = r.find<Controller>();
    c.state = 7;
    EXPECT_EQ(Counters::made, 1);
    EXPECT_EQ(&r.find<Controller>(), &c);

    // Closes the object but keeps its maker. c must not be used from here on; the next find makes
    // a second Controller, so its state is 0 instead of 7.
    EXPECT_TRUE(r.remove<Controller>());
    EXPECT_EQ(Counters::closes, 1);
    EXPECT_TRUE(r.isRegistered<Controller>()) << "the maker stays";
    EXPECT_FALSE(r.isMade<Controller>());
    EXPECT_EQ(r.find<Controller>().state, 0) << "fresh state";
    EXPECT_EQ(Counters::made, 2);
}

TEST_F(RegistryTest, MissingTypesAndFailingMakers)
{
    EXPECT_EQ(r.tryFind<Service>(), nullptr);
    EXPECT_THROW(r.find<Service>(), RegistryLookupError);
    r.lazyPut<Broken>();
    EXPECT_TRUE(r.isRegistered<Broken>());
    // The maker runs inside find, so the constructor's exception comes out of the lookup and not
    // out of lazyPut.
    EXPECT_THROW(r.find<Broken>(), std::runtime_error);
    EXPECT_TRUE(r.isRegistered<Broken>()) << "only that lookup fails";
}

TEST_F(RegistryTest, RouteScopedDisposal)
{
    RouterDelegate router;
    r.put(new Service()); // made during the binding: no route
    r.lazyPut<Controller>();
    r.putPermanent(new Chat());

    router.toNamed(QStringLiteral("/agent/properties"));
    // Made here, with /agent/properties current, so the object belongs to that location although
    // its maker was registered before any navigation.
    r.find<Controller>().state = 3;
    r.find<Chat>().conversations = 5;

    router.toNamed(QStringLiteral("/agent/tenants"));
    EXPECT_TRUE(r.isMade<Controller>()) << "its route is still in the history";

    router.back(); // tenants leaves; properties is current again
    EXPECT_TRUE(r.isMade<Controller>());
    router.offNamed(QStringLiteral("/agent/dashboard")); // properties leaves the history
    EXPECT_FALSE(r.isMade<Controller>());
    // One close is the Controller's alone; closing the Service too would give two.
    EXPECT_EQ(Counters::closes, 1);
    EXPECT_TRUE(r.isMade<Service>());
    EXPECT_EQ(r.find<Chat>().conversations, 5) << "permanent objects stay";

    EXPECT_EQ(r.find<Controller>().state, 0);
}

// A held controller is empty from the moment its route disposes it, before
// its deferred deletion runs (a plain QPointer still reaches it then), and a
// lookup afterwards makes a fresh one that a new handle reaches.
TEST_F(RegistryTest, HeldObjectsEmptyOnDisposal)
{
    RouterDelegate router;
    r.lazyPut<Controller>();
    r.put(new Service());
    // The alias may be set before Impl is registered, as it is resolved at lookup.
    r.alias<Interface, Impl>();
    r.put(new Impl());
    router.toNamed(QStringLiteral("/agent/properties"));
    // hold makes the object as a lookup does, so it belongs to /agent/properties.
    Held<Controller> held = r.hold<Controller>();
    QPointer<Controller> plain = held.get();
    ASSERT_TRUE(held);
    held->state = 7;
    EXPECT_EQ(r.hold<Interface>()->answer(), 42);
    EXPECT_FALSE(Held<Controller>());

    router.offNamed(QStringLiteral("/agent/dashboard"));
    EXPECT_FALSE(held);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_FALSE(plain.isNull()) << "deleted only later";
    EXPECT_TRUE(r.hold<Service>()) << "made outside any route";

    Held<Controller> again = r.hold<Controller>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->state, 0);
    // The old handle stays empty: it is bound to the object it was taken for, not to the type.
    EXPECT_FALSE(held);
    r.remove<Controller>();
    EXPECT_FALSE(again);
    Held<Service> service = r.hold<Service>();
    r.reset();
    EXPECT_FALSE(service);
}

namespace {
struct Api {
    // Static, so that it can be read after the Api itself is gone.
    static inline bool alive = false;
    Api() { alive = true; }
    ~Api() { alive = false; }
};
// Notes whether the service it calls was still there when it went.
class Caller : public QObject {
public:
    static inline bool apiAliveAtDelete = false;
    // Looking Api up here finishes making it before the Caller, and that order decides which of
    // them goes first.
    Caller() : api(&Registry::instance().find<Api>()) {}
    ~Caller() override { apiAliveAtDelete = Api::alive; }
    Api* api;
};
}

TEST_F(RegistryTest, ADisposedControllerNeverOutlivesTheServicesItCalls)
{
    // A controller goes by deferred delete and may resume a load until then;
    // a plain service freed at once would be reached after it is gone.
    for (const bool byRoute : {false, true}) {
        RouterDelegate router;
        if (byRoute)
            router.toNamed(QStringLiteral("/agent/billing"));
        r.lazyPut<Api>();
        r.lazyPut<Caller>();
        QPointer<Caller> caller = &r.find<Caller>();
        if (byRoute)
            router.offNamed(QStringLiteral("/agent/dashboard"));
        else
            r.reset();
        ASSERT_FALSE(caller.isNull()) << "deleted only later";
        EXPECT_TRUE(Api::alive) << byRoute;
        // Deferred deletes wait for the event loop, so they are delivered by hand. Until then both
        // objects must live; here the Caller goes before the Api.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(caller.isNull());
        EXPECT_TRUE(Caller::apiAliveAtDelete) << byRoute;
        EXPECT_FALSE(Api::alive) << byRoute;
        // Empty the registry and flush again, so the second pass starts with nothing left from the
        // first.
        r.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RegistryTest, PermanentFactorySurvivesItsRoute)
{
    RouterDelegate router;
    r.lazyPutPermanent<Controller>();
    router.toNamed(QStringLiteral("/agent/properties"));
    r.find<Controller>().state = 9;
    // Drops /agent/properties from the history, which would close an object made by a plain
    // lazyPut.
    router.offAllNamed(QStringLiteral("/"));
    EXPECT_TRUE(r.isMade<Controller>());
    EXPECT_EQ(r.find<Controller>().state, 9);
}

TEST_F(RegistryTest, AliasFindsTheRegisteredObject)
{
    EXPECT_FALSE(r.isRegistered<Interface>());
    Impl* impl = r.put(new Impl());
    r.alias<Interface, Impl>();
    EXPECT_TRUE(r.isRegistered<Interface>());
    EXPECT_EQ(r.tryFind<Interface>(), impl);
    EXPECT_EQ(r.find<Interface>().answer(), 42);
}

TEST_F(RegistryTest, DisposalClosesTheMostRecentlyMadeFirst)
{
    // A controller made later calls services made earlier: it must go first, whatever the registration order.
    Closed::order.clear();
    r.lazyPut<Noted<1>>(); // registered first, made last
    r.put(new Noted<2>());
    r.put(new Noted<3>());
    // The making order is now 2, 3, 1, so closing runs 1, 3, 2.
    r.find<Noted<1>>();
    r.reset();
    EXPECT_EQ(Closed::order, (std::vector<std::string>{"object 1", "object 3", "object 2"}));

    RouterDelegate router;
    router.toNamed(QStringLiteral("/agent/properties"));
    Closed::order.clear();
    r.lazyPut<Noted<4>>();
    r.put(new Noted<5>());
    // The same rule holds when a route disposes: 5 was made by put, 4 only here, so 4 closes
    // first.
    r.find<Noted<4>>();
    router.offNamed(QStringLiteral("/agent/dashboard"));
    EXPECT_EQ(Closed::order, (std::vector<std::string>{"object 4", "object 5"}));
    r.reset();
}
